// What the executive asks of the controller's own I/O. The drivers sit above the executive and
// install these calls before the first start (InstallDriverLayer); a call not installed does
// nothing, as on a board without that I/O.
#pragma once
#include <cstdint>

#include "platform/timevalue.h"

struct IoHooks {
  void (*lockOutputs)(std::uint32_t mode) = nullptr;  // kIoLockRelease or kIoLockAssert
  void (*assertIoLock)() = nullptr;                   // the lock a service or partner request asks
  void (*watchdog)(bool enabled) = nullptr;
  void (*cpuRequest)(int arg) = nullptr;              // the processor-request interrupt
  void (*disableInterrupts)() = nullptr;
  void (*stopOutputs)() = nullptr;                    // the stop: what the board shows and drives
  void (*tick)() = nullptr;                           // each clock interrupt while the groups run
  void (*pass)() = nullptr;                           // each master-clock pass, after the releases
  void (*timeBase)(const TimeValue& tod) = nullptr;   // each 160 ms release: the time-stamp base
};

void InstallIoHooks(const IoHooks& hooks);

void IoLockOutputs(std::uint32_t mode);
void IoAssertLock();
void IoWatchdog(bool enabled);
void IoCpuRequest(int arg);
void IoDisableInterrupts();
void IoStopOutputs();
void IoTick();
void IoPass();
void IoTimeBase(const TimeValue& tod);
