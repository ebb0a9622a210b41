/*
 * Feeds SPEED_DIFF_CALC pairs of probe readings pass by pass and checks its fault latches, the
 * spread and the speed it hands on. Timers and latches carry over from one pass to the next, so
 * the order of passes within a case matters, while each case starts with a new block and cleared
 * words. Every run advances time by 40 ms, which the expected latch passes depend on.
 */
#include <limits>
#include <vector>

#include "tests/blocks/blocktest.h"

namespace {

// Rows are filled by position: the inputs of one pass first, then the outputs expected right after
// it.
struct Pass {
  float a, b;
  BoolWord rst, hw1, noSecond;
  // expected after the pass
  BoolWord flt1, flt2, all, maxDiff;
  float spread, use;
};

// At 40 ms with DLY 80 ms (two passes) and DEVIATION 10.
TEST(SpeedDiff, JudgesBothProbesAndGivesTheSpeedToUse) {
  // The two delays run out on different passes. With DLY 80, a difference of 20 present from pass
  // 0 sets MAXDIFF_AL on pass 2, but an input out of range from pass 0 sets its fault on pass 1. A
  // difference of exactly 10 is still within the deviation: 60 and 50 give spread 10 and no alarm.
  // ALL_FLT stays latched once both inputs recover, yet the spread and the speed follow them
  // again.
  const struct {
    const char* what;
    std::vector<Pass> passes;
  } cases[] = {
      {"both good within the deviation: the larger, and the spread",
       {{100, 95, 0, 0, 0, 0, 0, 0, 0, 5, 100}, {90, 95, 0, 0, 0, 0, 0, 0, 0, 5, 95}}},
      {"a difference beyond the deviation latches after DLY; the spread is 0 meanwhile",
       {{100, 80, 0, 0, 0, 0, 0, 0, 0, 0, 100}, {100, 80, 0, 0, 0, 0, 0, 0, 0, 0, 100},
        {100, 80, 0, 0, 0, 0, 0, 0, 1, 0, 100}, {100, 95, 0, 0, 0, 0, 0, 0, 1, 0, 100},
        {100, 95, 1, 0, 0, 0, 0, 0, 0, 5, 100}}},
      {"an input out of range is bad at once and latches after DLY",
       {{kInf, 50, 0, 0, 0, 0, 0, 0, 0, 0, 50}, {kInf, 50, 0, 0, 0, 1, 0, 0, 0, 0, 50},
        {60, 50, 0, 0, 0, 1, 0, 0, 0, 0, 50}, {60, 50, 1, 0, 0, 0, 0, 0, 0, 10, 60}}},
      {"below range on the low timer", {{-kInf, 50, 0, 0, 0, 0, 0, 0, 0, 0, 50}, {-2e38f, 50, 0, 0, 0, 1, 0, 0, 0, 0, 50}}},
      {"a not-a-number is out of range", {{kNaN, 50, 0, 0, 0, 0, 0, 0, 0, 0, 50}, {kNaN, 50, 0, 0, 0, 1, 0, 0, 0, 0, 50}}},
      {"a hardware fault latches at once", {{60, 50, 0, 1, 0, 1, 0, 0, 0, 0, 50}, {60, 50, 0, 0, 0, 1, 0, 0, 0, 0, 50}}},
      {"no second probe: input 1 alone, IN_2_FLT kept",
       {{60, kNaN, 0, 0, 1, 0, 0, 0, 0, 0, 60}, {60, kNaN, 0, 0, 1, 0, 0, 0, 0, 0, 60}}},
      {"both bad: 0, and ALL_FLT latches",
       {{kNaN, kInf, 0, 0, 0, 0, 0, 1, 0, 0, 0}, {60, 50, 0, 0, 0, 0, 0, 1, 0, 10, 60}}},
  };
  for (const auto& c : cases) {
    // Spread and speed start at -1, which no pass expects, so a zero in the table has to come from
    // the block.
    float value1 = 0, value2 = 0, spread = -1, use = -1, a = 0, b = 0, delay = 80, deviation = 10;
    BoolWord flt1 = 0, flt2 = 0, all = 0, maxDiff = 0, rst = 0, hw1 = 0, noSecond = 0;
    TestBlock block("SPEED_DIFF_CALC");
    block.bind("VALUE_1", value1).bind("VALUE_2", value2).bind("IN_1_FLT", flt1).bind("IN_2_FLT", flt2);
    block.bind("ALL_FLT", all).bind("MAXDIFF_AL", maxDiff).bind("SPREAD", spread).bind("A_2_RM", use);
    block.bind("IN_1", a).bind("IN_2", b).bind("DLY", delay).bind("DEVIATION", deviation).bind("RST", rst);
    block.bind("HW_FLT_1", hw1).bind("NO_IN_2", noSecond);
    int n = 0;
    for (const Pass& p : c.passes) {
      a = p.a;
      b = p.b;
      rst = p.rst;
      hw1 = p.hw1;
      noSecond = p.noSecond;
      block.run(0.04f);
      const char* what = c.what;
      EXPECT_EQ(flt1, p.flt1) << what << ", pass " << n;
      EXPECT_EQ(flt2, p.flt2) << what << ", pass " << n;
      EXPECT_EQ(all, p.all) << what << ", pass " << n;
      EXPECT_EQ(maxDiff, p.maxDiff) << what << ", pass " << n;
      EXPECT_EQ(spread, p.spread) << what << ", pass " << n;
      EXPECT_EQ(use, p.use) << what << ", pass " << n;
      // VALUE_1 and VALUE_2 show the raw inputs even while these are judged bad, so infinities and
      // not-a-numbers must come through too.
      EXPECT_TRUE(matches(value1, p.a) && matches(value2, p.b)) << what << ", pass " << n;
      ++n;
    }
  }
}

// A delay or deviation that is not a number faults rather than trusts.
TEST(SpeedDiff, NotANumberLimitsCountAsReached) {
  float value1 = 0, value2 = 0, spread = -1, use = -1, a = 100, b = 50, delay = kNaN, deviation = kNaN;
  BoolWord flt1 = 0, flt2 = 0, all = 0, maxDiff = 0;
  TestBlock block("SPEED_DIFF_CALC");
  block.bind("VALUE_1", value1).bind("VALUE_2", value2).bind("IN_1_FLT", flt1).bind("IN_2_FLT", flt2);
  block.bind("ALL_FLT", all).bind("MAXDIFF_AL", maxDiff).bind("SPREAD", spread).bind("A_2_RM", use);
  block.bind("IN_1", a).bind("IN_2", b).bind("DLY", delay).bind("DEVIATION", deviation).run(0.04f);
  // Already the first pass alarms: the difference of 50 counts as beyond the deviation and the
  // delay as run out.
  EXPECT_EQ(maxDiff, 1);
  EXPECT_EQ(spread, 0.0f);
  EXPECT_EQ(use, 100.0f);
  // The same delay serves the range check, so IN_2_FLT latches on the very pass input 2 turns
  // infinite, and input 1 alone gives the 100.
  b = kInf;
  block.run(0.04f);
  EXPECT_EQ(flt2, 1);
  EXPECT_EQ(use, 100.0f);
}

}  // namespace
