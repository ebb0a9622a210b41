// The cascade set point: its raise/lower, step-test and rate tunables, a held raise turning to the
// fast rate, tracking while the cascade is not enabled, the matching of the speed reference after
// the cascade is enabled, and the set points' copies for the analog outputs.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "blocks/catalogue.h"
#include "blocks/recordblock.h"
#include "tests/application/analog_inputs.h"
#include "tests/application/app_clock.h"
#include "tests/application/cascade_enable.h"
#include "tests/application/contacts.h"
#include "tests/application/held_values.h"
#include "tests/application/setpoint_tables.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

constexpr const char* kSetpoint = "CASC_SETPT.SETPT.RAMP";

TEST(CascadeSetpointTables, RaiseLowerStepAndRateTunablesWithTheirValuesAndLimits) {
  const struct {
    const char *sheet, *name;
    char type;
    float initial, lo, hi;
  } rows[] = {
      {"CASC_R_L", "SP_STEP.TUNE", kTypeReal, 0, -100, 100},
      {"CASC_R_L", "STEP_LIMIT.IN_2", kTypeReal, 0.25f, 0, 1},
      {"CASC_R_L", "IFENA_STEPTEST.ACT_Q", kTypeInt, 2, 1, 8},
      {"CASC_R_L", "GO_STEP_SP.IN_1", kTypeBool, 0, 0, 0},
      {"CASC_R_L", "GO_STEP_SP.IN_2", kTypeBool, 0, 0, 0},
      {"CASC_R_L", "GO_STEP_SP.IN_3", kTypeBool, 0, 0, 0},
      {"CASC_R_L", "LOWER.IN_3", kTypeBool, 0, 0, 0},
      {"CASC_R_L", "RAISE.IN_3", kTypeBool, 0, 0, 0},
      {"CASC_R_L", "ENAB_LOWER.RST_2", kTypeBool, 0, 0, 0},
      {"CASC_R_L", "ENAB_RAISE.RST_2", kTypeBool, 0, 0, 0},
      {"CASC_SETPT", "ENTRD_SP.IN_3", kTypeBool, 0, 0, 0},
      {"CASC_RATE", "ENTRD_RATE.TUNE", kTypeReal, 0.1f, 0.01f, 1000},
      {"CASC_RATE", "FST_RATE.TUNE", kTypeReal, 10, 0.01f, 5000},
      {"CASC_RATE", "FAST_RATE.IN_2", kTypeReal, 3, 1, 5},
      {"CASC_RATE", "RT_N_MTCH.TUNE", kTypeReal, 5, 0.01f, 1000},
      {"CASC_RATE", "N_MTCHD.TUNE", kTypeReal, 1, 0.01f, 1000},
      {"CASC_RATE", "WNDW_SIZE.IN_2", kTypeReal, 0.002f, 0, 0.1f},
  };
  AppHarness app;
  std::set<std::string> expected, found;
  for (const auto& row : rows) {
    expected.insert(std::string(row.sheet) + "." + row.name);
    setpointtables::expectTunable(app, row.sheet, row.name, row.type, row.initial, row.lo, row.hi);
  }
  for (const char* sheetName : {"CASC_R_L", "CASC_SETPT", "CASC_RATE"}) {
    ASSERT_NE(sheetHeader(sheetName), nullptr) << sheetName;
    found.merge(setpointtables::sheetTunables(sheetName));
  }
  EXPECT_EQ(found, expected);
  for (int k = 1; k <= 6; ++k)
    EXPECT_NE(setpointtables::sheetRecord("CASC_SETPT", "SETPT.P_LIM_" + std::to_string(k)), nullptr) << k;
  EXPECT_EQ(setpointtables::sheetRecord("CASC_SETPT", "SETPT.P_LIM_7"), nullptr);
}

// The cascade configured with a set-point range of 20 .. 100 on a started unit; no tracking.
struct CascadeInUse : ::testing::Test {
  InCharge inCharge;
  AppHarness app;
  HeldValues held{app};
  void SetUp() override {
    app.setReal("CNFG_CASC.CONFIG_A.IN_1", 20.0f); app.setReal("CNFG_CASC.CONFIG_A.LIST_1", 20.0f);
    app.setReal("CNFG_CASC.CONFIG_A.IN_2", 100.0f); app.setReal("CNFG_CASC.CONFIG_A.LIST_2", 100.0f);
    app.setInt("CNFG_SETPT.CONFIG_I.IN_1", 2); app.setInt("CNFG_SETPT.CONFIG_I.LIST_1", 2);
    configureCascade(app, {{1, 2}});
    ASSERT_TRUE(startCommissionedToMinimumGovernor(app));
    runPasses(app, kR160, 3);
    ASSERT_TRUE(app.getBool("IFACE_IN_CASC.USE_CASC.B_NAME"));
  }
  float setpoint() { return app.getReal(kSetpoint); }
  bool cascadeEnabled() { return app.getBool("IFACE_OUT_SPEED.CASCADE_ENABLED.B_NAME"); }
};

// The power-up reset samples the rates from the configured 5.0/s and, without tracking, sets the
// initial set point; a service raise then moves the
// set point at that rate, at the fast rate once held for the 3 s delay (seen up to one 160 ms frame
// later), stops at the maximum; the analog-output copy and the output interface follow.
TEST_F(CascadeInUse, AHeldRaiseTurnsToTheFastRateAndStopsAtTheMaximum) {
  EXPECT_FLOAT_EQ(app.getReal("CASC_RATE.ENTRD_RATE.SAMP_TUNE"), 5.0f);
  EXPECT_FLOAT_EQ(app.getReal("CASC_RATE.FST_RATE.SAMP_TUNE"), 15.0f);
  EXPECT_FLOAT_EQ(app.getReal("CASC_RATE.RT_N_MTCH.SAMP_TUNE"), 5.0f);
  EXPECT_FLOAT_EQ(app.getReal("CASC_RATE.N_MTCHD.SAMP_TUNE"), 5.0f) << "the online slow rate";
  EXPECT_FLOAT_EQ(app.getReal("CASC_RATE.TRACK_RATE.MULTIPLY"), 375.0f) << "75 times the slow rate";
  ASSERT_FLOAT_EQ(setpoint(), 0.0f) << "the power-up reset set the initial set point, 0 as configured";

  serviceWrite(app, "IFACE_IN_CASC", "RSE_LWR.IN_1");
  setpointtables::RaiseCount n;
  ASSERT_NO_FATAL_FAILURE(setpointtables::countHeldRaise(app, kSetpoint, 5.0f, 15.0f, 100.0f, n, [&] {
    ASSERT_EQ(app.getReal("AO_MUX.CASC_SETPT.A_NAME"), setpoint());
    ASSERT_EQ(app.getReal("IFACE_OUT_CASC.CASC_SP.A_NAME"), setpoint());
  }));
  EXPECT_FLOAT_EQ(setpoint(), 100.0f);
  // The 160 ms group sees the elapsed delay at its next frame boundary and the ramp its flag at the
  // boundary after: at most two 160 ms frames past the delay.
  EXPECT_GE(n.slow, timerPasses(3.0f, 0.08f));
  EXPECT_LE(n.slow, timerPasses(3.0f, 0.08f) + 4);
  EXPECT_GT(n.fast, 0);
  runPasses(app, kR80, 5);
  EXPECT_FLOAT_EQ(setpoint(), 100.0f);
  EXPECT_EQ(app.getInt("CASC_SETPT.SETPT.POS_SEL"), 5);
  EXPECT_TRUE(app.getBool("CASC_SETPT.SETPT.P_LIM_5"));

  // Released and lowered: the slow rate again.
  serviceWrite(app, "IFACE_IN_CASC", "RSE_LWR.IN_1", false);
  serviceWrite(app, "IFACE_IN_CASC", "RSE_LWR.IN_2");
  // The commands, the drop of the held-raise delay and the fast flag each cross a 160 ms frame
  // boundary.
  runPasses(app, kR160, 4);
  const float before = setpoint();
  runPasses(app, kR80, 1);
  EXPECT_NEAR(before - setpoint(), 5.0f * 0.08f, 1e-3f);
  EXPECT_TRUE(app.getBool("CASC_SETPT.SETPT.MOVING_DN"));
}

// A stored cascade rate other than the delivered one is what the power-up pulse of the first pass
// samples: the entered, fast and not-matched rates.
TEST(CascadeStoredRate, ThePowerUpSamplesTheStoredRate) {
  for (const float stored : {2.0f, 20.0f}) {
    InCharge inCharge;
    AppHarness app;
    app.setReal("CNFG_CASC.SP_RATE.IN", stored);
    app.setReal("CNFG_CASC.CONFIG_A.IN_2", 100.0f); app.setReal("CNFG_CASC.CONFIG_A.LIST_2", 100.0f);
    configureCascade(app);
    runPasses(app, kR160, 3);
    EXPECT_FLOAT_EQ(app.getReal("CASC_RATE.ENTRD_RATE.SAMP_TUNE"), stored);
    EXPECT_FLOAT_EQ(app.getReal("CASC_RATE.FST_RATE.SAMP_TUNE"), 3.0f * stored);
    EXPECT_FLOAT_EQ(app.getReal("CASC_RATE.RT_N_MTCH.SAMP_TUNE"), stored);
  }
}

// Taken out of use, the cascade set point and its copies read 0; used again, it resumes from where
// it stood.
TEST_F(CascadeInUse, OutOfUseTheSetPointReadsZeroAndResumesFromItsPosition) {
  serviceWrite(app, "IFACE_IN_CASC", "RSE_LWR.IN_1");
  runPasses(app, kR80, 20);
  serviceWrite(app, "IFACE_IN_CASC", "RSE_LWR.IN_1", false);
  runPasses(app, kR160, 3);
  const float raised = setpoint();
  ASSERT_GT(raised, 5.0f);
  for (const bool used : {false, true}) {
    SCOPED_TRACE(used);
    app.setBool("CNFG_CASC.CONFIG_B.IN_1", used); app.setBool("CNFG_CASC.CONFIG_B.LIST_1", used);
    runPasses(app, kR160, 3);
    ASSERT_EQ(app.getBool("IFACE_IN_CASC.USE_CASC.B_NAME"), used);
    for (const char* name : {kSetpoint, "IFACE_OUT_CASC.CASC_SP.A_NAME", "AO_MUX.CASC_SETPT.A_NAME"})
      EXPECT_EQ(app.getReal(name), used ? raised : 0.0f) << name;
  }
}

// The cascade raise contact acts on the speed set point unless cascade raise/lower only is chosen;
// then it raises the cascade set point while it stays closed, and a one-pass closing does nothing.
TEST_F(CascadeInUse, TheRaiseContactReachesTheCascadeOnlyWithRaiseLowerOnly) {
  constexpr int kRaise = 18, kLower = 19;  // discrete functions of the cascade contacts
  contacts::acceptContacts(app);
  contacts::setContact(app, kRaise, false);
  contacts::setContact(app, kLower, false);
  runPasses(app, kR160, 3);
  ASSERT_TRUE(app.getBool("CASC_ENBL.CASC_CF.B_NAME"));
  const float start = setpoint();

  contacts::setContact(app, kRaise, true);
  runPasses(app, kR80, 10);
  EXPECT_TRUE(app.getBool("CASC_R_L.RSE_SP.NC")) << "routed to the speed set point";
  EXPECT_FALSE(app.getBool("CASC_R_L.RSE_SP.NO"));
  EXPECT_EQ(setpoint(), start);
  contacts::setContact(app, kRaise, false);
  app.setBool("IFACE_IN_CASC.CASC_R_L_ONLY.IN", true);
  runPasses(app, kR160, 3);

  contacts::setContact(app, kRaise, true);
  runPasses(app, kR80, 1);
  contacts::setContact(app, kRaise, false);
  runPasses(app, kR80, 4);
  EXPECT_EQ(setpoint(), start) << "a closing of one pass is ignored";

  contacts::setContact(app, kRaise, true);
  runPasses(app, kR80, 10);
  EXPECT_TRUE(app.getBool("CASC_R_L.RSE_SP.NO"));
  EXPECT_FALSE(app.getBool("CASC_R_L.RSE_SP.NC"));
  EXPECT_TRUE(app.getBool("CASC_SETPT.SETPT.MOVING_UP"));
  float before = setpoint();
  EXPECT_GT(before, start);
  runPasses(app, kR80, 1);
  EXPECT_NEAR(setpoint() - before, 5.0f * 0.08f, 1e-3f);
  contacts::setContact(app, kRaise, false);
  runPasses(app, kR80, 3);
  before = setpoint();
  runPasses(app, kR80, 5);
  EXPECT_EQ(setpoint(), before) << "holds once the contact opens";
}

// A step test: enabled while cascade is in control, each go moves the set point by the step in one
// pass, the step held to a quarter of the range and the target to the range; a go while the test is
// not enabled does nothing, and one still standing when the test is enabled steps at once.
TEST_F(CascadeInUse, TheStepTestJumpsByTheStepOnlyWhileEnabled) {
  AllRgExecutedwMMM = 1;  // every group has run: the step size is held to its limits
  held.hold("SPDC.B02_STEP.SFC_STEP", true);  // cascade in control
  runPasses(app, kR160, 2);
  const float start = setpoint();
  serviceWrite(app, "CASC_R_L", "GO_STEP_SP.IN_1");
  runPasses(app, kR80, timerPasses(1.0f, 0.08f) + 2);  // the go ends itself after 1 s
  EXPECT_EQ(setpoint(), start) << "not enabled";
  serviceWrite(app, "CASC_R_L", "GO_STEP_SP.IN_2");
  runPasses(app, kR80, 2);
  ASSERT_TRUE(app.getBool("CASC_R_L.IFENA_STEPTEST.B_ACTION"));
  app.setReal("CASC_R_L.SP_STEP.TUNE", 30.0f);
  runPasses(app, kR80, 1);
  EXPECT_FLOAT_EQ(app.getReal("CASC_R_L.SP_STEP.SAMP_TUNE"), 20.0f) << "a quarter of the 80 range";
  EXPECT_TRUE(app.getBool("CASC_R_L.SP_STEP.LIMITED"));
  // From the initial 0 the first go lands on the minimum 20; the next adds the step.
  for (float expected : {20.0f, 40.0f}) {
    runPasses(app, kR160, 2);  // the step target reads the set point of the previous 160 ms frame
    serviceWrite(app, "CASC_R_L", "GO_STEP_SP.IN_1");
    float before = setpoint();
    int jumps = 0;
    for (int n = 0; n < timerPasses(1.0f, 0.08f) + 2; ++n) {
      runPasses(app, kR80, 1);
      if (setpoint() != before) ++jumps;
      before = setpoint();
    }
    EXPECT_EQ(jumps, 1);
    EXPECT_FLOAT_EQ(setpoint(), expected);
  }
}

// With set-point tracking configured the set point follows the cascade demand within its range
// while the cascade is not enabled; enabling it ends tracking, sets the not-matched latch for at
// least the three passes of the enabling pulse, and the latch clears once the speed reference has
// met the cascade demand.
TEST_F(CascadeInUse, TracksUntilEnabledThenMatchesTheSpeedReference) {
  app.setBool("CNFG_CASC.CONFIG_B.IN_3", true); app.setBool("CNFG_CASC.CONFIG_B.LIST_3", true);
  runPasses(app, kR160, 30);
  EXPECT_TRUE(app.getBool("CASC_RATE.EN_TRACK.AND"));
  EXPECT_EQ(app.getInt("CASC_SETPT.SETPT.POS_SEL"), 1);
  EXPECT_EQ(setpoint(), app.getReal("CASC_SETPT.DROOP_LMT.A_LIMITER"));
  EXPECT_FALSE(app.getBool("CASC_RATE.ENTR_SETPT.AND")) << "no entered set point while tracking";

  setCascadeEnabled(app, true);
  int n = 0;
  while (!cascadeEnabled() && n < 20) {
    runPasses(app, kR80, 1);
    ++n;
  }
  ASSERT_TRUE(cascadeEnabled());
  // The 80 ms pieces see the enable from the next 160 ms frame boundary on, the matching pulse
  // and the end of tracking in the same pass.
  for (n = 0; n < 3 && app.getBool("CASC_RATE.EN_TRACK.AND"); ++n) runPasses(app, kR80, 1);
  EXPECT_FALSE(app.getBool("CASC_RATE.EN_TRACK.AND"));
  EXPECT_TRUE(app.getBool("CASC_RATE.CASC_PLS.ONE_SHOT"));
  EXPECT_TRUE(app.getBool("CASC_RATE.ENTR_SETPT.AND"));
  int latched = 0;
  for (n = 0; n < 2000 && app.getBool("CASC_RATE.N_MATCHED.LATCH"); ++n) {
    ++latched;
    runPasses(app, kR80, 1);
  }
  EXPECT_GE(latched, 3);
  EXPECT_FALSE(app.getBool("CASC_RATE.N_MATCHED.LATCH"));
  runPasses(app, kR160, 2);
  EXPECT_TRUE(app.getBool("CASC_RATE.MATCHED.NOT"));
}

// Enabled with the cascade demand 5 rpm from the speed reference, inside the window of 0.002 x
// 3600 = 7.2: not matched from the first pass of the enabling pulse, for the pulse's three passes,
// matched in the fourth.
TEST_F(CascadeInUse, NotMatchedForTheEnablingPulseWhenAlreadyWithinTheWindow) {
  held.hold("IFACE_IN_SPEED.MAX_GOV.A_NAME", 3600.0f);
  held.hold("IFACE_OUT_SPEED.SPD_REF.A_NAME", 3000.0f);
  held.hold("CASC_CTRL.CAS_TO_SPD.ADD", 3005.0f);
  held.hold("SPDC.SPEED_REF.P_LIM_13", false);
  held.hold("IFACE_OUT_SPEED.CASCADE_ENABLED.B_NAME", false);
  runPasses(app, kR160, 3);
  ASSERT_FALSE(app.getBool("CASC_RATE.N_MATCHED.LATCH"));
  held.hold("IFACE_OUT_SPEED.CASCADE_ENABLED.B_NAME", true);
  for (int n = 0; n < 4 && !app.getBool("CASC_RATE.CASC_PLS.ONE_SHOT"); ++n) runPasses(app, kR80, 1);
  ASSERT_TRUE(app.getBool("CASC_RATE.CASC_PLS.ONE_SHOT"));
  EXPECT_FLOAT_EQ(app.getReal("CASC_RATE.WNDW_SIZE.MULTIPLY"), 7.2f);
  for (const bool latched : {true, true, true, false}) {
    EXPECT_EQ(app.getBool("CASC_RATE.N_MATCHED.LATCH"), latched);
    runPasses(app, kR80, 1);
  }
}

// The inlet set point reaches both of its analog-output functions in the pass the ramp moves it.
TEST(SetpointCopies, TheInletSetPointReachesBothAnalogOutputFunctions) {
  InCharge inCharge;
  AppHarness app;
  ASSERT_TRUE(analogin::processLoopInUse(app, "CNFG_INLET.CONFIG_B", 12));
  serviceWrite(app, "IFACE_IN_INL", "RSE_LWR.IN_1");
  for (int n = 0; n < 30; ++n) {
    runPasses(app, kR80, 1);
    const float sp = app.getReal("INL_SETPT.SETPT.RAMP");
    ASSERT_EQ(app.getReal("AO_MUX.INLET_PRESS_SP.A_NAME"), sp) << n;
    ASSERT_EQ(app.getReal("AO_MUX.INL_SETPT.A_NAME"), sp) << n;
  }
  EXPECT_GT(app.getReal("AO_MUX.INL_SETPT.A_NAME"), 0.0f);
}

}  // namespace
