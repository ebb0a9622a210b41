#include "executive/redundancylink.h"

#include "executive/appmain.h"
#include "executive/appreports.h"
#include "platform/qmosfile.h"
#include "platform/qmosproc.h"

std::int32_t BackupCpuStatus = -1;
std::uint32_t VornDrRuningAlone = 0;
std::uint32_t RedundantCpusExpected = 0;
std::uint32_t RedundantPlatformHost = 0;
std::uint32_t* RedundancyPollCounters = nullptr;

namespace {
RedundancyHooks installed;
// The status records flow once the pairing is decided: sent during the start, they would tell a
// partner starting at the same moment that this controller already runs.
bool paired = false;
}

void InstallRedundancyHooks(const RedundancyHooks& hooks) { installed = hooks; }

void RedundancyClockStart() {
  if (installed.clockStart != nullptr) installed.clockStart();
}
void RedundancyClockSetOff() {
  if (installed.clockSetOff != nullptr) installed.clockSetOff();
}
void RedundancyEnd() {
  paired = false;
  if (installed.end != nullptr) installed.end();
}
void RedundancyNetworkIdle() {
  if (installed.networkIdle != nullptr) installed.networkIdle();
}
void RedundancyRunStart() {
  if (installed.runStart != nullptr) installed.runStart();
}
void RedundancyInit() {
  if (installed.init != nullptr) installed.init();
}
void RedundancySync() {
  if (installed.sync != nullptr) installed.sync();
  paired = true;
}
void RedundancySendStatus() {
  if (paired && installed.sendStatus != nullptr) installed.sendStatus();
}
bool RedundancyPairStarting() { return RedundantPlatformHost != 0 && !paired; }
void RedundancyFailover() {
  if (installed.failover != nullptr) installed.failover();
}
void RedundancyCounter1() {
  if (installed.counter1 != nullptr) {
    installed.counter1();
    return;
  }
  // A process still busy with its previous pass is not suspended: the resume does nothing.
  if (Manage_tNet0Priority != 0) static_cast<void>(QMOS_ResumeProcess(Manage_tNet0Priority));
}
std::uint32_t RedundancySend(std::uint32_t type, std::uint32_t index, std::uint32_t value, std::uint32_t extra) {
  return installed.send != nullptr ? installed.send(type, index, value, extra) : 1u;
}

// A layer that sends one message at a time still gets them all, one after the other.
std::uint32_t RedundancySendTogether(const SysMessage* messages, int count) {
  if (installed.sendTogether != nullptr) return installed.sendTogether(messages, count);
  std::uint32_t sent = 1;
  for (int k = 0; k < count && sent != 0; ++k) {
    const SysMessage& m = messages[k];
    sent = RedundancySend(m.type, m.index, m.value, m.extra);
  }
  return sent;
}

void QMLogOLCEvent(const char* text, std::int32_t alsoEvent) {
  using LogFn = std::int32_t (*)(const char*);
  void* log = QMOS_FindSymbol("QMLogOLCMsg");
  if (log == nullptr || text == nullptr) return;
  static_cast<void>(reinterpret_cast<LogFn>(log)(text));
  if (alsoEvent == 1) SendAppEvent(3, text);
}
