// The loops of the process-controller family: the fast/slow factor each gives its PID from
// power-up, the auxiliary loop's droop router and its optimiser's start on the limits of its window.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/application/analog_inputs.h"
#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

// Every loop's factor starts at 0 and ramps at 2 a second, 0.32 a 160 ms pass, to its resting 25:
// 78 passes moving (24.96, which the PID takes as 24) and the 79th on the target, 12.5 s after
// power-up. The extraction loop has no resting position: with no command its factor stays at 0.
TEST(ControllerFastSlow, EachLoopRampsFromZeroToItsRestAndGivesThePidWholeUnits) {
  const struct {
    const char* sheet;
    float rest;
  } loops[] = {{"INL_CTRL", 25.0f}, {"EXH_CTRL", 25.0f}, {"AUX_CTRL", 25.0f}, {"EXT_CTRL", 0.0f}};
  for (const auto& loop : loops) {
    SCOPED_TRACE(loop.sheet);
    AppHarness app;
    const std::string s = std::string(loop.sheet) + ".";
    EXPECT_EQ(app.getReal(s + "FAST_SLOW_RAMP.RAMP"), 0.0f);
    runPasses(app, kR160, 78);
    if (loop.rest == 0.0f) {
      EXPECT_EQ(app.getInt(s + "FAST_SLOW_RAMP.POS_SEL"), 0);
      EXPECT_EQ(app.getReal(s + "FAST_SLOW_RAMP.RAMP"), 0.0f);
      EXPECT_EQ(app.getReal(s + "FAST_SLOW.A_NAME"), 0.0f);
      continue;
    }
    EXPECT_NEAR(app.getReal(s + "FAST_SLOW_RAMP.RAMP"), 24.96f, 1e-4f);
    EXPECT_TRUE(app.getBool(s + "FAST_SLOW_RAMP.MOVING_UP"));
    EXPECT_EQ(app.getReal(s + "FAST_SLOW.A_NAME"), 24.0f);
    runPasses(app, kR160, 1);
    EXPECT_EQ(app.getReal(s + "FAST_SLOW_RAMP.RAMP"), loop.rest);
    EXPECT_TRUE(app.getBool(s + "FAST_SLOW_RAMP.P_LIM_3"));
    EXPECT_EQ(app.getReal(s + "FAST_SLOW.A_NAME"), 25.0f);
  }
}

// The auxiliary loop's droop: rated set point 100, droop 10 % and a lagged feedback of 50 give 5, in
// percent as well on a span of 0 .. 100. As delivered the router adds it to the process value and
// the PID's droop input is 0; switched over, the PID takes it and the process value is the input
// alone. The lag holds the value it is given while this controller is not in charge.
TEST(AuxiliaryControllerLoop, TheDroopGoesIntoTheProcessValueAsDeliveredOrElseToThePid) {
  for (bool intoProcess : {true, false}) {
    SCOPED_TRACE(intoProcess ? "as delivered" : "switched over");
    AppHarness app;
    commissionUnit(app);
    setOption(app, "CNFG_AUX.CONFIG_B", 1, true);  // in use
    analogin::channelFunctions(app, {{2, 8}});      // its input ranged 0 .. 100
    app.setReal("CNFG_AUX.DROOP.IN", 10.0f);
    app.setReal("AUX_CTRL.RTD_SETPT.TUNE", 100.0f);
    ASSERT_TRUE(app.getBool("AUX_CTRL.EXT_DROOP.CTRL"));
    if (!intoProcess) app.setBool("AUX_CTRL.EXT_DROOP.CTRL", false);
    app.setReal("AUX_CTRL.AUX_LAG.LAG", 50.0f);
    runPasses(app, kR160, 2);
    ASSERT_FLOAT_EQ(app.getReal("AUX_CTRL.INV_MX_AUX.DIVIDE"), 1.0f);
    EXPECT_FLOAT_EQ(app.getReal("AUX_CTRL.AUX_DROOP.MULTIPLY"), 5.0f);
    EXPECT_FLOAT_EQ(app.getReal("AUX_CTRL.DROOP_MULT.MULTIPLY"), intoProcess ? 0.0f : 5.0f);
    EXPECT_FLOAT_EQ(app.getReal("AUX_CTRL.PROC_MULT.MULTIPLY"),
                    app.getReal("AUX_CTRL.AUX_INPUT.A_SW") + (intoProcess ? 5.0f : 0.0f));
  }
}

// The auxiliary learn window opened on a process value no earlier window sampled: the PID's
// optimiser must start from the movement limits sampled as the window opened, not the ones before
// them, and so settle and go on testing without a fault.
TEST(AuxiliaryControllerLoop, ALearnWindowTunesFromTheLimitsSampledAsItOpens) {
  AppHarness app;
  HeldValues held(app);
  InCharge inCharge;
  commissionUnit(app);
  analogin::auxiliaryTransmitter(app, 1);
  analogin::channelPercent(app, 1, 50.5f);
  held.hold("IFACE_IN_AUX.FEEDBACK1.B_NAME", true);  // the PID the select applies
  app.setBool("AUX_CTRL.ENA_OPTI.RST_3", false);
  app.setBool("AUX_CTRL.LEARN.IN_1", true);
  runPasses(app, kR160, 100);  // the fast/slow factor at rest
  ASSERT_EQ(app.getReal("AUX_CTRL.FAST_SLOW.A_NAME"), 25.0f);
  ASSERT_FALSE(app.getBool("AUX_CTRL.ENA_OPTI.B_ACTION"));

  serviceWrite(app, "IFACE_IN_AUX", "ANLYZ.IN_1");
  int status = 0;
  for (int n = 0; n < 500 && !HasFailure(); ++n) {
    runPasses(app, kR20, 1);
    status = std::max(status, app.getInt("AUX_CTRL.AUX_PID.OPTI_STATUS"));
    EXPECT_EQ(app.getInt("AUX_CTRL.AUX_PID.OPTI_FAULT"), 0) << "pass " << n;
  }
  EXPECT_TRUE(app.getBool("AUX_CTRL.ENA_OPTI.B_ACTION"));
  EXPECT_GT(app.getReal("AUX_CTRL.PRC_MV_LMT.MULTIPLY"), 0.0f);
  EXPECT_GE(status, 3);
}

}  // namespace
