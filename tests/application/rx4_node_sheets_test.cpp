// The actuator units' node and statistics sheets: the shutdown command and the demand of units 1
// to 4 under a shutdown, unit 9's demand input mode as a text, the test ramp that strokes back and
// forth in place of unit 1's values, and the free-running reset pulse.
#include <gtest/gtest.h>

#include <string>

#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

// Under the power-up trip, each unit's shutdown command follows its selected source when enabled,
// unless the unit is being forced; a unit not forced takes no demand meanwhile.
TEST(Rx4NodeSheets, AShutdownReachesAUnitThatIsNotForcedOnlyThroughItsEnabledSource) {
  const struct {
    bool enabled, forced, command;
  } cases[] = {{true, false, true}, {false, false, false}, {true, true, false}};
  for (int n = 1; n <= 4; ++n) {
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << "unit " << n << ", enabled " << c.enabled << ", forced " << c.forced);
      AppHarness app;
      const std::string node = "RX4_DATA_N" + std::to_string(n) + ".";
      const std::string force = "_ub" + std::to_string(168 + n);
      app.setReal("CNFG_RX4.FUNCT_NODE" + std::to_string(n) + ".A_MUX_N_1", 30.0f);
      app.setInt("CNFG_RX4.CMD_SD_N" + std::to_string(n) + ".SEL", 3);  // the source: its own setting
      app.setBool("CNFG_RX4.CMD_SD_N" + std::to_string(n) + ".IN_3", true);
      app.setBool(node + "SD_RX4.IN_3", c.enabled);
      app.setBool(node + "N" + std::to_string(n) + "_FORCE_INH.CTRL", true);
      runPasses(app, kR160, 3);
      if (c.forced) serviceWrite(app, force, "COMMANDS.IN_6", true);
      runPasses(app, kR160, 2);
      ASSERT_TRUE(app.getBool("SHUTDOWNS.ANY_SD.B_NAME"));
      EXPECT_EQ(app.getBool(node + (n == 1 ? "SD_CMD.OR" : "SD_ACT_OR.OR")), c.command);
      EXPECT_EQ(app.getReal(node + "ACTUAL_DMD.A_SW"), 0.0f) << "forced at 0, or configured off by the trip";
      EXPECT_EQ(app.getBool(node + "RX4_CNFG.OR"), !c.forced);
    }
  }
}

// The mode M the unit reads back shows as the text of M + 1; anything outside 0 .. 13 is unused.
TEST(Rx4NodeSheets, UnitNinesDemandInputModeShowsAsItsText) {
  AppHarness app;
  const struct {
    int mode, number;
    const char* text;
  } cases[] = {{0, 1, "AI Dual Averaging"},      {10, 11, "Primary CAN1 plus CAN2"},
               {13, 14, "TNT - Primary CAN1 plus CAN2"}, {14, 15, "Not used"},
               {-1, 0, "Not used"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    app.setInt("_ub168.GRP1_16VALS.I_OUT_13", c.mode);
    runPasses(app, kR160, 2);
    EXPECT_EQ(app.getInt("RX4_DATA_N9.TNT_DMDMODE.I_ADD"), c.number);
    EXPECT_EQ(app.getText("RX4_DATA_N9.DMD_INMODE.I_TO_STR"), c.text);
  }
}

// Cycling on and the statistics taking the ramp: the ramp runs down to 0, turns at the bottom one
// pass after arriving, runs up to 100 at the default 10 %/s, turns again, and the statistics'
// demand and position follow it. A reset of the flip-flop at the bottom leaves it there.
TEST(Rx4NodeSheets, TheTestRampCyclesBetweenTheEndsInPlaceOfUnitOne) {
  AppHarness app;
  app.setBool("RX4_STATS.USE_NODE1_DMD.IN", false);
  app.setBool("RX4_STATS.CYCL.IN_2", true);
  bool top = false, bottomAfterTop = false;
  int upward = 0;
  for (int n = 0; n < 2 * 270 && !bottomAfterTop; ++n) {
    runPasses(app, kR40, 1);
    const float ramp = app.getReal("RX4_STATS.TEST_RAMP.RAMP");
    ASSERT_EQ(app.getReal("RX4_STATS.VLV_DMD.A_SW"), ramp);
    ASSERT_EQ(app.getReal("RX4_STATS.POS_FDBK.A_SW"), ramp);
    upward += app.getBool("RX4_STATS.TEST_RAMP.MOVING_UP");
    top = top || ramp == 100.0f;
    bottomAfterTop = top && ramp == 0.0f;
  }
  EXPECT_TRUE(bottomAfterTop);
  EXPECT_EQ(upward, steppedRampPasses(10.0f, 0.0f, 100.0f, 0.04f) - 1) << "the last step arrives, no longer moving";

  // The flip-flop reset in the pass of the arrival: the bottom flag, 1 by the time the reset is
  // released, is taken as already seen, so the ramp rests at 0.
  app.setBool("RX4_STATS.FLIP.RST", true);
  runPasses(app, kR40, 5);
  app.setBool("RX4_STATS.FLIP.RST", false);
  runPasses(app, kR40, 50);
  EXPECT_FALSE(app.getBool("RX4_STATS.FLIP.T_FLIPFLOP"));
  EXPECT_EQ(app.getReal("RX4_STATS.TEST_RAMP.RAMP"), 0.0f);
}

// The reset pulse: two 160 ms passes at a time, again and again.
TEST(Rx4NodeSheets, TheResetPulseLastsTwoPassesAndRecurs) {
  AppHarness app;
  int pulses = 0, run = 0;
  bool previous = false;
  for (int n = 0; n < 100; ++n) {
    runPasses(app, kR160, 1);
    const bool pulse = app.getBool("X_RESET.BLINK_RST2.ONE_SHOT");
    if (pulse) ++run;
    if (!pulse && previous) {
      EXPECT_EQ(run, 2);
      ++pulses;
      run = 0;
    }
    previous = pulse;
  }
  EXPECT_GE(pulses, 5);
}

}  // namespace
