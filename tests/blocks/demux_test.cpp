/*
 * Runs the selector blocks for real, flag, text and time values, where a source's SEL number,
 * counted from 1, picks the output that takes its IN value. Each test binds its own variables to
 * the pins once, then changes them between passes, so the bound storage must stay in place while
 * the block runs. Outputs are filled beforehand with values that a skipped write would leave
 * visible.
 */
#include <cstdint>
#include <limits>
#include <vector>

#include "tests/blocks/blocktest.h"

namespace {

// Four outputs, three sources; DEFAULT wired or not.
struct RealDemux {
  std::vector<float> out = std::vector<float>(4, -1.0f);
  std::vector<std::int32_t> sel = {0, 0, 0};
  std::vector<float> in = {10, 20, 30};
  float deflt = 1.0f;
  TestBlock block{"A_DEMUX_N", 4};

  explicit RealDemux(bool wireDefault) {
    block.bindEach("OUT", out.data());
    for (int k = 0; k < 3; ++k) {
      const std::string n = std::to_string(k + 1);
      // Pin names count from 1 while the vectors count from 0, so sel[0] and in[0] serve SEL_1 and
      // IN_1.
      block.bind("SEL_" + n, sel[k]).bind("IN_" + n, in[k]);
    }
    if (wireDefault) block.bind("DEFAULT", deflt);
  }
};

TEST(OutputSelector, LaterSourceWinsAndOthersShowTheDefault) {
  RealDemux d(true);
  const struct {
    std::vector<std::int32_t> sel;
    std::vector<float> out;
  } cases[] = {
      {{3, 3, 1}, {30, 1, 20, 1}},  // sources 1 and 2 both choose output 3
      {{1, 2, 4}, {10, 20, 1, 30}},
      {{0, 5, -1}, {1, 1, 1, 1}},  // out of range: nothing written, not even beside the table
      {{std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), 2}, {1, 30, 1, 1}},
  };
  for (const auto& c : cases) {
    // Both vectors hold three elements, so the copy reuses the storage bound in the constructor; a
    // longer list could reallocate it and leave the pins pointing at freed memory.
    d.sel = c.sel;
    d.block.run();
    EXPECT_EQ(d.out, c.out) << c.sel[0] << " " << c.sel[1] << " " << c.sel[2];
  }
}

TEST(OutputSelector, UnwiredDefaultIsZero) {
  RealDemux d(false);
  d.sel = {2, 0, 0};
  d.block.run();
  EXPECT_EQ(d.out, (std::vector<float>{0, 10, 0, 0}));
}

// One source writing 1 gives the status lamps: the flag of the number alone, none outside 1 .. N.
TEST(OutputSelector, OneSourceOfOneSetsTheFlagOfItsNumberOnly) {
  const struct {
    std::int32_t sel;
    int set;  // 0: none
  } cases[] = {{1, 1}, {7, 7}, {11, 11}, {0, 0}, {12, 0}, {-1, 0}, {std::numeric_limits<std::int32_t>::min(), 0}};
  // All flags start at 1, so the first pass must clear ten of them, and each later pass the one
  // set before it.
  std::vector<BoolWord> out(11, 1);
  std::int32_t sel = 0;
  BoolWord one = 1;
  TestBlock block("B_DEMUX_N", 11);
  block.bindEach("OUT", out.data()).bind("SEL_1", sel).bind("IN_1", one);
  for (const auto& c : cases) {
    sel = c.sel;
    block.run();
    for (int k = 1; k <= 11; ++k) EXPECT_EQ(out[k - 1], k == c.set ? 1 : 0) << c.sel << " OUT_" << k;
  }
}

TEST(OutputSelector, TextsAndTimes) {
  StoreString out[3] = {"x", "y", "z"};
  StoreString in = "Kilowatts", deflt = "";
  std::int32_t sel = 2, tSel = 1;
  TestBlock texts("S_DEMUX_N", 3);
  texts.bindEach("OUT", out).bind("SEL_1", sel).bind("IN_1", in).bind("DEFAULT", deflt);
  texts.run();
  EXPECT_STREQ(out[0], "");
  EXPECT_STREQ(out[1], "Kilowatts");
  EXPECT_STREQ(out[2], "");

  TimeValue tOut[2] = {{5, 5}, {6, 6}};
  TimeValue tIn{1700000000u, 250000u};
  TestBlock times("T_DEMUX_N", 2);
  // DEFAULT stays unbound here, so the output not selected must fall from {6, 6} to zero in both
  // words.
  times.bindEach("OUT", tOut).bind("SEL_1", tSel).bind("IN_1", tIn);
  times.run();
  EXPECT_EQ(tOut[0].sec, 1700000000u);
  EXPECT_EQ(tOut[0].usec, 250000u);
  EXPECT_EQ(tOut[1].sec, 0u);
  EXPECT_EQ(tOut[1].usec, 0u);
}

}  // namespace
