// The 10 ms pieces of the ratio-transfer checks: speed control lost while on the steam map, and the
// steam protection's name on the status line.
#include <gtest/gtest.h>

#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

// The fast-log piece of the 10 ms group that computes these checks; the CAN configuration piece
// before it computes the steam protection's condition.
constexpr int kFastLogPiece = 37, kCanConfigPiece = 36;

// Speed priority on the map, manual control off, no HP limit, no optimiser test: only the distance
// between speed feedback and the speed PID's output decides.
void onTheMap(AppHarness& app) {
  runPasses(app, kR40, 2);  // no optimiser test: its 40 ms negation reaches the 10 ms group
  app.setBool("IFACE_OUT_RATIO.SPD_PRIO.B_NAME", true);
  app.setBool("MAN_ENBL.DISABLED.NOT", true);
  app.setReal("SPD_CTRL.SPD_PID.PID_OPTI", 0.0f);
}

TEST(LostSpeedControl, LossCountsFromTheThresholdOnAndDelaysTwoSteps) {
  AppHarness app;
  onTheMap(app);
  struct Case {
    float feedback;
    bool lost;
  } cases[] = {{0.0009f, false}, {0.001f, true}, {-0.001f, true}, {0.5f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.feedback);
    app.setReal("IFACE_IN_SPEED.S_FDBK.A_NAME", c.feedback);
    app.runPiece(kR10, kFastLogPiece);
    EXPECT_EQ(app.getBool("RATIO_ENBL.SPD_CNTRL_LOST.AND"), c.lost);
  }
  app.setReal("IFACE_IN_SPEED.S_FDBK.A_NAME", 0.0f);
  app.runPiece(kR10, kFastLogPiece);
  ASSERT_FALSE(app.getBool("RATIO_ENBL.LOST_SPD_DLY.DELAY"));
  // With the default 0.02 s the delay rises in the third pass and drops in the first.
  app.setReal("IFACE_IN_SPEED.S_FDBK.A_NAME", 1.0f);
  for (bool expected : {false, false, true}) {
    app.runPiece(kR10, kFastLogPiece);
    EXPECT_EQ(app.getBool("RATIO_ENBL.LOST_SPD_DLY.DELAY"), expected);
  }
  app.setReal("IFACE_IN_SPEED.S_FDBK.A_NAME", 0.0f);
  app.runPiece(kR10, kFastLogPiece);
  EXPECT_FALSE(app.getBool("RATIO_ENBL.LOST_SPD_DLY.DELAY"));
}

TEST(LostSpeedControl, EachLossGivesOnePulseOfAThirdOfASecond) {
  AppHarness app;
  onTheMap(app);
  const int pulse = timerPasses(0.32f, 0.01f);
  for (int loss = 0; loss < 2; ++loss) {
    SCOPED_TRACE(loss);
    app.setReal("IFACE_IN_SPEED.S_FDBK.A_NAME", 1.0f);
    int high = 0;
    for (int n = 0; n < 60; ++n) {
      app.runPiece(kR10, kFastLogPiece);
      high += app.getBool("CONT_MESS.SPD_LOST_ON_MAP_OS.ONE_SHOT") ? 1 : 0;
    }
    EXPECT_EQ(high, pulse);  // held loss: still one pulse
    app.setReal("IFACE_IN_SPEED.S_FDBK.A_NAME", 0.0f);
    app.runPiece(kR10, kFastLogPiece);
  }
}

TEST(LostSpeedControl, SteamProtectionNamesTheHeldActuator) {
  AppHarness app;
  struct Case {
    float rateLimit;
    bool offRatio;
    const char* text;
  } cases[] = {
      {99.9f, true, "Max S Protection"},  // the rate limit pulled in to its protection level
      {50.0f, true, "Max S Protection"},
      {100.0f, true, "Max Actuator"},     // open: the actuator itself is at its limit
      {99.9f, false, "Max Actuator"},     // on the ratio limiter its map limits tell
  };
  app.setBool("HP_DRIVER.HP_LSS.HI_LIM_I", true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    app.setReal("HP_DRIVER.MAX_HP_RATE_LIM.RATE_LIMIT", c.rateLimit);
    app.setBool("IFACE_OUT_RATIO.OFF_RATIO.B_NAME", c.offRatio);
    app.runPiece(kR10, kCanConfigPiece);
    app.runPiece(kR10, kFastLogPiece);
    EXPECT_EQ(app.getText("CONT_MESS.MAX_ACT.S_SW"), c.text);
  }
}

}  // namespace
