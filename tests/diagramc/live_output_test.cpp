// An output marked `live` is read by the other groups where it stands: no exchange slot, no copy in
// a mover, and the reader's frame points at the output's own element.
#include <gtest/gtest.h>

#include <string>

#include "tests/diagramc/generated_files.h"

namespace {

TEST(LiveOutputs, SlowerReadersTakeTheWordItselfAndTheMoversCarryNone) {
  auto source = [](const std::string& marking) {
    return "sheet A\n"
           "block FAST I_NAME @R10.1\n"
           "  IN = tune 3 [0, 9]\n" +
           marking +
           "block COPIED I_NAME @R10.1\n"
           "  IN = tune 4 [0, 9]\n";
  };
  const std::string readers =
      "sheet B\n"
      "block SLOW I_NAME @R160.1\n"
      "  IN = A.FAST.I_NAME\n"
      "block OTHER I_NAME @R160.1\n"
      "  IN = A.COPIED.I_NAME\n";
  const auto plain = diagramc_test::generatedFiles({{"A.sheet", source("")}, {"B.sheet", readers}}, "", "live_plain");
  const auto live =
      diagramc_test::generatedFiles({{"A.sheet", source("  live I_NAME\n")}, {"B.sheet", readers}}, "", "live_marked");
  ASSERT_TRUE(plain.count("app_movers.cpp") && live.count("app_movers.cpp") && live.count("app_R160.cpp"));
  auto copies = [](const std::string& movers) {
    int n = 0;
    for (std::size_t at = movers.find("dn_i["); at != std::string::npos; at = movers.find("dn_i[", at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(copies(plain.at("app_movers.cpp")), 2);
  EXPECT_EQ(copies(live.at("app_movers.cpp")), 1) << "only the unmarked output crosses through a slot";
  // SLOW's frame is its output, then its input: FAST's own element (its record says which).
  const std::string& tables = live.at("app_tables.cpp");
  const std::size_t record = tables.find("\"FAST.I_NAME\"");
  ASSERT_NE(record, std::string::npos);
  const std::size_t at = tables.rfind("&mr_i[", record);
  const std::string fastWord = tables.substr(at, tables.find(']', at) + 1 - at);
  const std::string& slow = live.at("app_R160.cpp");
  const std::size_t frame = slow.find("// B.SLOW");
  ASSERT_NE(frame, std::string::npos);
  const std::string slowFrame = slow.substr(frame, slow.find('\n', slow.find('\n', frame) + 1) - frame);
  EXPECT_NE(slowFrame.find(", " + fastWord), std::string::npos) << slowFrame << " should read " << fastWord;
  EXPECT_NE(slow.find("&dn_i[0]"), std::string::npos) << "OTHER still reads its slot";
}

}  // namespace
