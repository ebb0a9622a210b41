/*
 * Pins conversion between floating point and signed 16.16 fixed point: halves round away from
 * zero, tiny nonzero values stay off zero, and out-of-range input saturates at the int32 limits,
 * with NaN giving the minimum.
 */
#include "data/fixed1616.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

TEST(Convert1616, ToFixedRoundsHalfAwayAndSaturates) {
  struct Case {
    double value;
    std::int32_t want;
  } const cases[] = {
      {1.0, 65536},
      {-1.0, -65536},
      {0.0, 0},
      {0.00001, 1},  // too small for the format, still not zero
      {-0.00001, -1},
      {1.5 / 65536, 2},
      {-1.5 / 65536, -2},
      {1.4 / 65536, 1},
      {32767.999984741, kMax},
      {40000.0, kMax},
      {-40000.0, kMin},
      {std::numeric_limits<double>::infinity(), kMax},
      {std::numeric_limits<double>::quiet_NaN(), kMin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(CONVERTTO1616(c.value), c.want);
  }
}

TEST(Convert1616, FromFixed) {
  // 98304 / 65536 is 1.5 and raw 1 is 2^-16; a float holds these results exactly, so plain
  // equality is enough.
  EXPECT_EQ(CONVERTFROM1616(98304), 1.5f);
  EXPECT_EQ(CONVERTFROM1616(-65536), -1.0f);
  EXPECT_EQ(CONVERTFROM1616(1), 1.52587890625e-05f);
  EXPECT_EQ(CONVERTFROM1616(kMin), -32768.0f);
}

}  // namespace
