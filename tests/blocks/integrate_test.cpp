#include <limits>

#include "tests/blocks/blocktest.h"
#include "tests/blocks/fusedref.h"

namespace {

// As the actuator travel totals use it: integrand limits -1 and 9e20, total limits 0 and 1e38.
struct Integrator {
  float out = 0, previous = 0, state = 0, in = 0, resetValue = 0;
  float inLow = -1.0f, inHigh = 9e20f, low = 0.0f, high = 1e38f;
  BoolWord reset = 0;
  TestBlock block{"INTEGRATE"};
  Integrator() {
    block.bind("INTEGRATE", out).bind("INT_Z", previous).bind("state", state).bind("IN", in);
    block.bind("RST", reset).bind("RST_VAL", resetValue);
    block.bind("IN_LO_LIM", inLow).bind("IN_HI_LIM", inHigh).bind("LO_LIM", low).bind("HI_LIM", high);
  }
};

TEST(Integrate, SumsTheClampedIntegrandAndShowsThePreviousTotal) {
  Integrator t;
  const struct {
    float in;
    BoolWord reset;
    float resetValue;
    float out;
  } passes[] = {
      {10, 0, 0, 1.6f},     // 10 x 0.16
      {10, 0, 0, 3.2f},
      {kNaN, 0, 0, 3.2f},   // a non-finite integrand counts as 0
      {kInf, 0, 0, 3.2f},
      {-50, 0, 0, 3.04f},   // clamped to -1 before it is summed
      {1, 1, 7, 7},         // reset: the reset value, whatever the integrand
      {1, 1, -3, 0},        // clamped to the total's limits
      {1, 1, 2e38f, 1e38f},
      {-1, 0, 0, 1e38f - 0.16f},
      {2e38f, 0, 0, 1e38f},
      {-1, 2, 5, 1e38f - 0.16f},  // only 1 resets
  };
  float before = t.state;
  for (auto p : passes) {
    t.in = p.in;
    t.reset = p.reset;
    t.resetValue = p.resetValue;
    t.block.run(0.16f);
    EXPECT_FLOAT_EQ(t.out, p.out) << "input " << p.in << ", reset " << p.reset;
    EXPECT_EQ(t.state, t.out);
    EXPECT_EQ(t.previous, before);
    before = t.state;
  }
}

TEST(Integrate, UnwiredResetNeverResets) {
  float out = 0, previous = 0, in = 2, inLow = -1, inHigh = 9e20f, low = 0, high = 1e38f;
  TestBlock block("INTEGRATE");
  block.bind("INTEGRATE", out).bind("INT_Z", previous).bind("IN", in);
  block.bind("IN_LO_LIM", inLow).bind("IN_HI_LIM", inHigh).bind("LO_LIM", low).bind("HI_LIM", high);
  block.run(0.01f);
  block.run(0.01f);
  EXPECT_FLOAT_EQ(out, 0.04f);
  EXPECT_FLOAT_EQ(previous, 0.02f);
}

TEST(Integrate, StepIsRoundedOnce) {
  Integrator t;
  t.state = 4.07f;
  t.in = 5;
  t.block.run(0.16f);
  ASSERT_NE(fusedRef(5, 0.16f, 4.07f), unfusedRef(5, 0.16f, 4.07f));
  EXPECT_EQ(t.out, fusedRef(5, 0.16f, 4.07f));
}

}  // namespace
