#include <cmath>
#include <iomanip>
#include <limits>

#include "data/filter_coeffs.h"
#include "executive/runwords.h"
#include "tests/blocks/blocktest.h"
#include "tests/blocks/startstep.h"

namespace {

// The lags advance only while this controller is in charge.
class Lag : public ::testing::Test {
 protected:
  void SetUp() override { VmeMasterController = 1; }
  void TearDown() override { VmeMasterController = saved_; }

 private:
  std::uint32_t saved_ = VmeMasterController;
};

// One LAG, started as block start-up starts it, and one LAG_2 on the same input and time constant.
struct LagPair {
  float in = 0, tau, dt;
  float lag = 0, deriv = 0, prevIn = 0, coeff = 0;
  float lag2 = 0, deriv2 = 0, prevIn2 = 0;
  TestBlock a{"LAG"}, b{"LAG_2"};

  LagPair(float tau_, float dt_) : tau(tau_), dt(dt_) {
    a.bind("LAG", lag).bind("DERIV", deriv).bind("prev_in", prevIn).bind("IN", in).bind("LAG_TAU", tau).bind("coeff", coeff);
    b.bind("LAG_2", lag2).bind("DERIV", deriv2).bind("prev_in", prevIn2).bind("IN", in).bind("LAG_TAU", tau);
    runStart("LAG", 0, {{"LAG_TAU", &tau}, {"coeff", &coeff}}, dt);
  }
  void pass() {
    a.run(dt);
    b.run(dt);
  }
};

TEST_F(Lag, UnitStepFromRestAtTheTimeConstantFloor) {
  LagPair p(0.0f, 0.01f);
  p.in = 1;
  p.pass();
  const float k = 0.01f / (2 * 0.0063694264f + 0.01f);
  EXPECT_EQ(p.lag, k);
  EXPECT_NEAR(p.lag, 0.4398f, 1e-4f);
  EXPECT_EQ(p.deriv, k / 0.01f);
  EXPECT_EQ(p.lag2, k);
  EXPECT_EQ(p.deriv2, k / 0.01f);
}

// Both kinds of lag compute the same filter to the last bit, and it is a first-order lag: after
// one time constant a step has risen to 1 - 1/e (the trapezoid sees a step half a pass late).
TEST_F(Lag, BothKindsFollowAStepAsAFirstOrderLag) {
  const struct {
    float tau, dt;
  } cases[] = {{0.5f, 0.01f}, {0.5f, 0.16f}, {2.0f, 0.04f}, {0.3f, 0.02f}, {8.0f, 0.08f}};
  for (auto c : cases) {
    LagPair p(c.tau, c.dt);
    p.in = 1;
    float t = 0;
    while (t < c.tau) {
      p.pass();
      t += c.dt;
      ASSERT_EQ(p.lag, p.lag2) << "tau " << c.tau << " at " << t;
      ASSERT_EQ(p.deriv, p.deriv2) << "tau " << c.tau << " at " << t;
    }
    EXPECT_NEAR(p.lag, 1 - std::exp(-(t - c.dt / 2) / c.tau), 0.01) << "tau " << c.tau << ", dt " << c.dt;
    EXPECT_GT(p.deriv, 0) << "tau " << c.tau;
  }
}

// In single precision a slow lag's last steps round away short of a steady input; it must still
// arrive there exactly, or an "at or above" check downstream never comes true. On the way it stays
// the same filter to the last bit for both kinds.
TEST_F(Lag, BothKindsReachASteadyInputExactly) {
  const struct {
    float tau, dt, from, to;
  } cases[] = {
      {0.1f, 0.04f, 0, 101},     {0.5f, 0.04f, 0, 101},     {2.0f, 0.04f, 0, 101},
      {10.0f, 0.04f, 0, 101},    {0.06f, 0.04f, 0, 101},    {0.3f, 0.01f, 3600, 3000},
      {8.0f, 0.16f, -20, 0.7f},  {1.0f, 0.02f, 0, -37.5f},  {0.0f, 0.01f, 0, 101},
  };
  for (auto c : cases) {
    LagPair p(c.tau, c.dt);
    p.lag = p.lag2 = p.prevIn = p.prevIn2 = c.from;  // at rest at `from`
    p.in = c.to;
    const int limit = 40 * static_cast<int>(c.tau / c.dt + 1);
    int n = 0;
    for (; n < limit && !(p.lag == c.to && p.lag2 == c.to); ++n) {
      p.pass();
      ASSERT_EQ(p.lag, p.lag2) << "tau " << c.tau << ", dt " << c.dt << ", pass " << n;
    }
    EXPECT_EQ(p.lag, c.to) << std::setprecision(9) << "tau " << c.tau << ", dt " << c.dt << " stops at " << p.lag;
    EXPECT_EQ(p.lag2, c.to) << std::setprecision(9) << "tau " << c.tau << ", dt " << c.dt << " stops at " << p.lag2;
    for (int i = 0; i < 3; ++i) p.pass();
    EXPECT_EQ(p.lag, c.to) << "tau " << c.tau;
    EXPECT_EQ(p.deriv, 0.0f) << "tau " << c.tau;
    EXPECT_EQ(p.deriv2, 0.0f) << "tau " << c.tau;
  }
}

TEST_F(Lag, DerivIsThePassChangePerSecond) {
  LagPair p(0.2f, 0.02f);
  p.in = 10;
  for (int i = 0; i < 5; ++i) {
    const float before = p.lag;
    p.pass();
    EXPECT_FLOAT_EQ(p.deriv, (p.lag - before) / 0.02f);
  }
}

// Start-up, and every write of LAG_TAU after it, recompute only the coefficient: the filter goes
// on from where it stands.
TEST_F(Lag, RetuningChangesOnlyTheCoefficient) {
  LagPair p(0.5f, 0.01f);
  EXPECT_EQ(p.coeff, 0.01f / 1.01f);
  p.in = 1;
  p.pass();
  const float y = p.lag, x = p.prevIn;
  p.tau = 0;
  runStart("LAG", 0, {{"LAG_TAU", &p.tau}, {"coeff", &p.coeff}}, 0.01f);
  EXPECT_NEAR(p.coeff, 0.4398f, 1e-4f);
  EXPECT_EQ(p.lag, y);
  EXPECT_EQ(p.prevIn, x);

  const FieldDef* tau = nullptr;
  for (const FieldDef& f : findBlockType("LAG")->fields)
    if (std::string_view(f.name) == "LAG_TAU") tau = &f;
  ASSERT_NE(tau, nullptr);
  EXPECT_TRUE(tau->sideEffect);
  for (const FieldDef& f : findBlockType("LAG_2")->fields) EXPECT_FALSE(f.sideEffect) << f.name;
}

TEST_F(Lag, Lag2TakesItsTimeConstantEachPassAndFloorsANotANumber) {
  LagPair floor(0.0f, 0.04f), nan(kNaN, 0.04f);
  floor.in = nan.in = 3;
  for (int i = 0; i < 4; ++i) {
    floor.pass();
    nan.pass();
    EXPECT_EQ(nan.lag2, floor.lag2);
  }
  // Retuned between two passes, the LAG_2 goes on exactly as a LAG whose LAG_TAU was written.
  LagPair p(0.5f, 0.04f);
  p.in = 1;
  p.pass();
  p.tau = 2.0f;
  runStart("LAG", 0, {{"LAG_TAU", &p.tau}, {"coeff", &p.coeff}}, 0.04f);
  p.pass();
  EXPECT_EQ(p.lag2, p.lag);
}

TEST_F(Lag, NonFiniteValuesRestartAtZero) {
  const struct {
    float in, lag, prevIn;  // before the pass
    float outLag, outDeriv, outPrevIn;
  } cases[] = {
      {kNaN, 0, 0, 0, 0, 0},  // a not-a-number input counts as 0
      {kInf, 0, 0, 0, 0, 0},
      {-kInf, 2, 2, 2 + (0.01f / 1.01f) * (2 - 4), (0.01f / 1.01f) * (2 - 4) / 0.01f, 0},
      {3e38f, 3e38f, 3e38f, 0, 0, 3e38f},  // the output overflows: it and DERIV restart at 0
      {1, kNaN, 0, 0, 0, 1},               // a state that is not a number restarts too
      {1, 0, kNaN, 0, 0, 1},
      // -2 y alone would overflow here; the fused step keeps the output finite.
      {1.7e38f, 2e38f, 1.7e38f, 2e38f + (0.01f / 1.01f) * -6e37f, (0.01f / 1.01f) * -6e37f / 0.01f, 1.7e38f},
  };
  for (auto c : cases) {
    LagPair p(0.5f, 0.01f);
    p.in = c.in;
    p.lag = c.lag;
    p.prevIn = c.prevIn;
    p.a.run(0.01f);
    EXPECT_FLOAT_EQ(p.lag, c.outLag) << "in " << c.in << ", lag " << c.lag << ", previous " << c.prevIn;
    EXPECT_FLOAT_EQ(p.deriv, c.outDeriv) << "in " << c.in << ", lag " << c.lag << ", previous " << c.prevIn;
    EXPECT_TRUE(sameBits(p.prevIn, c.outPrevIn)) << "in " << c.in;
  }
}

// A wired INIT at 1 starts both kinds at their input in that pass, with no rate; from the next pass
// they filter on from there, so a steady input stays where it is.
TEST_F(Lag, InitStartsAtTheInput) {
  LagPair p(2.0f, 0.02f);
  std::int32_t init = 0;
  p.a.bind("INIT", init);
  p.b.bind("INIT", init);
  p.in = -25;
  for (int i = 0; i < 50; ++i) p.pass();
  p.in = 50;
  init = 1;
  p.pass();
  EXPECT_EQ(p.lag, 50.0f);
  EXPECT_EQ(p.lag2, 50.0f);
  EXPECT_EQ(p.deriv, 0.0f);
  EXPECT_EQ(p.deriv2, 0.0f);
  init = 0;
  for (int i = 0; i < 5; ++i) p.pass();
  EXPECT_EQ(p.lag, 50.0f);
  EXPECT_EQ(p.lag2, 50.0f);
  p.in = 60;
  p.pass();
  EXPECT_GT(p.lag, 50.0f);
  EXPECT_LT(p.lag, 55.0f);
  EXPECT_EQ(p.lag, p.lag2);
}

TEST_F(Lag, HoldsWhileAnotherControllerIsInCharge) {
  for (std::uint32_t word : {0u, 2u}) {
    LagPair p(0.5f, 0.01f);
    p.in = 1;
    p.pass();
    const float lag = p.lag, deriv = p.deriv, prevIn = p.prevIn, lag2 = p.lag2, deriv2 = p.deriv2;
    VmeMasterController = word;
    p.in = 7;
    for (int i = 0; i < 3; ++i) p.pass();
    EXPECT_EQ(p.lag, lag);
    EXPECT_EQ(p.deriv, deriv);
    EXPECT_EQ(p.prevIn, prevIn);
    EXPECT_EQ(p.lag2, lag2);
    EXPECT_EQ(p.deriv2, deriv2);
    VmeMasterController = 1;
    p.pass();
    EXPECT_GT(p.lag, lag);
  }
}

}  // namespace
