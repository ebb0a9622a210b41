#include "logs/loglayer.h"

#include "executive/blockstart.h"
#include "executive/layerhooks.h"
#include "executive/layertasks.h"
#include "logs/condmontask.h"
#include "logs/eventlog.h"
#include "logs/fastlog.h"
#include "logs/fastlogring.h"
#include "logs/trendlog.h"
#include "platform/qmosproc.h"

vx::TASK_ID LogEventMonitorPID = 0, _DATALOG_FAST_DLOG_4560pid = 0, _COND_MON_NV_MEM_LOG_4146pid = 0,
            _DATA_LOG_M_pid = 0;
void* DATA_LOG_M_MEMORY_START = nullptr;
std::uint32_t DATA_LOG_M_MEMORY_SIZE = 0;

namespace {


const LayerTask kFrameTasks[] = {
    {LogEventMonitor, 0x2000, 40, "LogEventMonitor", &LogEventMonitorPID},
    {DATALOG_FAST_DLOG_4560, 8192, 42, "DATALOG_FAST_DLOG_4560", &_DATALOG_FAST_DLOG_4560pid},
    {COND_MON_NV_MEM_LOG_4146, 8192, 40, "COND_MON_NV_MEM_LOG_4146", &_COND_MON_NV_MEM_LOG_4146pid},
};
const LayerTask kSlowLogTask[] = {{DATA_LOG_M, 8192, 42, "DATA_LOG_M", &_DATA_LOG_M_pid}};

// The event log learns which lists it logs; the fast log takes the ring block start-up allocated,
// empty.
std::int32_t startFrameLogs() {
  StartEventLog();
  DATALOG_FAST_DLOG_4560_NumLines = kFastLogLines;
  DATALOG_FAST_DLOG_4560_LineLength = kFastLogLineWords;
  *DATALOG_FAST_DLOG_4560_LineOn = 0;
  using_data_log = 1;
  return StartLayerTasks(kFrameTasks);
}

// The trend log's block and built-in entries are in place before its task runs.
std::int32_t startSlowLog() {
  LoadStaticDATA_LOG_M_Configuration();
  return StartLayerTasks(kSlowLogTask);
}

std::int32_t stopLogs() {
  // The event-log task goes before its ring. The stop may run below the task's priority, and an
  // interrupt that falls due meanwhile hands the CPU to the task woken from its sleep: with changes
  // queued it would index a ring the stop had already taken away.
  StopLayerTasks(kFrameTasks);
  StopEventLog();
  StopLayerTasks(kSlowLogTask);
  // The tasks went wherever they stood, a print, a batch or a save perhaps with its file open: the
  // file goes too, or its descriptor and the write cache it may hold stay taken for the life of
  // the process, through every later start.
  ReleaseEventLogFile();
  ReleaseCondMonSave();
  ReleaseFastLogPrintFile();
  ReleaseTrendPrintFile();
  ReleaseTrendConfigFile();
  ReleaseDATA_LOG_M_Memory();
  return 0;
}

const LayerHookEntry kHooks[] = {
    {LayerStage::AllocateMemory, TakeFastLogRing}, {LayerStage::ReleaseMemory, ReleaseFastLogRing},
    {LayerStage::StartTasks, startFrameLogs}, {LayerStage::StartComms, startSlowLog},
    {LayerStage::StopTasks, stopLogs},
};

}  // namespace

bool InstallLogLayer() {
  SetNvMemLogRestore(RestoreCondMonValues);
  return InstallLayerHooks(kHooks) && RegisterFastLogBlock() && InstallTrendLogHooks();
}
