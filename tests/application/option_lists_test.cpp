// The start, operating and auxiliary option lists and the controllers' input selections, which
// take their entries only in the configuration window; the power-up window of the discrete
// channels; the cascade and isolated-loop process values handed on in the 20 ms group.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/application/analog_inputs.h"
#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

std::string entry(const char* sheet, const char* list, const char* field, int k) {
  return std::string(sheet) + "." + list + "." + field + "_" + std::to_string(k);
}

struct OptionList {
  const char* sheet;
  int entries;
  std::initializer_list<int> initiallySet;
};
const OptionList kLists[] = {
    {"CNFG_START", 18, {4}},
    {"CNFG_OPERATE", 18, {11, 14, 18}},
    {"CNFG_AUX", 7, {5, 6}},
};

bool initiallySet(const OptionList& l, int k) {
  for (int s : l.initiallySet)
    if (s == k) return true;
  return false;
}

// The first window is the power-up period, open from the first 160 ms pass.
TEST(OptionLists, TheStoredOptionsTakeEffectOnlyOnceTheWindowOpens) {
  AppHarness app;
  for (const OptionList& l : kLists)
    for (int k = 1; k <= l.entries; ++k) EXPECT_FALSE(app.getBool(entry(l.sheet, "CONFIG_B", "LIST", k)));

  runPasses(app, kR160, 1);
  ASSERT_TRUE(app.getBool("MASTER.IO_LOCK_OR_PWR.B_NAME"));
  for (const OptionList& l : kLists)
    for (int k = 1; k <= l.entries; ++k)
      EXPECT_EQ(app.getBool(entry(l.sheet, "CONFIG_B", "LIST", k)), initiallySet(l, k)) << l.sheet << " entry " << k;
  EXPECT_TRUE(app.getBool("CNFG_AUX.GEN_OPEN_AUX_DIS.B_NAME"));
  EXPECT_TRUE(app.getBool("IFACE_IN_AUX.GEN_OPEN_AUX_DIS.B_NAME"));
  runPasses(app, kR160, 1);  // the trip option is published in a later piece of the pass
  EXPECT_TRUE(app.getBool("CNFG_OPERATE.TRIP_ACTS.B_NAME"));
}

// Each option and the tags published from it: taken within one pass while the window is open,
// kept while it is closed; the spare operating entries stay 0 whatever their inputs hold.
TEST(OptionLists, AnOptionWrittenWhileRunningWaitsForTheNextWindow) {
  struct Tag {
    const char* input;
    std::initializer_list<const char*> published;
  };
  const Tag tags[] = {
      {"CNFG_OPERATE.CONFIG_B.IN_1",
       {"CNFG_OPERATE.USE_GEN.B_NAME", "CNFG_CHECK.GEN_SET.B_NAME", "IFACE_IN_AUX.GEN_SET.B_NAME"}},
      {"CNFG_START.CONFIG_B.IN_9", {"CNFG_START.AUTO_HALT_AT_IDLE.B_NAME", "AUTO_ENBL.AUTO_HALT.B_NAME"}},
      {"CNFG_START.CONFIG_B.IN_5", {"CNFG_START.IDLE_RATED_SEQ.B_NAME"}},
      {"CNFG_AUX.CONFIG_B.IN_2", {"CNFG_AUX.AI_FLT_SD.B_NAME"}},
  };
  AppHarness app;
  // Writes every option with the window closed and expects each published tag after two passes.
  const auto writeClosed = [&](bool written, bool expected, const char* when) {
    holdConfigWindow(app, false);
    for (const Tag& t : tags) app.setBool(t.input, written);
    runPasses(app, kR160, 2);
    for (const Tag& t : tags)
      for (const char* p : t.published) EXPECT_EQ(app.getBool(p), expected) << p << " " << when;
  };
  holdConfigWindow(app, true);
  runPasses(app, kR160, 2);
  writeClosed(true, false, "written while the window is closed");
  holdConfigWindow(app, true);
  runPasses(app, kR160, 1);
  writeClosed(false, true, "taken in the window and kept after it");

  EXPECT_FALSE(app.getBool("CNFG_OPERATE.CONFIG_B.LIST_6"));
  EXPECT_FALSE(app.getBool("CNFG_OPERATE.CONFIG_B.LIST_8"));
}

// The cascade and auxiliary inputs, the grid frequency and the kW source in force: the stored
// choice from the first window on, a new one only once the outputs are locked again.
TEST(InputSelections, ACascadeInputChangedWhileRunningWaitsForTheLock) {
  AppHarness app;
  EXPECT_EQ(app.getInt("CNFG_OPERATE.FREQ.I_NAME"), 2) << "60 Hz before the first pass";
  holdConfigWindow(app, true);
  runPasses(app, kR160, 1);
  EXPECT_EQ(app.getInt("CNFG_CASC.INPUT.I_NAME"), 1);
  EXPECT_EQ(app.getInt("CNFG_AUX.INPUT.I_NAME"), 1);
  EXPECT_EQ(app.getInt("CNFG_OPERATE.FREQ.I_NAME"), 2);

  holdConfigWindow(app, false);
  app.setInt("CNFG_CASC.CONFIG_I.IN_1", 3);
  app.setInt("CNFG_AUX.CONFIG_I.IN_1", 2);
  app.setInt("CNFG_OPERATE.CONFIG_I.IN_1", 1);  // 50 Hz
  app.setInt("CNFG_OPERATE.CONFIG_I.IN_2", 3);  // kW signal 1's source
  runPasses(app, kR160, 3);
  EXPECT_EQ(app.getInt("CNFG_CASC.INPUT.I_NAME"), 1);
  EXPECT_EQ(app.getInt("CNFG_AUX.INPUT.I_NAME"), 1);
  EXPECT_EQ(app.getInt("CNFG_OPERATE.FREQ.I_NAME"), 2);
  EXPECT_EQ(app.getInt("CNFG_OPERATE.CONFIG_I.LIST_2"), 1);

  holdConfigWindow(app, true);
  runPasses(app, kR160, 1);
  EXPECT_EQ(app.getInt("CNFG_CASC.INPUT.I_NAME"), 3);
  EXPECT_EQ(app.getInt("CNFG_AUX.INPUT.I_NAME"), 2);
  EXPECT_EQ(app.getInt("CNFG_OPERATE.FREQ.I_NAME"), 1);
  EXPECT_EQ(app.getInt("CNFG_OPERATE.CONFIG_I.LIST_2"), 3);
}

const int kCascadeInput = 6, kIsolatedLoopInput = 22;  // analog input functions

TEST(ProcessValues, TheCascadeValueAndTheIsolatedLoopFaultFollowTheInputSelection) {
  AppHarness app;
  analogin::remoteValue(app, 1, kCascadeInput, 42.5f);
  analogin::channelFunction(app, 1, kIsolatedLoopInput);
  analogin::channelFault(app, 1, true);
  runPasses(app, kR160, 1);
  runPasses(app, kR20, 1);
  EXPECT_EQ(app.getReal("IFACE_IN_CASC.CASC_IN_NAME.A_NAME"), 42.5f);
  EXPECT_TRUE(app.getBool("ISOL_SP.ISO_PID_PV_FLT.B_NAME"));
  EXPECT_FALSE(app.getBool("ISOL_SP.PV_FLT.AND")) << "a loop not in use has no faulted value";

  app.setBool("IFACE_IN_ISOL.ISO_USED.B_NAME", true);
  runPasses(app, kR160, 1);
  runPasses(app, kR20, 1);
  EXPECT_TRUE(app.getBool("ISOL_SP.PV_FLT.AND"));
}

// The discrete channels' window: open for the power-up period, counted in float32 steps of
// 0.16 s, then only while the I/O is locked, opening and closing with the lock in the same pass.
TEST(DiscreteChannelWindow, OpenForThePowerUpPeriodThenWithTheLock) {
  AppHarness app;
  const int open = timerPasses(20.0f, 0.16f);
  ASSERT_EQ(open, 126);
  runPasses(app, kR160, 1);
  EXPECT_EQ(app.getInt("VORNTARN_IO.PWRUP_OS.R_TIME"), 19);
  runPasses(app, kR160, open - 1);
  EXPECT_TRUE(app.getBool("VORNTARN_IO.IOLOCK_PWRUP.OR"));
  runPasses(app, kR160, 1);
  EXPECT_FALSE(app.getBool("VORNTARN_IO.IOLOCK_PWRUP.OR"));
  EXPECT_EQ(app.getInt("VORNTARN_IO.PWRUP_OS.R_TIME"), 0);

  const std::string lock = "MASTER.IO_LOCK.B_NAME";
  app.setBool("_MASTER._SYS_INFO.C_PWD", true);
  runPasses(app, kR160, 1);
  ASSERT_TRUE(app.getBool(lock));
  EXPECT_TRUE(app.getBool("VORNTARN_IO.IOLOCK_PWRUP.OR"));
  app.setBool("_MASTER._SYS_INFO.C_PWD", false);  // the lock holds 2 s beyond the release
  for (int n = 0; n < 20 && app.getBool(lock); ++n) {
    EXPECT_TRUE(app.getBool("VORNTARN_IO.IOLOCK_PWRUP.OR"));
    runPasses(app, kR160, 1);
  }
  ASSERT_FALSE(app.getBool(lock));
  EXPECT_FALSE(app.getBool("VORNTARN_IO.IOLOCK_PWRUP.OR"));
  EXPECT_FALSE(app.getBool("VORNTARN_IO.PWRUP_OS.ONE_SHOT")) << "the power-up period comes once";
}

// Runs `passes` passes of the 160 ms group with values of the faster groups held by `hold`, set
// again before every tick so that the movers hand them to the 160 ms group.
void runHolding(AppHarness& app, int passes, const std::function<void()>& hold) {
  const int target = app.passes(kR160) + passes;
  while (app.passes(kR160) < target) {
    hold();
    app.runTicks(1);
  }
}

TEST(AutomaticStartHoldTime, NegativeWhileTheSpeedIsBelowTheIdleWhoseHoldRuns) {
  struct Case {
    int level;        // idle whose hold runs
    bool reached;     // the speed has reached it
    float expected;   // hold time shown
  };
  const Case cases[] = {
      {0, false, 0.0f}, {1, false, -12.0f}, {1, true, 12.0f}, {2, false, -30.0f},
      {2, true, 30.0f}, {3, false, -45.0f}, {3, true, 45.0f},
      {4, false, 45.0f},  // no such idle: the last time stays
  };
  AppHarness app;
  for (const Case& c : cases) {
    runHolding(app, 1, [&] {
      app.setInt("AUTOSTART.HOLD_RTIM.I_SW", c.level);
      for (const char* reached : {"SPDC.CP_MINCTRL.A_COMPARE", "SPDC.COMP_L2.A_COMPARE", "SPDC.COMP_L3.A_COMPARE"})
        app.setBool(reached, c.reached);
      app.setReal("IFACE_OUT_SPEED.A02_TMR.A_NAME", 12.0f);
      app.setReal("IFACE_OUT_SPEED.A04_TMR.A_NAME", 30.0f);
      app.setReal("IFACE_OUT_SPEED.A06_TMR.A_NAME", 45.0f);
    });
    EXPECT_EQ(app.getReal("AUTOSTART.SW_RVTIME.A_SW"), c.expected) << "idle " << c.level << " reached " << c.reached;
  }
}

// The hold time in minutes freezes with the timers once the start has been complete for 10 s with
// the warm-shutdown timer at its limit; the sequence blinks while it runs on.
TEST(AutomaticStartHoldTime, FreezesTenSecondsAfterTheStartCompletes) {
  AppHarness app;
  float left = 120.0f;
  bool complete = false;
  const auto hold = [&] {
    app.setReal("AUTO_START.MUX_T_LEFT.A_MUX_HSS", left);
    app.setBool("SPDC.A08_STEP.SFC_STEP", complete);
    app.setBool("TURB_TIME.WARMSDTMR_P_LIM_1.ZMINUS1_B", true);
    app.setBool("START.RUN_CMD.LATCH_R", true);
    app.setBool("AUTO_SEQ.HALT_LTCH.NOT", true);
  };
  runHolding(app, 1, hold);
  EXPECT_EQ(app.getReal("AUTO_START.HOLD_TIMEX.MULTIPLY"), 120.0f * 0.0166667f);
  EXPECT_TRUE(app.getBool("AUTO_SEQ.BLINK.AND"));

  complete = true;
  const int delay = timerPasses(10.0f, 0.16f) + 1;
  runHolding(app, delay - 1, hold);
  EXPECT_FALSE(app.getBool("AUTO_SEQ.BLINK.AND"));
  EXPECT_TRUE(app.getBool("TIMER.ENABLED.NAND"));
  runHolding(app, 1, hold);
  EXPECT_FALSE(app.getBool("TIMER.ENABLED.NAND"));
  left = 60.0f;
  runHolding(app, 2, hold);
  EXPECT_EQ(app.getReal("AUTO_START.HOLD_TIMEX.MULTIPLY"), 120.0f * 0.0166667f);
}

TEST(SpeedProbeSettings, TheReferenceEntersAtMinimumLoadIdleOrMinimumGovernor) {
  struct Case {
    bool minLoad, idleStart;
    float entry;
    int selected;
  };
  const Case cases[] = {{false, false, 3000.0f, 0}, {false, true, 800.0f, 1}, {true, false, 3300.0f, 2}, {true, true, 3300.0f, 2}};
  AppHarness app;
  setMinGov(app, 3000.0f);
  app.setReal("CNFG_START.CONFIG_A.IN_1", 800.0f);
  app.setReal("CNFG_START.CONFIG_A.LIST_1", 800.0f);
  for (const Case& c : cases) {
    runHolding(app, 1, [&] {
      app.setBool("SPD_REF.USE_MIN_LD.AND", c.minLoad);
      app.setReal("SPD_REF.MIN_LOAD.ADD", 3300.0f);
      app.setBool("CNFG_START.CONFIG_B.IN_5", c.idleStart); app.setBool("CNFG_START.CONFIG_B.LIST_5", c.idleStart);
      app.setBool("MPU.SPD_LT_MIN.A_COMPARE", true);
      app.setBool("MPU.SETPT_MIN.A_COMPARE", false);
    });
    EXPECT_EQ(app.getReal("MPU.MIN_ENTR.A_MUX_HSS"), c.entry);
    EXPECT_EQ(app.getInt("MPU.MIN_ENTR.INT_SEL"), c.selected);
  }
}

// Probe 1 below its minimum level: the 2 s on-delay rises in the 14th pass; one pass at the level
// clears it and the count starts again.
TEST(SpeedProbeOverride, ProbeBelowItsMinimumLevelForTwoSeconds) {
  AppHarness app;
  setTurbineSpeed(app, 3600.0f);
  runPasses(app, kR160, 20);
  ASSERT_TRUE(app.getBool("MPU_OVRD.OVRD_OFF_1.A_COMPARE"));
  ASSERT_FALSE(app.getBool("MPU_OVRD.SPD1LT_MIN.DELAY"));
  setTurbineSpeed(app, 100.0f);
  runPasses(app, kR160, 13);
  EXPECT_FALSE(app.getBool("MPU_OVRD.SPD1LT_MIN.DELAY"));
  runPasses(app, kR160, 1);
  EXPECT_TRUE(app.getBool("MPU_OVRD.SPD1LT_MIN.DELAY"));
  setTurbineSpeed(app, 3600.0f);
  runPasses(app, kR160, 1);
  EXPECT_FALSE(app.getBool("MPU_OVRD.SPD1LT_MIN.DELAY"));
  setTurbineSpeed(app, 100.0f);
  runPasses(app, kR160, 13);
  EXPECT_FALSE(app.getBool("MPU_OVRD.SPD1LT_MIN.DELAY"));
}

// The stop pulse lasts two passes even when the start flag falls back after one, and a flag that
// stays down gives no second pulse.
TEST(SpeedProbeOverride, TheStopPulseLastsTwoPasses) {
  for (const bool fallsBack : {true, false}) {
    SCOPED_TRACE(fallsBack ? "the flag falls back" : "the flag stays down");
    AppHarness app;
    bool started = true;
    const auto hold = [&] { app.setBool("START.ZSTRTR.ZMINUS1_B", started); };
    runHolding(app, 20, hold);
    ASSERT_FALSE(app.getBool("MPU_OVRD.NSTR_SH.ONE_SHOT"));
    started = false;
    for (int n = 0; n < 3 && !app.getBool("MPU_OVRD.NSTR_SH.ONE_SHOT"); ++n) runHolding(app, 1, hold);
    ASSERT_TRUE(app.getBool("MPU_OVRD.NSTR_SH.ONE_SHOT"));
    started = !fallsBack;
    int pulse = 1;
    for (int n = 0; n < 10; ++n) {
      runHolding(app, 1, hold);
      pulse += app.getBool("MPU_OVRD.NSTR_SH.ONE_SHOT") ? 1 : 0;
    }
    EXPECT_EQ(pulse, 2);
  }
}

// The override latch: set as the unit stops being started or shuts down, held without regard to
// the start delay while no time limit is asked for, and cleared once the started unit's probe
// reaches its minimum level.
TEST(SpeedProbeOverride, TheLatchHoldsUntilTheStartedProbeSeesSpeed) {
  AppHarness app;
  setTurbineSpeed(app, 100.0f);
  app.setReal("IFACE_IN_START.MPU_OVRD_TIME.IN", 5.0f);
  bool set = true, run = false;
  const auto hold = [&] {
    app.setBool("MPU_OVRD.OR_NOTSTRP.OR", set);
    app.setBool("START.RUN_CMD.LATCH_R", run);
  };
  runHolding(app, 20, hold);
  EXPECT_TRUE(app.getBool("MPU_OVRD.OVRD_1.LATCH"));
  set = false;
  run = true;
  runHolding(app, 100, hold);
  ASSERT_TRUE(app.getBool("MPU_OVRD.STRT_DLY_1.DELAY"));
  EXPECT_TRUE(app.getBool("MPU_OVRD.OVRD_MPU_1.B_SW")) << "no time limit: the start delay does not end it";
  setTurbineSpeed(app, 3600.0f);
  runHolding(app, 20, hold);
  EXPECT_FALSE(app.getBool("MPU_OVRD.OVRD_1.LATCH"));
  EXPECT_FALSE(app.getBool("MPU_OVRD.OVRD_MPU_1.B_SW"));
}

}  // namespace
