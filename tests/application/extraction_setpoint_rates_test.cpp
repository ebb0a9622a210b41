// The extraction set point's rates (160 ms): the sampled rates taken at the power-up reset, the
// rate in use, the step-test bounds and the tracking commands.
#include <gtest/gtest.h>

#include <string>

#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

const std::string kRate = "CNFG_EXTRACT.SP_RATE.IN";  // the configured rate

// The extraction power-up reset: both sample pulses rise, and drop again. The interface's copy of
// the reset pulse is held, so that the controller's own power-up pulse does not stand in for it.
void powerUpReset(AppHarness& app, HeldValues& reset) {
  reset.hold("IFACE_IN_EXT.PWR_UP_RST.B_NAME", true);
  runPasses(app, kR160, 2);
  reset.hold("IFACE_IN_EXT.PWR_UP_RST.B_NAME", false);
  runPasses(app, kR160, 2);
}

TEST(ExtractionSetpointRates, PowerUpResetTakesTheRatesFromTheConfiguredOne) {
  const struct {
    float configured, entered, fast, notMatched;
  } cases[] = {{2000.0f, 1000.0f, 5000.0f, 1000.0f}, {0.0f, 0.01f, 0.01f, 0.01f}, {2.0f, 2.0f, 6.0f, 2.0f}};
  AppHarness app;
  HeldValues reset(app);
  reset.hold("IFACE_IN_EXT.PWR_UP_RST.B_NAME", false);
  for (const auto& c : cases) {
    app.setReal(kRate, c.configured);
    powerUpReset(app, reset);
    EXPECT_FLOAT_EQ(app.getReal("EXT_RATE.ENTR_RATE.SAMP_TUNE"), c.entered) << c.configured;
    EXPECT_FLOAT_EQ(app.getReal("EXT_RATE.FST_RATE.SAMP_TUNE"), c.fast) << c.configured;
    EXPECT_FLOAT_EQ(app.getReal("EXT_RATE.N_MTCH_RMT.SAMP_TUNE"), c.notMatched) << c.configured;
    EXPECT_FLOAT_EQ(app.getReal("EXT_RATE.TRACK_RATE.MULTIPLY"), c.configured * 3.0f * 25.0f);
  }
  // Held changes of the remote rate: the reset leaves it alone.
  app.setBool("IFACE_IN_EXT.HOLD_CHANGES_RMT.IN", true);
  app.setReal(kRate, 40.0f);
  powerUpReset(app, reset);
  EXPECT_FLOAT_EQ(app.getReal("EXT_RATE.ENTR_RATE.SAMP_TUNE"), 40.0f);
  EXPECT_FLOAT_EQ(app.getReal("EXT_RATE.N_MTCH_RMT.SAMP_TUNE"), 2.0f);
}

// The rates as the power-up reset samples them from a configured rate of 4.0: entered 4.0, fast
// 12.0, tracking 300.0. Each row brings its selects about as an operator does: the power-up reset
// itself (its pulse lasts 2 s), a raise held past the fast-rate delay, the remote set point in use,
// an entered set point being approached, tracking without a steam map while extraction is not in
// control.
TEST(ExtractionSetpointRates, HighestSelectPicksTheRateInUse) {
  enum Select { kPowerUp = 1, kHeldRaise = 2, kRemote = 4, kEntered = 8, kTracking = 16 };
  const struct {
    int selects;
    int number;
    float rate;
  } cases[] = {
      {0, 0, 4.0f},
      {kHeldRaise, 1, 12.0f},
      {kRemote, 2, 7.0f},
      {kEntered | kHeldRaise, 4, 4.0f},
      {kTracking, 5, 300.0f},
      {kPowerUp | kTracking, 6, 32500.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    AppHarness app;
    HeldValues flags(app);  // the remote-active flag is computed by the remote enable every pass
    app.setReal(kRate, 4.0f);
    app.setReal("CNFG_EXTRACT.RMT_MAX_RATE.IN", 7.0f);
    // Tracking follows the configured enable without a steam map; with one, the ratio limiter's
    // request, which stays 0 here.
    setTurbineType(app, (c.selects & kTracking) != 0 ? 0 : 1);
    runPasses(app, kR160, 3);
    if ((c.selects & kPowerUp) == 0) runPasses(app, kR160, timerPasses(2.0f, 0.16f) + 1);
    if ((c.selects & kRemote) != 0) flags.hold("IFACE_OUT_EXT.RMT_EXT_ACTIVE.B_NAME", true);
    if ((c.selects & kEntered) != 0) flags.hold("EXT_ENTRD.H_SER_LAT.LATCH_R", true);
    if ((c.selects & kHeldRaise) != 0) {
      serviceWrite(app, "IFACE_IN_EXT", "RSE_LWR.IN_1");
      // The command reaches the request a 160 ms frame later.
      runPasses(app, kR80, timerPasses(3.0f, 0.08f) + 6);
      ASSERT_TRUE(app.getBool("EXT_SETPT.FAST.OR"));
    }
    runPasses(app, kR160, 2);
    EXPECT_EQ(app.getInt("EXT_SETPT.RAMP_RATE.INT_SEL"), c.number);
    EXPECT_FLOAT_EQ(app.getReal("EXT_SETPT.RAMP_RATE.A_MUX_HSS"), c.rate) << c.number;
  }
}

TEST(ExtractionSetpointRates, StepTestBoundsAreAQuarterOfTheRangeEitherWay) {
  AppHarness app;
  HeldValues range(app);
  range.hold("IFACE_IN_EXT.MAX_EXT_SETPT.A_NAME", 100.0f);
  range.hold("IFACE_IN_EXT.MIN_EXT_SETPT.A_NAME", 0.0f);
  runPasses(app, kR160, 1);
  EXPECT_FLOAT_EQ(app.getReal("EXT_R_L.STEP_LIMIT.MULTIPLY"), 25.0f);
  EXPECT_FLOAT_EQ(app.getReal("EXT_R_L.INV_LMT.MULTIPLY"), -25.0f);
}

TEST(ExtractionSetpointRates, TrackingFollowsTheRatioLimiterOnlyWithTheSteamMap) {
  const struct {
    bool steamMap, controllerEnabled, noExtControl, track;
  } cases[] = {
      {false, true, false, true}, {false, false, true, false}, {true, true, false, false}, {true, false, true, true}};
  for (const auto& c : cases) {
    AppHarness app;
    HeldValues limiter(app);
    // Mode 1 (speed and inlet) leaves the extraction loop out; mode 0 has it.
    limiter.hold("RATIO_LIM.RATIO_LIM2.MODE", std::int32_t{c.noExtControl ? 1 : 0});
    setTurbineType(app, c.steamMap ? 1 : 0);
    // The extraction sheet always enables its controller; the disabled rows stand in for the
    // enable as the interface reads it.
    limiter.hold("CNFG_EXTRACT.EXT_CTRL_EN.B_NAME", c.controllerEnabled);
    runPasses(app, kR160, 3);
    const int row = static_cast<int>(&c - cases);
    EXPECT_EQ(app.getBool("IFACE_IN_EXT.RATIO_SP_TRACKING.B_NAME"), c.noExtControl) << row;
    EXPECT_EQ(app.getBool("EXT_SETPT.RATIO_INI.B_SW"), c.track) << row;
    EXPECT_EQ(app.getBool("EXT_SETPT.RATIO_TRAC.B_SW"), c.track) << row;
  }
}

}  // namespace
