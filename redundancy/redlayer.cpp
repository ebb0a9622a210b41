#include "redundancy/redlayer.h"

#include <cstring>

#include "executive/redundancylink.h"
#include "image/fpga.h"
#include "redundancy/VornNetwk.h"
#include "redundancy/VornRed.h"
#include "redundancy/VornRedDiag.h"
#include "redundancy/VornRed_init.h"
#include "redundancy/VornResync.h"
#include "redundancy/VornSupport.h"

namespace {

// Only a redundant platform runs the pair; a simplex controller keeps its clock and stop as they are.
bool paired() { return RedundantPlatformHost != 0; }

void clockStart() {
  if (paired()) VornMFT_ClockStart();
}
void clockSetOff() {
  if (paired()) VornMFT_ClockSetOff();
}
void end() {
  if (paired()) static_cast<void>(EndRedundant());
}
// The network task's window ended before the partner's record came.
void networkIdle() {
  if (paired()) QMtNetYieldDisable();
  ExpectSyncMessage = 0;
}
// The redundant platform opens the CPU interrupt to the processor, so that the failover and
// counter-1 sources the redundancy enables reach it.
void pairInit() {
  constexpr std::uint32_t kCpuIntMaster = 0x8080F030u;
  QMIO_fpgaWrUint16(kCpuIntMaster, static_cast<std::uint16_t>(QMIO_fpgaRdUint16(kCpuIntMaster) | 0x0001u));
  static_cast<void>(InitRedundant());
}
void pairSync() { static_cast<void>(SyncRedundant()); }

// A restart in the same process (the end of an I/O lock) begins where a freshly loaded module
// does: a partner in service, a link once found good, a loss or a shutdown once reported, the
// frame timer once in step, a standing by, all belong to the run before and would otherwise
// shorten the new run's limits, silence its reports, keep its outputs locked, or act on a pairing
// its start has not yet decided. What the service reads as history (the debug counters and fault
// records), the platform's settings and the fault bits of the pairing, kept until the module is
// reloaded, stay as they are.
void runStart() {
  BackupCpuStatus = -1;
  IAmAPickupCPU = 0;
  VornDrRuningAlone = 0;
  ExpectSyncMessage = 0;
  MFTBiasVal = 0;
  std::memset(VornClockSyncAdjust, 0, sizeof VornClockSyncAdjust);
  DRSystemMftInSync = _MFTInSync = _MFTNotSync = 0;
  ForgetLastRunDiagnostics();
  ForgetLastRunStatusExchange();
}

}  // namespace

void InstallRedundancyLayer() {
  RedundancyHooks hooks;
  hooks.clockStart = clockStart;
  hooks.clockSetOff = clockSetOff;
  hooks.end = end;
  hooks.networkIdle = networkIdle;
  hooks.send = SendVornRedMessage;
  hooks.sendTogether = SendVornRedMessages;
  hooks.runStart = runStart;
  hooks.init = pairInit;
  hooks.sync = pairSync;
  hooks.sendStatus = VornRedSendStatusValues;
  hooks.failover = HandleFailover;
  hooks.counter1 = HandleTimer1Function;
  InstallRedundancyHooks(hooks);
}
