// Dispatch of the FPGA's ten CPU-interrupt sources, their enable mask and the two counters.
#pragma once
#include <cstdint>

#include "drivers/driverlink.h"

inline constexpr int kCpuIntrSources = 10;
extern std::uint32_t CpuIntrCount[kCpuIntrSources + 1];  // [0] every entry, [1 + bit] per source
using CpuIntrCallback = void (*)(std::uint32_t arg);
extern CpuIntrCallback pCpuIntrCallbackRoutine;
extern std::uint32_t CpuIntrCallbackArg;

void CpuIntrHandlerInit();
void EnableOneMsIntr();
void EnableFailoverIntr();
void EnableMisfireIntr(std::int32_t channel);
void DisableMisfireIntr(std::int32_t channel);
void EnableCounterIntr(std::int32_t n, std::int32_t count);
void DisableCounterIntr(std::int32_t n);
void CpuIntrCallbackConnect(CpuIntrCallback routine, std::uint32_t arg);
void CpuIntrCallbackDisconnect();
void Counter2_ISR();
