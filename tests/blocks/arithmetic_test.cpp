/*
 * Runs one arithmetic block per table row on float or 32-bit integer inputs and compares its
 * output with the row's, chiefly at the edges: rounding, overflow, division by zero, signed zero
 * and wrap-around.
 */
#include <cstdint>
#include <limits>
#include <vector>

#include "tests/blocks/blocktest.h"

namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// A zero divisor of either sign gives 1e34 when the numerator is at or above zero, -0 included,
// and -1e34 otherwise, which takes in NaN.
TEST(ArithmeticBlocks, RealResults) {
  const struct {
    const char* type;
    std::vector<float> in;
    float out;
  } cases[] = {
      {"ADD", {1.5f, 2.25f}, 3.75f},
      {"ADD", {16777216.0f, 1.0f, 1.0f}, 16777216.0f},  // each partial sum rounded to float32
      {"ADD", {1e30f, kInf}, kInf},
      {"ADD", {kInf, -kInf}, kNaN},
      {"SUBTRACT", {5.0f, 7.5f}, -2.5f},
      {"MULTIPLY", {2.0f, 3.0f, 4.0f}, 24.0f},
      {"MULTIPLY", {1e20f, 1e20f, 0.0f}, kNaN},  // the float32 overflow happens before the 0
      {"DIVIDE", {1.0f, 3.0f}, 1.0f / 3.0f},
      {"DIVIDE", {0.0f, 0.0f}, 1e34f},
      {"DIVIDE", {-0.0f, 0.0f}, 1e34f},
      {"DIVIDE", {-5.0f, 0.0f}, -1e34f},
      {"DIVIDE", {kNaN, 0.0f}, -1e34f},
      {"DIVIDE", {5.0f, -0.0f}, 1e34f},
      {"DIVIDE", {kInf, 2.0f}, kInf},
      {"DIVIDE", {1.0f, kNaN}, kNaN},
      {"ABSOLUTE", {-3.0f}, 3.0f},
      {"ABSOLUTE", {-0.0f}, -0.0f},  // not below zero, so unchanged
      {"NEGATE", {0.0f}, -0.0f},
      {"NEGATE", {-kInf}, kInf},
  };
  for (auto c : cases) {
    // No row expects 123, so a block that leaves its output unwritten fails.
    float out = 123.0f;
    // The type name is also the name of the output field.
    TestBlock(c.type, inputRepeat(c.type, c.in.size())).bind(c.type, out).bindInputs(c.in).run();
    // Under == a NaN result would never equal the expected NaN, and -0 would pass for 0.
    EXPECT_TRUE(matches(out, c.out)) << c.type << " of " << c.in[0] << " gave " << out;
  }
}

// Results keep the low 32 bits: 0x10001 squared is 0x100020001, leaving 0x20001.
TEST(ArithmeticBlocks, IntegersWrap) {
  const struct {
    const char* type;
    std::vector<std::int32_t> in;
    std::int32_t out;
  } cases[] = {
      {"I_ADD", {kMax, 1}, kMin},
      {"I_ADD", {1, 2, 3}, 6},
      {"I_ADD", {kMin, -1, 1}, kMin},
      {"I_SUBTRACT", {kMin, 1}, kMax},
      {"I_SUBTRACT", {1, 3}, -2},
      {"I_MULTIPLY", {65536, 65536}, 0},
      {"I_MULTIPLY", {kMin, -1}, kMin},
      {"I_MULTIPLY", {-3, 7}, -21},
      {"I_MULTIPLY", {0x10001, 0x10001}, 0x20001},
  };
  for (auto c : cases) {
    std::int32_t out = 99;
    TestBlock(c.type, inputRepeat(c.type, c.in.size())).bind(c.type, out).bindInputs(c.in).run();
    EXPECT_EQ(out, c.out) << c.type << " of " << c.in[0] << ", " << c.in[1];
  }
}

}  // namespace
