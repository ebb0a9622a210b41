// Sheet CNFG_SPEED, the open-wire test sequence of the speed probes: the shutdown reset of the
// speed chart starts a test of each passive pickup, the action's qualifier shapes it, the probe's
// status ends it, and its pulses reset the speed inputs' faults; the open-wire trip and alarm.
#include <gtest/gtest.h>

#include <string>

#include "tests/application/app_clock.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

std::string S(const std::string& blockField) { return "CNFG_SPEED." + blockField; }

// A standing, commissioned turbine past the power-up delay, the test at start enabled; each test
// starts with the shutdowns still to be reset.
struct OpenWireTest : ::testing::Test {
  AppHarness app;

  void SetUp() override {
    app.setBool(S("OWT_AT_START.B_NAME"), true);
    commissionSpeeds(app);
    setCommissionedTurbineSpeed(app, 0.0f);
    setOption(app, "CNFG_START.CONFIG_B", 2, true);  // an automatic start, not "no start sequence"
    setOption(app, "CNFG_START.CONFIG_B", 4, false);
    runPasses(app, kR10, 250);
  }
  // A second probe as the configuration window takes it: the setting and the list's copy.
  void setSecondProbe(bool used) {
    app.setBool(S("SPD2_USED.IN"), used);
    app.setBool(S("CONFIG_B.LIST_1"), used);
  }
  void pass80(int n = 1) { runPasses(app, kR80, n); }
  // The shutdown reset; then the passes until the chart's reset transition has fired.
  void resetShutdowns() {
    clearShutdowns(app);
    for (int n = 0; n < 50 && !app.getBool(S("RESET_OR_START.OR")); ++n) pass80();
    ASSERT_TRUE(app.getBool(S("RESET_OR_START.OR")));
  }
  // The passes, out of `n` from the chart's reset on, in which `name` was 1.
  int passesAfterReset(const std::string& name, int n) {
    int on = app.getBool(name) ? 1 : 0;
    return on + passesWith(app, kR80, n - 1, name);
  }
};

// The qualifier is a setting: the 1 s repeat pulse gives a test lasting the pulse (N), a stored
// one (S), a single pass (P), or none at all where the action waits its 1 s (D) and the pulse ends
// first.
TEST_F(OpenWireTest, TheQualifierShapesTheTestTheRepeatPulseStarts) {
  struct Case {
    int qualifier, passes;
  };
  const Case cases[] = {{1, timerPasses(1.0f, 0.08f)}, {2, 40}, {5, 1}, {4, 0}};
  for (const Case& c : cases) {
    app.reset();
    SetUp();
    app.setInt(S("OPEN_CHK1.ACT_Q"), c.qualifier);
    resetShutdowns();
    EXPECT_EQ(passesAfterReset(S("OPEN_CHK1.B_ACTION"), 40), c.passes) << c.qualifier;
    EXPECT_EQ(app.getInt(S("OPEN_CHK1.ACT_OUT")), c.qualifier);
  }
}

// With the default stored test: it asks the speed input after 1 s, gives the 0.5 s fault-reset
// pulse on its edge, and stands until the probe reports its result.
TEST_F(OpenWireTest, AStoredTestStandsUntilTheProbeReportsItsResult) {
  ASSERT_EQ(app.getInt(S("OPEN_CHK1.ACT_Q")), 2);
  resetShutdowns();
  for (int n = 0; n < 3 && !app.getBool(S("OPEN_CHK1.B_ACTION")); ++n) pass80();
  ASSERT_TRUE(app.getBool(S("OPEN_CHK1.B_ACTION")));

  const int half = timerPasses(0.5f, 0.08f);
  int fltReset = 0, latchReset = 0, waited = 0;
  for (; waited < 40 && !app.getBool(S("WAIT4RST1.DELAY")); ++waited) {
    fltReset += app.getBool(S("OW1_FLT_RST.OR")) ? 1 : 0;
    latchReset += app.getBool(S("RST1_OR.OR")) ? 1 : 0;
    pass80();
  }
  EXPECT_EQ(waited, timerPasses(1.0f, 0.08f));
  EXPECT_EQ(fltReset, half);
  EXPECT_EQ(latchReset, half);
  pass80(30);
  EXPECT_TRUE(app.getBool(S("OPEN_CHK1.B_ACTION")));
  EXPECT_TRUE(app.getBool(S("WAIT4RST1.DELAY")));
  EXPECT_FALSE(app.getBool(S("OPEN_CHK2.B_ACTION"))) << "the second probe is not used";

  app.setInt("VORNTARN_IO.TSS_01.MPU_OPENW_STATUS", 3);
  pass80();
  EXPECT_FALSE(app.getBool(S("OPEN_CHK1.B_ACTION")));
  EXPECT_FALSE(app.getBool(S("WAIT4RST1.DELAY")));
}

// A qualifier outside 1 .. 8 freezes the test as it stands: the probe's result no longer ends it
// and the qualifier in use reads 0, until a valid qualifier is back.
TEST_F(OpenWireTest, AnInvalidQualifierFreezesTheTest) {
  resetShutdowns();
  for (int n = 0; n < 3 && !app.getBool(S("OPEN_CHK1.B_ACTION")); ++n) pass80();
  ASSERT_TRUE(app.getBool(S("OPEN_CHK1.B_ACTION")));

  app.setInt(S("OPEN_CHK1.ACT_Q"), 9);
  app.setInt("VORNTARN_IO.TSS_01.MPU_OPENW_STATUS", 3);
  pass80(3);
  EXPECT_TRUE(app.getBool(S("OPEN_CHK1.B_ACTION")));
  EXPECT_EQ(app.getInt(S("OPEN_CHK1.ACT_OUT")), 0);

  app.setInt(S("OPEN_CHK1.ACT_Q"), 2);
  pass80();
  EXPECT_FALSE(app.getBool(S("OPEN_CHK1.B_ACTION"))) << "the status's reset pulse still runs";
  EXPECT_EQ(app.getInt(S("OPEN_CHK1.ACT_OUT")), 2);
}

// A proximity probe and a disabled check never run the test; the second probe runs it only while
// it is used.
TEST_F(OpenWireTest, ProximityProbesAndUnusedSecondProbesTakeNoTest) {
  app.setBool(S("SPD1_PROX.IN"), true);
  app.setBool(S("SPD2_USED.IN"), true);
  resetShutdowns();
  EXPECT_EQ(passesWith(app, kR80, 20, S("OPEN_CHK1.B_ACTION")), 0);
  EXPECT_TRUE(app.getBool(S("OPEN_CHK2.B_ACTION")));
}

// The open-wire trip follows probe 1's fault alone without a second probe, and both probes' faults
// with one; the probe 2 alarm only with a second probe. The trip is a 1 s pulse.
TEST_F(OpenWireTest, TheTripAndAlarmFollowTheProbesInUse) {
  struct Case {
    bool second, fault1, fault2, trip, alarm2;
  };
  const Case cases[] = {
      {false, true, false, true, false},  {false, false, true, false, false}, {true, true, false, false, false},
      {true, false, true, false, true},   {true, true, true, true, true},
  };
  for (const Case& c : cases) {
    setSecondProbe(c.second);
    app.setBool("VORNTARN_IO.TSS_01.MPU_OPENW_FAULT", c.fault1);
    app.setBool("VORNTARN_IO.TSS_02.MPU_OPENW_FAULT", c.fault2);
    runPasses(app, kR160, 2);
    EXPECT_EQ(app.getBool(S("OWT_TRIP.B_SW")), c.trip) << c.second << c.fault1 << c.fault2;
    EXPECT_EQ(app.getBool(S("OWT2_ALM.B_SW")), c.alarm2) << c.second << c.fault1 << c.fault2;
  }
  setSecondProbe(false);
  app.setBool("VORNTARN_IO.TSS_01.MPU_OPENW_FAULT", false);
  runPasses(app, kR160, 10);  // past the pulse the last case gave
  ASSERT_FALSE(app.getBool(S("OWT_TRIP_OS.ONE_SHOT")));
  app.setBool("VORNTARN_IO.TSS_01.MPU_OPENW_FAULT", true);
  EXPECT_EQ(passesWith(app, kR80, 30, S("OWT_TRIP_OS.ONE_SHOT")), timerPasses(1.0f, 0.08f));
}

}  // namespace
