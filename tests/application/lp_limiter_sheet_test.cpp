// Sheets LP_LIMTER and LPLM: the LP valve limiter ramp, its snap below the LP demand, the entered
// position and the chart that gives its mode.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "executive/runwords.h"
#include "tests/application/app_clock.h"
#include "tests/application/contacts.h"
#include "tests/application/extraction_control.h"
#include "tests/application/flat_lp_map.h"
#include "tests/application/held_values.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;
using namespace contacts;

const std::string kRamp = "LP_LIMTER.LP_RAMP.RAMP";
const char* const kSteps[] = {"A00_STEP", "A01_STEP", "A02B_STEP", "A02_STEP", "A03_STEP", "A04_STEP"};

bool step(AppHarness& app, const std::string& name) { return app.getBool("LPLM." + name + ".SFC_STEP"); }

// An extraction unit without shutdown, its LP valve used between 0 and 100 %, the LP slow rate
// 10 %/s (0.8 % a pass) and the fast rate 50 %/s (4 % a pass). The LP demand is the map's LP
// position (off the ratio limiter), its shutdown and load-rejection rate limits passed through.
struct LpLimiter : ::testing::Test {
  AppHarness app;
  InCharge inCharge;  // the lag behind the limiter runs only in the controller in charge
  void SetUp() override {
    setPowerUpTrip(app, false);
    acceptContacts(app);
    commissionSpeeds(app);
    setStartMode(app, 2);
    setLpActuator(app, true);
    setTurbineType(app, 1);
    setOption(app, "CNFG_EXTRACT.CONFIG_B", 8, false);  // the limiter's automatic enable left off
    app.setReal("IFACE_IN_VLV.LP_SLOW_RATE.IN", 10.0f);
    app.setReal("IFACE_IN_VLV.LP_FST_RATE.IN", 50.0f);
    for (const char* rl : {"SD_RATE", "LD_RJCT", "LIM_MIN_RATE"}) app.setBool(std::string("LP_DRIVER.") + rl + ".ENBL", false);
    runPasses(app, kR160, 3);
    // Extraction not enabled from power-up counts as just switched off: the manual stroke would
    // take that pulse as its cue to the automatic start stroke until it has run out.
    for (int n = 0; n < 20 && app.getBool("LPLM.EXT_OFF_B_ACTION.B_ACTION"); ++n) runPasses(app, kR160, 1);
    ASSERT_FALSE(app.getBool("LPLM.EXT_OFF_B_ACTION.B_ACTION"));
    ASSERT_FALSE(app.getBool("IFACE_IN_VLV.ANY_SD.B_NAME"));
  }
  // The chart put in one step, as it stands at a frame's end; the 80 ms group sees the step's
  // mode flags after the next 160 ms frame.
  void enter(const std::string& s) {
    for (const char* name : kSteps) app.setBool(std::string("LPLM.") + name + ".SFC_STEP", s == name);
    runPasses(app, kR160, 2);
    ASSERT_TRUE(step(app, s));
  }
  // The operator's raise command until the limiter stands at `position` or above.
  void raiseTo(float position) {
    app.setBool("LP_LIMTER.OPEN.IN_3", true);
    for (int n = 0; n < 200 && app.getReal(kRamp) < position; ++n) runPasses(app, kR80, 1);
    app.setBool("LP_LIMTER.OPEN.IN_3", false);
    runPasses(app, kR160, 2);
  }
};

// OFF holds the limiter at 0 (no snap requested); an operator's raise takes the chart to the
// manual stroke, where the limiter rises at the slow rate.
TEST_F(LpLimiter, OffHoldsTheLimiterClosedUntilAnOperatorCommand) {
  enter("A00_STEP");
  runPasses(app, kR80, 1);
  EXPECT_TRUE(app.getBool("LP_LIMTER.GOTO_SD.AND"));
  EXPECT_EQ(app.getReal(kRamp), 0.0f);
  raiseTo(10.0f);
  EXPECT_TRUE(step(app, "A01_STEP"));
  EXPECT_NEAR(app.getReal(kRamp), 10.4f, 1e-3f) << "0.8 % a pass at the slow rate";
}

// Lost speed control off the ratio limiter: the limiter jumps to the LP demand less 2 (or to the
// LP minimum when that is higher) in one 80 ms pass and holds there one pass after the request.
TEST_F(LpLimiter, LostSpeedControlSnapsTheLimiterJustBelowTheLpDemand) {
  const struct {
    float lpMin, snap;
  } cases[] = {{0, 28}, {29, 29}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lpMin);
    app.reset();
    SetUp();
    app.setReal("IFACE_IN_RATIO.LP_MIN_LIFT.IN", c.lpMin);
    enter("A01_STEP");
    raiseTo(10.0f);
    // Until the power-up window closes every sample of the configuration takes the K values from
    // the map again, so the map is trimmed after it.
    holdConfigWindow(app, false);
    setCheckedLpMap(app, 30.0f);  // the LP demand off the ratio limiter, the HP valve closed
    runPasses(app, kR80, 2);
    ASSERT_EQ(app.getReal("IFACE_OUT_VLV.LP_SD_LSS.A_NAME"), 30.0f);
    const float before = app.getReal(kRamp);

    // Speed control lost with the pressure side enabled, where the loss may disable it, while not
    // wholly off the ratio limiter: the loss's pulse as its block gives it.
    app.setBool("RATIO_ENBL.EXT_DIS_PERM.IN_2", true);
    HeldValues lost(app);
    lost.hold("RATIO_ENBL.LOST_SPD_DLY.DELAY", true);
    lost.hold("RATIO_ENBL.P_ENABLED.OR", true);
    lost.hold("RATIO_XFER.ON_RATIO.NOT", true);
    for (int n = 0; n < 3 && !app.getBool("LP_LIMTER.EXT_DSBL_OR_LST_SPD.OR"); ++n) {
      EXPECT_EQ(app.getReal(kRamp), before);
      runPasses(app, kR80, 1);
    }
    ASSERT_TRUE(app.getBool("LP_LIMTER.EXT_DSBL_OR_LST_SPD.OR"));
    EXPECT_EQ(app.getReal(kRamp), c.snap) << "in the pass the request arrives";
    lost.release("RATIO_ENBL.LOST_SPD_DLY.DELAY", false);  // the pulse still runs its 0.32 s
    for (int n = 0; n < 6 && app.getBool("LP_LIMTER.EXT_DSBL_OR_LST_SPD.OR"); ++n) runPasses(app, kR80, 1);
    EXPECT_TRUE(app.getBool("LP_LIMTER.HOLD_SNAP_VAL.DELAY")) << "one pass after the request";
    EXPECT_EQ(app.getReal(kRamp), c.snap);
    runPasses(app, kR80, 1);
    EXPECT_FALSE(app.getBool("LP_LIMTER.HOLD_SNAP_VAL.DELAY"));
    EXPECT_EQ(app.getReal(kRamp), c.snap) << "the manual stroke holds it";
  }
}

// In the automatic start stroke the limiter rises; an operator's lower contact hands the chart to
// the manual stroke at the next 160 ms frame, and only then does the limiter come down.
TEST_F(LpLimiter, ALowerContactInTheAutomaticStrokeActsOnlyOnceTheChartIsManual) {
  enter("A02_STEP");
  runPasses(app, kR80, 5);
  ASSERT_TRUE(app.getBool("LP_LIMTER.RAISE.OR"));
  setContact(app, 63, true);
  float last = app.getReal(kRamp);
  while (!step(app, "A01_STEP")) {
    runPasses(app, kR80, 1);
    ASSERT_GE(app.getReal(kRamp), last) << "no lower outside the manual stroke";
    last = app.getReal(kRamp);
  }
  EXPECT_TRUE(app.getBool("LP_LIMTER.CLS_LMTR.OR"));
  runPasses(app, kR160, 2);  // the manual step's flag reaches the 80 ms group
  EXPECT_TRUE(app.getBool("LP_LIMTER.CLS_LMTR_AND.AND"));
  const float top = app.getReal(kRamp);
  runPasses(app, kR80, 2);
  EXPECT_NEAR(app.getReal(kRamp), top - 1.6f, 1e-3f);
}

// The automatic enable stroke raises the limiter on an admission map and lowers it otherwise. The
// admission map is that of an admission and extraction unit: the map as delivered is laid out for
// extraction, which the map checks refuse for an admission-only unit.
TEST_F(LpLimiter, AutomaticEnableRaisesOnAnAdmissionMapAndLowersOtherwise) {
  const struct {
    bool admission;
    bool nc, no, raise, lower;
  } cases[] = {{true, true, false, true, false}, {false, false, true, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.admission);
    setTurbineType(app, c.admission ? 3 : 1);
    setExtractionControl(app, true);  // the ratio limiter active, else the stroke ends at once
    enter("A01_STEP");
    // On the running unit the limiter may stand above that: the operator lowers it first.
    app.setBool("LP_LIMTER.CLOSE.IN_2", true);
    for (int n = 0; n < 200 && app.getReal(kRamp) > 10.0f; ++n) runPasses(app, kR80, 1);
    app.setBool("LP_LIMTER.CLOSE.IN_2", false);
    raiseTo(20.0f);
    enter("A02B_STEP");
    ASSERT_EQ(app.getBool("IFACE_OUT_VLV.ANY_ADM_MAP_USED.AND"), c.admission);
    EXPECT_EQ(app.getBool("LP_LIMTER.AUTO_ENABLE_SW.NC"), c.nc);
    EXPECT_EQ(app.getBool("LP_LIMTER.AUTO_ENABLE_SW.NO"), c.no);
    const float before = app.getReal(kRamp);
    runPasses(app, kR80, 1);
    EXPECT_EQ(app.getBool("LP_LIMTER.RAISE.OR"), c.raise);
    EXPECT_EQ(app.getBool("LP_LIMTER.LOWER.OR"), c.lower);
    EXPECT_NE(app.getReal(kRamp), before);
    EXPECT_EQ(app.getReal(kRamp) > before, c.raise);
  }
}

TEST_F(LpLimiter, EnteredPositionIsValidFromTheLpMinimumToTheLpMaximum) {
  app.setReal("IFACE_IN_RATIO.LP_MIN_LIFT.IN", 10.0f);
  app.setReal("IFACE_IN_RATIO.LP_MAX_LIFT.IN", 90.0f);
  runPasses(app, kR160, 2);
  const struct {
    float entry;
    bool below, above;
  } cases[] = {{10, false, false}, {9.9f, true, false}, {90, false, false}, {90.5f, false, true}, {50, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    app.setReal("LP_LIMTER.ENTR_LP_LIM_SP.TUNE", c.entry);
    runPasses(app, kR80, 1);
    EXPECT_EQ(app.getBool("LP_LIMTER.SP_BLW_MIN.AND"), c.below);
    EXPECT_EQ(app.getBool("LP_LIMTER.SP_ABV_MAX.AND"), c.above);
    EXPECT_EQ(app.getBool("LP_LIMTER.INVALID_SP.OR"), c.below || c.above);
  }
}

// Fixed position 2, selected by tunable, is taken at the slow rate when nothing lowers.
TEST_F(LpLimiter, PositionTwoIsReachedAtTheSlowRate) {
  enter("A01_STEP");
  app.setReal("LP_LIMTER.LP_RAMP.P_SP_2", 4.0f);
  const float start = app.getReal(kRamp);
  ASSERT_LT(start, 3.2f);
  app.setBool("LP_LIMTER.LP_RAMP.P_SEL_2", true);
  runPasses(app, kR80, 1);
  EXPECT_NEAR(app.getReal(kRamp), start + 0.8f, 1e-4f);
  runPasses(app, kR80, 6);
  EXPECT_EQ(app.getReal(kRamp), 4.0f);
  EXPECT_TRUE(app.getBool("LP_LIMTER.LP_RAMP.P_LIM_2"));
}

// A start-sequence reset (the speed chart back in its reset step, as at standstill) ends a
// normal shutdown in the LP chart's manual stroke, where the HP chart goes to OFF.
TEST_F(LpLimiter, AfterANormalShutdownAStartSequenceResetLeadsToTheManualStroke) {
  ASSERT_TRUE(app.getBool("IFACE_IN_VLV.STRT_SEQ_RST.B_NAME"));
  for (const char* name : kSteps) app.setBool(std::string("LPLM.") + name + ".SFC_STEP", std::string(name) == "A03_STEP");
  runPasses(app, kR160, 1);
  EXPECT_TRUE(app.getBool("LPLM.A03_C3.B_ACTION"));
  EXPECT_TRUE(step(app, "A01_STEP"));
  EXPECT_FALSE(step(app, "A03_STEP"));
}

}  // namespace
