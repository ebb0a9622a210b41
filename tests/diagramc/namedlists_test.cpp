// A block wired from a named list is the block wired line by line: the generated application is
// the same, byte for byte, wherever the list stands and however its entries are written.
#include <gtest/gtest.h>

#include <string>

#include "tests/diagramc/generated_files.h"

namespace {

TEST(NamedLists, ABlockWiredFromAListGeneratesAsTheLinesItStandsFor) {
  // Ranges, repeats, a tunable (one of each block that uses the list) and a reference, over two
  // lines with a comment; the list serves a second sheet and a block without a count; a use stands
  // before and after the block's other input.
  const std::string withLists =
      "sheet A\n"
      "list CODES = 3..5, 9 x 2,   # the last two codes are spares\n"
      "  tune 2 [0, 10], B.K.A_NAME\n"
      "list TEXTS = \"a, b\", \"c\" x 2\n"
      "block M A_MUX_N[7] @R10.1\n"
      "  SEL = 1\n"
      "  IN_* = list CODES\n"
      "block N A_MUX_N[7] @R10.2\n"
      "  IN_* = list CODES\n"
      "  SEL = 2\n"
      "block T S_MUX_N[3] @R10.2\n"
      "  SEL = 1\n"
      "  IN_* = list TEXTS\n";
  const std::string otherSheet =
      "sheet B\n"
      "block K A_NAME @R10.1\n"
      "  IN = 1\n"
      "block P A_MUX_N @R10.1\n"
      "  SEL = 3\n"
      "  IN_* = list CODES\n";
  const std::string codes =
      "  IN_1 = 3\n  IN_2 = 4\n  IN_3 = 5\n  IN_4 = 9\n  IN_5 = 9\n  IN_6 = tune 2 [0, 10]\n  IN_7 = B.K.A_NAME\n";
  const std::string writtenOut =
      "sheet A\n"
      "block M A_MUX_N[7] @R10.1\n  SEL = 1\n" + codes +
      "block N A_MUX_N[7] @R10.2\n" + codes + "  SEL = 2\n"
      "block T S_MUX_N[3] @R10.2\n  SEL = 1\n  IN_1 = \"a, b\"\n  IN_2 = \"c\"\n  IN_3 = \"c\"\n";
  std::string otherOut = otherSheet;
  otherOut.replace(otherOut.find("  IN_* = list CODES\n"), std::string::npos, codes);

  const auto listed = diagramc_test::generatedFiles({{"A.sheet", withLists}, {"B.sheet", otherSheet}}, "", "lists_a");
  const auto lines = diagramc_test::generatedFiles({{"A.sheet", writtenOut}, {"B.sheet", otherOut}}, "", "lists_b");
  ASSERT_GE(listed.size(), 10u);
  EXPECT_EQ(listed, lines);
  // The tunable entry made one variable of each of the three blocks.
  const std::string& names = listed.at("app_service.cpp");
  for (const char* name : {"\"A.M.IN_6\"", "\"A.N.IN_6\"", "\"B.P.IN_6\""})
    EXPECT_NE(names.find(name), std::string::npos) << name;
}

}  // namespace
