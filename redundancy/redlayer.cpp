#include "redundancy/redlayer.h"

#include "executive/redundancylink.h"
#include "redundancy/VornNetwk.h"
#include "redundancy/VornRed.h"
#include "redundancy/VornRed_init.h"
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
void init() { static_cast<void>(InitRedundant()); }
void sync() { static_cast<void>(SyncRedundant()); }

}  // namespace

void InstallRedundancyLayer() {
  RedundancyHooks hooks;
  hooks.clockStart = clockStart;
  hooks.clockSetOff = clockSetOff;
  hooks.end = end;
  hooks.networkIdle = networkIdle;
  hooks.send = SendVornRedMessage;
  hooks.init = init;
  hooks.sync = sync;
  hooks.sendStatus = VornRedSendStatusValues;
  hooks.failover = HandleFailover;
  hooks.counter1 = HandleTimer1Function;
  InstallRedundancyHooks(hooks);
}
