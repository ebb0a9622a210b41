// The feed-forward settings carried from the operating configuration (160 ms): the emergency
// path's enable and the constants of the feed-forward path.
#include <gtest/gtest.h>

#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

// Offsets 10 and 0 at feed-forward values 100 and 0.
void settings(AppHarness& app) {
  // Each setting is written to both its entry (IN) and its value in force (A_NAME), so a later
  // change has to write the pair again.
  app.setReal("CNFG_OPERATE.FF_OFFSET_AT_MAX.IN", 10.0f);
  app.setReal("CNFG_OPERATE.FF_OFFSET_AT_MAX.A_NAME", 10.0f);
  app.setReal("CNFG_OPERATE.FF_OFFSET_AT_MIN.IN", 0.0f);
  app.setReal("CNFG_OPERATE.FF_OFFSET_AT_MIN.A_NAME", 0.0f);
  app.setReal("CNFG_OPERATE.FEED_FWD_MAX_RATE.IN", 100.0f);
  app.setReal("CNFG_OPERATE.FEED_FWD_MAX_RATE.A_NAME", 100.0f);
  app.setReal("CNFG_OPERATE.FEED_FWD_MIN_RATE.IN", 0.0f);
  app.setReal("CNFG_OPERATE.FEED_FWD_MIN_RATE.A_NAME", 0.0f);
  app.setReal("CNFG_OPERATE.EFF_RATE_TO_ACT.IN", 2.0f);
  app.setReal("CNFG_OPERATE.EFF_RATE_TO_ACT.A_NAME", 2.0f);
  // Option 12 alone does not enable the emergency path: it also takes option 9 on and option 10
  // off.
  setOption(app, "CNFG_OPERATE.CONFIG_B", 12, true);
}

TEST(FeedForwardSettings, UnconfiguredKeepsTheSlopeAndTheEmergencyPathOff) {
  AppHarness app;
  settings(app);
  runPasses(app, kR160, 2);
  EXPECT_FALSE(app.getBool("FORWARD_EN.ENBLE_EMRG.AND"));
  // The settings differ by 10 and by 100, so zeros here mean the differences were not taken, not
  // that they came out as 0.
  EXPECT_EQ(app.getReal("FORWARD.SUB_SPD.SUBTRACT"), 0.0f);
  EXPECT_EQ(app.getReal("FORWARD.SUB_RTE.SUBTRACT"), 0.0f);
  EXPECT_EQ(app.getReal("FORWARD.A_CV.DIVIDE"), 0.0f);
  EXPECT_EQ(app.getReal("FORWARD.ADD_5.ADD"), 0.0f);

  setOption(app, "CNFG_OPERATE.CONFIG_B", 9, true);
  runPasses(app, kR160, 1);
  EXPECT_TRUE(app.getBool("FORWARD_EN.ENBLE_EMRG.AND"));
  // (10 - 0) / (100 - 0) = 0.1, the offset gained per unit of feed-forward value.
  EXPECT_FLOAT_EQ(app.getReal("FORWARD.A_CV.DIVIDE"), 0.1f);
  // 5 above the 2 entered as EFF_RATE_TO_ACT.
  EXPECT_FLOAT_EQ(app.getReal("FORWARD.ADD_5.ADD"), 7.0f);

  // Equal feed-forward values: the slope is the divide's stand-in for infinity.
  app.setReal("CNFG_OPERATE.FEED_FWD_MIN_RATE.IN", 100.0f);
  app.setReal("CNFG_OPERATE.FEED_FWD_MIN_RATE.A_NAME", 100.0f);
  runPasses(app, kR160, 1);
  EXPECT_EQ(app.getReal("FORWARD.A_CV.DIVIDE"), 1e34f);

  // Unconfigured again: the last values stay.
  setOption(app, "CNFG_OPERATE.CONFIG_B", 9, false);
  app.setReal("CNFG_OPERATE.FEED_FWD_MIN_RATE.IN", 0.0f);
  app.setReal("CNFG_OPERATE.FEED_FWD_MIN_RATE.A_NAME", 0.0f);
  runPasses(app, kR160, 1);
  // Recalculated with the minimum back at 0, the slope would be 0.1 and the difference below 100.
  EXPECT_EQ(app.getReal("FORWARD.A_CV.DIVIDE"), 1e34f);
  EXPECT_EQ(app.getReal("FORWARD.SUB_RTE.SUBTRACT"), 0.0f);
}

TEST(FeedForwardSettings, DirectFeedForwardTakesTheEmergencyPathAway) {
  AppHarness app;
  settings(app);
  setOption(app, "CNFG_OPERATE.CONFIG_B", 9, true);
  runPasses(app, kR160, 1);
  // The held value checked at the end proves nothing unless 7 was reached first, hence the
  // assertion.
  ASSERT_FLOAT_EQ(app.getReal("FORWARD.ADD_5.ADD"), 7.0f);
  setOption(app, "CNFG_OPERATE.CONFIG_B", 10, true);
  // Changed in the same pass that turns direct feed forward on, so a sum still being calculated
  // would move off 7.
  app.setReal("CNFG_OPERATE.EFF_RATE_TO_ACT.IN", 4.0f);
  app.setReal("CNFG_OPERATE.EFF_RATE_TO_ACT.A_NAME", 4.0f);
  runPasses(app, kR160, 1);
  EXPECT_FALSE(app.getBool("FORWARD_EN.ENBLE_EMRG.AND"));
  // The new setting does arrive, so the unchanged sum below is not due to a stale input.
  EXPECT_FLOAT_EQ(app.getReal("FORWARD.MIN_RATE.A_NAME"), 4.0f);
  EXPECT_FLOAT_EQ(app.getReal("FORWARD.ADD_5.ADD"), 7.0f) << "held while the path is off";
}

}  // namespace
