// Starts the fixture application by the start plan on a host of the five rate-group tasks alone,
// then the master clock the way the start sequence does, in virtual time, and steps it tick by
// tick. Tick n (n >= 1) is the n-th clock interrupt under the running hook, at n x 5 ms; the rig
// looks at the words 2 ms after it, when every released task of that tick has long finished.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "executive/appmain.h"
#include "executive/appreports.h"
#include "drivers/driverlink.h"
#include "executive/redundancylink.h"
#include "executive/masterclock.h"
#include "executive/rategroups.h"
#include "executive/runwords.h"
#include "executive/startplan.h"
#include "executive/taskstats.h"
#include "image/board.h"
#include "image/emulator.h"
#include "image/fpga.h"
#include "image/kernel.h"
#include "platform/qmosproc.h"
#include "tests/support/harness.h"

inline constexpr std::int64_t kRigMs = 1'000'000;

struct ClockRig {
  vx::Emulator emu;
  AppHarness store{AppHarness::NotStarted{}};  // the fixture application's values by name
  std::string console;

  ClockRig() {
    emu.setConsole([this](std::string_view text) { console += text; });
    _app_install_layers();  // the drivers' clock and gathers, as a start installs them
    vx::fpga::reset();
    for (const RateGroupWords& w : kRateGroupWords) *w.framesDone = *w.releases = *w.watchdog = 0;
    for (std::uint32_t& n : _RGSlipCounter) n = 0;
    for (int f = 0; f < kGroupCount; ++f)
      for (int s = f + 1; s < kGroupCount; ++s) *kMoveFlags[f][s] = 0;
    for (std::uint32_t& used : VornTssUsed) used = 0;
    for (VornTssData& d : stVornTssData) d = {};
    ll_tick_count = sysclock_ticks = qmspl_sysclock_ticks = 0;
    AllRgExecuted = AllRgExecutedwMMM = 0;
    RgFramesHeld = 0;
    HeadEvent = TailEvent = 0;
    _SYS_INFO_RG_SLIP = 0;
    VmeMasterController = 1;
    CurrentAppState = kStateRunning;
    ApplicationIsRunning = 0;
    BackupCpuStatus = -1;
    io_lock(kIoLockRelease);
    // The application's start up to the barrier: the group tasks wait on it.
    app_inited = QMOS_CreateSemaphore("app_inited", 0, 1);
    EXPECT_EQ(RunStartPlan(kHostGroupTasks), 0);
  }
  // The statistics table lives on this emulator's heap.
  ~ClockRig() { KillTaskTimes(kTaskTimeSlots); }
  ClockRig(const ClockRig&) = delete;
  ClockRig& operator=(const ClockRig&) = delete;

  // Start steps of the clock: one pass under the not-running hook, then the running hook and the
  // flush with preemption locked, so that every group runs its first frame.
  void start() {
    static_cast<void>(vx::QMClkConnect(RgSchedDoNotRun, 0));
    MThread = QMOS_CreateProcess(SlipMonitor, 4096, 40, "SlipMonitor", 0);
    RunMasterClockSched = QMOS_CreateProcess(RunMasterClockProcess, 4096, 6, "MasterClockProcess", 0);
    Manage_tNet0Priority = QMOS_CreateProcess(Manage_tNet0Process, 4096, 2, "Manage_tNet0Process", 0);
    static_cast<void>(QMOS_TaskLock());
    static_cast<void>(vx::QMClkConnect(RgSchedDoRun, 0));
    static_cast<void>(QMOS_FlushSemaphore(app_inited));
    ApplicationRunning = 1;
    static_cast<void>(QMOS_TaskUnlock());
    vx::taskDelay(2);
  }

  // Steps to 2 ms after tick `n` (at once when that time has passed).
  void toTick(int n) {
    std::int64_t target = (5 * n + 2) * kRigMs;
    if (target > emu.nowNs()) vx::taskDelay(static_cast<int>((target - emu.nowNs()) / kRigMs));
  }

  // Reports appended since the rig started, as "state 18: text" or "event 6: text".
  std::vector<std::string> reports() const {
    std::vector<std::string> out;
    for (std::int32_t i = 0; i != HeadEvent; i = (i + 1) % kAppEventRingSize) {
      const AppEventRecord& r = EventSharedMem[i];
      bool state = r.level == kAppReportOther;
      out.push_back((state ? "state " : "event ") + std::to_string(state ? r.state : r.level) + ": " + r.text);
    }
    return out;
  }
};
