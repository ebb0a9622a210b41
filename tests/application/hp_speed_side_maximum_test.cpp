// The speed-side maximum of the HP valve demand (10 ms): the steam map's line at the present
// extraction demand off ratio, no limit on ratio or without the protection, and rate-limited only
// while the valve demand asks for it and the turbine has not just gone off ratio.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

const std::string kLimit = "HP_DRIVER.HP_MAX_S_LIM.A_MIN";

// K1 0.5, K2 0.4, K3 25: the extraction demand is out of use and reads 0, so the map's line
// stands at 75 %.
struct HpMaximum {
  AppHarness app;
  HeldValues held{app};

  HpMaximum() {
    commissionUnit(app);
    held.hold("IFACE_OUT_RATIO.K1_SEL.A_NAME", 0.5f);
    held.hold("IFACE_OUT_RATIO.K2_SEL.A_NAME", 0.4f);
    held.hold("IFACE_OUT_RATIO.K3_SEL.A_NAME", 25.0f);
    held.hold("RATIO_LIM.HP_MAX_S_LIM_Z.ZMINUS1", 62.0f);
    held.hold("IFACE_IN_VLV.HP_MAX_LIFT.A_NAME", 100.0f);
    held.hold("HP_DRIVER.RESET_MAX_LIM.AND", false);
    onRatio(false);
    set(true, true);
  }
  void onRatio(bool on) {
    held.hold("IFACE_OUT_RATIO.ON_RATIO.B_NAME", on);
    held.hold("IFACE_OUT_RATIO.OFF_RATIO.B_NAME", !on);
  }
  void set(bool admissionExtraction, bool protection) {
    held.hold("IFACE_IN_VLV.ADMISS_EXTRACT.B_NAME", admissionExtraction);
    held.hold("HP_DRIVER.USE_MAX_S_PROT.AND", protection);
    runPasses(app, kR160, 2);
  }
};

TEST(HpSpeedSideMaximum, MapLineOffRatioOnlyWithTheProtection) {
  const struct {
    const char* what;
    bool onRatio, admissionExtraction, protection;
    float lift, limit;
  } cases[] = {
      {"off ratio: the map's line", false, true, true, 100.0f, 75.0f},
      {"on ratio: no limit from the map", true, true, true, 100.0f, 100.0f},
      {"on ratio: the lift limit still holds", true, true, true, 90.0f, 90.0f},
      {"not admission/extraction: the limiter's maximum", false, false, true, 100.0f, 62.0f},
      {"without the protection", false, true, false, 100.0f, 100.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HpMaximum unit;
    unit.onRatio(c.onRatio);
    unit.held.hold("IFACE_IN_VLV.HP_MAX_LIFT.A_NAME", c.lift);
    unit.set(c.admissionExtraction, c.protection);
    EXPECT_EQ(unit.app.getReal(kLimit), c.limit);
  }
}

// Where the line is not the extraction demand's (no admission/extraction turbine), it is the map's
// HP at the speed-side maximum with the LP valve where it stood the pass before, that position held
// to the map's 0 .. 100 %: with K2 / K5 = -2 the HP falls 2 % for each % of LP above 65 %.
TEST(HpSpeedSideMaximum, TheLimitersLineTakesTheLpValveWhereItStood) {
  AppHarness app;
  HeldValues held(app);
  const float k[] = {0.5f, 0.5f, 25.0f, 0.25f, -0.25f, 40.0f};
  for (int n = 0; n < 6; ++n) held.hold("IFACE_OUT_RATIO.K" + std::to_string(n + 1) + "_SEL.A_NAME", k[n]);
  runPasses(app, kR160, 1);
  const struct {
    float lp, line;
  } cases[] = {{65.0f, 75.0f}, {60.0f, 85.0f}, {120.0f, 5.0f}, {-5.0f, 205.0f}};
  for (const auto& c : cases) {
    held.hold("LP_DRIVER.FDBK_TO_RLIM.ZMINUS1", c.lp);
    runPasses(app, kR10, 1);
    EXPECT_EQ(app.getReal("RATIO_CALC.HP_MAX_S_LIM.CALCULATE"), c.line) << c.lp;
  }
}

// Asked to rate-limit, the maximum still jumps in the first pass off ratio, then moves at 1 %/s.
TEST(HpSpeedSideMaximum, RateLimitedExceptInTheFirstPassOffRatio) {
  HpMaximum unit;
  unit.onRatio(true);
  unit.set(true, true);
  ASSERT_EQ(unit.app.getReal(kLimit), 100.0f);
  unit.held.hold("HP_DRIVER.RESET_MAX_LIM.AND", true);
  runPasses(unit.app, kR160, 2);
  ASSERT_TRUE(unit.app.getBool("HP_DRIVER.RESET_MAX_LIM_OR.AND"));

  unit.onRatio(false);
  runPasses(unit.app, kR10, 1);
  EXPECT_TRUE(unit.app.getBool("HP_DRIVER.OFF_RATIO_ONE_SHOT.ONE_SHOT"));
  EXPECT_EQ(unit.app.getReal(kLimit), 75.0f) << "unrated in the off-ratio pass";
  runPasses(unit.app, kR10, 1);
  EXPECT_FALSE(unit.app.getBool("HP_DRIVER.OFF_RATIO_ONE_SHOT.ONE_SHOT"));

  // The line moves to 80 % at the next frame boundary of the group that brings K3 over.
  unit.held.hold("IFACE_OUT_RATIO.K3_SEL.A_NAME", 30.0f);
  for (int k = 0; k < 20 && unit.app.getReal("HP_DRIVER.USE_EA_LIM_A_SW.A_SW") != 80.0f; ++k)
    runPasses(unit.app, kR10, 1);
  ASSERT_EQ(unit.app.getReal("HP_DRIVER.USE_EA_LIM_A_SW.A_SW"), 80.0f);
  const float moved = unit.app.getReal(kLimit);
  EXPECT_NEAR(moved, 75.0f, 0.02f);
  runPasses(unit.app, kR10, 100);
  EXPECT_NEAR(unit.app.getReal(kLimit), moved + 1.0f, 0.02f) << "one second at 1 %/s";
}

}  // namespace
