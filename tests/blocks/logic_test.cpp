/*
 * Feeds input words to the gate blocks and compares each output with a table, using a fresh block
 * per case.
 */
#include <vector>

#include "tests/blocks/blocktest.h"

namespace {

// XOR of 2 and 3 is 2 ^ 3 = 1, although both words count as true.
TEST(LogicBlocks, TruthOfTheirInputWords) {
  const struct {
    const char* type;
    std::vector<BoolWord> in;
    BoolWord out;
  } cases[] = {
      {"AND", {1, 1, 1}, 1},   {"AND", {1, 0, 1}, 0},  {"AND", {2, -1}, 1},  // any nonzero word is true
      {"OR", {0, 0, 0}, 0},    {"OR", {0, 0, 4}, 1},   {"NAND", {1, 1}, 0},   {"NAND", {1, 0, 1}, 1},
      {"NOR", {0, 0, 0}, 1},   {"NOR", {0, 3}, 0},     {"NOT", {0}, 1},       {"NOT", {5}, 0},
      {"XOR", {1, 0}, 1},      {"XOR", {1, 1}, 0},     {"XOR", {2, 3}, 1},  // bitwise on the words
      {"XNOR", {1, 1}, 1},     {"XNOR", {0, 1}, 0},    {"XNOR", {1, 2}, 0},  // equal words, not truths
  };
  for (auto c : cases) {
    // 9 is neither 0 nor 1, so a block that leaves its output alone fails.
    BoolWord out = 9;
    TestBlock(c.type, inputRepeat(c.type, c.in.size())).bind(c.type, out).bindInputs(c.in).run();
    EXPECT_EQ(out, c.out) << c.type << " of " << c.in.size() << " inputs, first " << c.in[0];
  }
}

}  // namespace
