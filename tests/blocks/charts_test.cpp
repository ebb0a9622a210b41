/*
 * Drives the step and action blocks of a sequence chart pass by pass and checks their outputs
 * after the passes. The step tests set its active flag by hand, as no chart runs here. The action
 * tests go through ActionBlock, which turns a text of inputs into a text of outputs, with one
 * block keeping its state between calls.
 */
#include "tests/blocks/blocktest.h"

namespace {

// COND_2 and COND_3 are both true, yet just TRAN_2 is set: the lowest number wins.
TEST(ChartStep, FirstFiringTransitionWinsAndOnlyWhileActive) {
  BoolWord flag = 1, tran[3] = {}, cond[3] = {0, 1, 1};
  float activeTime = 0;
  TestBlock step("SFC_STEP", 3);
  step.bind("SFC_STEP", flag).bindEach("TRAN", tran).bindEach("COND", cond).bind("ACTIVETIME", activeTime);
  step.run(0.08f);
  EXPECT_EQ(tran[0] + tran[2], 0);
  EXPECT_EQ(tran[1], 1);
  EXPECT_EQ(activeTime, 0.08f);
  flag = 0;  // the end of the pass moved the chart on
  step.run(0.08f);
  EXPECT_EQ(tran[0] + tran[1] + tran[2], 0);
  EXPECT_EQ(activeTime, 0.0f);
}

// The expected time is summed in float as well, since 100 rounded additions need not equal 100 *
// 0.16f and the comparison is exact.
TEST(ChartStep, ActiveTimeCountsPassesInFloat) {
  BoolWord flag = 1, tran[1] = {}, cond[1] = {};
  float activeTime = 0, expected = 0;
  TestBlock step("SFC_STEP", 1);
  step.bind("SFC_STEP", flag).bindEach("TRAN", tran).bindEach("COND", cond).bind("ACTIVETIME", activeTime);
  for (int pass = 0; pass < 100; ++pass) {
    step.run(0.16f);
    expected += 0.16f;
    ASSERT_EQ(activeTime, expected);
  }
}

// The block holds pointers to these members, so a copied or moved ActionBlock would still work on
// the old object's fields.
struct ActionBlock {
  BoolWord out = 0, in[1] = {}, rst = 0;
  std::int32_t actOut = 0, q;
  float eTime = 0, rTime = 0, dTime;
  TestBlock block{"B_ACTION", 1};
  ActionBlock(std::int32_t qualifier, float t) : q(qualifier), dTime(t) {
    block.bind("B_ACTION", out).bind("ACT_OUT", actOut).bind("ACT_Q", q).bind("E_TIME", eTime);
    block.bind("R_TIME", rTime).bind("D_TIME", dTime).bind("RST_1", rst).bindEach("IN", in);
  }
  // Runs one pass per character of `inputs` ('1' input high, 'r' reset high, '0' both low) and
  // returns the outputs as a text of 0 and 1.
  std::string run(const std::string& inputs) {
    std::string outputs;
    for (char c : inputs) {
      in[0] = c == '1' ? 1 : 0;
      rst = c == 'r' ? 1 : 0;
      block.run(0.16f);
      outputs += out ? '1' : '0';
    }
    return outputs;
  }
};

// At 0.16 s a pass, 0.48 s is three passes: L is on for passes 1 to 3, D comes on in pass 4.
TEST(ChartAction, QualifiersOverPasses) {
  const struct {
    const char* name;
    std::int32_t q;
    const char* inputs;
    const char* outputs;
  } cases[] = {
      {"N follows", 1, "0110r0", "011000"},
      {"S stores until reset", 2, "01000r0", "0111100"},
      {"L at most T", 3, "111110", "111000"},
      {"D after T", 4, "1111100", "0001100"},
      {"P one pass per rise", 5, "0111011", "0100010"},
      {"SD from a pulse", 6, "1000000r", "00011110"},
      {"DS stays after the input falls", 7, "111100r", "0001110"},
      {"DS never when the input falls early", 7, "110000", "000000"},
      {"SL for T from a pulse, once", 8, "1000000100", "1110000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ActionBlock a(c.q, 0.48f);
    EXPECT_EQ(a.run(c.inputs), c.outputs);
    EXPECT_EQ(a.actOut, c.q);
  }
}

TEST(ChartAction, DelayedRemainingTimeAndFrozenOnABadQualifier) {
  ActionBlock a(4, 0.48f);
  const float remaining[] = {0.32f, 0.16f, 0.0f, 0.0f};
  for (float r : remaining) {
    a.run("1");
    EXPECT_NEAR(a.rTime, r, 1e-6f);
  }
  EXPECT_EQ(a.out, 1);
  // With the input low, qualifier 4 would drop the output, so an output still at 1 shows that the
  // unknown qualifier left it alone.
  a.q = 9;
  a.run("0");
  EXPECT_EQ(a.actOut, 0);
  EXPECT_EQ(a.out, 1);  // frozen
  ActionBlock p(5, 0.0f);
  EXPECT_EQ(p.run("r"), "0");
  p.in[0] = 1;
  p.rst = 1;
  p.block.run(0.16f);
  EXPECT_EQ(p.out, 0);  // a reset when the input rises: no pulse, and none later
  p.rst = 0;
  p.block.run(0.16f);
  EXPECT_EQ(p.out, 0);
}

}  // namespace
