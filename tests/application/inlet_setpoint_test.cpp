// The inlet set point: raise and lower, the fast rate after a held command, the step test and the
// rates the power-up reset samples.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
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

// The raise/lower and ramp tunables and the rate tunables, with their initial values and limits.
TEST(InletSetpointTables, TheRaiseLowerAndRateTunablesWithTheirValuesAndLimits) {
  AppHarness app;
  setpointtables::expectMemberTunables(app, "INL");
}

// The inlet function in use as a limiter on a single-valve turbine: no steam map, so no tracking,
// and the raise and lower commands move the set point.
struct InletInUse : ::testing::Test {
  InCharge inCharge;
  AppHarness app;
  void SetUp() override {
    ASSERT_TRUE(startCommissionedToMinimumGovernor(app));
    setOption(app, "CNFG_INLET.CONFIG_B", 1, true);
    analogin::channelFunctions(app, {{4, kInletInput}});
    runPasses(app, kR160, 3);
    ASSERT_TRUE(app.getBool("IFACE_IN_INL.USE_INL.B_NAME"));
    ASSERT_FALSE(app.getBool("IFACE_IN_INL.INL_CTRL_EN.B_NAME"));
  }
  float setpoint() { return app.getReal(kSetpoint); }
};

// The service raise moves the set point at the slow rate, three times as fast once held for the
// fast-rate delay (seen after the next 160 ms frame boundary), stops at the maximum, and the
// command ends itself after 60 s.
TEST_F(InletInUse, AHeldRaiseTurnsToTheFastRateAndStopsAtTheMaximum) {
  ASSERT_FLOAT_EQ(app.getReal("INL_RATE.FST_RATE.SAMP_TUNE"), 15.0f) << "three times the slow rate of 5.0";
  ASSERT_FLOAT_EQ(setpoint(), 0.0f);
  serviceWrite(app, "IFACE_IN_INL", "RSE_LWR.IN_1");
  int slowPasses = 0, fastPasses = 0, passes = 0;
  float before = setpoint();
  while (setpoint() < 100.0f && passes < 200) {
    runPasses(app, kR80, 1);
    ++passes;
    const float step = setpoint() - before;
    before = setpoint();
    if (step == 0.0f) {
      ASSERT_EQ(slowPasses, 0) << "the set point stalled after it began to move";
      continue;
    }
    if (std::fabs(step - 5.0f * 0.08f) < 1e-3f) {
      ASSERT_EQ(fastPasses, 0) << "the slow rate came back while the raise was held";
      ++slowPasses;
    } else if (std::fabs(step - 15.0f * 0.08f) < 1e-3f) {
      ++fastPasses;
    } else {
      ASSERT_FLOAT_EQ(setpoint(), 100.0f) << "only the last step may be short";
    }
  }
  EXPECT_FLOAT_EQ(setpoint(), 100.0f);
  // 3 s at 5.0/s, plus the 160 ms frame boundaries that carry the fast flag there and back.
  EXPECT_GE(slowPasses, timerPasses(3.0f, 0.08f));
  EXPECT_LE(slowPasses, timerPasses(3.0f, 0.08f) + 4);
  EXPECT_GT(fastPasses, 60);
  runPasses(app, kR80, 10);
  EXPECT_FLOAT_EQ(setpoint(), 100.0f) << "held at the maximum";
  EXPECT_TRUE(app.getBool("INL_R_L.AND_RAISE.AND"));
  runPasses(app, kR160, timerPasses(60.0f, 0.16f));
  runPasses(app, kR80, 2);
  EXPECT_FALSE(app.getBool("IFACE_IN_INL.RSE_LWR.IN_1")) << "the command ends itself after 60 s";
  EXPECT_FALSE(app.getBool("INL_R_L.AND_RAISE.AND"));
  EXPECT_FALSE(app.getBool("INL_SETPT.FAST.OR"));
}

// Raise and lower held together move the set point toward the minimum; released, it stays.
TEST_F(InletInUse, LowerWinsOverRaiseAndTheSetpointHoldsOnRelease) {
  serviceWrite(app, "IFACE_IN_INL", "RSE_LWR.IN_1");
  runPasses(app, kR80, 40);
  const float raised = setpoint();
  ASSERT_GT(raised, 10.0f);
  serviceWrite(app, "IFACE_IN_INL", "RSE_LWR.IN_2");
  runPasses(app, kR80, 6);
  EXPECT_LT(setpoint(), raised);
  EXPECT_EQ(app.getInt("INL_SETPT.SETPT.POS_SEL"), 4);
  serviceWrite(app, "IFACE_IN_INL", "RSE_LWR.IN_1", false);
  serviceWrite(app, "IFACE_IN_INL", "RSE_LWR.IN_2", false);
  runPasses(app, kR160, 3);
  const float released = setpoint();
  runPasses(app, kR80, 20);
  EXPECT_FLOAT_EQ(setpoint(), released);
  EXPECT_EQ(app.getInt("INL_SETPT.SETPT.POS_SEL"), 0);
}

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
