#include <cstdint>
#include <limits>
#include <vector>

#include "tests/blocks/blocktest.h"

namespace {

struct DelayRig {
  BoolWord in = 0, out = 0;
  std::int32_t rTime = -1;
  float on, off;
  TestBlock block{"DELAY"};
  DelayRig(float onDelay, float offDelay) : on(onDelay), off(offDelay) {
    block.bind("IN", in).bind("DELAY", out).bind("R_TIME", rTime).bind("DLY_TIME", on).bind("NEG_DTIME", off);
  }
  // Passes until the output equals `level`, with the input at `input`; -1 if not within `limit`.
  int passesUntil(BoolWord input, BoolWord level, float dt, int limit = 100000) {
    in = input;
    for (int n = 1; n <= limit; ++n) {
      block.run(dt);
      if (out == level) return n;
    }
    return -1;
  }
};

// The elapsed time grows in float32 steps of dt and is tested at the start of a pass, so the
// pass in which a preset is met is where the float32 sum first reaches it: a hundred 0.01 s
// steps give 0.99999934, so a 1 s delay needs a 102nd pass.
TEST(Delay, SwitchesInThePassWhoseStartingTimeHasReachedThePreset) {
  const struct {
    float on, off, dt;
    int risePass, fallPass;
  } cases[] = {
      {0.02f, 0, 0.01f, 3, 1},   // elapsed 0, 0.01, 0.02 at the starts of the passes
      {1.0f, 0, 0.01f, 102, 1},  {6.0f, 0, 0.16f, 39, 1},
      {0.01f, 0, 0.08f, 2, 1},   // a preset below the period acts in the second pass
      {0, 5.0f, 0.16f, 1, 33},   {0, 0, 0.16f, 1, 1},  // zero delays switch in the same pass
  };
  for (const auto& c : cases) {
    DelayRig d(c.on, c.off);
    EXPECT_EQ(d.passesUntil(1, 1, c.dt), c.risePass) << "on-delay " << c.on << " at " << c.dt;
    EXPECT_EQ(d.passesUntil(0, 0, c.dt), c.fallPass) << "off-delay " << c.off << " at " << c.dt;
  }
}

TEST(Delay, UnwiredDelaysAreZero) {
  BoolWord in = 1, out = 0;
  std::int32_t rTime = -1;
  TestBlock block("DELAY");
  block.bind("IN", in).bind("DELAY", out).bind("R_TIME", rTime);
  block.run();
  EXPECT_EQ(out, 1);
  in = 0;
  block.run();
  EXPECT_EQ(out, 0);
  EXPECT_EQ(rTime, 0);
}

TEST(Delay, RemainingTimeCountsWholeSecondsOfTheRunningPreset) {
  DelayRig d(2.5f, 5.0f);
  std::vector<std::int32_t> rising, falling;
  d.in = 1;
  for (int n = 0; n < 18; ++n) {
    d.block.run(0.16f);
    rising.push_back(d.rTime);
  }
  EXPECT_EQ(rising, (std::vector<std::int32_t>{2, 2, 2, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(d.out, 1);
  d.in = 0;
  for (int n = 0; n < 33; ++n) {
    d.block.run(0.16f);
    falling.push_back(d.rTime);
    EXPECT_EQ(d.out, n < 32 ? 1 : 0) << "pass " << n + 1 << " after the fall";
  }
  // 5 - 0.16 .. down to the preset; only whole seconds show, and never below 0.
  const std::vector<std::int32_t> expected{4, 4, 4, 4, 4, 4, 3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2,
                                           2, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(falling, expected);
}

TEST(Delay, InputReturningDuringTheOffDelayKeepsTheOutputAndRestartsIt) {
  DelayRig d(0, 5.0f);
  d.in = 1;
  d.block.run(0.16f);
  d.in = 0;
  for (int n = 0; n < 20; ++n) d.block.run(0.16f);
  d.in = 1;
  d.block.run(0.16f);
  EXPECT_EQ(d.out, 1);
  EXPECT_EQ(d.rTime, 0);
  EXPECT_EQ(d.passesUntil(0, 0, 0.16f), 33);  // the full off-delay again
}

TEST(Delay, NotANumberPresetNeverSwitchesOn) {
  DelayRig d(std::numeric_limits<float>::quiet_NaN(), 0);
  EXPECT_EQ(d.passesUntil(1, 1, 0.01f, 1000), -1);
  EXPECT_EQ(d.rTime, 0);
}

}  // namespace
