#include <cmath>
#include <limits>

#include "tests/blocks/blocktest.h"
#include "tests/blocks/fusedref.h"

namespace {

struct RateLimit {
  float in = 0, up = 10, down = 5, out = 0, last = 0;
  BoolWord enable = 1;
  TestBlock block{"RATE_LIMIT"};
  RateLimit() {
    block.bind("RATE_LIMIT", out).bind("last", last).bind("IN", in).bind("ENBL", enable);
    block.bind("RATE_UP", up).bind("RATE_DN", down);
  }
};

// RATE_UP 10 and RATE_DN 5 per second at 10 ms: 0.1 up and 0.05 down per pass at most.
TEST(RateLimit, SlewsAtEachDirectionsLimitAndTracksWhileDisabled) {
  RateLimit r;
  const struct {
    float in;
    BoolWord enable;
    float out;
  } passes[] = {
      {100, 1, 0.1f}, {100, 1, 0.2f}, {100, 1, 0.3f},  // a step of 100 rises by 0.1 a pass
      {0.32f, 1, 0.32f},                              // within the limit: follows
      {-100, 1, 0.27f}, {-100, 1, 0.22f},             // falls by 0.05
      {-100, 0, -100},                                // disabled: at the input at once
      {50, 2, 50},                                    // only 1 enables
      {0, 1, 49.95f},                                 // enabled again: from where it stood
  };
  for (auto p : passes) {
    r.in = p.in;
    r.enable = p.enable;
    r.block.run(0.01f);
    EXPECT_FLOAT_EQ(r.out, p.out) << "input " << p.in << ", enable " << p.enable;
    EXPECT_EQ(r.last, r.out);
  }
}

// Without a limit the output is the input up to the rounding of rate x dt, which is relative to
// the size of the jump.
TEST(RateLimit, NoLimitFollowsTheInput) {
  RateLimit r;
  r.up = r.down = 9e20f;
  for (float in : {100.0f, -3.5f, 1e6f, 0.001f, 0.002f}) {
    const float jump = std::fabs(in - r.last);
    r.in = in;
    r.block.run(0.16f);
    EXPECT_NEAR(r.out, in, jump * 1.2e-7f) << "to " << in;
  }
}

// A state that is no longer finite restarts at 0. An infinite input is a very fast one: the
// limiter still moves toward it at its limit.
TEST(RateLimit, NonFiniteStateRestartsAtZero) {
  const struct {
    float in, last;
    BoolWord enable;
    float out;
  } cases[] = {
      {kNaN, 3, 1, 0}, {kNaN, 3, 0, 0}, {kInf, 3, 0, 0}, {-kInf, 3, 0, 0},
      {1, kNaN, 1, 0}, {1, kInf, 1, 0},  {kInf, 3, 1, 3.1f}, {-kInf, 3, 1, 2.95f},
  };
  for (auto c : cases) {
    RateLimit r;
    r.in = c.in;
    r.last = c.last;
    r.enable = c.enable;
    r.block.run(0.01f);
    EXPECT_FLOAT_EQ(r.out, c.out) << "input " << c.in << ", last " << c.last << ", enable " << c.enable;
    EXPECT_TRUE(sameBits(r.last, r.out));
  }
}

// The limited step is one fused multiply-add: last + rate x dt rounded once.
TEST(RateLimit, LimitedStepIsRoundedOnce) {
  RateLimit r;
  r.up = 11;
  r.last = 0.37f;
  r.in = 100;
  r.block.run(0.01f);
  ASSERT_NE(fusedRef(11, 0.01f, 0.37f), unfusedRef(11, 0.01f, 0.37f));
  EXPECT_EQ(r.out, fusedRef(11, 0.01f, 0.37f));
}

}  // namespace
