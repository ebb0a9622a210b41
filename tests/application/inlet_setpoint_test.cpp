// The process set points (inlet, exhaust): raise and lower, the fast rate after a held command
// and the rates the power-up reset samples.
#include <gtest/gtest.h>

#include <string>

#include "tests/application/analog_inputs.h"
#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/application/setpoint_tables.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

constexpr int kInletInput = 12;  // analog-input function: the inlet process value
constexpr const char* kSetpoint = "IFACE_OUT_INL.INL_SP.A_NAME";

// The raise/lower and ramp tunables and the rate tunables, with their initial values and limits,
// alike in every member.
TEST(InletSetpointTables, TheRaiseLowerAndRateTunablesWithTheirValuesAndLimits) {
  AppHarness app;
  for (const char* member : {"INL", "EXH"}) setpointtables::expectMemberTunables(app, member);
}

// A member in use with its pressure input and no steam map, so no tracking: the raise and lower
// commands move its set point.
struct Member {
  const char *name, *option;
  int function;  // analog-input function of its process value
  const char* setpoint;
};
constexpr Member kMembers[] = {
    {"INL", "CNFG_INLET.CONFIG_B", kInletInput, kSetpoint},
    {"EXH", "CNFG_EXHAUST.CONFIG_B", 18, "IFACE_OUT_EXH.EXH_SP.A_NAME"},
};

// One member brought into use on a unit at minimum governor, read by its own names.
struct ProcessSetpoint : ::testing::TestWithParam<Member> {
  InCharge inCharge;
  AppHarness app;
  const Member& m = GetParam();
  const std::string in = std::string("IFACE_IN_") + m.name;  // its input interface sheet
  void SetUp() override {
    ASSERT_TRUE(analogin::processLoopInUse(app, m.option, m.function));
    ASSERT_TRUE(app.getBool(in + ".USE_" + m.name + ".B_NAME"));
    ASSERT_FALSE(app.getBool(in + "." + m.name + "_CTRL_EN.B_NAME"));
  }
  float setpoint() { return app.getReal(m.setpoint); }
  std::string own(const char* field) const { return std::string(m.name) + field; }
};

// gtest names a parameter by this when it lists or reports a case.
void PrintTo(const Member& m, std::ostream* os) { *os << m.name; }

INSTANTIATE_TEST_SUITE_P(Members, ProcessSetpoint, ::testing::ValuesIn(kMembers),
                         [](const ::testing::TestParamInfo<Member>& p) { return std::string(p.param.name); });

// The service raise moves the set point at the slow rate, three times as fast once held for the
// fast-rate delay, stops at the maximum, and the command ends itself after 60 s. The delay tests
// its elapsed time at the start of a pass, so it rises in the pass after 3.04 s of raise; the
// 160 ms group takes it at its next frame boundary (one or two passes on) and the ramp sees the
// fast flag at the boundary after that: 3.28 s to 3.36 s of slow rate, whatever the phase.
TEST_P(ProcessSetpoint, AHeldRaiseTurnsToTheFastRateAndStopsAtTheMaximum) {
  ASSERT_FLOAT_EQ(app.getReal(own("_RATE.FST_RATE.SAMP_TUNE")), 15.0f) << "three times the slow rate of 5.0";
  ASSERT_FLOAT_EQ(setpoint(), 0.0f);
  const int written = app.passes(kR80);
  serviceWrite(app, in, "RSE_LWR.IN_1");
  setpointtables::RaiseCount n;
  ASSERT_NO_FATAL_FAILURE(setpointtables::countHeldRaise(app, m.setpoint, 5.0f, 15.0f, 100.0f, n));
  EXPECT_GE(n.slow, timerPasses(3.0f, 0.08f) + 3);
  EXPECT_LE(n.slow, timerPasses(3.0f, 0.08f) + 4);
  EXPECT_GT(n.fast, 60);
  runPasses(app, kR80, 10);
  EXPECT_FLOAT_EQ(setpoint(), 100.0f) << "held at the maximum";
  EXPECT_TRUE(app.getBool(own("_R_L.AND_RAISE.AND")));
  runPasses(app, kR80, written + timerPasses(59.5f, 0.08f) - app.passes(kR80));
  EXPECT_TRUE(app.getBool(in + ".RSE_LWR.IN_1")) << "not before 60 s";
  EXPECT_TRUE(app.getBool(own("_R_L.AND_RAISE.AND")));
  runPasses(app, kR80, timerPasses(1.5f, 0.08f));
  EXPECT_FALSE(app.getBool(in + ".RSE_LWR.IN_1")) << "the command ends itself after 60 s";
  EXPECT_FALSE(app.getBool(own("_R_L.AND_RAISE.AND")));
  EXPECT_FALSE(app.getBool(own("_SETPT.FAST.OR")));
}

// Raise and lower held together move the set point toward the minimum; released, it stays.
TEST_P(ProcessSetpoint, LowerWinsOverRaiseAndTheSetpointHoldsOnRelease) {
  const std::string position = own("_SETPT.SETPT.POS_SEL");
  serviceWrite(app, in, "RSE_LWR.IN_1");
  runPasses(app, kR80, 40);
  const float raised = setpoint();
  ASSERT_GT(raised, 10.0f);
  serviceWrite(app, in, "RSE_LWR.IN_2");
  runPasses(app, kR80, 6);
  EXPECT_LT(setpoint(), raised);
  EXPECT_EQ(app.getInt(position), 4);
  serviceWrite(app, in, "RSE_LWR.IN_1", false);
  serviceWrite(app, in, "RSE_LWR.IN_2", false);
  runPasses(app, kR160, 3);
  const float released = setpoint();
  runPasses(app, kR80, 20);
  EXPECT_FLOAT_EQ(setpoint(), released);
  EXPECT_EQ(app.getInt(position), 0);
}

// The step test with the inlet loop in control: a go while it is not enabled does nothing; enabled,
// each go steps the set point once by the step size, which is clamped to a quarter of the span;
// the disable command ends it.
TEST(InletStepTest, EachGoStepsOnceByTheClampedStepWhileEnabled) {
  InCharge inCharge;
  AppHarness app;
  ASSERT_TRUE(analogin::inletLoopInControl(app, 4, false, 50.0f));
  runPasses(app, kR160, 2);
  ASSERT_TRUE(app.getBool("IFACE_IN_INL.INL_INCTRL.B_NAME"));
  AllRgExecutedwMMM = 1;  // every group has run: the step size is held to its limits
  auto setpoint = [&] { return app.getReal("INL_SETPT.SETPT.RAMP"); };
  auto go = [&] {
    serviceWrite(app, "INL_R_L", "GO_STEP_SP.IN_1");
    runPasses(app, kR80, 20);  // past the command's 1.0 s
  };
  const float start = setpoint();
  app.setReal("INL_R_L.SP_STEP.TUNE", 10.0f);
  go();
  EXPECT_FLOAT_EQ(setpoint(), start) << "not enabled";

  serviceWrite(app, "INL_R_L", "GO_STEP_SP.IN_2");
  runPasses(app, kR80, 2);
  ASSERT_TRUE(app.getBool("INL_R_L.IFENA_STEPTEST.B_ACTION"));
  EXPECT_FLOAT_EQ(app.getReal("INL_R_L.SP_STEP.TUNE"), 0.0f) << "each enabling starts from 0";
  app.setReal("INL_R_L.SP_STEP.TUNE", 10.0f);
  serviceWrite(app, "INL_R_L", "GO_STEP_SP.IN_1");
  runPasses(app, kR80, 1);
  EXPECT_EQ(app.getInt("INL_SETPT.SETPT.POS_SEL"), 6);
  EXPECT_FLOAT_EQ(setpoint(), start + 10.0f) << "in one pass";
  runPasses(app, kR80, 20);
  EXPECT_FLOAT_EQ(setpoint(), start + 10.0f) << "one step per go";

  app.setReal("INL_R_L.SP_STEP.TUNE", 40.0f);
  runPasses(app, kR80, 1);
  EXPECT_FLOAT_EQ(app.getReal("INL_R_L.SP_STEP.TUNE"), 25.0f) << "0.25 of the span of 100";
  EXPECT_TRUE(app.getBool("INL_R_L.SP_STEP.LIMITED"));
  go();
  EXPECT_FLOAT_EQ(setpoint(), start + 35.0f);

  serviceWrite(app, "INL_R_L", "GO_STEP_SP.IN_3");
  runPasses(app, kR80, 2);
  EXPECT_FALSE(app.getBool("INL_R_L.IFENA_STEPTEST.B_ACTION"));
  go();
  EXPECT_FLOAT_EQ(setpoint(), start + 35.0f) << "disabled";
}

// The inlet function in use as a limiter on a single-valve turbine: no steam map, so no tracking,
// and the raise and lower commands move the set point.
struct InletInUse : ::testing::Test {
  InCharge inCharge;
  AppHarness app;
  void SetUp() override {
    ASSERT_TRUE(analogin::processLoopInUse(app, "CNFG_INLET.CONFIG_B", kInletInput));
    ASSERT_TRUE(app.getBool("IFACE_IN_INL.USE_INL.B_NAME"));
    ASSERT_FALSE(app.getBool("IFACE_IN_INL.INL_CTRL_EN.B_NAME"));
  }
  float setpoint() { return app.getReal(kSetpoint); }
};

// A contact counts only once it has stood two 80 ms passes: a one-pass closure does nothing, a held
// one lowers from its second pass until it has been open two passes. Contacts act only while they
// are the selected command source.
TEST_F(InletInUse, ALowerContactCountsFromItsSecondPassAndOnlyWhenSelected) {
  constexpr const char* kLowerContact = "IFACE_IN_INL.INL_LWR_CONT.B_NAME";
  constexpr const char* kContactsSelected = "IFACE_IN_INL.SEL_CONT.B_NAME";
  constexpr float kSlowStep = 5.0f * 0.08f;
  serviceWrite(app, "IFACE_IN_INL", "RSE_LWR.IN_1");
  runPasses(app, kR80, 60);
  serviceWrite(app, "IFACE_IN_INL", "RSE_LWR.IN_1", false);
  runPasses(app, kR160, 3);
  const float raised = setpoint();
  ASSERT_GT(raised, 10.0f);

  HeldValues contacts(app);
  contacts.hold(kContactsSelected, false);
  runPasses(app, kR160, 2);  // the 80 ms passes see the selection one 160 ms frame late
  contacts.hold(kLowerContact, true);
  runPasses(app, kR80, 6);
  EXPECT_FLOAT_EQ(setpoint(), raised) << "contacts not selected";
  contacts.hold(kLowerContact, false);
  runPasses(app, kR80, 3);

  contacts.hold(kContactsSelected, true);
  runPasses(app, kR160, 2);
  contacts.hold(kLowerContact, true);
  runPasses(app, kR80, 1);
  contacts.hold(kLowerContact, false);
  runPasses(app, kR80, 4);
  EXPECT_FLOAT_EQ(setpoint(), raised) << "closed for one pass";

  contacts.hold(kLowerContact, true);
  runPasses(app, kR80, 1);
  EXPECT_FLOAT_EQ(setpoint(), raised) << "first pass closed";
  runPasses(app, kR80, 5);
  EXPECT_NEAR(setpoint(), raised - 5 * kSlowStep, 1e-3f);
  contacts.hold(kLowerContact, false);
  runPasses(app, kR80, 1);
  EXPECT_NEAR(setpoint(), raised - 6 * kSlowStep, 1e-3f) << "open for one pass still lowers";
  runPasses(app, kR80, 5);
  EXPECT_NEAR(setpoint(), raised - 6 * kSlowStep, 1e-3f) << "open for two passes";
}

}  // namespace
