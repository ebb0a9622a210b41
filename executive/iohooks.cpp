/*
 * Forwards each I/O request of the executive to a function pointer held in one shared set, and
 * does nothing when that pointer is null. The set begins empty, so requests made before
 * InstallIoHooks have no effect.
 */
#include "executive/iohooks.h"

namespace {
IoHooks installed;
}  // namespace

// Replaces the whole set: a member left null in the new one switches off a call installed earlier.
void InstallIoHooks(const IoHooks& hooks) { installed = hooks; }

void IoLockOutputs(std::uint32_t mode) {
  if (installed.lockOutputs) installed.lockOutputs(mode);
}
void IoAssertLock() {
  if (installed.assertIoLock) installed.assertIoLock();
}
void IoWatchdog(bool enabled) {
  if (installed.watchdog) installed.watchdog(enabled);
}
void IoCpuRequest(int arg) {
  if (installed.cpuRequest) installed.cpuRequest(arg);
}
void IoDisableInterrupts() {
  if (installed.disableInterrupts) installed.disableInterrupts();
}
void IoStopOutputs() {
  if (installed.stopOutputs) installed.stopOutputs();
}
void IoTick() {
  if (installed.tick) installed.tick();
}
void IoPass() {
  if (installed.pass) installed.pass();
}
void IoTimeBase(const TimeValue& tod) {
  if (installed.timeBase) installed.timeBase(tod);
}
