// The PID block and the law of the self-optimising PID, on their records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "tests/blocks/pidrecords.h"
#include "tests/support/special_floats.h"

namespace {

constexpr float kDt = 0.01f;

void setGains(Pid2Block& pid, float p, float i, float sdr, float thresh, bool selected) {
  pid.v.propGain = p;
  pid.v.intGain = i;
  pid.v.derivRatio = sdr;
  pid.v.thresh = thresh;
  pid.v.selected = selected ? 1 : 0;
}

TEST(PidShape, LeadLagAndFeedbackRateFromTheDerivativeRatio) {
  struct Case {
    float ieff, sdr, lead, lag, rate;
  } cases[] = {
      {0.5f, 1.0f, 2.0f, 0.4f, 0.5f},      // exactly 1 takes the lag-lead side
      {0.5f, 5.0f, 0.4f, 0.08f, 0.5f},     // lead 1/(I SDR), lag a fifth of it
      {0.5f, 100.0f, 0.0f, 0.1f, 0.5f},    // 100 or more: no lead
      {50.0f, 50.0f, 0.0f, 0.01f, 50.0f},  // a lead shorter than a sample: none, lag floored at dt
      {0.5f, 0.5f, 2.0f, 0.2f, 1.0f},      // rate I/SDR
      {0.5f, 0.01f, 2.0f, 0.1f, 10.0f},    // SDR at 0.01: lag 0.05/I, rate 1/lag
      {0.001f, 5.0f, 200.0f, 40.0f, 0.001f},
      {200.0f, 0.5f, 0.005f, 0.01f, 100.0f},  // rate lowered to 1/dt
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ieff << " " << c.sdr);
    const PidShape<float> s = pidShape(c.ieff, c.sdr, kDt);
    EXPECT_NEAR(s.lead, c.lead, 1e-5f * std::max(1.0f, c.lead));
    EXPECT_NEAR(s.lag, c.lag, 1e-6f * std::max(1.0f, c.lag));
    EXPECT_NEAR(s.rate, c.rate, 1e-6f * std::max(1.0f, c.rate));
  }
}

// With its own output applied, the block is a PI controller with gain P and integral rate P*I: a
// set-point step on a first-order-plus-dead-time process follows the textbook PI loop, with the
// overshoot those gains give and no more.
TEST(Pid2, SetPointStepOnAProcessWithDeadTimeFollowsThePiLoopOfItsGains) {
  Pid2Block pid(kDt);
  setGains(pid, 2.0f, 1.5f, 100.0f, 100.0f, true);
    Fopdt plant(1.0, 2.0, 0.2, kDt, 20.0, 20.0), reference(1.0, 2.0, 0.2, kDt, 20.0, 20.0);
  *pid.v.feedback = 20.0f;
  pid.out = 20.0f;
  double integral = 20.0, worst = 0.0, peak = 20.0, refPeak = 20.0;
  for (int k = 0; k < 4000; ++k) {
    pid.v.setPoint = 30.0f;
    pid.v.processValue = static_cast<float>(plant.value());
    pid.v.track = pid.out;  // the demand applied is its own
    const double u = pid.step();
    const double e = 30.0 - reference.value();
    integral += 2.0 * 1.5 * e * kDt;
    plant.step(u);
    reference.step(2.0 * e + integral);
    worst = std::max(worst, std::fabs(plant.value() - reference.value()));
    peak = std::max(peak, plant.value());
    refPeak = std::max(refPeak, reference.value());
  }
  EXPECT_GT(refPeak, 30.1) << "the gains imply some overshoot";
  EXPECT_LT(peak, refPeak + 0.1);
  EXPECT_LT(worst, 0.2);
  EXPECT_NEAR(plant.value(), 30.0, 0.05);
}

TEST(Pid2, UnselectedItFollowsTheAppliedDemandPlusItsProportionalTerm) {
  Pid2Block pid(kDt);
  setGains(pid, 2.0f, 0.5f, 100.0f, 100.0f, false);
    pid.v.setPoint = 52.0f;
  pid.v.processValue = 50.0f;
  pid.v.track = 30.0f;
  for (int k = 0; k < 3000; ++k) pid.step();
  const float k = 0.5f * 2.0f * (kDt / 2.0f + 1.0f / 0.5f);
  EXPECT_NEAR(pid.out, 30.0f + k * 2.0f, 1e-3f);
  // Selected now, it starts from there: the next output moves by one pass of integral action only.
  pid.v.selected = 1;
  pid.v.track = pid.out;
  const float before = pid.out;
  EXPECT_NEAR(pid.step(), before, 0.02f);
}

TEST(Pid2, ThresholdModesPushAFarAwayBlockOutOfTheSelect) {
  struct Case {
    std::int32_t mode;
    bool selected;
    float error;
    float expected;  // < 0: the clamped law
  } cases[] = {
      {1, false, 6.0f, 101.0f},  {1, false, 4.0f, -10.0f}, {1, true, 6.0f, -10.0f},
      {2, false, -6.0f, -1.0f},  {2, false, 6.0f, -10.0f}, {0, false, 60.0f, -10.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.selected << " " << c.error);
    Pid2Block pid(kDt, c.mode);
    setGains(pid, 1.0f, 0.5f, 100.0f, 5.0f, c.selected);  // no filter: d is the error
        pid.v.setPoint = 50.0f + c.error;
    pid.v.processValue = 50.0f;
    pid.v.track = 40.0f;
    *pid.v.feedback = 40.0f;
    *pid.v.prevTrack = 40.0f;
    const float y = pid.step();
    if (c.expected >= -1.0f) {
      EXPECT_EQ(y, c.expected);
    } else {
      EXPECT_GE(y, 0.0f);
      EXPECT_LE(y, 100.0f);
    }
  }
}

TEST(Pid2, LimitsGainsAndNonFiniteValues) {
  Pid2Block pid(kDt);
  setGains(pid, 1.0f, 0.5f, 5.0f, 100.0f, true);
    pid.v.setPoint = 50.0f;
  pid.v.processValue = 50.0f;
  pid.v.track = 50.0f;

  pid.v.lowLimit = 60.0f;  // reversed limits: the low one wins
  pid.v.highLimit = 40.0f;
  EXPECT_EQ(pid.step(), 60.0f);
  pid.v.lowLimit = 0.0f;
  pid.v.highLimit = 100.0f;

  pid.v.processValue = kNaN;
  const float y = pid.step();
  EXPECT_EQ(*pid.v.filtError, 0.0f);
  EXPECT_TRUE(std::isfinite(y));

  pid.v.derivRatio = 100.0f;  // unfiltered from here: d is the error
  pid.v.propGain = kInf;
  pid.v.processValue = 49.0f;
  EXPECT_EQ(pid.step(), 100.0f);
  pid.v.processValue = 50.0f;  // an infinite gain times no error
  EXPECT_EQ(pid.step(), 0.0f) << "a demand that is not finite never reaches the valves";

  // No integral gain: no proportional action either, the output is the tracking input lagged at
  // 0.001 per second.
  Pid2Block slow(kDt);
  slow.v.derivRatio = 5.0f;
  slow.v.propGain = 10.0f;
  slow.v.selected = 1;
  slow.v.thresh = 100.0f;
  slow.v.setPoint = 80.0f;
  slow.v.track = 50.0f;
  EXPECT_NEAR(slow.step(), 50.0f * 1e-5f, 1e-5f);  // float rounding of (1 - a)/(1 + a)
}

// ---- the law and the per-pass entry of the self-optimising PID ----

OptiBlock& idle(OptiBlock& b, float pv, float sp, float track) {
  b.v.processValue = pv;
  b.v.setPoint = sp;
  b.v.track = track;
  b.v.propGain = 1.0f;
  b.v.intGain = 0.5f;
  b.v.derivRatio = 0.5f;
  b.v.respTimeLimit = 10.0f;
  b.v.procMoveLimit = 50.0f;
  b.v.outMoveLimit = 10.0f;
  return b;
}

TEST(PidOpti, TheRisingResetMakesTheOutputTheFeedbackInThatPass) {
  for (float track : {37.5f, 130.0f}) {
    OptiBlock b(kDt);
    idle(b, 48.0f, 50.0f, 30.0f);
    for (int k = 0; k < 50; ++k) b.step();
    b.v.track = track;
    ASSERT_NE(b.step(), std::min(track, 100.0f));
    b.v.reset = 1;
    EXPECT_EQ(b.step(), std::min(track, 100.0f));
    EXPECT_EQ(b.fault, 0);
  }
}

TEST(PidOpti, ThresholdModeTwoOutputsMinusOneWhenFarBelow) {
  OptiBlock b(kDt);
  idle(b, 60.0f, 50.0f, 30.0f);
  b.v.threshMode = 2;
  b.v.thresh = 5.0f;
  b.v.selected = 0;
  EXPECT_EQ(b.step(), -1.0f);
  b.v.selected = 1;
  EXPECT_GE(b.step(), 0.0f);
}

TEST(PidOpti, ANonFiniteProcessValueClearsTheStateAndFaultsAnOptimisation) {
  for (bool enabled : {false, true}) {
    SCOPED_TRACE(enabled);
    OptiBlock b(kDt);
    idle(b, 50.0f, 50.0f, 40.0f);
    b.v.enable = enabled ? 1 : 0;
    for (int k = 0; k < 5; ++k) b.step();
    b.v.processValue = kNaN;
    b.step();
    EXPECT_TRUE(std::isnan(b.procErr));
    EXPECT_EQ(b.hidden[1], 0.0f);  // filtered error
    EXPECT_EQ(b.hidden[4], 0.0f);  // filtered measurement
    EXPECT_EQ(b.out, 0.0f);
    EXPECT_EQ(b.fault, enabled ? 4 : 0);
  }
}

// The block's own reasons to end an optimisation; the first one stays in the fault output until
// the enable drops.
TEST(PidOpti, CheckCodesEndAnOptimisationAndTheFirstStays) {
  struct Case {
    const char* what;
    void (*change)(PidOptiVars&);
    std::int32_t code;
  } cases[] = {
      {"not selected", [](PidOptiVars& v) { v.selected = 0; }, 9},
      {"output move limit", [](PidOptiVars& v) { v.outMoveLimit = 12.0f; }, 11},
      {"process type", [](PidOptiVars& v) { v.procType = 3; }, 15},
      {"set point", [](PidOptiVars& v) { v.setPoint = 51.0f; }, 17},
      {"derivative ratio across 1", [](PidOptiVars& v) { v.derivRatio = 2.0f; }, 16},
      {"reset", [](PidOptiVars& v) { v.reset = 1; }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OptiBlock b(kDt);
    idle(b, 50.0f, 50.0f, 40.0f);
    for (int k = 0; k < 3; ++k) b.step();
    b.v.enable = 1;
    b.step();
    ASSERT_EQ(b.fault, 0);
    ASSERT_EQ(b.status, 2);
    c.change(b.v);
    b.step();
    EXPECT_EQ(b.fault, c.code);
    EXPECT_EQ(b.status, 11);
    b.v.setPoint = 55.0f;  // a later reason does not replace the first
    b.v.processValue = 55.0f;
    b.step();
    EXPECT_EQ(b.fault, c.code);
    b.v.enable = 0;
    b.step();
    EXPECT_EQ(b.fault, 0);
    EXPECT_EQ(b.status, 1);
  }
  OptiBlock b(kDt);
  idle(b, 50.0f, 50.0f, 40.0f);
  b.step();
  b.v.selected = 0;
  b.v.enable = 1;
  b.step();
  EXPECT_EQ(b.fault, 9) << "enabled while not selected: from the first pass";
}

TEST(PidOpti, TheLawWithoutIntegralGainHoldsTheTrackingInput) {
  PidOptiState s{};
  PidOptiState* h = &s;
  double y = 0.0;
  for (int k = 0; k < 100; ++k) y = PID_2_OPTI(&h, 3, 0, 0, 1, 0, 60.0, 50.0, 42.0, 5.0, 0.0, 0.5, 100.0, 0.01, 0.0);
  EXPECT_EQ(y, 42.0) << "the gain is the raw integral gain times the others: 0";
}

// Mode 2 runs the law alone from the hidden variables: they hold all of the loop's state, and the
// optimiser's outputs stay as they were.
TEST(PidOpti, ModeTwoTakesUpTheLoopFromItsHiddenVariables) {
  OptiBlock a(kDt), b(kDt);
  for (OptiBlock* x : {&a, &b}) {
    idle(*x, 48.0f, 50.0f, 30.0f);
    for (int k = 0; k < 200; ++k) {
      x->v.track = x->out;
      x->step();
    }
  }
  b.state = PidOptiState{};  // the state record lost
  b.status = 7;
  a.v.track = a.out;
  b.v.track = b.out;
  EXPECT_NEAR(b.step(2), a.step(0), 1e-4f);
  EXPECT_EQ(b.status, 7);
}

}  // namespace
