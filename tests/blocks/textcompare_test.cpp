#include <cstring>

#include "tests/blocks/blocktest.h"

namespace {

TEST(TextEqual, WholeTextsOnly) {
  const struct {
    const char* a;
    const char* b;
    BoolWord eq;
  } cases[] = {
      {"RERIZO", "RERIZO", 1},   {"RERIZO", "RERIZO ", 0}, {"RERIZO", "RERIZ", 0},
      {"RERIZO", "rerizo", 0},   {"", "", 1},              {"", "RERIZO", 0},
      {"RERIZO-XT", "RERIZO", 0},
  };
  for (const auto& c : cases) {
    StoreString a{}, b{};
    std::strcpy(a, c.a);
    std::strcpy(b, c.b);
    BoolWord eq = 7;
    TestBlock block("S_EQ");
    block.bind("EQ", eq).bind("IN_1", a).bind("IN_2", b);
    block.run();
    EXPECT_EQ(eq, c.eq) << '"' << c.a << "\" vs \"" << c.b << '"';
  }
}

// Bytes behind the NUL are left-overs of a longer text and do not count; a field without a NUL
// compares all its 40 bytes.
TEST(TextEqual, StopsAtTheNulOrTheFieldsEnd) {
  StoreString a, b;
  std::memset(a, 'x', sizeof a);
  std::memset(b, 'y', sizeof b);
  std::strcpy(a, "AB");
  std::strcpy(b, "AB");
  BoolWord eq = 0;
  TestBlock block("S_EQ");
  block.bind("EQ", eq).bind("IN_1", a).bind("IN_2", b);
  block.run();
  EXPECT_EQ(eq, 1);
  std::memset(a, 'z', sizeof a);
  std::memset(b, 'z', sizeof b);
  block.run();
  EXPECT_EQ(eq, 1);
  b[sizeof b - 1] = 'q';
  block.run();
  EXPECT_EQ(eq, 0);
}

}  // namespace
