#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "blocks/catalogue.h"
#include "tests/blocks/ratiolimit_test.h"

namespace {

// The map of the tests: HP = 0.8·S + 0.3·P + 5, LP = 0.9·S − 0.6·P + 10. The running point
// S = 40, P = 30 is HP = 46, LP = 28.
struct OperatingPoint {
  const char* what;
  int mode;
  std::function<void(RatioLimInputs&)> set;
  float hp, lp;
  unsigned flags;
};

const OperatingPoint kPoints[] = {
    // Mode 0: S and P.
    {"0 inside", 0, [](RatioLimInputs& i) { i.s = 40, i.p = 30; }, 46.0f, 28.0f, 0},
    {"0 HP max, S gives way", 0, [](RatioLimInputs& i) { i.s = 40, i.p = 30, i.hpMax = 40; }, 40.0f, 21.25f,
     kMaxHp},
    {"0 HP max, P gives way", 0, [](RatioLimInputs& i) { i.s = 40, i.p = 30, i.hpMax = 40, i.hpMaxPrio = 1; },
     40.0f, 40.0f, kMaxHp},
    {"0 LP min, S gives way", 0, [](RatioLimInputs& i) { i.s = 40, i.p = 30, i.lpMin = 30; }, 47.7778f, 30.0f,
     kMinLp},
    {"0 LP min, P gives way", 0, [](RatioLimInputs& i) { i.s = 40, i.p = 30, i.lpMin = 30, i.lpMinPrio = 1; },
     45.0f, 30.0f, kMinLp},
    {"0 P at 100", 0, [](RatioLimInputs& i) { i.s = 80, i.p = 100; }, 99.0f, 22.0f, kMaxP},
    {"0 S over 100", 0, [](RatioLimInputs& i) { i.s = 120, i.p = 40; }, 97.0f, 76.0f, kMaxS},
    {"0 P under 0", 0, [](RatioLimInputs& i) { i.s = 40, i.p = -5; }, 37.0f, 46.0f, kMinP},
    {"0 minimum flow, S gives way", 0, [](RatioLimInputs& i) { i.s = 10, i.p = 30, i.minFlow = 1; }, 30.0f, 10.0f,
     kMinFlw},
    {"0 minimum flow, P gives way", 0,
     [](RatioLimInputs& i) { i.s = 20, i.p = 50, i.minFlow = 1, i.lpMinPrio = 1; }, 30.0f, 10.0f, kMinFlw},
    // Even P = 0 leaves HP above the line at S = 10: S is kept above the point where it is met.
    {"0 minimum flow, P gives way to 0", 0,
     [](RatioLimInputs& i) { i.s = 10, i.p = 30, i.minFlow = 1, i.lpMinPrio = 1; }, 15.0f, 21.25f,
     kMinFlw | kMinP},
    {"0 minimum flow off", 0, [](RatioLimInputs& i) { i.s = 10, i.p = 30; }, 22.0f, 1.0f, 0},
    // HP max and LP min cannot both hold at P = 35: P is held at their corner (31.33) and S meets it.
    {"0 corner HP max / LP min", 0, [](RatioLimInputs& i) { i.s = 40, i.p = 35, i.hpMax = 40, i.lpMin = 20; },
     40.0f, 20.0f, kMaxHp | kMinLp},
    // The corner where HP max and LP max meet (S = 96) bounds S over every other bound.
    {"0 corner HP max / LP max", 0,
     [](RatioLimInputs& i) { i.s = 99, i.p = 60, i.hpMax = 90, i.lpMax = 80, i.hpMaxPrio = 1; }, 90.0f, 80.0f,
     kMaxHp | kMaxLp},
    // Mode 1: S and HP.
    {"1 inside", 1, [](RatioLimInputs& i) { i.s = 40, i.inlet = 46; }, 46.0f, 28.0f, 0},
    {"1 HP max", 1, [](RatioLimInputs& i) { i.s = 40, i.inlet = 46, i.hpMax = 40; }, 40.0f, 40.0f, kMaxHp},
    {"1 inlet below K3 raised to P = 0", 1, [](RatioLimInputs& i) { i.s = 10, i.inlet = 3; }, 5.0f, 10.0f, kMinP},
    {"1 inlet not a number raised to HP min", 1,
     [](RatioLimInputs& i) { i.s = 40, i.inlet = std::numeric_limits<float>::quiet_NaN(), i.hpMin = 46; }, 46.0f,
     28.0f, kMinHp},
    {"1 P max, S gives way", 1, [](RatioLimInputs& i) { i.s = 10, i.inlet = 46, i.lpMin = -100; }, 46.0f,
     -37.625f, kMaxP},
    // Mode 2: HP and P.
    {"2 inside", 2, [](RatioLimInputs& i) { i.inlet = 46, i.p = 30; }, 46.0f, 28.0f, 0},
    {"2 S max, HP gives way", 2, [](RatioLimInputs& i) { i.inlet = 99, i.p = 10; }, 88.0f, 94.0f, kMaxS},
    {"2 S max, P gives way", 2, [](RatioLimInputs& i) { i.inlet = 90, i.p = 10, i.sMaxPrio = 1; }, 90.0f, 90.0f,
     kMaxS},
    {"2 HP max", 2, [](RatioLimInputs& i) { i.inlet = 60, i.p = 30, i.hpMax = 46; }, 46.0f, 28.0f, kMaxHp},
    // Mode 3: S and LP.
    {"3 inside", 3, [](RatioLimInputs& i) { i.s = 40, i.exh = 28; }, 46.0f, 28.0f, 0},
    {"3 HP min over HP max", 3, [](RatioLimInputs& i) { i.s = 40, i.exh = 28, i.hpMax = 40, i.hpMin = 50; }, 40.0f,
     28.0f, kMaxHp | kMinHp},
    {"3 HP min only", 3, [](RatioLimInputs& i) { i.s = 30, i.exh = 28, i.hpMax = 40, i.hpMin = 50; }, 40.0f, 28.0f,
     kMinHp},
    {"3 LP max", 3, [](RatioLimInputs& i) { i.s = 50, i.exh = 60, i.lpMax = 50; }, 47.5f, 50.0f, kMaxLp},
    {"3 minimum flow, S gives way", 3, [](RatioLimInputs& i) { i.s = 10, i.exh = 5, i.minFlow = 1; }, 36.6667f,
     5.0f, kMinFlw},
    // With the LP side given way, LP rises to the minimum-flow line at the final S: the same point
    // as mode 0 gives with P given way.
    {"3 minimum flow, LP gives way", 3,
     [](RatioLimInputs& i) { i.s = 20, i.exh = 0, i.minFlow = 1, i.lpMinPrio = 1; }, 30.0f, 10.0f, kMinFlw},
    // Mode 4: LP and P.
    {"4 inside", 4, [](RatioLimInputs& i) { i.exh = 28, i.p = 30; }, 46.0f, 28.0f, 0},
    {"4 S max", 4, [](RatioLimInputs& i) { i.exh = 95, i.p = 30; }, 94.0f, 82.0f, kMaxS},
    // P above the corner of HP max and LP min: LP is bounded at the corner's P, the output stage
    // holds HP at its maximum.
    {"4 corner HP max / LP min", 4, [](RatioLimInputs& i) { i.exh = 30, i.p = 35, i.hpMax = 40, i.lpMin = 20; },
     40.0f, 20.0f, kMaxHp | kMinLp},
    // P below the corner of HP min and LP max: the HP minimum, bounding LP at that corner's P,
    // cannot push LP over its maximum.
    {"4 P below corner HP min / LP max", 4,
     [](RatioLimInputs& i) { i.exh = 15, i.p = 10, i.hpMin = 30, i.lpMax = 20; }, 22.2222f, 20.0f, kMinHp},
    {"4 HP min, P gives way", 4,
     [](RatioLimInputs& i) { i.exh = 15, i.p = 10, i.hpMin = 30, i.lpMax = 20, i.hpMinPrio = 1; }, 30.0f, 15.0f,
     kMinHp},
    // Mode 5: HP and LP.
    {"5 inside", 5, [](RatioLimInputs& i) { i.inlet = 46, i.exh = 28; }, 46.0f, 28.0f, 0},
    {"5 inlet raised to HP min", 5, [](RatioLimInputs& i) { i.inlet = 10, i.exh = 28, i.hpMin = 25; }, 25.0f, 28.0f,
     kMinHp},
    {"5 P min, HP gives way", 5, [](RatioLimInputs& i) { i.inlet = 15, i.exh = 28; }, 21.0f, 28.0f, kMinP},
    {"5 P min, LP gives way", 5, [](RatioLimInputs& i) { i.inlet = 15, i.exh = 28, i.pMinPrio = 1; }, 15.0f,
     21.25f, kMinP},
    {"5 LP max", 5, [](RatioLimInputs& i) { i.inlet = 60, i.exh = 70, i.lpMax = 60; }, 60.0f, 60.0f, kMaxLp},
};

TEST(RatioLimiter, OperatingPointsOfEachMode) {
  for (const OperatingPoint& c : kPoints) {
    RatioLimBlock b;
    b.mode = c.mode;
    b.alt = c.mode == 0 ? 0 : 1;
    RatioLimInputs in;
    c.set(in);
    b.run(in);
    EXPECT_NEAR(b.hp, c.hp, 2e-3) << c.what;
    EXPECT_NEAR(b.lp, c.lp, 2e-3) << c.what;
    EXPECT_EQ(b.flags(), c.flags) << c.what;
    EXPECT_EQ(b.limited, c.flags ? 1 : 0) << c.what;
    EXPECT_EQ(b.mode, c.mode) << c.what;
  }
}

TEST(RatioLimiter, PublishesTheCoefficientsOfTheMode) {
  const float expected[6][6] = {
      {0.8f, 0.3f, 5.0f, 0.9f, -0.6f, 10.0f},   {0, 1, 0, 2.5f, -2.0f, 20.0f},
      {1, 0, 0, 1.125f, -0.9375f, 4.375f},      {1.25f, -0.5f, 10.0f, 0, 1, 0},
      {0.888889f, 0.833333f, -3.88889f, 1, 0, 0}, {1, 0, 0, 0, 1, 0},
  };
  for (int mode = 0; mode <= 5; ++mode) {
    RatioLimBlock b;
    b.mode = mode;
    b.alt = mode ? 1 : 0;
    b.run(RatioLimInputs{});
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(b.d[i], expected[mode][i], 1e-5) << "mode " << mode << " D" << i + 1;
  }
  // The state no transfer can reach: an alternative mode outside 1 ... 5.
  RatioLimBlock b;
  b.mode = 7;
  b.alt = 1;
  RatioLimInputs in;
  in.s = 40, in.p = 30;
  b.run(in);
  for (float d : b.d) EXPECT_EQ(d, 1.0f);
  EXPECT_EQ(b.hp, 1.0f);  // u = v = 0, HP = A3
  EXPECT_EQ(b.flags(), 0u);
}

TEST(RatioLimiter, FeedbackInvertsTheMapAtTheAppliedDemands) {
  RatioLimBlock b;
  RatioLimInputs in;
  in.s = 37.5f, in.p = 61.25f;
  b.run(in);
  in.hpFdbk = b.hp, in.lpFdbk = b.lp;
  b.run(in);
  EXPECT_NEAR(b.sFdbk, 37.5f, 1e-4);
  EXPECT_NEAR(b.pFdbk, 61.25f, 1e-4);
  EXPECT_EQ(b.rFdbk, in.lpFdbk);
}

TEST(RatioLimiter, TransferNeedsTheSelectedPairToAgree) {
  struct Case {
    const char* what;
    std::function<void(RatioLimInputs&)> set;
    int inhibited;
    int mode;
  };
  // The running point (from the feedback) is S = 40, P = 30, HP = 46, LP = 28; mode 1 needs S
  // and HP to agree with it.
  const Case cases[] = {
      {"agreeing", [](RatioLimInputs&) {}, 0, 1},
      {"14.9 apart truncates to 14", [](RatioLimInputs& i) { i.inlet = 46 + 14.9f; }, 0, 1},
      {"-14.9 apart", [](RatioLimInputs& i) { i.s = 40 - 14.9f; }, 0, 1},
      {"15 apart", [](RatioLimInputs& i) { i.inlet = 46 + 15.0f; }, 1, 0},
      {"P of another pair far off", [](RatioLimInputs& i) { i.p = 90; }, 0, 1},
      {"not a number", [](RatioLimInputs& i) { i.s = std::numeric_limits<float>::quiet_NaN(); }, 1, 0},
      {"beyond 32 bits", [](RatioLimInputs& i) { i.inlet = 1e12f; }, 1, 0},
      {"beyond 32 bits, any threshold", [](RatioLimInputs& i) { i.inlet = 1e12f, i.thresh = 1e30f; }, 1, 0},
      {"inhibited", [](RatioLimInputs& i) { i.inhXfer = 1; }, 1, 0},
      {"mode 6", [](RatioLimInputs& i) { i.modeSel = 6; }, 1, 0},
      {"mode -1", [](RatioLimInputs& i) { i.modeSel = -1; }, 1, 0},
      {"no request", [](RatioLimInputs& i) { i.xferReq = 0; }, 0, 0},
  };
  for (const Case& c : cases) {
    RatioLimBlock b;
    b.hp = 46, b.lp = 28, b.sFdbk = 40, b.pFdbk = 30;
    RatioLimInputs in;
    in.s = 40, in.p = 30, in.inlet = 46, in.exh = 28, in.hpFdbk = 46, in.lpFdbk = 28;
    in.modeSel = 1, in.xferReq = 1;
    c.set(in);
    b.run(in);
    EXPECT_EQ(b.xferInh, c.inhibited) << c.what;
    EXPECT_EQ(b.mode, c.mode) << c.what;
    EXPECT_EQ(b.alt, c.mode ? 1 : 0) << c.what;
  }
}

TEST(RatioLimiter, ForceModeZeroWinsOverInhibit) {
  RatioLimBlock b;
  b.mode = 3, b.alt = 1;
  RatioLimInputs in;
  in.s = 40, in.p = 30, in.exh = 0, in.force0 = 1, in.inhXfer = 1;
  b.run(in);
  EXPECT_EQ(b.mode, 0);
  EXPECT_EQ(b.alt, 0);
  EXPECT_NEAR(b.hp, 46.0f, 1e-4);
  EXPECT_NEAR(b.lp, 28.0f, 1e-4);

  // A permitted request for mode 0 leaves an alternative mode the same way.
  b.mode = 3, b.alt = 1, b.sFdbk = 40, b.pFdbk = 30;
  in.force0 = 0, in.inhXfer = 0, in.xferReq = 1, in.modeSel = 0;
  b.run(in);
  EXPECT_EQ(b.mode, 0);
  EXPECT_EQ(b.alt, 0);
}

// Runs the closed loop: the applied demands come back one pass old as the feedback.
void settle(RatioLimBlock& b, RatioLimInputs& in, int passes) {
  for (int n = 0; n < passes; ++n) {
    b.run(in);
    in.hpFdbk = b.hp, in.lpFdbk = b.lp;
  }
}

// At a running point inside the map and at points where limits act, a transfer from mode 0 to
// each alternative mode and back, with the controllers tracking the running point, leaves both
// valve demands where they were.
TEST(RatioLimiter, ModeChangesDoNotJumpTheDemands) {
  struct Start {
    const char* what;
    std::function<void(RatioLimInputs&)> set;
  };
  const Start starts[] = {
      {"inside", [](RatioLimInputs& i) { i.s = 40, i.p = 30; }},
      {"HP max, P gives way", [](RatioLimInputs& i) { i.s = 40, i.p = 30, i.hpMax = 40, i.hpMaxPrio = 1; }},
      {"corner HP max / LP min", [](RatioLimInputs& i) { i.s = 32, i.p = 31.5f, i.hpMax = 40, i.lpMin = 20; }},
      {"minimum flow, P gives way", [](RatioLimInputs& i) { i.s = 20, i.p = 35, i.minFlow = 1, i.lpMinPrio = 1; }},
  };
  for (const Start& st : starts) {
    for (int mode = 1; mode <= 5; ++mode) {
      RatioLimBlock b;
      RatioLimInputs in;
      st.set(in);
      settle(b, in, 3);
      const float hp = b.hp, lp = b.lp;
      // The controllers not in charge track the running point.
      in.s = b.sFdbk, in.p = b.pFdbk, in.inlet = hp, in.exh = lp;
      in.modeSel = mode, in.xferReq = 1;
      settle(b, in, 1);
      in.xferReq = 0;
      ASSERT_EQ(b.mode, mode) << st.what;
      EXPECT_NEAR(b.hp, hp, 1e-3) << st.what << ", to mode " << mode;
      EXPECT_NEAR(b.lp, lp, 1e-3) << st.what << ", to mode " << mode;
      settle(b, in, 3);
      EXPECT_NEAR(b.hp, hp, 1e-3) << st.what << ", in mode " << mode;
      EXPECT_NEAR(b.lp, lp, 1e-3) << st.what << ", in mode " << mode;

      in.s = b.sFdbk, in.p = b.pFdbk;
      in.modeSel = 0, in.xferReq = 1;
      settle(b, in, 2);
      ASSERT_EQ(b.alt, 0) << st.what;
      EXPECT_NEAR(b.hp, hp, 1e-3) << st.what << ", back from mode " << mode;
      EXPECT_NEAR(b.lp, lp, 1e-3) << st.what << ", back from mode " << mode;
    }
  }
}

TEST(RatioLimiter, OutputStageLimits) {
  RatioLimBlock b;
  RatioLimInputs in;
  // LP from the map is -26 at S = 0, P = 60: the LP minimum raises S until LP = -20, and nothing
  // below limits LP.
  in.s = 0, in.p = 60, in.lpMin = -20;
  b.run(in);
  EXPECT_NEAR(b.lp, -20.0f, 1e-4);
  EXPECT_EQ(b.minLp, 1);
  // A map HP of -18 is raised to 0, though the HP minimum is lower.
  in = RatioLimInputs{};
  in.k[2] = -18.0f, in.hpMin = -20, in.lpMin = -100;
  b.run(in);
  EXPECT_EQ(b.hp, 0.0f);
}

// Coefficients that make divisors zero, bad limits and demands that are not numbers: the pass
// runs on, and what reaches the valves is finite.
TEST(RatioLimiter, BadInputsNeverReachTheValvesAsNonFinite) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    std::function<void(RatioLimInputs&)> set;
    int illegal;
  };
  const Case cases[] = {
      {"K5 = 0", [](RatioLimInputs& i) { i.k[4] = 0; }, 1},
      {"K2 = 0", [](RatioLimInputs& i) { i.k[1] = 0; }, 1},
      {"K1 not a number", [&](RatioLimInputs& i) { i.k[0] = nan; }, 1},
      {"K1 and K5 infinite", [&](RatioLimInputs& i) { i.k[0] = inf, i.k[4] = -inf; }, 0},
      {"K4 tiny", [](RatioLimInputs& i) { i.k[3] = 0.0009f; }, 1},
      {"all K zero", [](RatioLimInputs& i) { for (float& k : i.k) k = 0; }, 1},
      {"S demand not a number", [&](RatioLimInputs& i) { i.s = nan; }, 0},
      {"P demand infinite", [&](RatioLimInputs& i) { i.p = inf; }, 0},
      {"limits not numbers", [&](RatioLimInputs& i) { i.hpMax = nan, i.lpMin = nan; }, 0},
      {"S span zero", [](RatioLimInputs& i) { i.s0 = 50, i.s100 = 50, i.minFlow = 1; }, 0},
      {"S scale zero", [](RatioLimInputs& i) { i.sMax = 0, i.minFlow = 1; }, 0},
      {"reversed limits", [](RatioLimInputs& i) { i.hpMin = 80, i.hpMax = 20, i.lpMin = 90, i.lpMax = 10; }, 0},
  };
  for (const Case& c : cases) {
    for (int mode = 0; mode <= 5; ++mode) {
      RatioLimBlock b;
      b.mode = mode, b.alt = mode ? 1 : 0;
      RatioLimInputs in;
      in.s = 40, in.p = 30, in.inlet = 46, in.exh = 28, in.hpFdbk = 46, in.lpFdbk = 28;
      c.set(in);
      b.run(in);
      EXPECT_EQ(b.illegal, c.illegal) << c.what;
      for (float x : {b.hp, b.lp, b.sFdbk, b.pFdbk})
        EXPECT_TRUE(std::isfinite(x)) << c.what << " in mode " << mode;
    }
  }
}

TEST(RatioLimiter, StepRunsFromTheCatalogueFrame) {
  // The catalogue step is what a sheet instance runs: same outputs as the direct call.
  RatioLimBlock direct;
  RatioLimInputs in;
  in.s = 40, in.p = 30, in.hpMax = 40;
  direct.run(in);

  const BlockTypeDef* t = findBlockType("RATIO_LIM2");
  ASSERT_NE(t, nullptr);
  RatioLimBlock viaFrame;
  std::int32_t ints[35] = {};
  float reals[35] = {};
  void* field[59];
  void* const out[24] = {&viaFrame.hp,     &viaFrame.lp,      &viaFrame.sFdbk,   &viaFrame.pFdbk, &viaFrame.rFdbk,
                         &viaFrame.d[0],   &viaFrame.d[1],    &viaFrame.d[2],    &viaFrame.d[3],  &viaFrame.d[4],
                         &viaFrame.d[5],   &viaFrame.mode,    &viaFrame.alt,     &viaFrame.xferInh,
                         &viaFrame.limited, &viaFrame.illegal, &viaFrame.maxP,   &viaFrame.minP,  &viaFrame.maxS,
                         &viaFrame.maxLp,  &viaFrame.minLp,   &viaFrame.maxHp,   &viaFrame.minHp, &viaFrame.minFlw};
  for (int i = 0; i < 24; ++i) field[i] = out[i];
  for (int i = 0; i < 35; ++i) {
    const bool real = i >= 8 && i <= 30;
    field[24 + i] = real ? static_cast<void*>(&reals[i]) : static_cast<void*>(&ints[i]);
  }
  const float r[] = {0.8f, 0.3f, 5, 0.9f, -0.6f, 10, 40, 30, 0, 0, 100, 15, 40, 100, 0, 0, 5, 55, 0, 0, 100, 100, 100};
  for (int i = 0; i < 23; ++i) reals[8 + i] = r[i];
  t->step(BlockFrame{field, 0, 0.01f});
  EXPECT_EQ(viaFrame.hp, direct.hp);
  EXPECT_EQ(viaFrame.lp, direct.lp);
  EXPECT_EQ(viaFrame.flags(), direct.flags());
}

}  // namespace
