/*
 * Checks that the copying blocks, single and list, deliver each value type unchanged. Every output
 * starts out different from what is expected, so a missing write shows up. Reals are compared by
 * their bits and texts up to their NUL.
 */
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "tests/blocks/blocktest.h"

namespace {

TEST(NameBlocks, CopyEveryValueTypeUnchanged) {
  // A real keeps its exact bits: the sign of a zero, infinities, a not-a-number's payload.
  for (float x : {1.5f, -0.0f, kInf, -kInf, std::bit_cast<float>(0x7fc12345u), std::bit_cast<float>(0xffc00001u)}) {
    float in = x, out = 7.0f;
    TestBlock("A_NAME").bind("A_NAME", out).bind("IN", in).run();
    // An ordinary comparison would not do: a not-a-number never equals itself, and -0.0 equals
    // 0.0. The message prints the bits because a payload would not show in a printed float.
    EXPECT_TRUE(sameBits(out, x)) << std::bit_cast<std::uint32_t>(x);
  }
  for (std::int32_t x : {0, 1}) {
    std::int32_t in = x, out = 1 - x;
    TestBlock("B_NAME").bind("B_NAME", out).bind("IN", in).run();
    EXPECT_EQ(out, x);
  }
  std::int32_t i = std::numeric_limits<std::int32_t>::min(), iOut = 0;
  TestBlock("I_NAME").bind("I_NAME", iOut).bind("IN", i).run();
  EXPECT_EQ(iOut, i);
  TimeValue t{4000000000u, 999999u}, tOut{1, 1};
  TestBlock("T_NAME").bind("T_NAME", tOut).bind("IN", t).run();
  EXPECT_EQ(tOut.sec, t.sec);
  EXPECT_EQ(tOut.usec, t.usec);
}

TEST(NameBlocks, TextCopyEndsWithItsSource) {
  // 39 characters and the NUL fill the 40 bytes exactly.
  const std::string longest(39, 'L');
  for (const std::string& text : {std::string(), std::string("TURBINE"), longest}) {
    StoreString in{}, out{};
    // The last byte stays 0 from the initialiser, so the old text is itself terminated. The empty
    // source then passes only if its NUL is copied too.
    std::memset(out, 'x', sizeof out - 1);  // an older, longer text
    std::memcpy(in, text.c_str(), text.size() + 1);
    TestBlock("S_NAME").bind("S_NAME", out).bind("IN", in).run();
    EXPECT_EQ(std::string(out), text);
  }
  // A source without its NUL still leaves the output terminated within its 40 bytes.
  StoreString broken, out{};
  std::memset(broken, 'B', sizeof broken);
  TestBlock("S_NAME").bind("S_NAME", out).bind("IN", broken).run();
  // Building the string reads up to a NUL, so this relies on the block having ended the text at
  // byte 40.
  EXPECT_EQ(std::string(out), std::string(39, 'B'));
}

// The inputs of each list differ from one another, so swapped or repeated entries would be
// noticed.
TEST(ValueLists, EachEntryTakesItsOwnInput) {
  std::int32_t in[3] = {7, -8, 9}, list[3] = {};
  TestBlock("I_LIST", 3).bindEach("LIST", list).bindEach("IN", in).run();
  EXPECT_EQ(list[0], 7);
  EXPECT_EQ(list[1], -8);
  EXPECT_EQ(list[2], 9);

  float aIn[2] = {std::bit_cast<float>(0x7fc00042u), -0.0f}, aList[2] = {1, 1};
  TestBlock("A_LIST", 2).bindEach("LIST", aList).bindEach("IN", aIn).run();
  EXPECT_TRUE(sameBits(aList[0], aIn[0]));
  EXPECT_TRUE(sameBits(aList[1], -0.0f));

  StoreString sIn[2] = {"FIRST", "SECOND"}, sList[2] = {"old text one", "old"};
  TestBlock("S_LIST", 2).bindEach("LIST", sList).bindEach("IN", sIn).run();
  EXPECT_STREQ(sList[0], "FIRST");
  EXPECT_STREQ(sList[1], "SECOND");

  std::int32_t bIn[2] = {1, 0}, bList[2] = {0, 1};
  TestBlock("B_LIST", 2).bindEach("LIST", bList).bindEach("IN", bIn).run();
  EXPECT_EQ(bList[0], 1);
  EXPECT_EQ(bList[1], 0);
}

}  // namespace
