/*
 * Checks the limiter, minimum, maximum and deadband blocks, mainly where the order of comparisons
 * shows. The table tests build a fresh block per case and start its output at 99, which no case
 * expects, so a block that writes nothing fails. The last test keeps one block, since its result
 * depends on the previous output.
 */
#include <limits>

#include "tests/blocks/blocktest.h"

namespace {

// Both limits are compared with the input, not with an already clamped value: for limits 10 and 5,
// input 3 gives 10 although 10 is above 5.
TEST(Limiter, ClampsWithTheHighLimitTestedLast) {
  const struct {
    float in, lo, hi, out;
  } cases[] = {
      {7, 0, 10, 7}, {-1, 0, 10, 0}, {11, 0, 10, 10}, {kNaN, 0, 10, kNaN},
      {7, 10, 5, 5}, {20, 10, 5, 5}, {3, 10, 5, 10},  // crossed limits: above HI_LIM gives HI_LIM
  };
  for (auto c : cases) {
    float out = 99;
    TestBlock("A_LIMITER").bind("A_LIMITER", out).bind("IN", c.in).bind("LO_LIM", c.lo).bind("HI_LIM", c.hi).run();
    EXPECT_TRUE(matches(out, c.out)) << c.in << " in [" << c.lo << ", " << c.hi << "] gave " << out;
  }
}

TEST(Limiter, MinAndMaxGiveTheSecondInputOnTiesAndNotANumbers) {
  const struct {
    float a, b, min, max;
  } cases[] = {
      {1, 2, 1, 2},      {2, 1, 1, 2},      {-0.0f, 0.0f, 0.0f, 0.0f},
      {0.0f, -0.0f, -0.0f, -0.0f}, {kNaN, 1, 1, 1}, {1, kNaN, kNaN, kNaN},
  };
  for (auto c : cases) {
    float min = 99, max = 99;
    TestBlock("A_MIN").bind("A_MIN", min).bind("IN_1", c.a).bind("IN_2", c.b).run();
    TestBlock("A_MAX").bind("A_MAX", max).bind("IN_1", c.a).bind("IN_2", c.b).run();
    EXPECT_TRUE(matches(min, c.min)) << c.a << ", " << c.b << " min " << min;
    EXPECT_TRUE(matches(max, c.max)) << c.a << ", " << c.b << " max " << max;
  }
}

TEST(Deadband, ReferenceHeldWithinHalfWidthOfTheInput) {
  const struct {
    float in, half, ref, out;
  } cases[] = {
      {0.5f, 1, 0, 0}, {3, 1, 0, 2}, {-3, 1, 0, -2}, {1, 1, 0, 0},  // a dead zone about 0
      {50, 1, 50.5f, 50.5f}, {50, 1, 60, 51}, {50, 1, 40, 49},     // a set point near a process value
  };
  for (auto c : cases) {
    float out = 99;
    TestBlock("A_DEADBAND").bind("A_DEADBAND", out).bind("IN", c.in).bind("HALF_DB", c.half).bind("REF", c.ref).run();
    EXPECT_TRUE(sameBits(out, c.out)) << c.in << " +- " << c.half << " about " << c.ref << " gave " << out;
  }
}

// The previous output serves as the reference: input 1.2 allows 0.2 to 2.2 and leaves 2, then
// input 0 allows at most 1.
TEST(Deadband, UnwiredReferenceFollowsWithPlay) {
  float in = 0, half = 1, out = 0;
  TestBlock block("A_DEADBAND");
  block.bind("A_DEADBAND", out).bind("IN", in).bind("HALF_DB", half);
  const struct {
    float in, out;
  } steps[] = {{3, 2}, {2.5f, 2}, {1.2f, 2}, {0, 1}, {1.5f, 1}};
  for (auto s : steps) {
    in = s.in;
    block.run();
    EXPECT_EQ(out, s.out) << "input " << s.in;
  }
}

}  // namespace
