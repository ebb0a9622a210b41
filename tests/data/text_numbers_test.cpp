#include "data/text_numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

struct RealCase {
  const char* text;
  float value;
  int consumed;
};

TEST(AscToReal, ReadsWhatItCanAndLeavesTheRest) {
  const RealCase cases[] = {
      {"  -12.5e2x", -1250.0f, 9},
      {"\t\n 42", 42.0f, 5},
      {"+  7", 7.0f, 4},
      {"abc", 0.0f, 0},
      {"", 0.0f, 0},
      {".5", 0.5f, 2},
      {"3.", 3.0f, 2},
      {"12 34", 12.0f, 2},
      {"2.5E-1", 0.25f, 6},
      {"2.5e 3", 2500.0f, 6},
      {"5e", 5.0f, 2},  // an exponent without digits is consumed and ignored
      {"5e+ x", 5.0f, 4},
      {"1e39", kInf, 4},
      {"-1e39", -kInf, 5},
      {"1e-50", 0.0f, 5},
      {"7e99999999999999999999", kInf, 22},  // stops early, no overflow of the count
      // Each digit is added with one rounding: both give the nearest float.
      {"33554474", 33554474.0f, 8},
      {"1.90727", 1.90727f, 7},
  };
  for (const RealCase& c : cases) {
    SCOPED_TRACE(c.text);
    const char* cursor = c.text;
    EXPECT_EQ(ASC_TO_REAL(&cursor), c.value);
    EXPECT_EQ(cursor - c.text, c.consumed);
  }
}

TEST(AscToReal, SixthAndLaterFractionDigitsAddNothing) {
  const char* longer = "1.1234567";
  const char* shorter = "1.12345";
  const float a = ASC_TO_REAL(&longer);
  const float b = ASC_TO_REAL(&shorter);
  EXPECT_EQ(a, b);
  EXPECT_EQ(*longer, '\0');
}

struct TimerCase {
  const char* text;
  std::int32_t unit;
  std::int32_t want;
  int consumed;
};

TEST(AscToTimer, SecondsMinutesAndHoursWithCarriedFractions) {
  const TimerCase cases[] = {
      {"1:30", 1, 90000, 4},
      {"1.5", 1, 1500, 3},
      {"0:1.5:0", 1, 90000, 7},  // the half minute carries into seconds
      {"1.5:0", 1, 90000, 5},    // the half minute of a minutes:seconds form too
      {"1:2:3", 1, 3723000, 5},
      {"0.5:0:0", 1, 1800000, 7},  // half an hour
      {"1.234", 10, 123, 5},
      {"2 : 30  x", 1, 150000, 8},  // blanks after the last number of the short forms
      {"1:2:3  x", 1, 3723000, 5},  // but not after the third
      {"1.5 ", 1, 1500, 4},
      {"-1.5", 1, -1500, 4},
      {"1:30", 0, 0, 4},  // no unit to divide by
      {"999999:0:0", 1, std::numeric_limits<std::int32_t>::max(), 10},
      {"x", 1, 0, 0},
  };
  for (const TimerCase& c : cases) {
    SCOPED_TRACE(c.text);
    const char* cursor = c.text;
    EXPECT_EQ(ASC_TO_TIMER(&cursor, c.unit), c.want);
    EXPECT_EQ(cursor - c.text, c.consumed);
  }
}

}  // namespace
