/*
 * Checks the two-way switches and the indexed selectors for each value type they come in. The
 * blocks read their control word and inputs through bound addresses, so a test changes a variable,
 * runs the block and looks at the output. Outputs persist between runs, which the selector test
 * uses to tell a held value from a copied one.
 */
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "tests/blocks/blocktest.h"

namespace {

TEST(Switches, PassNoWhileControlIsOneElseNc) {
  BoolWord ctrl = 0;
  float a = 0, aNc = 1.5f, aNo = -2.5f;
  BoolWord b = 0, bNc = 0, bNo = 1;
  std::int32_t i = 0, iNc = 7, iNo = -9;
  TimeValue t{}, tNc{10, 20}, tNo{30, 999999};
  StoreString s = "old", sNc = "off side", sNo = "on side";
  // All five blocks share the one control word, so a single write steers them together.
  TestBlock as("A_SW"), bs("B_SW"), is("I_SW"), ts("T_SW"), ss("S_SW");
  as.bind("A_SW", a).bind("CTRL", ctrl).bind("NC", aNc).bind("NO", aNo);
  bs.bind("B_SW", b).bind("CTRL", ctrl).bind("NC", bNc).bind("NO", bNo);
  is.bind("I_SW", i).bind("CTRL", ctrl).bind("NC", iNc).bind("NO", iNo);
  ts.bind("T_SW", t).bind("CTRL", ctrl).bind("NC", tNc).bind("NO", tNo);
  ss.bind("S_SW", s).bind("CTRL", ctrl).bind("NC", sNc).bind("NO", sNo);
  for (BoolWord c : {0, 1, 0, 2, -1, 1}) {  // only the word 1 is true
    ctrl = c;
    for (TestBlock* blk : {&as, &bs, &is, &ts, &ss}) blk->run();
    const bool on = c == 1;
    EXPECT_EQ(a, on ? aNo : aNc) << c;
    EXPECT_EQ(b, on ? bNo : bNc) << c;
    EXPECT_EQ(i, on ? iNo : iNc) << c;
    // Both members are compared, since a switch that copied only the seconds would pass on half a
    // time.
    EXPECT_EQ(t.sec, on ? tNo.sec : tNc.sec) << c;
    EXPECT_EQ(t.usec, on ? tNo.usec : tNc.usec) << c;
    EXPECT_STREQ(s, on ? sNo : sNc) << c;
  }
}

TEST(Switches, RealSwitchPassesNonFiniteValuesOn) {
  BoolWord ctrl = 1;
  float out = 0, nc = 0, no = std::numeric_limits<float>::quiet_NaN();
  TestBlock sw("A_SW");
  sw.bind("A_SW", out).bind("CTRL", ctrl).bind("NC", nc).bind("NO", no);
  sw.run();
  // Equality is false for a not-a-number even after a perfect copy, so the bits are compared
  // instead; NC is 0, so taking the wrong side fails.
  EXPECT_TRUE(sameBits(out, no));
}

// An index outside 1 .. N keeps the output: the selector never reaches past its inputs (the
// sanitizer build would see it).
TEST(Selectors, PassTheIndexedInputAndHoldOutsideTheRange) {
  std::vector<float> in = {10, 20, 30, 40};
  float out = -1;
  std::int32_t sel = 0;
  TestBlock mux("A_MUX_N", 4);
  mux.bind("A_MUX_N_1", out).bind("SEL", sel).bindEach("IN", in.data());
  // Order matters: the 40 picked by index 4 is what the five out-of-range indexes after it must
  // leave standing, and the final 2 shows that selection resumes. Subtracting 1 from the smallest
  // integer would overflow, so the range has to be checked before an index is made zero-based.
  const struct {
    std::int32_t sel;
    float out;
  } passes[] = {
      {0, -1},  // never selected: the start value holds
      {1, 10}, {4, 40}, {5, 40}, {0, 40}, {-1, 40},
      {std::numeric_limits<std::int32_t>::min(), 40},
      {std::numeric_limits<std::int32_t>::max(), 40},
      {2, 20},
  };
  for (const auto& p : passes) {
    sel = p.sel;
    mux.run();
    EXPECT_EQ(out, p.out) << "index " << p.sel;
  }
}

TEST(Selectors, EachValueTypeCopiesItsInput) {
  // Indexes count from 1, so 2 picks the last of two inputs; each of those differs from its
  // output's start value, so a block that copies nothing fails.
  std::int32_t sel = 2;
  std::vector<BoolWord> bIn = {0, 1};
  std::vector<std::int32_t> iIn = {5, -6};
  StoreString sIn[2] = {"first", "second"};
  BoolWord b = 0;
  std::int32_t i = 0;
  StoreString s = "";
  TestBlock bm("B_MUX_N", 2), im("I_MUX_N", 2), sm("S_MUX_N", 2);
  bm.bind("B_MUX_N_1", b).bind("SEL", sel).bindEach("IN", bIn.data());
  im.bind("I_MUX_N_1", i).bind("SEL", sel).bindEach("IN", iIn.data());
  sm.bind("S_MUX_N_1", s).bind("SEL", sel).bindEach("IN", sIn);
  for (TestBlock* blk : {&bm, &im, &sm}) blk->run();
  EXPECT_EQ(b, 1);
  EXPECT_EQ(i, -6);
  EXPECT_STREQ(s, "second");
}

}  // namespace
