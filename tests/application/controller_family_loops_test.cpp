// The loops of the process-controller family: the fast/slow factor each gives its PID from
// power-up, and the auxiliary loop's droop router.
#include <gtest/gtest.h>

#include <string>

#include "tests/application/analog_inputs.h"
#include "tests/application/app_clock.h"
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

}  // namespace
