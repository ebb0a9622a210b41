// The logs' part in the executive's start, frames and stop: the event log (logs/eventlog.h), the
// condition monitor (logs/condmontask.h), the fast data log (logs/fastlog.h) and the slow data log
// (the trend log, logs/trendlog.h).
#pragma once
#include <cstdint>

#include "image/vxtypes.h"

// Ids of the logs' tasks (0: none).
extern vx::TASK_ID LogEventMonitorPID, _DATALOG_FAST_DLOG_4560pid, _COND_MON_NV_MEM_LOG_4146pid, _DATA_LOG_M_pid;
// The slow data log's memory (null: none).
extern void* DATA_LOG_M_MEMORY_START;
extern std::uint32_t DATA_LOG_M_MEMORY_SIZE;

// The trend log's hooks (logs/trendlayer.cpp).
[[nodiscard]] bool InstallTrendLogHooks();
// Installs the logs' hooks (executive/layerhooks.h); false when a stage is full.
bool InstallLogLayer();
