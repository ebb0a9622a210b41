/*
 * Checks the real comparator with hysteresis, the integer comparator and the raise/lower block
 * against tables of inputs and expected flags. The hysteresis test runs one block through a list
 * of steps, because its output depends on the state before; the other tests build a new block for
 * each row. Those start their outputs at values the block has to overwrite, so an output left
 * unwritten shows up as a failure.
 */
#include <cstdint>
#include <limits>
#include <vector>

#include "tests/blocks/blocktest.h"

namespace {

// One pass: the value put on IN_1 and the output expected after it, which also depends on the
// steps before.
struct Step {
  float in1;
  BoolWord out;
};

// With IN_2 = 10 and h = 2 the output comes on at 12 and goes off below 10, so 11 keeps whatever
// state it finds. In the last row 16777216 + 1 rounds back to 16777216 in float32, so that input
// already switches on; a sum in double would ask for 16777217.
TEST(Comparator, SwitchesWithHysteresisAndHoldsBetween) {
  const struct {
    const char* what;
    bool wired;
    float hyster, in2;
    std::vector<Step> steps;
  } cases[] = {
      {"on at IN_2 + h, off below IN_2", true, 2.0f, 10.0f,
       {{0, 0}, {11.9f, 0}, {12, 1}, {10, 1}, {9.99f, 0}, {11, 0}}},
      {"negative h: on at IN_2, off below IN_2 + h", true, -2.0f, 10.0f,
       {{10, 1}, {8, 1}, {7.9f, 0}, {9.5f, 0}, {10, 1}}},
      {"unwired hysteresis is 0", false, 55.0f, 10.0f, {{10, 1}, {9.99f, 0}, {10, 1}}},
      {"a not-a-number holds either state", true, 0.0f, 10.0f, {{12, 1}, {kNaN, 1}, {5, 0}, {kNaN, 0}}},
      {"a not-a-number IN_2 switches nothing", true, 0.0f, kNaN, {{12, 0}, {-5, 0}}},
      {"negative h: a not-a-number holds either state", true, -2.0f, 10.0f,
       {{kNaN, 0}, {10, 1}, {kNaN, 1}, {5, 0}, {kNaN, 0}}},
      {"negative h: a not-a-number IN_2 switches nothing", true, -2.0f, kNaN, {{12, 0}, {-5, 0}}},
      {"not-a-number h: on at IN_2, never off", true, kNaN, 10.0f, {{9, 0}, {10, 1}, {-1e30f, 1}, {kNaN, 1}}},
      {"IN_2 + h is a float32 sum", true, 1.0f, 16777216.0f, {{16777216.0f, 1}}},
  };
  for (const auto& c : cases) {
    float in1 = 0, in2 = c.in2, hyster = c.hyster;
    BoolWord out = 0, equal = 0;
    TestBlock block("A_COMPARE");
    block.bind("A_COMPARE", out).bind("A_EQUAL", equal).bind("IN_1", in1).bind("IN_2", in2);
    // Left unbound, the optional field stays null in the frame, and the 55 in the local must have
    // no effect.
    if (c.wired) block.bind("HYSTER", hyster);
    for (const Step& s : c.steps) {
      in1 = s.in1;
      block.run();
      EXPECT_EQ(out, s.out) << c.what << ", IN_1 " << s.in1;
    }
  }
}

// 10.000001f is the next float above 10, so even the smallest difference counts as unequal.
TEST(Comparator, EqualIsExactEveryPass) {
  const struct {
    float a, b;
    BoolWord equal;
  } cases[] = {{10, 10, 1}, {10, 10.000001f, 0}, {0.0f, -0.0f, 1}, {kNaN, kNaN, 0}};
  // Rows are copied because bind needs variables it can point to without const.
  for (auto c : cases) {
    BoolWord out = 0, equal = 1 - c.equal;
    TestBlock("A_COMPARE").bind("A_COMPARE", out).bind("A_EQUAL", equal).bind("IN_1", c.a).bind("IN_2", c.b).run();
    EXPECT_EQ(equal, c.equal) << c.a << " and " << c.b;
  }
}

// The extremes rule out comparing by subtraction: kMin - kMax wraps to 1 in 32 bits and would look
// like greater.
TEST(IntegerComparator, ExactlyOneOutputIsSet) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  const struct {
    std::int32_t a, b;
    BoolWord gt, eq, lt;
  } cases[] = {{5, 3, 1, 0, 0}, {3, 3, 0, 1, 0}, {-1, 3, 0, 0, 1}, {kMin, kMax, 0, 0, 1}, {kMax, kMin, 1, 0, 0}};
  for (auto c : cases) {
    BoolWord gt = 1, eq = 1, lt = 1;
    TestBlock("EQ").bind("GT", gt).bind("EQ", eq).bind("LT", lt).bind("IN_1", c.a).bind("IN_2", c.b).run();
    EXPECT_EQ(gt, c.gt) << c.a << " vs " << c.b;
    EXPECT_EQ(eq, c.eq) << c.a << " vs " << c.b;
    EXPECT_EQ(lt, c.lt) << c.a << " vs " << c.b;
  }
}

// Both limits are strict: 11 - 10 equals DB and raises nothing, 110 - 10 equals DB_2 and raises
// without EXCD_DB_2. At -140 the difference is -150, so LOWER_VAL and EXCD_DB_2 are both set. A
// not-a-number or ENABLE at 0 clears all three outputs.
TEST(RaiseLower, StrictBandsAroundTheDifference) {
  const struct {
    float a, b;
    BoolWord enable, raise, lower, exceeds;
  } cases[] = {
      {11, 10, 1, 0, 0, 0},    {11.5f, 10, 1, 1, 0, 0},  {8.5f, 10, 1, 0, 1, 0},  {10, 11, 1, 0, 0, 0},
      {-140, 10, 1, 0, 1, 1},  {160, 10, 1, 1, 0, 1},    {110, 10, 1, 1, 0, 0},   {kNaN, 10, 1, 0, 0, 0},
      {-140, 10, 0, 0, 0, 0},  {160, 10, 0, 0, 0, 0},
  };
  for (auto c : cases) {
    float band = 1, band2 = 100;
    BoolWord raise = 1, lower = 1, exceeds = 1;
    TestBlock("RAISE_LOWER")
        .bind("RAISE_VAL", raise)
        .bind("LOWER_VAL", lower)
        .bind("EXCD_DB_2", exceeds)
        .bind("IN_1", c.a)
        .bind("IN_2", c.b)
        .bind("DB", band)
        .bind("DB_2", band2)
        .bind("ENABLE", c.enable)
        .run();
    EXPECT_EQ(raise, c.raise) << c.a << " - " << c.b << ", enable " << c.enable;
    EXPECT_EQ(lower, c.lower) << c.a << " - " << c.b << ", enable " << c.enable;
    EXPECT_EQ(exceeds, c.exceeds) << c.a << " - " << c.b << ", enable " << c.enable;
  }
}

}  // namespace
