// The transfer onto and off the ratio limiter: the factor that blends the HP and LP demands from
// their own values to the limiter's, the conditions that start and stop it, and the optimiser
// that the limiter's demands pass on their way out.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/application/app_clock.h"
#include "tests/application/extraction_control.h"
#include "tests/application/held_values.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

const char* const kFactor = "RATIO_XFER.RATIO_XFER.RAMP";
const char* const kFullyOn = "RATIO_XFER.RATIO_XFER.P_LIM_1";
const char* const kOnRatio = "IFACE_OUT_RATIO.ON_RATIO.B_NAME";
const char* const kOffRatio = "IFACE_OUT_RATIO.OFF_RATIO.B_NAME";

// A commissioned extraction turbine with the given transfer time, shutdowns cleared, started, and
// extraction control enabled, which makes the limiter active with the LP valve in control: the
// transfer may start once the LP-in-control delay has run.
void readyForTransfer(AppHarness& app, float transferSeconds, bool instant = false) {
  commissionSpeeds(app);
  setStartMode(app, 2);
  app.setInt("IFACE_IN_RATIO.CONFIG_I.IN_1", 1);
  app.setReal("IFACE_IN_VLV.RATIO_XFER_TIME.IN", transferSeconds);
  app.setBool("IFACE_IN_VLV.USE_INST_XFER.IN", instant);
  // The LP valve a steam map needs: a single-coil actuator (driver entry 6) on actuator 2
  // (entry 7), the HP valve keeping actuator 1.
  app.setInt("CNFG_DRIVER.TYPE_DRVR_SEL.IN_6", 2);
  app.setInt("CNFG_DRIVER.TYPE_DRVR_SEL.IN_7", 3);
  sampleConfiguration(app);
  clearShutdowns(app);
  runPasses(app, kR160, 2);
  ASSERT_TRUE(app.getBool("IFACE_OUT_RATIO.STEAM_MAP_USED.B_NAME"));
  ASSERT_FALSE(app.getBool("SHUTDOWNS.ANY_SD.B_NAME"));
  ASSERT_EQ(app.getReal(kFactor), 0.0f);
  ASSERT_TRUE(app.getBool(kOffRatio));
  setExtractionControl(app, true);
}

// 10 ms passes until the factor has left 0; false when it did not within a second.
bool untilTransferStarts(AppHarness& app) {
  for (int n = 0; n < 100; ++n) {
    runPasses(app, kR10, 1);
    if (app.getReal(kFactor) > 0.0f) return true;
  }
  return false;
}

// The transfer time sets the rate: the factor steps by rate x 0.01 a pass, in float32 as the ramp
// computes it, and stops exactly on 1. On ratio from the first pass the factor leaves 0, fully on
// (and no longer transferring) in the pass it reaches 1.
TEST(RatioTransfer, FactorRisesAtTheTransferRateFromTheFirstPassOnRatio) {
  struct Case {
    float seconds;
    bool instant;
    float rate;
  } cases[] = {{10.0f, false, 1.0f / 10.0f}, {0.0f, false, 1e34f}, {10.0f, true, 1e38f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.seconds << " s, instant " << c.instant);
    InCharge inCharge;
    AppHarness app;
    readyForTransfer(app, c.seconds, c.instant);
    EXPECT_EQ(app.getReal("RATIO_XFER.INST_XFER.A_SW"), c.rate);
    ASSERT_TRUE(untilTransferStarts(app));
    float expected = std::fmin(std::fmaf(c.rate, 0.01f, 0.0f), 1.0f);
    int passes = 1;
    for (; passes < 2000; ++passes) {
      ASSERT_EQ(app.getReal(kFactor), expected) << "pass " << passes;
      EXPECT_TRUE(app.getBool(kOnRatio));
      EXPECT_FALSE(app.getBool(kOffRatio));
      EXPECT_EQ(app.getBool(kFullyOn), expected == 1.0f);
      EXPECT_EQ(app.getBool("IFACE_OUT_RATIO.TRANSFERING.B_NAME"), expected < 1.0f);
      if (expected == 1.0f) break;
      runPasses(app, kR10, 1);
      expected = std::fmin(std::fmaf(c.rate, 0.01f, expected), 1.0f);
    }
    int steps = 1;
    for (float x = std::fmaf(c.rate, 0.01f, 0.0f); x < 1.0f; x = std::fmaf(c.rate, 0.01f, x)) ++steps;
    EXPECT_EQ(passes, steps);
    if (c.rate == 1.0f / 10.0f) {
      EXPECT_NEAR(passes, 1000, 1);
    }
  }
}

// A shutdown takes the factor from 0.4 to 0 in the pass the shutdown shows, not at the rate.
TEST(RatioTransfer, ShutdownDropsTheFactorToZeroInThatPass) {
  InCharge inCharge;
  AppHarness app;
  readyForTransfer(app, 10.0f);
  ASSERT_TRUE(untilTransferStarts(app));
  while (app.getReal(kFactor) < 0.4f) runPasses(app, kR10, 1);
  app.setBool("SHUTDOWNS.TUNABLE_TRIP.IN", true);
  int n = 0;
  for (; n < 50 && !app.getBool("SHUTDOWNS.ANY_SD.B_NAME"); ++n) {
    runPasses(app, kR10, 1);
    if (!app.getBool("SHUTDOWNS.ANY_SD.B_NAME")) {
      ASSERT_GT(app.getReal(kFactor), 0.4f);
    }
  }
  ASSERT_LT(n, 50) << "no shutdown";
  EXPECT_EQ(app.getReal(kFactor), 0.0f);
  EXPECT_FALSE(app.getBool(kOnRatio));
  EXPECT_TRUE(app.getBool(kOffRatio));
}

// Speed control lost on the map latches the transfer off; only a P feedback back at -0.01 or
// above (or a disabled limiter) lets it start again.
TEST(RatioTransfer, LostSpeedControlHoldsTheTransferOffUntilThePFeedbackReturns) {
  InCharge inCharge;
  AppHarness app;
  readyForTransfer(app, 0.0f);
  ASSERT_TRUE(untilTransferStarts(app));
  HeldValues limiter(app);  // the limiter's P feedback as the test decides it
  limiter.hold("RATIO_LIM.RATIO_LIM2.P_FDBK", -0.5f);
  runPasses(app, kR10, 1);
  app.setBool("RATIO_ENBL.LOST_SPD_DLY_Z.ZMINUS1_B", true);
  runPasses(app, kR10, 1);
  app.setBool("RATIO_ENBL.LOST_SPD_DLY_Z.ZMINUS1_B", false);
  EXPECT_TRUE(app.getBool("RATIO_XFER.OFF_MAP.LATCH_R"));
  runPasses(app, kR10, 2);
  EXPECT_EQ(app.getReal(kFactor), 0.0f);
  struct Case {
    float feedback;
    bool released;
  } cases[] = {{-0.5f, false}, {-0.0101f, false}, {-0.01f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.feedback);
    limiter.hold("RATIO_LIM.RATIO_LIM2.P_FDBK", c.feedback);
    runPasses(app, kR10, 30);
    EXPECT_EQ(app.getBool("RATIO_XFER.OFF_MAP.LATCH_R"), !c.released);
    EXPECT_EQ(app.getBool(kOnRatio), c.released);
  }
}

// The optimiser's inputs reach its body by value: no pin of them has a variable inside the
// instance. Its outputs are the body's own variables.
TEST(RatioOptimiser, PinsInTheBodysOrderAndTheDemandsPassThroughOutsideATest) {
  const std::string instance = "OPTI_RATIO.RUN_OPTI_RATIO";
  const std::string ub = instanceSheet(instance);
  for (const char* pin : {"S_STATUS", "P_PROC_TYPE", "RUN", "P_ENABLE", "HP_IN", "LP_IN", "P_RESP_TM"})
    EXPECT_EQ(pinVariable(instance + "." + pin), instance + "." + pin) << pin;
  for (const char* in : {"I_IN_1", "I_IN_6", "B_IN_1", "B_IN_3", "A_IN_1", "A_IN_16"})
    EXPECT_FALSE(variableExists(ub + "._C_FUNC." + in)) << in;
  for (const char* out : {"A_OUT_9", "I_OUT_4", "B_OUT_1", "B_OUT_3"})
    EXPECT_TRUE(variableExists(ub + "._C_FUNC." + out)) << out;

  // The limiter on its test overrides through the initial map, the HP valve limiter open: it gives
  // demands of its own, which the optimiser, in the same piece, must hand on as they are. Idle, it
  // hands on the loops' response times too, each from its own place among the inputs.
  AppHarness app;
  HeldValues valveLimiter(app);
  valveLimiter.hold("IFACE_OUT_VLV.V1LMTR_VAL.A_NAME", 100.0f);
  valveLimiter.hold("SPD_CTRL.RATLIM_SW.A_SW", 7.5f);
  valveLimiter.hold("EXT_CTRL.RATLIM_SW.A_SW", 12.25f);
  app.setBool("RATIO_LIM.SPD_SW.CTRL", true);
  app.setBool("RATIO_LIM.EXTRACT_SW.CTRL", true);
  runPasses(app, kR160, 3);
  const float hp = app.getReal("RATIO_LIM.RATIO_LIM2.HP_DMD");
  const float lp = app.getReal("RATIO_LIM.RATIO_LIM2.LP_DMD");
  ASSERT_GT(hp, 0.0f);
  ASSERT_GT(lp, 0.0f);
  EXPECT_NE(hp, lp);
  EXPECT_EQ(app.getReal("IFACE_OUT_RATIO.HP_DMD.A_NAME"), hp);
  EXPECT_EQ(app.getReal("IFACE_OUT_RATIO.LP_DMD.A_NAME"), lp);
  EXPECT_EQ(app.getReal(pinVariable(instance + ".RESP_TM_S")), 7.5f);
  EXPECT_EQ(app.getReal(pinVariable(instance + ".RESP_TM_P")), 12.25f);
  EXPECT_EQ(app.getInt("OPTI_RATIO.OPTI_RATIO_STATUS.I_NAME"), 1) << "ready";
  EXPECT_FALSE(app.getBool("OPTI_RATIO.ORATIO_FLT.NOT"));
}

// A loop asked to be tuned while the limiter has the valves starts the optimiser; with loops it
// cannot tune (not integrating) it stops at once with a fault, which the status flags show.
TEST(RatioOptimiser, StatusAndFaultOfARunThatCannotTune) {
  InCharge inCharge;
  AppHarness app;
  readyForTransfer(app, 0.0f);
  ASSERT_TRUE(untilTransferStarts(app));
  runPasses(app, kR160, 2);
  EXPECT_TRUE(app.getBool("OPTI_RATIO.READY.B_NAME"));
  EXPECT_TRUE(app.getBool("OPTI_RATIO.OPTI_RATIO_STAT.OUT_1"));
  HeldValues window(app);  // the extraction loop's learn window, opened as the test decides
  window.hold("EXT_CTRL.ENA_OPTI.B_ACTION", true);
  runPasses(app, kR40, 2);
  EXPECT_TRUE(app.getBool("OPTI_RATIO.TUNE_P_MON_S.AND"));
  EXPECT_FALSE(app.getBool("OPTI_RATIO.TUNE_S_MON_P.AND")) << "speed loop not asked";
  EXPECT_TRUE(app.getBool("OPTI_RATIO.ENA_OPTI_Z_OR.OR"));
  runPasses(app, kR160, 2);
  EXPECT_EQ(app.getInt("OPTI_RATIO.OPTI_RATIO_STATUS.I_NAME"), 17);
  EXPECT_TRUE(app.getBool("OPTI_RATIO.ORATIO_FLT.NOT"));
  EXPECT_TRUE(app.getBool("OPTI_RATIO.FAULT.B_NAME"));
  EXPECT_FALSE(app.getBool("OPTI_RATIO.READY.B_NAME"));
  EXPECT_FALSE(app.getBool("OPTI_RATIO.COMPLETED.B_NAME"));
}

// Both loops asked to be tuned by their own analyse commands while neither integrates (as the
// unit comes) and the optimiser's own window is closed: it cannot tune them one at a time, and its fault holds both loops' learn
// windows shut. A restart of the application in the same process, as after a settings apply or a
// reset from the service tool, starts the optimiser as power-up does: without the fault, with the
// windows free, from the first pass of the new run on.
TEST(RatioOptimiser, ARestartInTheSameProcessDropsTheFaultOfTheRunBefore) {
  AppHarness app;
  const std::string fault = pinVariable("OPTI_RATIO.RUN_OPTI_RATIO.FAULT");
  serviceWrite(app, "IFACE_IN_SPEED", "ANLYZ_RQST.IN_1");  // each loop's own analyse command
  serviceWrite(app, "IFACE_IN_EXT", "ANLYZ.IN_1");
  runPasses(app, kR40, 3);
  ASSERT_EQ(app.getInt(fault), 68);
  runPasses(app, kR160, 20);
  ASSERT_FALSE(app.getBool("SPD_CTRL.ENA_OPTI.B_ACTION")) << "the fault itself shuts both windows";
  ASSERT_FALSE(app.getBool("EXT_CTRL.ENA_OPTI.B_ACTION"));
  ASSERT_EQ(app.getInt(fault), 68) << "a fault raised while ready stays";
  ASSERT_TRUE(app.getBool("OPTI_RATIO.ORATIO_FLT.NOT"));

  app.reset();  // the start plan the platform runs again at a restart
  for (int pass = 1; pass <= 20; ++pass) {
    runPasses(app, kR10, 1);
    EXPECT_EQ(app.getInt(fault), 0) << "pass " << pass;
    EXPECT_EQ(app.getInt("OPTI_RATIO.OPTI_RATIO_STATUS.I_NAME"), 1) << "ready, pass " << pass;
    EXPECT_FALSE(app.getBool("OPTI_RATIO.ORATIO_FLT.NOT")) << "pass " << pass;
  }
  EXPECT_TRUE(app.getBool("OPTI_RATIO.READY.B_NAME"));
  EXPECT_FALSE(app.getBool("OPTI_RATIO.FAULT.B_NAME"));
}

// Only the extraction loop asked to be tuned: it is tuned alone while the optimiser's own window
// is closed; the speed loop is not (40 ms).
TEST(RatioOptimiser, ExtractionLoopAloneIsTunedAlone) {
  AppHarness app;
  HeldValues window(app);  // the extraction loop's learn window, opened as the test decides
  for (bool extraction : {true, false}) {
    SCOPED_TRACE(extraction);
    window.hold("EXT_CTRL.ENA_OPTI.B_ACTION", extraction);
    runPasses(app, kR40, 1);
    ASSERT_FALSE(app.getBool("SPD_CTRL.ENA_OPTI.B_ACTION"));
    EXPECT_EQ(app.getBool("OPTI_RATIO.TUNE_P_ONLY.AND"), extraction && app.getBool("OPTI_RATIO.ENBL_BOTH_NOT.NOT"));
    EXPECT_TRUE(app.getBool("OPTI_RATIO.ENBL_BOTH_NOT.NOT"));
    EXPECT_FALSE(app.getBool("OPTI_RATIO.TUNE_S_ONLY.AND"));
    EXPECT_FALSE(app.getBool("OPTI_RATIO.TUNE_P_MON_S.AND")) << "off ratio";
  }
}

}  // namespace
