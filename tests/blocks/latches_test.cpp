/*
 * Runs the latch and flip-flop blocks against tables of expected outputs. The output variable also
 * holds a latch's state, so each latch case seeds it with the earlier value and needs only one
 * pass. The flip-flop tests keep one block over many passes, because an edge exists only relative
 * to the inputs of the pass before.
 */
#include <string>
#include <vector>

#include "tests/blocks/blocktest.h"

namespace {

TEST(Latches, SetAndResetDecideOrHold) {
  const struct {
    const char* type;
    BoolWord set;
    std::vector<BoolWord> resets;
    BoolWord before, after;
  } cases[] = {
      {"LATCH", 1, {1}, 0, 1},          {"LATCH", 0, {1}, 1, 0},      {"LATCH", 0, {0}, 1, 1},
      {"LATCH", 0, {0}, 0, 0},          {"LATCH", 2, {0}, 0, 1},      // set wins; any nonzero word
      {"LATCH_R", 1, {1}, 0, 0},        {"LATCH_R", 1, {0}, 0, 1},    {"LATCH_R", 0, {0}, 1, 1},
      {"LATCH_R", 1, {0, 0, 1}, 1, 0},  {"LATCH_R", 0, {0, 0, 0}, 0, 0},
      {"LATCH_R", 2, {0}, 0, 0},        {"LATCH_R", 0, {2}, 1, 1},    // reset wins; compares with 1
  };
  for (auto c : cases) {
    BoolWord out = c.before;
    // LATCH_R is built with a repeat count and takes numbered resets, LATCH has a single RST and a
    // count of 0, so this flag has to steer both the constructor and the binding.
    const bool many = std::string(c.type) == "LATCH_R";
    TestBlock block(c.type, many ? static_cast<int>(c.resets.size()) : 0);
    block.bind(c.type, out).bind("SET", c.set);
    if (many)
      block.bindEach("RST", c.resets.data());
    else
      block.bind("RST", c.resets[0]);
    block.run();
    EXPECT_EQ(out, c.after) << c.type << " set " << c.set << " from " << c.before;
  }
}

TEST(FlipFlop, TogglesOnEachRisingEdgeInInputOrder) {
  BoolWord in[2] = {}, rst = 0, out = 0;
  TestBlock block("T_FLIPFLOP", 2);
  block.bind("T_FLIPFLOP", out).bindEach("IN", in).bind("RST", rst);
  const struct {
    BoolWord in1, in2, rst, out;
  } passes[] = {
      {1, 0, 0, 1}, {1, 0, 0, 1},  // held: one toggle
      {0, 0, 0, 1}, {0, 1, 0, 0},  // the second input's edge
      {1, 0, 0, 1}, {0, 0, 0, 1},
      {1, 1, 0, 1},  // both rise together: toggled twice
      {0, 0, 0, 1}, {0, 1, 1, 0},  // reset clears and takes the held input as seen
      {0, 1, 0, 0},                // so releasing the reset does not toggle
      {1, 1, 0, 1},
  };
  int pass = 0;
  for (const auto& p : passes) {
    in[0] = p.in1;
    in[1] = p.in2;
    rst = p.rst;
    block.run();
    EXPECT_EQ(out, p.out) << "pass " << ++pass;
  }
}

TEST(FlipFlop, SingleInputWithoutReset) {
  BoolWord in = 0, out = 0;
  TestBlock block("T_FLIPFLOP", 1);
  block.bind("T_FLIPFLOP", out).bind("IN_1", in);
  std::string outs;
  // The input rises in the second, fifth and seventh passes, so the output turns 1, 0 and 1 there
  // and holds in between. RST stays unwired.
  for (char c : std::string("0110101")) {
    in = c == '1';
    block.run();
    outs += out ? '1' : '0';
  }
  EXPECT_EQ(outs, "0111001");
}

}  // namespace
