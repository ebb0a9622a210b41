#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "blocks/exprsupport.h"
#include "tests/blocks/blocktest.h"

namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Each case is one channel of a single block, so the channels are checked to stay apart too.
TEST(Conversions, RealToIntegerTruncatesAndSaturates) {
  const struct {
    float in;
    std::int32_t out;
  } cases[] = {
      {3e9f, kMax},           {-3e9f, kMin},           {std::numeric_limits<float>::quiet_NaN(), kMin},
      {-2.7f, -2},            {2.7f, 2},               {-0.5f, 0},
      {2147483648.0f, kMax},  {-2147483648.0f, kMin},  {2147483520.0f, 2147483520},
      {-2147483520.0f, -2147483520}, {kInf, kMax},     {-kInf, kMin},
  };
  const int n = static_cast<int>(std::size(cases));
  std::vector<float> in;
  for (auto c : cases) in.push_back(c.in);
  std::vector<std::int32_t> out(n, 12345);
  TestBlock("A_TO_INT", n).bindEach("OUT", out.data()).bindEach("IN", in.data()).run();
  for (int k = 0; k < n; ++k) EXPECT_EQ(out[k], cases[k].out) << "channel " << k + 1 << ": " << cases[k].in;
}

TEST(Conversions, IntegerToRealRoundsToNearest) {
  const struct {
    std::int32_t in;
    float out;
  } cases[] = {
      {0, 0.0f},        {-7, -7.0f},          {16777217, 16777216.0f},  // ties go to the even neighbour
      {16777219, 16777220.0f}, {kMax, 2147483648.0f}, {kMin, -2147483648.0f},
  };
  const int n = static_cast<int>(std::size(cases));
  std::vector<std::int32_t> in;
  for (auto c : cases) in.push_back(c.in);
  std::vector<float> out(n, 0.5f);
  TestBlock("I_TO_AN", n).bindEach("OUT", out.data()).bindEach("IN", in.data()).run();
  for (int k = 0; k < n; ++k) EXPECT_TRUE(sameBits(out[k], cases[k].out)) << "channel " << k + 1 << ": " << cases[k].in;
}

// A flag counts as 1 whatever nonzero word holds it, so that a sum of the outputs counts flags.
TEST(Conversions, BooleanToIntegerCountsAsZeroOrOne) {
  std::vector<std::int32_t> in = {0, 1, 0, 2};
  std::vector<std::int32_t> out(in.size(), 12345);
  TestBlock("B_TO_INT", static_cast<int>(in.size())).bindEach("OUT", out.data()).bindEach("IN", in.data()).run();
  EXPECT_EQ(out, (std::vector<std::int32_t>{0, 1, 0, 1}));
}

}  // namespace

namespace {

// A calculation formed in double precision becomes an integer the same way, without passing
// through float32 first (a value just below a whole number stays below it).
TEST(Conversions, DoubleResultToIntegerTruncatesAndSaturates) {
  const struct {
    double in;
    std::int32_t out;
  } cases[] = {
      {2047.9999999, 2047},       {-3.7, -3},        {360000360.00036, 360000360},
      {2147483647.9, 2147483647}, {2147483648.0, std::numeric_limits<std::int32_t>::max()},
      {-2147483648.9, std::numeric_limits<std::int32_t>::min()},
      {-3e9, std::numeric_limits<std::int32_t>::min()},
      {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<std::int32_t>::min()},
  };
  for (const auto& c : cases) EXPECT_EQ(wideToInt(c.in), c.out) << c.in;
}

}  // namespace
