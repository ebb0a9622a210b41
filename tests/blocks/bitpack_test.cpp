#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "tests/blocks/blocktest.h"

namespace {

// A register read as a real: truncated, below -32768 all flags 0, above 65534 all 1, else its low
// 16 bits, in either bit order.
TEST(RegisterUnpack, TruncatesAndKeepsTheLow16BitsInBothOrders) {
  const struct {
    float in;
    std::uint32_t bits;  // the flags, bit 0 first
  } cases[] = {
      {0.0f, 0x0000},      {1.0f, 0x0001},      {1.9f, 0x0001},      {-0.9f, 0x0000},
      {0x8000, 0x8000},    {-1.0f, 0xFFFF},     {-32768.0f, 0x8000}, {-32768.5f, 0x8000},
      {-32769.0f, 0x0000}, {65534.0f, 0xFFFE},  {65534.9f, 0xFFFE},  {65535.0f, 0xFFFF},
      {70000.0f, 0xFFFF},  {3e9f, 0xFFFF},      {-3e9f, 0x0000},     {kNaN, 0x0000},
      {kInf, 0xFFFF},      {-kInf, 0x0000},     {12345.0f, 12345},
  };
  for (const char* type : {"A_WORD_UNPACK_16", "A_WORD_UNPACK_16_MSB"}) {
    const bool msbFirst = std::string(type).ends_with("_MSB");
    for (const auto& c : cases) {
      std::vector<BoolWord> out(16, 7);
      float in = c.in;
      TestBlock block(type);
      for (int k = 1; k <= 16; ++k) block.bind("OUT_" + std::to_string(k) + "_1", out[k - 1]);
      block.bind("IN", in).run();
      for (int k = 1; k <= 16; ++k) {
        const int bit = msbFirst ? 16 - k : k - 1;
        EXPECT_EQ(out[k - 1], static_cast<BoolWord>((c.bits >> bit) & 1u)) << type << " " << c.in << " OUT_" << k;
      }
    }
  }
}

// Both forms of the bit pack over the same inputs; -1 marks an input left unwired (read as 0).
TEST(BitPack, SumsThePowersOfTwoOfTheTrueInputs) {
  const struct {
    std::vector<BoolWord> in;
    std::int32_t sum;
  } cases[] = {
      {{0, 0, 0}, 0},
      {{1, 0, 0}, 1},
      {{0, 1, 1}, 6},
      {{1, 1, 1}, 7},
      {{2, 5, 0}, 3},
      {{1, 1, 0, -1, -1, 1}, 35},  // a command word: bits 3 and 4 unwired
      {{-1, -1, 1}, 4},
      {std::vector<BoolWord>(24, 1), 0xFFFFFF},
  };
  for (const auto& c : cases) {
    for (const bool real : {true, false}) {
      std::vector<BoolWord> in = c.in;
      float out = -1;
      std::int32_t word = -1;
      TestBlock block(real ? "BIT_PACK" : "I_BIT_PACK", static_cast<int>(in.size()));
      if (real)
        block.bind("OUT_1", out);
      else
        block.bind("I_OUT", word);
      for (std::size_t k = 0; k < in.size(); ++k)
        if (in[k] != -1) block.bind("B_IN_" + std::to_string(k + 1), in[k]);
      block.run();
      if (real)
        EXPECT_EQ(out, static_cast<float>(c.sum)) << in.size() << " inputs";
      else
        EXPECT_EQ(word, c.sum) << in.size() << " inputs";
    }
  }
}

// The integer form's 32nd input is the word's sign bit.
TEST(BitPack, TheIntegerFormFillsTheWholeWord) {
  for (const auto& [top, all] : {std::pair{1, -1}, std::pair{0, 0x7FFFFFFF}}) {
    std::vector<BoolWord> in(32, 1);
    in[31] = top;
    std::int32_t word = 0;
    TestBlock block("I_BIT_PACK", 32);
    block.bind("I_OUT", word).bindEach("B_IN", in.data()).run();
    EXPECT_EQ(word, all);
  }
}

// The low byte of the input, whatever lies above it and whatever its sign.
TEST(ByteUnpack, GivesBitsZeroToSeven) {
  const struct {
    std::int32_t in;
    std::uint32_t bits;  // the flags, bit 0 first
  } cases[] = {
      {0, 0x00},     {1, 0x01},  {0x15, 0x15},   {0x80, 0x80}, {0xFF, 0xFF},
      {0x100, 0x00}, {0x1A5, 0xA5}, {-1, 0xFF}, {-256, 0x00}, {std::numeric_limits<std::int32_t>::min(), 0x00},
  };
  for (const auto& c : cases) {
    std::vector<BoolWord> out(8, 7);
    std::int32_t in = c.in;
    TestBlock block("BYTE_UNPACK");
    for (int k = 1; k <= 8; ++k) block.bind("B_OUT_" + std::to_string(k), out[k - 1]);
    block.bind("IN", in).run();
    for (int k = 1; k <= 8; ++k)
      EXPECT_EQ(out[k - 1], static_cast<BoolWord>((c.bits >> (k - 1)) & 1u)) << c.in << " B_OUT_" << k;
  }
}

}  // namespace
