#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "tests/blocks/cfunctest.h"
#include "tests/blocks/ratiolimit_test.h"

namespace {

constexpr double kMap[6] = {0.8, 0.3, 5.0, 0.9, -0.6, 10.0};

struct Corners {
  double sa, ha, sb, hb, sc, hc;
};

// K1 ... K6 from the corner points, for a turbine type.
void kCalc(CFuncCall& c, const Corners& p, int type, double e = 0.0) {
  const double in[7] = {p.sa, p.ha, p.sb, p.hb, p.sc, p.hc, e};
  for (int i = 0; i < 7; ++i) c.ai[i] = in[i];
  c.ii[0] = type;
  c.run();
}

double hpAt(const CFuncCall& c, double s, double p) { return c.ao[0] * s + c.ao[1] * p + c.ao[2]; }

TEST(SteamMap, CoefficientsFromCornerPoints) {
  CFuncCall c("k_calc");
  kCalc(c, {100, 100, 50, 80, 0, 20}, 1);
  const float expected[6] = {0.8f, 0.2f, 20.0f, 1.0f, -0.5f, 0.0f};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(c.ao[i], expected[i], 1e-6) << "K" << i + 1;

  // Each type puts the corners on its own lines of P: A and C at P = 0 and B at P = 100 for an
  // extraction turbine, A at P = 0 and B, C at P = 100 for an admission turbine, A and C at the
  // extraction value E and B at P = 100 for both.
  const Corners p{95, 100, 40, 70, 10, 18};
  kCalc(c, p, 1);
  EXPECT_NEAR(hpAt(c, p.sa, 0), p.ha, 1e-3);
  EXPECT_NEAR(hpAt(c, p.sc, 0), p.hc, 1e-3);
  EXPECT_NEAR(hpAt(c, p.sb, 100), p.hb, 1e-3);
  // ... and LP runs from 0 on the line through C and B to 100 at A.
  auto lpAt = [&](double s, double hp) {
    const double pp = (hp - c.ao[0] * s - c.ao[2]) / c.ao[1];
    return c.ao[3] * s + c.ao[4] * pp + c.ao[5];
  };
  EXPECT_NEAR(lpAt(p.sa, p.ha), 100.0, 1e-3);
  EXPECT_NEAR(lpAt(p.sb, p.hb), 0.0, 1e-3);
  EXPECT_NEAR(lpAt(p.sc, p.hc), 0.0, 1e-3);

  kCalc(c, p, 2);
  EXPECT_NEAR(hpAt(c, p.sa, 0), p.ha, 1e-3);
  EXPECT_NEAR(hpAt(c, p.sb, 100), p.hb, 1e-3);
  EXPECT_NEAR(hpAt(c, p.sc, 100), p.hc, 1e-3);

  kCalc(c, p, 3, 30.0);
  EXPECT_NEAR(hpAt(c, p.sa, 30), p.ha, 1e-3);
  EXPECT_NEAR(hpAt(c, p.sc, 30), p.hc, 1e-3);
  EXPECT_NEAR(hpAt(c, p.sb, 100), p.hb, 1e-3);

  // Another type keeps the coefficients.
  const float before = c.ao[4];
  kCalc(c, {1, 2, 3, 4, 5, 6}, 4);
  EXPECT_EQ(c.ao[4], before);
  EXPECT_EQ(c.bo[0], 1);
}

// The configuration checks see the same coefficients as the limiter works with.
TEST(SteamMap, ModeCoefficientsMatchTheLimiter) {
  CFuncCall c("map_check");
  for (int i = 0; i < 6; ++i) c.ai[i] = kMap[i];
  c.run();
  for (int mode = 1; mode <= 5; ++mode) {
    RatioLimBlock b;
    b.mode = mode, b.alt = 1;
    b.run(RatioLimInputs{});
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(c.ao[6 * (mode - 1) + i], b.d[i], 1e-5) << "mode " << mode;
  }

  c.ai[1] = 0.0;  // K2 = 0: mode 1 divides by it
  c.run();
  for (int i = 3; i < 6; ++i) EXPECT_FALSE(std::isfinite(c.ao[i]));
  const float mode5[6] = {1, 0, 0, 0, 1, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(c.ao[24 + i], mode5[i]);
}

TEST(SteamMap, FeedbackOfTheLimiter) {
  // The running point S = 40, P = 30 is HP = 46, LP = 28.
  struct Case {
    int type;
    double x;
    float s;
  };
  const Case cases[] = {
      {1, 1.0, 40.0f}, {2, 1.0, 40.0f}, {3, 1.0, 40.0f},  // the exact inverse of the map
      {1, 0.0, 46.0f}, {2, 0.0, 46.0f},                   // the HP demand alone
      {1, 0.5, 42.6667f},
  };
  CFuncCall c("ratio_lim_fdbk");
  for (const Case& k : cases) {
    for (int i = 0; i < 6; ++i) c.ai[i] = kMap[i];
    c.ai[6] = 46, c.ai[7] = 28, c.ai[8] = k.x, c.ai[9] = 30;
    c.ii[0] = k.type;
    c.run();
    EXPECT_NEAR(c.ao[0], k.s, 1e-3) << "type " << k.type << ", X " << k.x;
    EXPECT_NEAR(c.ao[1], 30.0f, 1e-4) << "type " << k.type << ", X " << k.x;
  }
  // A map whose determinant is 0 gives 0, not an infinity.
  c.ai[4] = 0.3375;  // K1·K5 = K2·K4
  c.ii[0] = 1, c.ai[8] = 1.0;
  c.run();
  EXPECT_EQ(c.ao[0], 0.0f);
  EXPECT_EQ(c.ao[1], 0.0f);
}

TEST(SteamMap, ReverseMapOfTheSimulator) {
  CFuncCall c("rev_map");
  for (int i = 0; i < 6; ++i) c.ai[i] = kMap[i];
  c.ai[6] = 46, c.ai[7] = 28;
  c.run();
  EXPECT_NEAR(c.ao[0], 40.0f, 1e-4);
  EXPECT_NEAR(c.ao[1], 30.0f, 1e-4);
  EXPECT_EQ(c.ao[2], 28.0f);
  EXPECT_EQ(c.ao[3], 54.0f);

  c.ai[4] = 0.3375;
  c.ai[7] = std::numeric_limits<double>::quiet_NaN();
  c.run();
  EXPECT_EQ(c.ao[0], 0.0f);
  EXPECT_EQ(c.ao[1], 0.0f);
  EXPECT_EQ(c.ao[2], 0.0f);
  c.ai[7] = 1e300;  // beyond float32: stored as an infinity, then replaced
  c.run();
  EXPECT_EQ(c.ao[2], 0.0f);
}

// The ratio optimizer on its pins, with both loops integrating (process type 3), both enabled,
// and the limiter running in mode 0 at S = 40, P = 30.
class RatioOptimizer : public ::testing::Test {
 protected:
  enum : int { STATUS = 1, FAULT = 2, ALARM = 3 };
  enum : int { HP_OUT = 0, LP_OUT = 1, MAX_ACT_S = 2, RESP_TM_S = 3, MAX_ACT_P = 5, RESP_TM_P = 6, DEBUG = 8 };
  enum : int { S_STATUS = 0, S_FAULT = 1, P_STATUS = 2, P_FAULT = 3, S_TYPE = 4, P_TYPE = 5 };
  enum : int { RUN = 0, S_EN = 1, P_EN = 2 };
  RatioOptimizer() {
    optiRatioPowerUp();
    c.ai[0] = 46, c.ai[1] = 28, c.ai[2] = 40, c.ai[4] = 30;
    for (int i = 0; i < 6; ++i) c.ai[6 + i] = kMap[i];
    c.ai[12] = 9, c.ai[13] = 5, c.ai[14] = 6, c.ai[15] = 7;
    c.ii[S_TYPE] = 3, c.ii[P_TYPE] = 3;
    c.bi[S_EN] = 1, c.bi[P_EN] = 1;
  }
  void pass(int run) {
    c.bi[RUN] = run;
    c.run();
  }
  static constexpr float kNoResponse = 3e35f;
  CFuncCall c{"opti_ratio"};
};

TEST_F(RatioOptimizer, WaitsForRunToDropOnceAfterPowerUp) {
  pass(1);
  EXPECT_EQ(c.io[STATUS], 0);
  EXPECT_EQ(c.ao[HP_OUT], 46.0f);
  EXPECT_EQ(c.ao[LP_OUT], 28.0f);
  EXPECT_EQ(c.bo[1], 1);  // the optimisers are enabled all the same
  EXPECT_EQ(c.bo[2], 1);
  EXPECT_NEAR(c.ao[MAX_ACT_S], 9.0 / 0.9, 1e-5);  // through the larger of D1 and D4
  EXPECT_NEAR(c.ao[MAX_ACT_P], 6.0 / 0.3, 1e-5);  // through the larger of D2 and D5
  pass(0);
  EXPECT_EQ(c.io[STATUS], 1);
}

TEST_F(RatioOptimizer, TunesTheSLoopThenThePLoop) {
  pass(0);
  pass(1);
  ASSERT_EQ(c.io[STATUS], 11);
  // S under test: P's contribution is frozen at its sample.
  c.ai[2] = 50, c.ai[4] = 60;
  pass(1);
  EXPECT_NEAR(c.ao[HP_OUT], 0.8f * 50 + 0.3f * 30 + 5, 1e-4);
  EXPECT_NEAR(c.ao[LP_OUT], 0.9f * 50 - 0.6f * 30 + 10, 1e-4);
  // The speed optimiser is done and the extraction one idle: on to P.
  c.ii[S_STATUS] = 12, c.ii[P_STATUS] = 1;
  pass(1);
  EXPECT_EQ(c.io[STATUS], 13);
  EXPECT_EQ(c.bo[2], 0);
  EXPECT_EQ(c.ao[RESP_TM_S], kNoResponse);
  // P under test: S's contribution is frozen at its sample (40).
  pass(1);
  EXPECT_NEAR(c.ao[HP_OUT], 0.8f * 40 + 0.3f * 60 + 5, 1e-4);
  EXPECT_EQ(c.ao[RESP_TM_S], kNoResponse);
  c.ii[P_STATUS] = 12;
  pass(1);
  EXPECT_EQ(c.io[STATUS], 15);
  c.ii[S_STATUS] = 16;
  pass(1);
  EXPECT_EQ(c.io[STATUS], 16);
  c.ii[P_STATUS] = 16;
  pass(1);
  EXPECT_EQ(c.io[STATUS], 18);
  EXPECT_EQ(c.ao[DEBUG], 18.0f);
  EXPECT_EQ(c.ao[HP_OUT], 46.0f);  // done: the demands pass through again
  EXPECT_EQ(c.io[FAULT], 0);
  EXPECT_EQ(c.io[ALARM], 0);
}

TEST_F(RatioOptimizer, FaultsStopTheSequence) {
  struct Case {
    const char* what;
    void (*spoil)(CFuncCall&);
    std::int32_t fault;
  };
  const Case cases[] = {
      {"S response time changed", [](CFuncCall& c) { c.ai[13] = 6; }, 66},
      {"P response time changed", [](CFuncCall& c) { c.ai[15] = 8; }, 67},
      {"S enable changed", [](CFuncCall& c) { c.bi[1] = 0; }, 64},
      {"speed loop not integrating", [](CFuncCall& c) { c.ii[4] = 2; }, 61},
      {"extraction loop not integrating", [](CFuncCall& c) { c.ii[5] = 1; }, 62},
      {"speed optimiser fault", [](CFuncCall& c) { c.ii[1] = 5; }, 5},
      {"extraction optimiser fault", [](CFuncCall& c) { c.ii[3] = 5; }, 35},
      {"extraction optimiser fault at the top of the range", [](CFuncCall& c) { c.ii[3] = INT32_MAX; }, INT32_MAX},
  };
  for (const Case& k : cases) {
    optiRatioPowerUp();
    c.ai[13] = 5, c.ai[15] = 7, c.bi[S_EN] = 1, c.ii[S_TYPE] = 3, c.ii[P_TYPE] = 3, c.ii[S_FAULT] = 0,
    c.ii[P_FAULT] = 0;
    pass(0);
    pass(1);
    ASSERT_EQ(c.io[STATUS], 11) << k.what;
    k.spoil(c);
    pass(1);
    EXPECT_EQ(c.io[FAULT], k.fault) << k.what;
    EXPECT_EQ(c.io[STATUS], 17) << k.what;
    EXPECT_EQ(c.bo[1], 0) << k.what;
    pass(0);
    EXPECT_EQ(c.io[STATUS], 1) << k.what;
  }
}

TEST_F(RatioOptimizer, LoopsThatDoNotIntegrateAreTunedOneAtATime) {
  c.ii[S_TYPE] = 2, c.ii[P_TYPE] = 1;
  c.bi[P_EN] = 0;
  pass(0);
  EXPECT_EQ(c.bo[1], 1);
  EXPECT_EQ(c.bo[2], 0);
  EXPECT_NEAR(c.ao[MAX_ACT_S], 9.0f, 1e-6);  // not through the map

  // Both at once is a fault, which stays while ready until the sequence is commanded and dropped.
  c.bi[P_EN] = 1;
  pass(0);
  EXPECT_EQ(c.io[FAULT], 68);
  EXPECT_EQ(c.bo[1], 0);
  pass(0);
  EXPECT_EQ(c.io[FAULT], 68);
  pass(1);
  EXPECT_EQ(c.io[STATUS], 17);
  c.bi[P_EN] = 0;
  pass(0);
  EXPECT_EQ(c.io[FAULT], 0);
  EXPECT_EQ(c.io[STATUS], 1);
}

}  // namespace
