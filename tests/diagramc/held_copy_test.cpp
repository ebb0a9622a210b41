// An output marked `held` is copied for the group named whether or not a block of that group reads
// it, and the table of held copies names the slot the runtime reads; a copy that a reader already
// makes is named, not made twice.
#include <gtest/gtest.h>

#include <string>

#include "tests/diagramc/generated_files.h"

namespace {

using diagramc_test::occurrences;

TEST(HeldCopies, TheMoverCopiesAHeldOutputForItsGroupAndTheTableNamesTheSlot) {
  const std::string sheet =
      "sheet A\n"
      "block CODE I_NAME @R160.1\n"
      "  IN = tune 2 [0, 3]\n"
      "  held I_NAME @R10\n"
      "block PULSE B_NAME @R80.1\n"
      "  IN = const 1\n"
      "  held B_NAME @R20\n"
      "block READ I_NAME @R10.1\n"
      "  IN = B.SHARED.I_NAME\n";
  const std::string other =
      "sheet B\n"
      "block SHARED I_NAME @R160.1\n"
      "  IN = tune 5 [0, 9]\n"
      "  held I_NAME @R10\n";
  const auto files = diagramc_test::generatedFiles({{"A.sheet", sheet}, {"B.sheet", other}}, "", "held_copies");
  ASSERT_TRUE(files.count("app_movers.cpp"));
  const std::string& movers = files.at("app_movers.cpp");
  // CODE and SHARED each cross once to the 10 ms group, PULSE to the 20 ms group: three copies,
  // though only SHARED has a reading block.
  EXPECT_EQ(occurrences(movers, "  up_i["), 2) << movers;
  EXPECT_EQ(occurrences(movers, "  up_b["), 1) << movers;
  const std::size_t table = movers.find("const HeldCopy _held_copies[] = {");
  ASSERT_NE(table, std::string::npos);
  const std::string held = movers.substr(table);
  EXPECT_NE(held.find("{\"A.CODE.I_NAME\", 'I', 0, &up_i["), std::string::npos) << held;
  EXPECT_NE(held.find("{\"A.PULSE.B_NAME\", 'B', 1, &up_b[0]}"), std::string::npos) << held;
  EXPECT_NE(held.find("{\"B.SHARED.I_NAME\", 'I', 0, &up_i["), std::string::npos) << held;
  EXPECT_EQ(occurrences(held, "    {\""), 3) << held;
  // The reader of SHARED and the table name the same slot.
  const std::size_t shared = held.find("\"B.SHARED.I_NAME\"");
  const std::size_t slotAt = held.find("&up_i[", shared);
  const std::string slot = held.substr(slotAt + 1, held.find(']', slotAt) - slotAt);
  ASSERT_TRUE(files.count("app_R10.cpp"));
  EXPECT_NE(files.at("app_R10.cpp").find("&" + slot), std::string::npos) << slot;
  EXPECT_EQ(occurrences(movers, slot + " = "), 1) << "one copy of SHARED";
}

}  // namespace
