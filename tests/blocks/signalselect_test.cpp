/*
 * Runs the priority multiplexers and the high and low signal-select buses over local variables and
 * compares the chosen value, the winner's number or flag, and the limit flags. Variables are bound
 * once by address; a test then writes new inputs into them and runs the block, so their storage
 * must stay in place for the block's life. The bus cases each get a fresh block, the priority
 * cases share one.
 */
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "tests/blocks/blocktest.h"

namespace {

TEST(PrioritySelect, HighestNumberedSelectWinsElseTheDefault) {
  std::vector<BoolWord> sel(4);
  std::vector<float> in = {1, 2, 3, 4};
  float out = -1, deflt = 99;
  std::int32_t intSel = -1;
  TestBlock block("A_MUX_HSS", 4);
  block.bind("A_MUX_HSS", out).bind("INT_SEL", intSel).bind("IN_0", deflt);
  block.bindEach("SEL", sel.data()).bindEach("IN", in.data());
  // INT_SEL counts inputs from 1 and gives 0 for the default: selects {0, 1, 0, 1} pick input 4,
  // so both the output and INT_SEL are 4.
  const struct {
    std::array<BoolWord, 4> sel;
    float out;
    std::int32_t intSel;
  } cases[] = {
      {{0, 1, 0, 1}, 4, 4},
      {{1, 0, 0, 0}, 1, 1},
      {{0, 0, 0, 0}, 99, 0},
      {{0, 2, 0, 0}, 99, 0},  // a select counts only when it is 1
      {{1, 1, 1, 0}, 3, 3},
  };
  for (const auto& c : cases) {
    // Refilling four words with four reuses the vector's storage, so the addresses bound above
    // stay valid; a longer row would reallocate and leave them dangling.
    sel.assign(c.sel.begin(), c.sel.end());
    block.run();
    EXPECT_EQ(out, c.out) << c.sel[0] << c.sel[1] << c.sel[2] << c.sel[3];
    EXPECT_EQ(intSel, c.intSel);
  }
}

TEST(PrioritySelect, UnwiredDefaultIsZero) {
  std::vector<BoolWord> sel = {0, 0};
  std::vector<std::int32_t> in = {5, 6};
  std::int32_t out = -1, intSel = -1;
  TestBlock block("I_MUX_HSS", 2);
  // IN_0 is left unbound here, and both outputs start at -1, so the zeros below must have been
  // written by the block.
  block.bind("I_MUX_HSS", out).bind("INT_SEL", intSel).bindEach("SEL", sel.data()).bindEach("IN", in.data());
  block.run();
  EXPECT_EQ(out, 0);
  EXPECT_EQ(intSel, 0);
  sel[1] = 1;
  block.run();
  EXPECT_EQ(out, 6);
  EXPECT_EQ(intSel, 2);
}

// One row for a bus: in and sel need the same length, as the number of inputs sizes the block. sel
// is the expected one-hot winner, judged before the limits: 60000 cut to 50000 still flags input
// 2.
struct BusCase {
  const char* type;
  std::vector<float> in;
  float hi, lo;
  float out;
  BoolWord hiLim, loLim;
  std::vector<BoolWord> sel;
};

TEST(SignalSelectBus, SelectsThenClampsAndReportsTheWinner) {
  const BusCase cases[] = {
      {"HSS_BUS", {5, 5}, 100, 0, 5, 0, 0, {1, 0}},  // a tie keeps the lower number
      {"HSS_BUS", {10, 60000}, 50000, 0, 50000, 1, 0, {0, 1}},
      {"HSS_BUS", {3, 7, 7, 1}, 7, 0, 7, 1, 0, {0, 1, 0, 0}},  // at the limit counts as limited
      {"HSS_BUS", {-5, -3}, 100, 0, 0, 0, 1, {0, 1}},
      {"HSS_BUS", {1, 2}, 0, 5, 5, 1, 1, {0, 1}},  // crossed limits: the low one is applied last
      {"LSS_BUS", {5, 2, 2, 9}, 100, 0, 2, 0, 0, {0, 1, 0, 0}},
      {"LSS_BUS", {5, -2}, 100, 0, 0, 0, 1, {0, 1}},
      {"LSS_BUS", {kNaN, 1}, 100, 0, kNaN, 0, 0, {1, 0}},  // a not-a-number first passes on
      {"HSS_BUS", {1, kNaN, 2}, 100, 0, 2, 0, 0, {0, 0, 1}},
  };
  for (const auto& c : cases) {
    const int n = static_cast<int>(c.in.size());
    std::vector<float> in = c.in;
    // No row expects a 7, so a flag the block fails to write shows up as a mismatch.
    std::vector<BoolWord> sel(n, 7);
    float out = -1, hi = c.hi, lo = c.lo;
    BoolWord hiLim = 7, loLim = 7;
    TestBlock block(c.type, n);
    block.bind(c.type, out).bind("HI_LIM_I", hiLim).bind("LO_LIM_I", loLim).bind("HI_LIM", hi).bind("LO_LIM", lo);
    block.bindEach("SEL", sel.data()).bindEach("IN", in.data());
    block.run();
    // A not-a-number is unequal even to itself, so a plain equality check would fail the row that
    // expects one.
    EXPECT_TRUE(matches(out, c.out)) << c.type << " " << c.in[0] << ", " << c.in[1] << ": " << out;
    EXPECT_EQ(hiLim, c.hiLim) << c.type << " " << c.in[0] << ", " << c.in[1];
    EXPECT_EQ(loLim, c.loLim) << c.type << " " << c.in[0] << ", " << c.in[1];
    EXPECT_EQ(sel, c.sel) << c.type << " " << c.in[0] << ", " << c.in[1];
  }
}

}  // namespace
