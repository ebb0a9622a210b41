// Sheets FORWARD and FORWARD_EN: the feed-forward input biases the speed reference. The direct map
// turns the input's range into the configured offsets; the deadband and the governor limits hold
// the bias; the bias acts only while enabled and not inhibited. An enable latches on a pulse and a
// disable clears it until the next enable pulse.
#include <gtest/gtest.h>

#include "tests/application/analog_inputs.h"
#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

// Feed-forward configured with offsets 0 .. 50 rpm and a deadband of 5 rpm, the input (analog
// input 1) at 50 %.
void configure(AppHarness& app, bool configured, bool direct) {
  setOption(app, "CNFG_OPERATE.CONFIG_B", 9, configured);
  app.setBool("CNFG_OPERATE.CONFIG_B.IN_10", direct);
  app.setBool("CNFG_OPERATE.CONFIG_B.LIST_10", direct);
  app.setBool("CNFG_OPERATE.DIRECT_FEED_FWD.B_NAME", direct);
  app.setReal("CNFG_OPERATE.FF_OFFSET_AT_MIN.IN", 0.0f);
  app.setReal("CNFG_OPERATE.FF_OFFSET_AT_MIN.A_NAME", 0.0f);
  app.setReal("CNFG_OPERATE.FF_OFFSET_AT_MAX.IN", 50.0f);
  app.setReal("CNFG_OPERATE.FF_OFFSET_AT_MAX.A_NAME", 50.0f);
  app.setReal("CNFG_OPERATE.FF_SPD_DB.IN", 5.0f);
  app.setReal("CNFG_OPERATE.FF_SPD_DB.A_NAME", 5.0f);
  analogin::channelFunction(app, 1, 15);
  analogin::channelPercent(app, 1, 50.0f);
  runPasses(app, kR160, 50);  // the input's filter settled
}

TEST(FeedForwardBias, DirectMapThroughTheDeadbandUpToMaximumGovernor) {
  InCharge inCharge;
  AppHarness app;
  configure(app, true, true);
  EXPECT_NEAR(app.getReal("FORWARD.DIRECT.A_SW"), 25.0f, 0.01f) << "half way between the offsets";
  EXPECT_NEAR(app.getReal("FORWARD.DB_RPM.A_DEADBAND"), 20.0f, 0.01f);
  // The reference 5 rpm below maximum governor: the bias is held to 5 rpm.
  enterSpeedEntry(app, 3, "MAX_GOV", app.getReal("IFACE_OUT_SPEED.SPD_REF.A_NAME") + 5.0f);
  runPasses(app, kR160, 3);
  EXPECT_NEAR(app.getReal("FORWARD.LIM_DCPL.A_LIMITER"), 5.0f, 0.01f);
  // Shut down, nothing is active: the output stays 0.
  EXPECT_FALSE(app.getBool("FORWARD_EN.ACTIVE.B_ACTION"));
  EXPECT_EQ(app.getReal("FORWARD.SW_DPC_FW.A_SW"), 0.0f);
  EXPECT_FALSE(app.getBool("FORWARD.DB_MSG_ACTIVE.NOT"));
}

TEST(FeedForwardEnable, AnEnablePulseLatchesUntilADisableAndOnlyWhenConfigured) {
  for (bool configured : {false, true}) {
    InCharge inCharge;
    AppHarness app;
    configure(app, configured, true);
    app.setBool("FORWARD_EN.OR_ENABLE.IN_3", true);
    runPasses(app, kR80, 2);
    EXPECT_EQ(app.getBool("FORWARD_EN.ENABLED.LATCH_R"), configured) << configured;
    EXPECT_FALSE(app.getBool("FORWARD_EN.ACTIVE.B_ACTION")) << "inhibited outside the rated steps";
    app.setBool("FORWARD_EN.OR_DISABLE.IN_4", true);
    runPasses(app, kR80, 1);
    app.setBool("FORWARD_EN.OR_DISABLE.IN_4", false);
    runPasses(app, kR80, 2);
    EXPECT_FALSE(app.getBool("FORWARD_EN.ENABLED.LATCH_R")) << "the enable still held is no new pulse";
  }
}

}  // namespace
