// The exhaust controller's fast/slow factor, permissive flags and disable delay, and the
// extraction demand's fast-rate delays and inhibit text.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

const std::string kFactor = "EXH_CTRL.FAST_SLOW_RAMP.RAMP";

// Passes of the 160 ms group until the factor stands on `value`, at most `limit`; the passes it
// moved up meanwhile in `up`.
int passesTo(AppHarness& app, float value, int limit, int* up = nullptr) {
  int n = 0;
  for (; n < limit && app.getReal(kFactor) != value; ++n) {
    runPasses(app, kR160, 1);
    if (up != nullptr && app.getBool("EXH_CTRL.FAST_SLOW_RAMP.MOVING_UP")) ++*up;
  }
  return n;
}

// At rest on position 3 (25); the position-2 command drives it to 100 at 2 a second, 0.32 a pass:
// 234 passes moving and the 235th on the target. The command lapses after 100 s and the factor
// returns to rest; with both commands position 1 wins.
TEST(ExhaustFastSlow, TheCommandsMoveTheFactorAtItsRateAndLapseAfterAHundredSeconds) {
  AppHarness app;
  runPasses(app, kR160, 1);  // the factor starts at its rest; the first pass selects it
  ASSERT_LT(passesTo(app, 25.0f, 200), 200);
  EXPECT_EQ(app.getInt("EXH_CTRL.FAST_SLOW_RAMP.POS_SEL"), 3);
  EXPECT_TRUE(app.getBool("EXH_CTRL.FAST_SLOW_RAMP.P_LIM_3"));

  serviceWrite(app, "IFACE_IN_EXH", "ADJ_FAST_SLOW.IN_2");
  int up = 0;
  EXPECT_EQ(passesTo(app, 100.0f, 300, &up), 235);
  EXPECT_EQ(up, 234);
  EXPECT_TRUE(app.getBool("EXH_CTRL.FAST_SLOW_RAMP.P_LIM_2"));
  EXPECT_EQ(app.getInt("EXH_CTRL.A_TO_INT.OUT_1"), 100);

  int standing = 235;  // passes with the command standing
  for (; standing < 1000; ++standing) {
    runPasses(app, kR160, 1);
    if (!app.getBool("IFACE_IN_EXH.ADJ_FAST_SLOW.OUT_2")) break;
  }
  EXPECT_EQ(standing, timerPasses(100.0f, 0.16f));
  EXPECT_FALSE(app.getBool("IFACE_IN_EXH.ADJ_FAST_SLOW.IN_2")) << "withdrawn with the output";
  EXPECT_TRUE(app.getBool("EXH_CTRL.FAST_SLOW_RAMP.MOVING_DN")) << "back from the lapsing pass";
  EXPECT_EQ(app.getInt("EXH_CTRL.A_TO_INT.OUT_1"), 99) << "99.68, truncated";

  serviceWrite(app, "IFACE_IN_EXH", "ADJ_FAST_SLOW.IN_1");
  serviceWrite(app, "IFACE_IN_EXH", "ADJ_FAST_SLOW.IN_2");
  runPasses(app, kR160, 1);
  EXPECT_EQ(app.getInt("EXH_CTRL.FAST_SLOW_RAMP.POS_SEL"), 1);
  EXPECT_LT(passesTo(app, 0.0f, 400), 400);

  // Without the resting position and without a command the factor holds where it stands.
  app.setBool("EXH_CTRL.FAST_SLOW_RAMP.P_SEL_3", false);
  serviceWrite(app, "IFACE_IN_EXH", "ADJ_FAST_SLOW.IN_1", false);
  serviceWrite(app, "IFACE_IN_EXH", "ADJ_FAST_SLOW.IN_2", false);
  runPasses(app, kR160, 3);
  EXPECT_EQ(app.getInt("EXH_CTRL.FAST_SLOW_RAMP.POS_SEL"), 0);
  EXPECT_EQ(app.getReal(kFactor), 0.0f);
}

TEST(ExhaustFlags, NotConfiguredWithTheMapLimitsLikeASingleValveAndTheDelayFollowsTheGenerator) {
  const struct {
    bool configured, mapUsed, generator;
    bool notConfigured, dualLimiter;
    float delay;
  } cases[] = {
      {false, true, true, true, true, 1.25f},
      {true, true, false, false, false, 0.5f},
      {false, false, false, true, false, 0.5f},
  };
  AppHarness app;
  HeldValues held(app);  // the enable stands apart from the map here, as the exhaust sheets read it
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.configured << c.mapUsed << c.generator);
    held.hold("CNFG_EXHAUST.EXH_CTRL_EN.B_NAME", c.configured);
    setTurbineType(app, c.mapUsed ? 1 : 0);  // an extraction turbine has the map
    setGeneratorSet(app, c.generator);
    runPasses(app, kR160, 2);
    EXPECT_EQ(app.getBool("EXH_ENBL.NO_EXH_CTR.NOT"), c.notConfigured);
    EXPECT_EQ(app.getBool("EXH_CTRL.DUALVLV_LMTR.AND"), c.dualLimiter);
    EXPECT_EQ(app.getReal("EXH_CTRL.DSBL_TIME.A_SW"), c.delay);
  }
}

// The default 3 s fast-rate delay in 0.08 s steps: the service raise held that long switches to the
// fast rate from the next pass; released, it drops in the same pass. The raise and lower logic runs
// only on a configured demand: an extraction turbine's.
TEST(ExtractionDemand, AHeldRaiseReachesTheFastRateAfterItsDelay) {
  AppHarness app;
  setTurbineType(app, 1);
  runPasses(app, kR160, 2);
  ASSERT_TRUE(app.getBool("CNFG_EXT_DMD.USE_EXT_DMD.B_NAME"));
  const std::string raise = "EXT_DMD_R_L.AND_RAISE.AND", fast = "EXT_DMD_R_L.PNL_MD_RDL.DELAY";
  serviceWrite(app, "IFACE_IN_EXT_DMD", "RSE_LWR.IN_1");
  for (int n = 0; n < 10 && !app.getBool(raise); ++n) runPasses(app, kR80, 1);
  ASSERT_TRUE(app.getBool(raise));
  const int delay = timerPasses(3.0f, 0.08f);
  EXPECT_EQ(passesWith(app, kR80, delay - 1, fast), 0) << "the first pass of the raise counts";
  EXPECT_EQ(passesWith(app, kR80, 3, fast), 3);
  EXPECT_FALSE(app.getBool("EXT_DMD_R_L.DI_EXT_LDL.DELAY")) << "the lower has its own delay";
  serviceWrite(app, "IFACE_IN_EXT_DMD", "RSE_LWR.IN_1", false);
  for (int n = 0; n < 10 && app.getBool(raise); ++n) runPasses(app, kR80, 1);
  ASSERT_FALSE(app.getBool(raise));
  EXPECT_FALSE(app.getBool(fast));
}

TEST(ExtractionDemand, TheFirstInhibitNamesItsReason) {
  const struct {
    int first;
    const char* text;
  } cases[] = {
      {0, "Not Inhibited"},
      {1, "No EXT Configured"},
      {2, "Unit is TRIPPED"},
      {3, "EXT PV is Failed"},
      {4, "Initial Load Step Active"},
      {5, "Normal SD in Progress"},
      {6, "Not ONLINE or Gen Breaker Open"},
      {7, "Spare_7"},
      {8, "Not Inhibited"},
      {-1, "Not Inhibited"},
  };
  AppHarness app;
  HeldValues list(app);  // the inhibit list's first reason, which the list computes in the frame before
  for (const auto& c : cases) {
    list.hold("EXT_ENBL.INHIBITED.FIRST_ALM", std::int32_t{c.first});
    runPasses(app, kR80, 1);
    EXPECT_EQ(app.getText("EXT_ENBL.WHY_INHIBIT.I_TO_STR"), c.text) << c.first;
  }
}

}  // namespace
