// The extraction and auxiliary set points: their raise/lower and ramp tunables, the rates the
// power-up reset samples, held raises with the fast rate, tracking and the step test.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "executive/runwords.h"
#include "tests/application/analog_inputs.h"
#include "tests/application/app_clock.h"
#include "tests/application/extraction_control.h"
#include "tests/application/held_values.h"
#include "tests/application/setpoint_tables.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

// Both members carry the inlet's tunables under their own names, with the same values and limits;
// their ramps choose among six positions.
TEST(ExtAuxSetpointTables, TheRaiseLowerAndRateTunablesWithTheirValuesAndLimits) {
  AppHarness app;
  for (const char* member : {"EXT", "AUX"}) setpointtables::expectMemberTunables(app, member);
}

// Each member's power-up reset samples its entered, fast and not-matched rates from its configured
// slow rate, clamped to their limits, unless changes are held.
TEST(SetpointRates, ThePowerUpResetSamplesEachMembersRatesFromItsSlowRate) {
  const struct {
    float slow;
    bool hold;
    float entered, fast, notMatched, tracking;
  } cases[] = {
      {2.0f, false, 2.0f, 6.0f, 2.0f, 150.0f},
      {2000.0f, false, 1000.0f, 5000.0f, 1000.0f, 150000.0f},
      {2.0f, true, 7.0f, 9.0f, 2.0f, 150.0f},
  };
  const struct {
    std::string member, configuration;
  } members[] = {{"INL", "CNFG_INLET"}, {"EXH", "CNFG_EXHAUST"}, {"EXT", "CNFG_EXTRACT"}, {"AUX", "CNFG_AUX"}};
  for (const auto& [member, configuration] : members) {
    for (const auto& c : cases) {
      SCOPED_TRACE(member + " " + std::to_string(c.slow) + (c.hold ? " held" : ""));
      InCharge inCharge;
      AppHarness app;
      app.setReal(configuration + ".SP_RATE.IN", c.slow);
      app.setBool("IFACE_IN_" + member + ".HOLD_CHANGES.IN", c.hold);
      app.setReal(member + "_RATE.ENTR_RATE.TUNE", 7.0f);
      app.setReal(member + "_RATE.FST_RATE.TUNE", 9.0f);
      ASSERT_TRUE(startCommissionedToMinimumGovernor(app));
      EXPECT_FLOAT_EQ(app.getReal(member + "_RATE.ENTR_RATE.SAMP_TUNE"), c.entered);
      EXPECT_FLOAT_EQ(app.getReal(member + "_RATE.FST_RATE.SAMP_TUNE"), c.fast);
      EXPECT_FLOAT_EQ(app.getReal(member + "_RATE.N_MTCH_RMT.SAMP_TUNE"), c.notMatched);
      EXPECT_FLOAT_EQ(app.getReal(member + "_RATE.TRACK_RATE.MULTIPLY"), c.tracking);
    }
  }
}

// The auxiliary loop configured as a controller on a started unit with a set-point range of
// 0 .. 50, its transmitter at 30 % of 0 .. 100 on controller channel 4.
struct AuxiliaryInUse : ::testing::Test {
  InCharge inCharge;
  AppHarness app;
  void SetUp() override {
    app.setReal("CNFG_AUX.CONFIG_A.IN_2", 50.0f);
    ASSERT_TRUE(startCommissionedToMinimumGovernor(app));
    analogin::auxiliaryTransmitter(app, 4);
    analogin::channelPercent(app, 4, 30.0f);
    runPasses(app, kR160, 5);
    ASSERT_TRUE(app.getBool("IFACE_IN_AUX.USE_AUX.B_NAME"));
    ASSERT_TRUE(app.getBool("IFACE_IN_AUX.AUX_CTRL_EN.B_NAME"));
  }
  float setpoint() { return app.getReal("IFACE_OUT_AUX.AUX_SP.A_NAME"); }
};

// Not in control, the set point follows the process value within its limits and a raise changes
// nothing; taking control starts from the tracked value, and a held raise then moves it at the
// slow rate, at the fast rate once held for the delay (seen after a 160 ms frame boundary), up
// to the maximum.
TEST_F(AuxiliaryInUse, TracksUntilInControlThenAHeldRaiseTurnsToTheFastRate) {
  EXPECT_FLOAT_EQ(setpoint(), 30.0f);
  EXPECT_EQ(app.getInt("AUX_SETPT.SETPT.POS_SEL"), 1);
  analogin::channelPercent(app, 4, 60.0f);
  runPasses(app, kR160, 3);
  EXPECT_FLOAT_EQ(setpoint(), 50.0f) << "the tracked value is held to the maximum";
  analogin::channelPercent(app, 4, 10.0f);
  serviceWrite(app, "IFACE_IN_AUX", "RSE_LWR.IN_1");
  runPasses(app, kR160, 5);
  EXPECT_FLOAT_EQ(setpoint(), 10.0f) << "tracking wins over the raise";
  serviceWrite(app, "IFACE_IN_AUX", "RSE_LWR.IN_1", false);
  runPasses(app, kR160, 2);

  enableAuxiliaryControl(app);
  runPasses(app, kR160, 3);
  ASSERT_TRUE(app.getBool("IFACE_OUT_AUX.AUX_IN_CONTROL.B_NAME"));
  EXPECT_NEAR(setpoint(), 10.0f, 0.5f) << "bumpless";
  EXPECT_EQ(app.getInt("AUX_SETPT.SETPT.POS_SEL"), 0);
  serviceWrite(app, "IFACE_IN_AUX", "RSE_LWR.IN_1");
  setpointtables::RaiseCount n;
  ASSERT_NO_FATAL_FAILURE(setpointtables::countHeldRaise(app, "AUX_SETPT.SETPT.RAMP", 5.0f, 15.0f, 50.0f, n));
  EXPECT_GE(n.slow, timerPasses(3.0f, 0.08f));
  EXPECT_LE(n.slow, timerPasses(3.0f, 0.08f) + 4);
  EXPECT_GT(n.fast, 0);
}

// The step test: a go while it is not enabled does nothing; enabled, each go steps the set point
// once by the step size, itself held to a quarter of the span once every group has run; a lower
// ends it.
TEST_F(AuxiliaryInUse, TheStepTestStepsOncePerGoAndEndsWithALower) {
  AllRgExecutedwMMM = 1;
  enableAuxiliaryControl(app);
  runPasses(app, kR160, 3);
  ASSERT_TRUE(app.getBool("IFACE_OUT_AUX.AUX_IN_CONTROL.B_NAME"));
  const float start = setpoint();
  app.setReal("AUX_R_L.SP_STEP.TUNE", 10.0f);
  serviceWrite(app, "AUX_R_L", "GO_STEP_SP.IN_1");
  runPasses(app, kR160, 10);
  EXPECT_FLOAT_EQ(setpoint(), start) << "no step while the test is not enabled";

  serviceWrite(app, "AUX_R_L", "GO_STEP_SP.IN_2");
  runPasses(app, kR80, 2);
  ASSERT_TRUE(app.getBool("AUX_R_L.IFENA_STEPTEST.B_ACTION"));
  EXPECT_FLOAT_EQ(app.getReal("AUX_R_L.SP_STEP.SAMP_TUNE"), 0.0f) << "each enabling starts from 0";
  app.setReal("AUX_R_L.SP_STEP.TUNE", 40.0f);
  runPasses(app, kR80, 1);
  EXPECT_FLOAT_EQ(app.getReal("AUX_R_L.SP_STEP.SAMP_TUNE"), 12.5f);
  EXPECT_TRUE(app.getBool("AUX_R_L.SP_STEP.LIMITED"));
  app.setReal("AUX_R_L.SP_STEP.TUNE", 10.0f);
  runPasses(app, kR160, 2);
  ASSERT_LT(start + 10.0f, 50.0f);
  serviceWrite(app, "AUX_R_L", "GO_STEP_SP.IN_1");
  const int moved = passesWith(app, kR80, 20, "AUX_SETPT.SETPT.MOVING_UP");
  EXPECT_EQ(moved, 0) << "the step is taken in one pass";
  EXPECT_FLOAT_EQ(setpoint(), start + 10.0f);
  runPasses(app, kR160, 10);
  EXPECT_FLOAT_EQ(setpoint(), start + 10.0f) << "one step per go";

  serviceWrite(app, "IFACE_IN_AUX", "RSE_LWR.IN_2");
  runPasses(app, kR160, 2);
  EXPECT_FALSE(app.getBool("AUX_R_L.IFENA_STEPTEST.B_ACTION"));
  EXPECT_LT(setpoint(), start + 10.0f);
}

// Extraction in control on the ratio limiter: the fast flag is made in the ramp's own pass, so a
// held raise turns to the fast rate with no 160 ms frame in between.
TEST(ExtractionSetpoint, AHeldRaiseTurnsToTheFastRateInTheRampsOwnPass) {
  InCharge inCharge;
  AppHarness app;
  commissionUnit(app);
  setTurbineType(app, 1);
  ASSERT_TRUE(bringOnRatio(app));
  runPasses(app, kR160, 3);
  ASSERT_TRUE(app.getBool("IFACE_OUT_EXT.EXT_IN_CONTROL.B_NAME"));
  ASSERT_FALSE(app.getBool("EXT_SETPT.RMP_TRACK.OR"));
  ASSERT_FLOAT_EQ(app.getReal("EXT_RATE.FST_RATE.SAMP_TUNE"), 15.0f);
  serviceWrite(app, "IFACE_IN_EXT", "RSE_LWR.IN_1");
  setpointtables::RaiseCount n;
  ASSERT_NO_FATAL_FAILURE(setpointtables::countHeldRaise(app, "EXT_SETPT.SETPT.RAMP", 5.0f, 15.0f, 100.0f, n));
  EXPECT_GE(n.slow, timerPasses(3.0f, 0.08f));
  EXPECT_LE(n.slow, timerPasses(3.0f, 0.08f) + 1);
  EXPECT_GT(n.fast, 0);
  EXPECT_FLOAT_EQ(app.getReal("IFACE_OUT_EXT.EXT_SP.A_NAME"), 100.0f);
}

// Unlike the other members, extraction keeps local raise and lower while its remote set point is
// enabled but not fed back; they stop once it is selected (its controller in control) with the
// feedback input at 1.
TEST(ExtractionSetpoint, RaiseStopsOnlyOnceTheRemoteSetPointIsSelectedWithItsFeedback) {
  InCharge inCharge;
  AppHarness app;
  commissionUnit(app);
  setTurbineType(app, 1);
  analogin::configureExtraction(app);
  setOption(app, "CNFG_EXTRACT.CONFIG_B", 7, true);  // the remote set point, on controller channel 5
  analogin::channelFunctions(app, {{5, 30}});
  ASSERT_TRUE(bringOnRatio(app));
  runPasses(app, kR160, 3);
  ASSERT_FALSE(app.getBool("CNFG_LATCH.ANY.LATCH_AE"));
  ASSERT_TRUE(app.getBool("IFACE_OUT_EXT.EXT_IN_CONTROL.B_NAME"));
  app.setBool("RMT_EXT_EN.OR_ENABLE.IN_4", true);
  runPasses(app, kR160, 2);
  app.setBool("RMT_EXT_EN.OR_ENABLE.IN_4", false);
  runPasses(app, kR160, 1);
  ASSERT_TRUE(app.getBool("RMT_EXT_EN.ENABLED.LATCH_R"));
  ASSERT_TRUE(app.getBool("RMT_EXT_EN.REM_SEL.AND"));
  for (const bool feedback : {false, true}) {
    SCOPED_TRACE(feedback);
    app.setBool("IFACE_IN_EXT.FEEDBACK1.IN", feedback);
    serviceWrite(app, "IFACE_IN_EXT", "RSE_LWR.IN_1");
    runPasses(app, kR160, 3);
    EXPECT_TRUE(app.getBool("EXT_R_L.RAISE.OR"));
    EXPECT_EQ(app.getBool("EXT_R_L.AND_RAISE.AND"), !feedback);
    serviceWrite(app, "IFACE_IN_EXT", "RSE_LWR.IN_1", false);
    runPasses(app, kR160, 2);
  }
}

}  // namespace
