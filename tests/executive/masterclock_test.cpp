// The master clock in virtual time with the fixture application: release pattern, movers at
// frame boundaries, late releases and slips, lost ticks and the 160 ms phase actions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "executive/finite.h"
#include "executive/layerhooks.h"
#include "drivers/VornTurbineSpeed.h"
#include "executive/taskstats.h"
#include "image/boardsim.h"
#include "redundancy/redlayer.h"
#include "tests/executive/clock_rig.h"

namespace {

TEST(MasterClock, ReleasesEveryGroupOnItsPatternAndOnTime) {
  ClockRig rig;
  // Speed inputs 1 and 3 see a 1000 Hz wheel; input 0 is not used.
  vx::board::reset();
  ResetVornTssState();
  for (int ch : {1, 3}) {
    stVornTssData[ch].Tau1Ms = stVornTssData[ch].Tau2Ms = 10;
    InitVornTss(ch);
    stVornTssData[ch].MaxSpeed = 5000.0f;
    stVornTssData[ch].TeethPerPeriod = 1;
    stVornTssData[ch].SlewPpm = 100.0f;
    ConfigVornTss(ch);
    vx::board::setToothFrequency(ch, 1000.0);
  }
  std::uint32_t guardRunsBefore = QMDB_tNet0TimeoutError;
  rig.start();

  // Every group ran its first frame at the barrier, before any release.
  for (const RateGroupWords& w : kRateGroupWords) {
    EXPECT_EQ(*w.framesDone, 1u) << w.taskName;
    EXPECT_EQ(*w.releases, 0u) << w.taskName;
  }
  EXPECT_EQ(QMDB_tNet0TimeoutError, guardRunsBefore + 1);

  constexpr int kTicks = 4 * 32 + 3;  // four 160 ms frames and a little more
  std::vector<int> released[kGroupCount];
  for (int n = 1; n <= kTicks; ++n) {
    std::uint32_t before[kGroupCount];
    for (int g = 0; g < kGroupCount; ++g) before[g] = *kRateGroupWords[g].framesDone;
    rig.toTick(n);
    for (int g = 0; g < kGroupCount; ++g) {
      std::uint32_t done = *kRateGroupWords[g].framesDone;
      ASSERT_LE(done - before[g], 1u);
      if (done != before[g]) released[g].push_back(n);
    }
    // The faster tasks have moved and cleared every flag set in this tick.
    for (int f = 0; f < kGroupCount; ++f)
      for (int s = f + 1; s < kGroupCount; ++s) ASSERT_EQ(*kMoveFlags[f][s], 0u) << "tick " << n;
  }

  for (int g = 0; g < kGroupCount; ++g) {
    const RateGroupWords& w = kRateGroupWords[g];
    std::vector<int> expected;
    // The pass at the master clock's creation counted every counter down once already.
    for (int n = w.firstCount - 1; n <= kTicks; n += w.reload) expected.push_back(n);
    EXPECT_EQ(released[g], expected) << w.taskName;
    EXPECT_EQ(*w.releases, *w.framesDone - 1) << w.taskName;
    EXPECT_EQ(*w.releases, expected.size()) << w.taskName;
    EXPECT_EQ(*w.watchdog, expected.size() % 256) << w.taskName;
    EXPECT_EQ(*w.slipCount, 0) << w.taskName;
  }
  for (std::uint32_t n : _RGSlipCounter) EXPECT_EQ(n, 0u);
  EXPECT_EQ(ll_tick_count, kTicks + 1u);
  EXPECT_EQ(sysclock_ticks, kTicks + 1u);
  // Every tick filtered the used inputs: their speed has settled on the wheel's.
  for (int ch = 0; ch < 4; ++ch) RunVornTss(ch);
  EXPECT_EQ(stVornTssData[0].Speed, 0.0f);
  EXPECT_NEAR(stVornTssData[1].Speed, 1000.0f, 0.5f);
  EXPECT_NEAR(stVornTssData[3].Speed, 1000.0f, 0.5f);
}

// FAST (10 ms) doubles a tunable; SLOW (40 ms) adds 1.5 to that through a down slot, and FAST
// echoes SLOW's sum back through an up slot. Each side sees the other only as it stood at the
// last 40 ms frame boundary.
TEST(MasterClock, MoversCarrySnapshotsTakenAtTheSlowerGroupsReleases) {
  ClockRig rig;
  rig.start();
  EXPECT_FLOAT_EQ(rig.store.getReal("FAST.TWICE.ADD"), 200.0f);
  EXPECT_FLOAT_EQ(rig.store.getReal("SLOW.TOTAL.ADD"), 1.5f);  // the slot is still 0

  struct Expect {
    int tick;
    float total;
    float echo;
  };
  // 40 ms releases at ticks 9, 17, 25; the tunable changes after tick 10.
  const Expect expected[] = {
      {8, 1.5f, 0.0f},     {9, 201.5f, 1.5f},   {10, 201.5f, 1.5f}, {16, 201.5f, 1.5f},
      {17, 101.5f, 201.5f}, {24, 101.5f, 201.5f}, {25, 101.5f, 101.5f},
  };
  for (const Expect& e : expected) {
    rig.toTick(e.tick);
    EXPECT_FLOAT_EQ(rig.store.getReal("SLOW.TOTAL.ADD"), e.total) << "tick " << e.tick;
    EXPECT_FLOAT_EQ(rig.store.getReal("FAST.SLOW_ECHO.A_NAME"), e.echo) << "tick " << e.tick;
    if (e.tick == 10) rig.store.setReal("FAST.SPEED.IN", 50.0f);
  }
  EXPECT_FLOAT_EQ(rig.store.getReal("FAST.TWICE.ADD"), 100.0f);
}

TEST(MasterClock, AllGroupsExecutedFlagsFollowThe160msFrames) {
  ClockRig rig;
  rig.start();
  EXPECT_EQ(AllRgExecuted, 1u);  // the 160 ms task's first frame, at the barrier
  EXPECT_EQ(AllRgExecutedwMMM, 0u);
  rig.toTick(32);
  EXPECT_EQ(AllRgExecutedwMMM, 0u);
  rig.toTick(33);  // end of its second frame
  EXPECT_EQ(AllRgExecutedwMMM, 1u);

  // A clearing lasts only until the next 160 ms frame ends.
  AllRgExecutedwMMM = 0;
  rig.toTick(64);
  EXPECT_EQ(AllRgExecutedwMMM, 0u);
  rig.toTick(65);
  EXPECT_EQ(AllRgExecutedwMMM, 1u);
}

// Spawned 2 ms after tick 10, above every group: holds the 10 ms task, which tick 11 released,
// for `ms`. Its releases at ticks 13, 15 and 17 then find it still busy. The test itself moves
// above the hog (below the master clock) to watch meanwhile.
void hogAfterTick10(ClockRig& rig, std::int64_t ms) {
  rig.toTick(10);
  vx::taskPrioritySet(0, 8);
  rig.emu.spawn("hog", 10, [&rig, ms] { rig.emu.consume(ms * kRigMs); });
}

TEST(MasterClock, LateReleasesRaiseTheSlipCountAndOnTimeOnesWorkItOff) {
  struct Case {
    std::int64_t hogMs;
    std::int32_t slipAtTick16;
    int onTimeFromTick;        // first on-time release after the late ones
    std::uint32_t slipCounted;  // _RGSlipCounter entry once the count is back at 0
  };
  const Case cases[] = {
      {15, 63, 15, 1 + 63},    // one late release: 64
      {25, 128, 17, 2 + 127},  // two: 128, which does not slip
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hogMs);
    ClockRig rig;
    rig.start();
    hogAfterTick10(rig, c.hogMs);
    rig.toTick(16);
    EXPECT_EQ(_R10_slip_count, c.slipAtTick16);
    EXPECT_EQ(ApplicationRunning, 1u);

    int recovered = c.onTimeFromTick + 2 * (c.slipAtTick16 >= 128 ? 127 : 63);
    rig.toTick(recovered - 1);
    EXPECT_EQ(_R10_slip_count, 1);
    rig.toTick(recovered);
    EXPECT_EQ(_R10_slip_count, 0);
    EXPECT_EQ(_RGSlipCounter[7], c.slipCounted);
    EXPECT_EQ(QMIO_fpgaRdUint16(kFpgaCpuDisable), 0);
  }
}

// Each 10 ms gather drives the HP actuator at 12 mA and energises the trip relay (relay 1), as
// a running application's gather leaves them: after a slip no gather runs, and what the board
// drives is what the last one left.
bool drivingHpAndTrip = false;
std::int32_t driveHpAndTrip() {
  if (!drivingHpAndTrip) return 0;
  constexpr std::uint16_t kActuator1Enable = 0x0001;
  QMIO_fpgaWrUint16(kFpgaControl, static_cast<std::uint16_t>(QMIO_fpgaRdUint16(kFpgaControl) | kActuator1Enable));
  WriteVornActOut(6, 12.0f * 517.86f);
  WriteBooleanOutput(0, 1);
  return 0;
}
bool tripRelayClosed() { return ReadBooleanInput(24) == 1; }

TEST(MasterClock, ThirdLateReleaseSlipsDisablesOutputsAndIsReported) {
  drivingHpAndTrip = true;
  struct StopDriving {
    ~StopDriving() { drivingHpAndTrip = false; }  // the hook stays installed for later tests
  } stopDriving;
  {
    ClockRig rig;
    // After the drivers' own gather, which the rig installs and which would write over it.
    ASSERT_TRUE(InstallLayerHook(LayerStage::Gather10, driveHpAndTrip));
    vx::board::attach();
    _BackupQuenportStopDelay = SlipMonitorOneShot = 0;  // as loaded
    rig.start();
    hogAfterTick10(rig, 35);
    rig.toTick(16);
    EXPECT_EQ(_R10_slip_count, 128);
    EXPECT_NEAR(vx::board::drivenMa(6), 12.0, 0.01);
    EXPECT_TRUE(tripRelayClosed());
    std::uint8_t watchdog40 = zn_R40_watchdog;

    rig.toTick(18);
    EXPECT_EQ(_R10_slip_count, 192);
    EXPECT_EQ(ApplicationRunning, 0u);
    EXPECT_EQ(VmeMasterController, 0u);
    EXPECT_EQ(QMIO_fpgaRdUint16(kFpgaCpuDisable), 2);
    // The board takes this controller's outputs off in the slip's tick, long before the monitor
    // locks them.
    EXPECT_EQ(IoLock, 0u);
    EXPECT_EQ(vx::board::drivenMa(6), 0.0) << "HP actuator still driven";
    EXPECT_FALSE(tripRelayClosed()) << "trip relay still energised";
    EXPECT_EQ(rig.reports(), std::vector<std::string>{"state 18: Application is NOT running"});
    // The slower groups released in the same tick were still released; no pass follows.
    EXPECT_EQ(zn_R40_watchdog, static_cast<std::uint8_t>(watchdog40 + 1));
    EXPECT_EQ(_R80_frame_count, 16);
    EXPECT_EQ(ll_tick_count, 18u);
    std::uint32_t framesDone10 = TaskCounter_R10;
    rig.toTick(60);
    EXPECT_EQ(ll_tick_count, 18u);
    EXPECT_EQ(_R80_frame_count, 16);
    EXPECT_EQ(TaskCounter_R10, framesDone10);  // the frame the hog held back ended; nothing since
    EXPECT_EQ(sysclock_ticks, 18u + 43u);     // the not-running hook keeps the time base (ticks 18..60)

    // The monitor's first loop, 1 s after its start, reports the slip.
    AllRgExecutedwMMM = 1;
    rig.toTick(199);
    EXPECT_EQ(_SYS_INFO_RG_SLIP, 0);
    rig.toTick(201);
    EXPECT_EQ(_SYS_INFO_RG_SLIP, 1);
    EXPECT_EQ(AllRgExecutedwMMM, 0u);
    EXPECT_EQ(ApplicationIsRunning, kApplicationRunningMarker);
    EXPECT_NE(rig.console.find("\n\nRateGroup Slip #10\n\n\n"), std::string::npos);
    EXPECT_EQ(rig.reports(), (std::vector<std::string>{"state 18: Application is NOT running",
                                                        "event 6: RateGroup10 Slip detected, all I/O is disabled"}));

    // Not in charge and no backup: from the 12th loop (2.1 s) the outputs are locked.
    rig.toTick(419);
    EXPECT_EQ(IoLock, 0u);
    rig.toTick(421);
    EXPECT_EQ(IoLock, 1u);
    EXPECT_EQ(QMIO_fpgaRdUint16(kFpgaControl) & 0x8000, 0);
    EXPECT_EQ(CurrentAppState, 18u);
    ASSERT_EQ(rig.reports().size(), 3u);
    EXPECT_EQ(rig.reports()[2], "state 18: Application is NOT running");
  }

  // A slip in a later run (after a stop and a new start): the delay count has survived, so the
  // monitor locks the outputs in its first loop, and its own state report is not sent again.
  // A fresh board drives until the slip; a controller put back in service (its disable register
  // written 0) drives again.
  ClockRig rig;
  vx::board::attach();
  rig.start();
  hogAfterTick10(rig, 35);
  rig.toTick(12);
  QMIO_fpgaWrUint16(kFpgaCpuDisable, 2);
  EXPECT_EQ(vx::board::drivenMa(6), 0.0);
  EXPECT_FALSE(tripRelayClosed());
  QMIO_fpgaWrUint16(kFpgaCpuDisable, 0);
  rig.toTick(16);
  EXPECT_NEAR(vx::board::drivenMa(6), 12.0, 0.01);
  EXPECT_TRUE(tripRelayClosed());
  rig.toTick(18);
  EXPECT_EQ(vx::board::drivenMa(6), 0.0);
  EXPECT_FALSE(tripRelayClosed());
  rig.toTick(199);
  EXPECT_EQ(IoLock, 0u);
  rig.toTick(201);
  EXPECT_EQ(IoLock, 1u);
  EXPECT_EQ(rig.reports(), (std::vector<std::string>{"state 18: Application is NOT running",
                                                      "event 6: RateGroup10 Slip detected, all I/O is disabled"}));
}

// A run stopped right after its slip, before the monitor reported it: the next run's slip still
// disables the outputs at once.
TEST(MasterClock, ASlipLeftUnreportedByAStopDoesNotHoldOffTheNextRunsSlip) {
  {
    ClockRig rig;
    rig.start();
    hogAfterTick10(rig, 35);
    rig.toTick(18);
    ASSERT_EQ(ApplicationRunning, 0u);
    ASSERT_EQ(_SYS_INFO_RG_SLIP, 0) << "not reported yet";
  }
  ClockRig rig;
  rig.start();
  hogAfterTick10(rig, 35);
  rig.toTick(18);
  EXPECT_EQ(ApplicationRunning, 0u);
  EXPECT_EQ(QMIO_fpgaRdUint16(kFpgaCpuDisable), 2);
  EXPECT_EQ(rig.reports(), std::vector<std::string>{"state 18: Application is NOT running"});
  rig.toTick(201);
  EXPECT_EQ(rig.reports(), (std::vector<std::string>{"state 18: Application is NOT running",
                                                      "event 6: RateGroup10 Slip detected, all I/O is disabled"}));
}

// The pass after tick 10 takes 7 ms: tick 12 arrives while it runs and is lost, not queued.
int mastersLost = 0;
std::int32_t countMasterLost() {
  ++mastersLost;
  return 0;
}

// A controller of a pair that neither leads nor has a pairing in service: while the pair start
// (election, checks, resynchronisation) runs, however long, the monitor leaves it be; once the
// pairing is decided it gives up the service protocol and the outputs from its 12th loop (1.2 s).
TEST(MasterClock, ABackupWithoutAPairingInServiceIsTakenOutOnlyOnceThePairStartIsOver) {
  ClockRig rig;
  InstallRedundancyHooks(RedundancyHooks{});  // the pairing itself is not played here
  ASSERT_TRUE(InstallLayerHook(LayerStage::MasterLost, countMasterLost));
  mastersLost = 0;
  _BackupQuenportStopDelay = SlipMonitorOneShot = 0;  // as loaded
  RedundantPlatformHost = 1;
  rig.start();
  VmeMasterController = 0;
  rig.toTick(600);  // the monitor's first loop at 1 s, its 21st at 3 s
  EXPECT_EQ(_BackupQuenportStopDelay, 0u);
  EXPECT_EQ(IoLock, 0u);
  RedundancySync();
  rig.toTick(839);
  EXPECT_EQ(mastersLost, 0);
  EXPECT_EQ(IoLock, 0u);
  rig.toTick(841);
  EXPECT_EQ(mastersLost, 1);
  EXPECT_EQ(IoLock, 1u);
  EXPECT_EQ(rig.reports(), std::vector<std::string>{"state 18: Application is NOT running"});
  RedundancyEnd();
  RedundantPlatformHost = 0;
  InstallRedundancyLayer();
}

TEST(MasterClock, TickDuringABusyPassIsLost) {
  ClockRig rig;
  bool stretch = false;
  vx::fpga::setWriteObserver([&](std::uint32_t, std::uint16_t) {
    if (stretch && !vx::intContext()) {
      stretch = false;
      rig.emu.consume(7 * kRigMs);
    }
  });
  rig.start();
  rig.toTick(10);
  EXPECT_EQ(ll_tick_count, 11u);
  stretch = true;
  rig.toTick(14);
  EXPECT_EQ(ll_tick_count, 14u);  // ticks 11, 13 and 14
  vx::fpga::setWriteObserver(nullptr);
}

TEST(MasterClock, PhaseActionsOfThe160msFrame) {
  ClockRig rig;
  std::vector<int> frameSyncTicks;
  vx::fpga::setWriteObserver([&](std::uint32_t address, std::uint16_t value) {
    if (address == kFpgaFrameSync160 && value == 1) frameSyncTicks.push_back(static_cast<int>(vx::QMGetTimer() / 5000));
  });
  rig.start();
  rig.toTick(33);  // a 160 ms release: the time stamps restart there
  EXPECT_EQ(TimeStampMsCntrVorn, 0u);
  const TimeValue stamp = {1000, 7};
  _SYS_INFO_TS_CLOCK = stamp;

  auto same = [](const TimeValue& t) { return t.sec == 1000 && t.usec == 7; };
  struct Expect {
    int tick;
    bool c7, c6, c5, c4;
  };
  // 10, 20, 40 and 80 ms after the release.
  const Expect expected[] = {{34, false, false, false, false}, {35, true, false, false, false},
                             {37, true, true, false, false},   {41, true, true, true, false},
                             {48, true, true, true, false},    {49, true, true, true, true}};
  for (const Expect& e : expected) {
    rig.toTick(e.tick);
    SCOPED_TRACE(e.tick);
    EXPECT_EQ(same(_SYS_INFO_TS_CLOCK_7), e.c7);
    EXPECT_EQ(same(_SYS_INFO_TS_CLOCK_6), e.c6);
    EXPECT_EQ(same(_SYS_INFO_TS_CLOCK_5), e.c5);
    EXPECT_EQ(same(_SYS_INFO_TS_CLOCK_4), e.c4);
    EXPECT_EQ(TimeStampMsCntrVorn, 5u * static_cast<std::uint32_t>(e.tick - 33));
  }
  rig.toTick(70);
  // In the pass before each 160 ms release (ticks 33 and 65).
  EXPECT_EQ(frameSyncTicks, (std::vector<int>{32, 64}));
  vx::fpga::setWriteObserver(nullptr);
}

// The flag a backup aligns its major frame with: set in the pass before each 160 ms release
// (ticks 33 and 65), cleared by the release.
TEST(MasterClock, TheMajorTickFlagStandsOnlyInThePassBeforeEach160msRelease) {
  ClockRig rig;
  _MajorTickComming = 0;
  rig.start();
  std::vector<int> flagged;
  for (int tick = 1; tick <= 70; ++tick) {
    rig.toTick(tick);
    if (_MajorTickComming == 1) flagged.push_back(tick);
  }
  EXPECT_EQ(flagged, (std::vector<int>{32, 64}));
}

// The interval counter runs from load, not from a start: find one interval end, then the next.
TEST(MasterClock, LoadIntervalEndsEvery402Passes) {
  ClockRig rig;
  rig.start();
  int end = 0;
  for (int n = 1; n <= 402 && end == 0; ++n) {
    FR_LooperCount = 1000;
    rig.toTick(n);
    if (FR_LooperCount == 0) end = n;
  }
  ASSERT_NE(end, 0);
  FR_LooperCount = 1000;
  rig.toTick(end + 401);
  EXPECT_EQ(FR_LooperCount, 1000u);
  rig.toTick(end + 402);
  EXPECT_EQ(FR_LooperCount, 0u);
}

TEST(Finite, OnlyFiniteNumbersPass) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(_finite(inf), 0);
  EXPECT_EQ(_finite(-inf), 0);
  EXPECT_EQ(_finite(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(_finite(0.0), 1);
  EXPECT_EQ(_finite(std::numeric_limits<double>::max()), 1);
}

}  // namespace
