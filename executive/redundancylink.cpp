#include "executive/redundancylink.h"

std::int32_t BackupCpuStatus = -1;
std::uint32_t VornDrRuningAlone = 0;
std::uint32_t RedundantCpusExpected = 0;

namespace {
RedundancyHooks installed;
}

void InstallRedundancyHooks(const RedundancyHooks& hooks) { installed = hooks; }

void RedundancyClockStart() {
  if (installed.clockStart != nullptr) installed.clockStart();
}
void RedundancyClockSetOff() {
  if (installed.clockSetOff != nullptr) installed.clockSetOff();
}
void RedundancyEnd() {
  if (installed.end != nullptr) installed.end();
}
void RedundancyNetworkIdle() {
  if (installed.networkIdle != nullptr) installed.networkIdle();
}
std::uint32_t RedundancySend(std::uint32_t type, std::uint32_t index, std::uint32_t value, std::uint32_t extra) {
  return installed.send != nullptr ? installed.send(type, index, value, extra) : 1u;
}
