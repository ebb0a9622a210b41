// The main road of a unit without idle, across the sheets: power-up, the reset that clears the
// power-up trip, an automatic start from standstill to minimum governor with the probe following
// the reference, then a raise by the service tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "tests/application/app_clock.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

constexpr float kMinGov = 1000.0f, kMaxGov = 2000.0f;

bool speedStep(AppHarness& app, const std::string& step) { return app.getBool("SPDC." + step + ".SFC_STEP"); }
bool limiterStep(AppHarness& app, const std::string& step) { return app.getBool("HPLM." + step + ".SFC_STEP"); }
float reference(AppHarness& app) { return app.getReal("IFACE_OUT_SPEED.SPEED_REF.A_NAME"); }

// A commissioned unit with an automatic start: minimum governor 1000 rpm, maximum and rated 2000,
// overspeed trip 2200, test limit 2300, no idle, start rate 10 rpm/s, the HP limiter opening fully
// at 5 %/s. The controller is in charge, so the speed lag runs.
struct MainRoad : ::testing::Test {
  AppHarness app;
  InCharge inCharge;

  void SetUp() override {
    commissionGovernorRange(app, kMinGov, kMaxGov, kMaxGov);
    enterSpeedEntry(app, 2, "OSPD_TRIP", 2200.0f);
    enterSpeedEntry(app, 1, "OST_LIMIT", 2300.0f);
    setStartMode(app, 2);
    app.setReal("CNFG_START.RATE_MIN_SPD.IN", 10.0f);
    app.setReal("CNFG_START.VLV_LIM_RATE.IN", 5.0f);
    app.setReal("CNFG_START.VLV_LIM_RATE.A_NAME", 5.0f);
    app.setReal("IFACE_IN_VLV.VLV_LIM_MAX.IN", 101.0f);
    app.setReal("IFACE_IN_VLV.LIM_MAX_AT_START.IN", 101.0f);
    setTurbineSpeed(app, 0.0f);
  }

  // The operator's reset once the power-up trip's pulse has ended (a reset during it is cut
  // short), held until the 80 ms group has seen the shutdown clear.
  void resetAfterPowerUp() {
    runPasses(app, kR10, 250);
    ASSERT_TRUE(app.getBool("SHUTDOWNS.ANY_SD.B_NAME")) << "the power-up trip";
    ASSERT_TRUE(speedStep(app, "Z00_STEP"));
    clearShutdowns(app);
    ASSERT_FALSE(app.getBool("SHUTDOWNS.ANY_SD.B_NAME"));
  }

  // 80 ms passes until the speed chart's step is active, at most `limit`.
  int passesUntil(const std::string& step, int limit) {
    int n = 0;
    for (; n < limit && !speedStep(app, step); ++n) runPasses(app, kR80, 1);
    return n;
  }

  // An automatic start pulse, long enough for the 160 ms charts to see it.
  void startPulse() {
    ASSERT_TRUE(serviceStart(app));
  }

  // The main road up to start complete, the probe following the reference.
  void startToMinimumGovernor() {
    resetAfterPowerUp();
    ASSERT_LT(passesUntil("A00_STEP", 50), 50);
    startPulse();
    for (int n = 0; n < 12000 && !speedStep(app, "A08_STEP"); ++n) followPass();
    ASSERT_TRUE(speedStep(app, "A08_STEP"));
  }

  // One 10 ms pass with the probe reading the reference as it stands.
  void followPass() {
    setTurbineSpeed(app, reference(app));
    runPasses(app, kR10, 1);
  }
};

// With the probe following the reference, the lagged speed plus 30 trails a ramp of 10 rpm/s by
// 5 s x 10 - 30 = 20 rpm: it reaches minimum governor 5 ln(50 / 30) s after the reference does.
TEST_F(MainRoad, StartWithoutIdleReachesMinimumGovernorWithTheSpeedPidInControl) {
  resetAfterPowerUp();
  EXPECT_EQ(passesUntil("A00_STEP", 50), timerPasses(0.5f, 0.08f)) << "ready 0.5 s after the shutdown";
  ASSERT_TRUE(limiterStep(app, "A00_STEP"));

  startPulse();
  EXPECT_TRUE(speedStep(app, "A01_STEP")) << "below the restart level";
  runPasses(app, kR80, 1);
  EXPECT_TRUE(speedStep(app, "A07_STEP")) << "no idle: straight on to minimum governor";

  float ref = reference(app), ramp = app.getReal("HP_LIMTER.HP_RAMP.RAMP");
  int refMoves = 0, rampMoves = 0, pass = 0, refAtMinGov = -1, levelReached = -1, limiterOpen = -1;
  for (; pass < 12000 && !speedStep(app, "A08_STEP"); ++pass) {
    followPass();
    if (limiterOpen < 0 && limiterStep(app, "A02_STEP")) limiterOpen = pass;
    if (reference(app) != ref) {
      const float expected = std::min(std::fmaf(10.0f, 0.04f, ref), kMinGov);
      ASSERT_EQ(reference(app), expected) << "pass " << pass;
      ref = expected;
      ++refMoves;
    }
    const float nowRamp = app.getReal("HP_LIMTER.HP_RAMP.RAMP");
    if (nowRamp != ramp) {
      ASSERT_EQ(nowRamp, std::min(std::fmaf(5.0f, 0.08f, ramp), 101.0f)) << "pass " << pass;
      ramp = nowRamp;
      ++rampMoves;
    }
    if (refAtMinGov < 0 && ref == kMinGov) refAtMinGov = pass;
    if (levelReached < 0 && app.getReal("SPDC.MIN_SP_PV.A_MIN") >= kMinGov) levelReached = pass;
    ASSERT_TRUE(app.getBool("HP_DRIVER.S_LSS.SEL_1")) << "the speed PID holds the select, pass " << pass;
  }
  ASSERT_TRUE(speedStep(app, "A08_STEP")) << "start complete";
  // The limiter's chart runs in the 160 ms group: it takes the start pulse at its next frame.
  EXPECT_GE(limiterOpen, 0) << "an automatic start opens the limiter";
  EXPECT_LE(limiterOpen, 16);
  EXPECT_FALSE(speedStep(app, "A07_STEP"));
  EXPECT_EQ(reference(app), kMinGov);
  EXPECT_EQ(refMoves, 2503);  // from -1 at 0.4 rpm a 40 ms pass
  EXPECT_EQ(rampMoves, 253);  // 0 to 101 % at 0.4 % an 80 ms pass
  EXPECT_EQ(ramp, 101.0f);
  ASSERT_GE(levelReached, 0);
  EXPECT_LE(pass - 1 - levelReached, 16) << "within 160 ms of the comparison";
  EXPECT_NEAR((levelReached - refAtMinGov) * 0.01f, 5.0f * std::log(50.0f / 30.0f), 0.2f);
  EXPECT_TRUE(app.getBool("HP_DRIVER.S_LSS.SEL_1"));
}

// A raise written by the service tool at start complete: 5 rpm/s; the fast-rate delay (3 s) rises
// on the 39th 80 ms pass that sees the raise; the 160 ms pass after it takes the fast rate of 15
// rpm/s, which the reference ramp follows from the next 160 ms period; after 60 s the command
// withdraws itself and the reference stops short of the maximum.
TEST_F(MainRoad, AServiceRaiseAtMinimumGovernorSpeedsUpAfterThreeSecondsAndEndsAfterSixty) {
  startToMinimumGovernor();
  runPasses(app, kR160, 2);
  ASSERT_EQ(reference(app), kMinGov);
  serviceWrite(app, "IFACE_IN_SPEED", "RSE_LWR.IN_1");

  float ref = reference(app);
  int p80 = app.passes(kR80), raisePasses = 0, delayRose = -1, delay160 = -1, fast160 = -1, cleared = -1;
  int slowMoves = 0, fastMoves = 0;
  for (int pass = 0; pass < 7000 && cleared < 0; ++pass) {
    followPass();
    if (app.passes(kR80) != p80) {
      p80 = app.passes(kR80);
      raisePasses += app.getBool("SPD_R_L.RAISE.OR") ? 1 : 0;
      if (delayRose < 0 && app.getBool("SPD_R_L.PNL_MD_RDL.DELAY")) {
        delayRose = raisePasses;
        delay160 = app.passes(kR160);
      }
    }
    if (delay160 >= 0 && app.passes(kR160) == delay160 + 1 && fast160 < 0) {
      EXPECT_EQ(app.getReal("SPDC.OFLINE_FST.A_SW"), 15.0f) << "the 160 ms pass after the delay";
      fast160 = delay160 + 1;
    }
    if (reference(app) != ref) {
      const bool fast = fast160 >= 0 && app.passes(kR160) > fast160;
      ASSERT_EQ(reference(app), std::fmaf(fast ? 15.0f : 5.0f, 0.04f, ref)) << "pass " << pass;
      (fast ? fastMoves : slowMoves) += 1;
      ref = reference(app);
    }
    if (!app.getBool("IFACE_IN_SPEED.RSE_LWR.IN_1")) cleared = pass;
  }
  EXPECT_EQ(delayRose, 39);
  EXPECT_EQ(slowMoves, 2 * 39 + 4) << "two 40 ms steps an 80 ms pass of the delay, then the 160 ms period to the fast rate";
  EXPECT_GE(cleared, 6000) << "the command lasts 60 s";
  EXPECT_LE(cleared, 6050);
  EXPECT_GT(fastMoves, 1400);

  runPasses(app, kR160, 2);  // the withdrawn raise crosses to the ramp
  const float stopped = reference(app);
  EXPECT_LT(stopped, kMaxGov);
  for (int pass = 0; pass < 500; ++pass) followPass();
  EXPECT_EQ(reference(app), stopped);
  EXPECT_FALSE(app.getBool("SPD_R_L.RAISE.OR"));
}

}  // namespace
