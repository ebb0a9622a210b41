/*
 * Runs three conversion blocks over tables of inputs and exact results: float seconds into a
 * TimeValue, a TimeValue's seconds into a float, and a TimeValue into calendar fields. Each row
 * builds its own block, so no block state carries over from one row to the next.
 */
#include <cstdint>
#include <limits>

#include "tests/blocks/blocktest.h"

namespace {

// Both parts carry the sign of x and the milliseconds are cut toward zero: 12.3456 gives 345 ms,
// so 345000. The NaN row matches a conversion to INT32_MIN, whose remainder by 1000 is -648.
TEST(TimeConversions, RealSecondsToTime) {
  const struct {
    float x;
    std::int32_t sec, usec;
  } cases[] = {
      {12.3456f, 12, 345000},
      {-1.5f, -1, -500000},
      {0.0005f, 0, 0},  // millisecond resolution
      {std::numeric_limits<float>::quiet_NaN(), INT32_MIN, -648000},
      {3e9f, INT32_MAX, 0},
      // Beyond 2^31 ms the milliseconds come from the fraction of x, not the saturated product.
      {2500000.25f, 2500000, 250000},
      {-2500000.75f, -2500000, -750000},
      {3e6f, 3000000, 0},
  };
  for (const auto& c : cases) {
    float in = c.x;
    // No row expects 7, so a word the block leaves unwritten fails the comparison.
    TimeValue out{7, 7};
    TestBlock("A_TO_T").bind("A_TO_T", out).bind("IN", in).run();
    EXPECT_EQ(static_cast<std::int32_t>(out.sec), c.sec) << c.x;
    EXPECT_EQ(static_cast<std::int32_t>(out.usec), c.usec) << c.x;
  }
}

TEST(TimeConversions, TimeSecondsToReal) {
  const struct {
    TimeValue in;
    float out;
  } cases[] = {
      {{12, 999999}, 12.0f},              // microseconds ignored
      {{0xFFFFFFFFu, 0}, -1.0f},          // the seconds word is signed here
      {{16777217, 0}, 16777216.0f},       // rounded to float32
  };
  // The row is copied so that the block binds to a writable TimeValue, not to the const table.
  for (auto c : cases) {
    float out = -5;
    TestBlock("T_TO_AN").bind("T_TO_AN", out).bind("IN", c.in).run();
    EXPECT_EQ(out, c.out) << c.in.sec;
  }
}

// The last row's 2^32 - 500000 lies where float32 steps are 256 wide; the literal and the output
// must both round to 4294467328.
TEST(TimeConversions, BreakdownAsADate) {
  const struct {
    TimeValue in;
    float year, month, day, hour, min, sec, usec;
  } cases[] = {
      {{0, 0}, 1970, 1, 1, 0, 0, 0, 0},
      {{86399, 500000}, 1970, 1, 1, 23, 59, 59, 500000},
      {{1700000000, 0}, 2023, 11, 14, 22, 13, 20, 0},
      {{0, 0xFFF85EE0u}, 1970, 1, 1, 0, 0, 0, 4294467296.0f},  // -500000 read unsigned
  };
  for (auto c : cases) {
    float f[7] = {};
    TestBlock block("T_TO_HMS");
    block.bind("YEAR", f[0]).bind("MONTH", f[1]).bind("DAY", f[2]).bind("HOUR", f[3]);
    block.bind("MIN", f[4]).bind("SEC", f[5]).bind("MICROSEC", f[6]).bind("IN", c.in).run();
    const float expected[7] = {c.year, c.month, c.day, c.hour, c.min, c.sec, c.usec};
    for (int k = 0; k < 7; ++k) EXPECT_EQ(f[k], expected[k]) << c.in.sec << " field " << k;
  }
}

}  // namespace
