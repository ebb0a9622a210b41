// Sheets HP2_DRIVER, LP2_DRIVER and the adjust sheets: the second HP and LP valves open after the
// first, act forward or reverse, the HP2 output through its linearisation points; and the small
// configuration sheets beside them: the servo controllers in use (CNFG_DRX).
#include <gtest/gtest.h>

#include <string>

#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

int variables(const std::string& sheet) {
  const DbugHdrEntry* s = sheetHeader(sheet);
  return s == nullptr ? -1 : s->last - s->first + 1;
}

TEST(ValveOutputTables, AdjustSheetsHoldElevenPointsAndTheirDisplays) {
  EXPECT_EQ(variables("ACT1ADJUST"), 44);
  EXPECT_EQ(variables("ACT2ADJUST"), 46);
  EXPECT_EQ(variables("ACTLPADJUST"), 46);
  AppHarness app;
  for (const char* sheet : {"ACT1ADJUST", "ACT2ADJUST", "ACTLPADJUST"})
    for (int k = 1; k <= 22; ++k) {
      const std::string s = std::string(sheet) + ".S" + std::to_string(k);
      EXPECT_EQ(app.getReal(s + ".IN"), 10.0f * ((k - 1) / 2)) << s;
    }
}

// The HP2 valve a single-coil actuator (driver entry 4) with an offset of x percent, forward or
// reverse acting, entered in the configuration window.
void hp2Settings(AppHarness& app, float x, bool reverse) {
  app.setReal("CNFG_DRIVER.CONFIG_A.IN_1", x);
  app.setBool("CNFG_DRIVER.CONFIG_B.IN_1", reverse);
  enterDriverConfig(app, {{4, 2}});
  runPasses(app, kR160, 2);
}

// The HP demand of this pass, then the piece that builds the second valves' demands and the list.
void hpDemand(AppHarness& app, float percent) {
  app.setReal("HP_DRIVER.HP_P_COMP.MULTIPLY", percent);
  app.runPiece(kR10, 17);
}

TEST(SecondHpValve, OpensAfterTheHpValveAndReachesFullOpeningWithIt) {
  const struct {
    float offset;
    bool reverse;
    float hp, forwardRev, hp2;
  } cases[] = {
      {0, false, 37, 37, 37},  {25, false, 60, 50, 50},  {25, false, 10, 0, 0},
      {25, false, 100, 100, 100}, {0, true, 0, 100, 100}, {0, true, 30, 70, 70},
  };
  AppHarness app;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "offset " << c.offset << (c.reverse ? " reverse" : "") << " HP " << c.hp);
    hp2Settings(app, c.offset, c.reverse);
    hpDemand(app, c.hp);
    EXPECT_NEAR(app.getReal("HP2_DRIVER.FORWRD_REV.PROP"), c.forwardRev, 1e-4f);
    EXPECT_NEAR(app.getReal("IFACE_OUT_VLV.HP2_DMD.A_NAME"), c.hp2, 1e-4f);
    EXPECT_NEAR(app.getReal("ACT_MUX.DRVR_SEL.LIST_7"), c.hp2, 1e-4f);
  }
}

TEST(SecondHpValve, UnusedItHoldsItsDemandAndTheLimiterKeepsTheLastOutput) {
  AppHarness app;
  hp2Settings(app, 0, false);
  hpDemand(app, 40);
  ASSERT_EQ(app.getReal("IFACE_OUT_VLV.HP2_DMD.A_NAME"), 40.0f);
  // Switched off at a 160 ms boundary; the 10 ms passes up to it still compute.
  enterDriverConfig(app, {{4, 1}});
  runPasses(app, kR160, 2);
  const float held = app.getReal("HP2_DRIVER.V1B.SUBTRACT");
  const float heldDemand = app.getReal("IFACE_OUT_VLV.HP2_DMD.A_NAME");
  hpDemand(app, 80);
  EXPECT_EQ(app.getReal("HP2_DRIVER.V1B.SUBTRACT"), held);
  EXPECT_EQ(app.getReal("HP2_DRIVER.FORWRD_REV.PROP"), 0.0f);
  EXPECT_EQ(app.getReal("IFACE_OUT_VLV.HP2_DMD.A_NAME"), heldDemand);
}

TEST(SecondHpValve, ThePointsShapeTheCurveFromTheNextFrameAndAreCorrectedWhenOutOfOrder) {
  AppHarness app;
  hp2Settings(app, 0, false);
  app.setReal("ACT2ADJUST.S2.IN", -40.0f);  // point 1 at (0, -40)
  app.setReal("ACT2ADJUST.S12.IN", 80.0f);  // point 6 at (50, 80)
  hpDemand(app, 50);
  EXPECT_EQ(app.getReal("IFACE_OUT_VLV.HP2_DMD.A_NAME"), 50.0f) << "not before the next 160 ms frame";
  runPasses(app, kR160, 2);
  hpDemand(app, 50);
  EXPECT_EQ(app.getReal("HP2_DRIVER.HP2_ACT.A_NAME"), 80.0f);
  hpDemand(app, 0);
  EXPECT_EQ(app.getReal("HP2_DRIVER.HP2_ACT.A_NAME"), -40.0f);
  EXPECT_EQ(app.getReal("IFACE_OUT_VLV.HP2_DMD.A_NAME"), -25.0f);
  EXPECT_FALSE(app.getBool("HP2_DRIVER.LINEARIZE.LIMIT_ALM"));

  app.setReal("ACT2ADJUST.S19.IN", 100.0f);  // point 10 not below point 11
  runPasses(app, kR160, 2);
  hpDemand(app, 0);
  EXPECT_TRUE(app.getBool("HP2_DRIVER.LINEARIZE.LIMIT_ALM"));
  EXPECT_EQ(app.getInt("HP2_DRIVER.LINEARIZE.FIRST_X_A"), 10);
}

TEST(SecondLpValve, FollowsTheLpValveOnlyWhileTheLpValveIsUsed) {
  AppHarness app;
  app.setReal("CNFG_DRIVER.CONFIG_A.IN_2", 25.0f);  // gain 1.25, the second valve from 20 %
  enterDriverConfig(app, {{9, 2}});
  runPasses(app, kR160, 2);
  app.setReal("LP_DRIVER.A_LIMITER.A_LIMITER", 60.0f);
  app.runPiece(kR10, 17);
  EXPECT_EQ(app.getReal("LP2_DRIVER.LP2_DMD.MULTIPLY"), 50.0f);
  EXPECT_EQ(app.getReal("LP2_DRIVER.FORWRD_REV.PROP"), 0.0f) << "LP valve not in use";
  setLpActuator(app, true);
  runPasses(app, kR160, 2);
  app.setReal("LP_DRIVER.A_LIMITER.A_LIMITER", 60.0f);
  app.runPiece(kR10, 17);
  EXPECT_EQ(app.getReal("LP2_DRIVER.LP2_ACT.A_NAME"), 50.0f);
  EXPECT_EQ(app.getReal("IFACE_OUT_VLV.LP2_DMD.A_NAME"), 50.0f);
  EXPECT_EQ(app.getReal("ACT_MUX.DRVR_SEL.LIST_8"), 50.0f);
}

// The servo controllers' use flags change only inside the configuration window. The
// trip-and-throttle valve's output slot, a tunable taken at any time, puts its driver on DRX11.
TEST(ServoControllerUse, TakenInsideTheConfigurationWindowOnly) {
  AppHarness app;
  const char* const ttvSlot = "CNFG_DRIVER.DRIVER_ENABLES.SEL_7";
  app.setInt(ttvSlot, 12);
  app.setInt("CNFG_DRIVER.TYPE_DRVR_SEL.IN_13", 2);  // DRX11 with an analog backup demand
  holdConfigWindow(app, true);
  runThroughSample(app);
  ASSERT_TRUE(app.getBool("CNFG_DRIVER.DRIVER_ENABLES.OUT_12"));
  EXPECT_TRUE(app.getBool("CNFG_DRX.DRX11_USED.B_NAME"));
  EXPECT_FALSE(app.getBool("CNFG_DRX.DRX11_NOT_USED.NOT"));
  EXPECT_TRUE(app.getBool("CNFG_DRX.CNFG_USED.LIST_5"));

  holdConfigWindow(app, false);
  ASSERT_FALSE(app.getBool("MASTER.IO_LOCK_OR_PWR.B_NAME"));
  app.setInt(ttvSlot, 0);
  runPasses(app, kR160, 2);
  ASSERT_FALSE(app.getBool("CNFG_DRIVER.DRIVER_ENABLES.OUT_12"));
  EXPECT_TRUE(app.getBool("CNFG_DRX.DRX11_USED.B_NAME")) << "held outside the window";
  holdConfigWindow(app, true);
  runThroughSample(app);
  EXPECT_FALSE(app.getBool("CNFG_DRX.DRX11_USED.B_NAME"));
  EXPECT_TRUE(app.getBool("CNFG_DRX.DRX11_NOT_USED.NOT"));
}

}  // namespace
