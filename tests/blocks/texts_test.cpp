#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/blocks/blocktest.h"

namespace {

// The whole variable: the text, then zeros to the last byte.
void expectText(const StoreString& s, const char* text) {
  EXPECT_STREQ(s, text);
  for (std::size_t i = std::strlen(s); i < sizeof s; ++i) EXPECT_EQ(s[i], '\0') << "byte " << i;
}

TEST(TextByNumber, ShowsTheKeysTextElseTheDefault) {
  StoreString out, deflt = "Not Inhibited";
  StoreString texts[3] = {"No AUX Configured", "Unit is TRIPPED", "Keyed explicitly"};
  std::int32_t in = 0, key3 = -4;
  TestBlock block("I_TO_STR", 3);
  block.bind("I_TO_STR", out).bind("IN", in).bind("DEFAULT", deflt).bindEach("TEXT", texts);
  block.bind("KEY_3", key3);  // KEY_1 and KEY_2 unwired: the keys are 1 and 2
  const struct {
    std::int32_t in;
    const char* text;
  } cases[] = {
      {1, "No AUX Configured"}, {2, "Unit is TRIPPED"}, {-4, "Keyed explicitly"},
      {3, "Not Inhibited"},  // entry 3 has its own key
      {0, "Not Inhibited"},   {-1, "Not Inhibited"},  {std::numeric_limits<std::int32_t>::min(), "Not Inhibited"},
  };
  std::memset(out, 'X', sizeof out);  // garbage, even without a NUL: the block rewrites it all
  for (const auto& c : cases) {
    in = c.in;
    block.run();
    expectText(out, c.text);
  }
}

TEST(TextByNumber, UnwiredDefaultIsEmpty) {
  StoreString out = "left over", text = "one";
  std::int32_t in = 9;
  TestBlock block("I_TO_STR", 1);
  block.bind("I_TO_STR", out).bind("IN", in).bindEach("TEXT", &text);
  block.run();
  expectText(out, "");
}

// A text of 39 characters fills the variable exactly; one without a NUL in its 40 bytes is cut
// to 39 and still ends in a NUL.
TEST(TextByNumber, CopiesAtMost39Characters) {
  StoreString out, texts[2];
  const std::string full(39, 'a');
  std::memcpy(texts[0], full.c_str(), 40);
  std::memset(texts[1], 'b', sizeof texts[1]);
  std::int32_t in = 1;
  TestBlock block("I_TO_STR", 2);
  block.bind("I_TO_STR", out).bind("IN", in).bindEach("TEXT", texts);
  block.run();
  EXPECT_EQ(std::string(out), full);
  in = 2;
  block.run();
  EXPECT_EQ(std::string(out), std::string(39, 'b'));
  EXPECT_EQ(out[39], '\0');
}

TEST(TextByCondition, FirstInputAtOneSelects) {
  StoreString out, deflt = "Auxiliary is Disabled";
  StoreString texts[5] = {"t1", "t2", "t3", "t4", "t5"};
  std::vector<BoolWord> in(5);
  std::int32_t msgSel = -1;
  TestBlock block("B_TO_STR", 5);
  block.bind("B_TO_STR", out).bind("MSG_SEL", msgSel).bind("DEFAULT", deflt);
  block.bindEach("IN", in.data()).bindEach("TEXT", texts);
  const struct {
    std::vector<BoolWord> in;
    const char* text;
    std::int32_t msgSel;
  } cases[] = {
      {{0, 1, 0, 0, 1}, "t2", 2},
      {{0, 0, 0, 0, 0}, "Auxiliary is Disabled", 0},
      {{0, 0, 2, 0, 1}, "t5", 5},  // only a word of 1 counts
      {{1, 1, 1, 1, 1}, "t1", 1},
  };
  for (const auto& c : cases) {
    in = c.in;
    block.run();
    expectText(out, c.text);
    EXPECT_EQ(msgSel, c.msgSel);
  }
}

TEST(WordUnpack, EachOutputIsOneBitFromTheLeastSignificant) {
  const struct {
    const char* type;
    int width;
    std::int32_t word;
    std::vector<int> set;  // numbers k of the outputs OUT_k_1 at 1
  } cases[] = {
      {"WORD_UNPACK_16", 16, 0x00018005, {1, 3, 16}},  // bit 16 has no output
      {"WORD_UNPACK_32", 32, static_cast<std::int32_t>(0x80000001u), {1, 32}},
      {"WORD_UNPACK_32", 32, 0x00000400, {11}},
      {"WORD_UNPACK_32", 32, 0, {}},
  };
  for (const auto& c : cases) {
    std::vector<BoolWord> out(c.width, 7);
    std::int32_t in = c.word;
    TestBlock block(c.type);
    for (int k = 1; k <= c.width; ++k) block.bind("OUT_" + std::to_string(k) + "_1", out[k - 1]);
    block.bind("IN", in);
    block.run();
    std::vector<BoolWord> expected(c.width, 0);
    for (int k : c.set) expected[k - 1] = 1;
    EXPECT_EQ(out, expected) << c.type << " word " << c.word;
  }
}

}  // namespace
