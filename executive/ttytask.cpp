/*
 * Serves requests that other code leaves in shared words, in an endless loop entered after the
 * start barrier and a 4 s pause. Each pass takes the words in a fixed order; the latches, which
 * outlive a pass, turn a held save or lock request into one action. The work runs inside the pass,
 * so the lock's 500 ms pause delays everything after it. Set-up comes first, because it looks up
 * the platform word that the passes write.
 */
#include "executive/ttytask.h"

#include "executive/appinit.h"
#include "executive/appmain.h"
#include "executive/eesave.h"
#include "executive/iohooks.h"
#include "executive/masterclock.h"
#include "executive/layerhooks.h"
#include "image/board.h"
#include "platform/qmosfile.h"
#include "platform/qmosproc.h"
#include "platform/system_clock.h"
#include "platform/timeofday.h"

std::uint32_t* ApplicationSDPermissive = nullptr;
std::int32_t ttyStatus = 0;
std::uint32_t IoLockAsserted = 0;
std::uint32_t _ZQCommandUpdateEE = 0;
std::uint32_t IoLockRequested = 0;
std::uint32_t IoLockRequestedReset = 0;

// Filled by position: five entries share one signature, so two swapped ones would still compile.
const TtyTaskCalls kTtyTaskDefaultCalls = {
    [] { CheckTTYControlPrams(); },
    [] { update_ee(); },
    [](std::uint32_t type, std::uint32_t index) { SendSysMessage(type, index, 0, 0); },
    [] { IoAssertLock(); },
    [] { RunLayerHooks(LayerStage::ControlRestart); },
    [] { SetI2C_Clock(); },
};
TtyTaskCalls ttyTaskCalls = kTtyTaskDefaultCalls;

namespace {

constexpr std::uint32_t kStartPauseMs = 4000;
constexpr std::uint32_t kPassPauseMs = 400;
constexpr std::uint32_t kLockMirrorPauseMs = 500;

// The partner learns of the lock first, so both controllers hold their outputs together.
void assertIoLockEverywhere() {
  IoLockAsserted = 1;
  ttyTaskCalls.mirrorToPartner(kSysMsgIoLock, kSysMsgIoLockIndex);
  QMOS_SleepMillisec(kLockMirrorPauseMs);
  ttyTaskCalls.assertIoLock();
}

void writePlatformPermissive(std::uint32_t value) {
  if (ApplicationSDPermissive != nullptr) *ApplicationSDPermissive = value;
}

}  // namespace

void ttytaskSetUp() {
  _SYS_INFO_PS1_FLT = 0;
  _SYS_INFO_FAN_FLT = 0;
  _SYS_INFO_PS2_FLT = 0;
  ApplicationSDPermissive = static_cast<std::uint32_t*>(QMOS_FindSymbol("ApplicationShutdownPermissive"));
  if (ApplicationSDPermissive == nullptr)
    vx::printf("Error finding Task Entry point for ApplicationShutdownPermissive\n");
}

void ttytaskPass(TtyLatches& latches) {
  ttyTaskCalls.checkSerialSettings();

  // Read once, so the compare, the write and the latch agree even if the word changes meanwhile.
  const std::uint32_t stopPermissive = _SYS_INFO_STOP_PER;
  if (stopPermissive != latches.lastStopPermissive) {
    writePlatformPermissive(stopPermissive);
    latches.lastStopPermissive = stopPermissive;
  }
  ttyStatus = 2;
  // Nothing runs that a stop could upset.
  if (ApplicationRunning == 0) writePlatformPermissive(1);

  if (_ZQCommandUpdateEE == 1) {
    // Cleared before the save, so a request arriving during it is kept for the next pass.
    _ZQCommandUpdateEE = 0;
    ttyTaskCalls.saveTunables();
  }

  ttyStatus = 3;
  if (_SYS_INFO_UPDATE_EE == 1) {
    if (latches.save == 0) {
      // Request 1, 1, 0 while busy, 1 saves once; 1, 0 while idle, 1 saves twice.
      latches.save = 1;
      ttyTaskCalls.saveTunables();
    }
  } else if (_SYS_INFO_EE_BUSY == 0) {
    // A new request counts only once the request has dropped while no save runs.
    latches.save = 0;
  }

  ttyStatus = 4;
  if (_SYS_INFO_LOCK_IO == 1) {
    if (latches.localLock == 0) {
      latches.localLock = 1;
      // A lock already held for the partner is not asserted again. The latch is set even without
      // the permissive, so a permissive that comes later does not assert the lock for the same
      // request.
      if (latches.remoteLock == 0 && _SYS_INFO_LOCK_PER == 1) assertIoLockEverywhere();
    }
  } else if (latches.localLock != 0) {
    latches.localLock = 0;
    ttyTaskCalls.restartControl();
  }

  if (IoLockRequested == 1) {
    if (latches.remoteLock == 0) {
      latches.remoteLock = 1;
      if (latches.localLock == 0 && _SYS_INFO_LOCK_PER == 1) assertIoLockEverywhere();
    }
  } else if (IoLockRequestedReset == 1 && latches.remoteLock != 0) {
    // Reached only with the request no longer 1 and the reset at 1; a dropped request alone keeps
    // the latch.
    latches.remoteLock = 0;
    ttyTaskCalls.restartControl();
  }

  ttyStatus = 5;
  if (I2C_ClockNeedsUpdated > 0) {
    // Cleared first, so a clock change during the copy causes another one.
    I2C_ClockNeedsUpdated = 0;
    ttyTaskCalls.copyClockToRtc();
  }
  ttyStatus = 6;
}

void ttytask(std::intptr_t) {
  // The start releases every waiter at once and takes nothing back: the task goes on however the
  // wait ends.
  static_cast<void>(QMOS_WaitSemaphore(app_inited, -1));
  QMOS_SleepMillisec(kStartPauseMs);
  ttytaskSetUp();
  TtyLatches latches;
  for (;;) {
    QMOS_SleepMillisec(kPassPauseMs);
    ttytaskPass(latches);
  }
}
