// The emergency feed-forward: a fast move of the feed-forward input adds speed demand (40 ms).
#include <gtest/gtest.h>

#include "tests/application/analog_inputs.h"
#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

const char* const kForwardDemand = "FORWARD.ADD_DMD.ADD";

// Full action above a lag difference of 3 % (minimum rate 1 plus a range of 2), 10 % of demand at
// most, moved at 50 %/s (2 % a pass), on top of 5 % of direct feed-forward; the emergency path
// configured (feed-forward and emergency feed-forward, no direct feed-forward). The slower
// groups' values the path takes are held after the pieces that compute them.
AppHarness* held = nullptr;
bool emergencyEnabled = true;
void holdSlowerValues(int group, int piece) {
  if (group == kR80 && piece == 24) held->setReal("FORWARD.DIRECT.A_SW", 5.0f);
  if (group == kR80 && piece == 25) {
    held->setBool("FORWARD_EN.EMERGCY_EN.AND", emergencyEnabled);
    held->setReal("FORWARD.SW_LAGEM.A_SW", 5.0f);
  }
  if (group == kR160 && piece == 95) {
    held->setReal("FORWARD.DELTA.SUBTRACT", 2.0f);
    held->setReal("FORWARD.SPEED_ATMX.A_NAME", 10.0f);
    held->setReal("FORWARD.MX_SPD_RTE.A_NAME", 50.0f);
  }
}

void settings(AppHarness& app) {
  held = &app;
  emergencyEnabled = true;
  app.setPieceHook(holdSlowerValues);
  setOption(app, "CNFG_OPERATE.CONFIG_B", 9, true);
  app.setBool("CNFG_OPERATE.CONFIG_B.IN_12", true);
  app.setBool("CNFG_OPERATE.CONFIG_B.LIST_12", true);
  app.setBool("CNFG_OPERATE.USE_EMERGENCY_FF.B_NAME", true);
  app.setReal("CNFG_OPERATE.EFF_RATE_TO_ACT.IN", 1.0f);
  app.setReal("CNFG_OPERATE.EFF_RATE_TO_ACT.A_NAME", 1.0f);
  analogin::channelFunction(app, 1, 15);
  analogin::channelPercent(app, 1, 0.0f);  // the lags start from rest once the path is enabled
  runPasses(app, kR160, 2);  // the 160 ms enable reaches the 40 ms group
}

TEST(EmergencyFeedForward, FastMoveGivesFullActionSlowMoveNone) {
  InCharge inCharge;
  AppHarness app;
  settings(app);
  EXPECT_FLOAT_EQ(app.getReal(kForwardDemand), 5.0f);
  // A ramp of 0.2 %/s keeps the two lags less than 1 % apart (0.2 x 4.5 s at most): no action.
  float input = 0.0f;
  for (int n = 0; n < 250; ++n) {
    input += 0.2f * 0.04f;
    analogin::channelPercent(app, 1, input);
    runPasses(app, kR40, 1);
    ASSERT_FLOAT_EQ(app.getReal("FORWARD.SW_ON.A_SW"), 0.0f) << "pass " << n;
  }
  // A step of 50 %: full action, reached at the demand's rate.
  analogin::channelPercent(app, 1, input + 50.0f);
  runPasses(app, kR40, 10);
  EXPECT_FLOAT_EQ(app.getReal("FORWARD.LIM_ACTION.A_LIMITER"), 1.0f);
  EXPECT_FLOAT_EQ(app.getReal("FORWARD.SW_ON.A_SW"), 10.0f);
  EXPECT_FLOAT_EQ(app.getReal(kForwardDemand), 15.0f);
}

TEST(EmergencyFeedForward, DisabledStagesHoldWhileTheDemandRampsBack) {
  InCharge inCharge;
  AppHarness app;
  settings(app);
  analogin::channelPercent(app, 1, 50.0f);
  runPasses(app, kR40, 10);
  ASSERT_FLOAT_EQ(app.getReal("FORWARD.SW_ON.A_SW"), 10.0f);
  app.setBool("CNFG_OPERATE.CONFIG_B.IN_12", false);
  app.setBool("CNFG_OPERATE.CONFIG_B.LIST_12", false);
  app.setBool("CNFG_OPERATE.USE_EMERGENCY_FF.B_NAME", false);
  runPasses(app, kR160, 2);  // the 160 ms enable reaches the 40 ms group
  emergencyEnabled = false;
  analogin::channelPercent(app, 1, 0.0f);
  runPasses(app, kR80, 2);  // the 80 ms enable reaches the 40 ms group
  const float lag = app.getReal("FORWARD.LAG2_FW.LAG_2");
  // The lag and the action hold; the switch follows the enable at once and the demand ramps down
  // at 2 % a pass.
  float expected = app.getReal(kForwardDemand);
  for (int n = 0; n < 8; ++n) {
    runPasses(app, kR40, 1);
    EXPECT_FLOAT_EQ(app.getReal("FORWARD.LAG2_FW.LAG_2"), lag);
    EXPECT_FLOAT_EQ(app.getReal("FORWARD.MLT_MX.MULTIPLY"), 10.0f);
    EXPECT_FLOAT_EQ(app.getReal("FORWARD.SW_ON.A_SW"), 0.0f);
    expected = expected - 2.0f > 5.0f ? expected - 2.0f : 5.0f;
    EXPECT_NEAR(app.getReal(kForwardDemand), expected, 1e-4f) << "pass " << n;
  }
}

}  // namespace
