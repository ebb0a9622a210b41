// The same sheets give the same generated files, byte for byte, and so the same build date: an EE
// file written by one build is taken by a clean rebuild. A changed table gets a new date.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/diagramc/generated_files.h"
#include "tools/diagramc/builddate.h"

namespace {

using namespace diagramc;

const char* const kSampleSheet =
    "sheet A\n"
    "block X A_NAME @R10.1\n"
    "  IN = tune 0.5 [0, 10]\n"
    "block Y ADD @R20.1\n"
    "  IN_1 = X.A_NAME\n"
    "  IN_2 = B.Z.OUT\n";

// Generates the application of one sheet into a folder of its own; the files by name.
std::map<std::string, std::string> generate(const std::string& sheet, const std::string& folder) {
  return diagramc_test::generatedFiles({{"A.sheet", sheet}}, "B.Z.OUT real R20 = 101\n", folder);
}

std::string coderDate(const std::map<std::string, std::string>& files) {
  const std::string& tables = files.at("app_tables.cpp");
  const std::string key = "_CdrDate = \"";
  const std::size_t at = tables.find(key);
  return at == std::string::npos ? "" : tables.substr(at + key.size(), 19);
}

TEST(Reproducible, TheSameSheetsGiveTheSameFilesAndDate) {
  const auto first = generate(kSampleSheet, "repro_a");
  const auto second = generate(kSampleSheet, "repro_b");
  ASSERT_GE(first.size(), 10u);
  EXPECT_EQ(first, second);
  std::time_t at = 0;
  ASSERT_TRUE(parseCoderDate(coderDate(first), &at));
  EXPECT_GE(at, 946684800);   // 2000-01-01
  EXPECT_LT(at, 1577836800);  // 2020-01-01
  // Every file that names the date names the same one.
  EXPECT_NE(first.at("app_service.cpp").find("REPRO " + coderDate(first)), std::string::npos);
}

TEST(Reproducible, AChangedTableGetsANewDateAndAChangedCommentDoesNot) {
  const std::string date = coderDate(generate(kSampleSheet, "repro_a"));
  EXPECT_NE(coderDate(generate(std::string(kSampleSheet) + "block W B_NAME @R10.1\n  IN = 1\n", "repro_c")), date);
  std::string tuned = kSampleSheet;
  tuned.replace(tuned.find("0.5"), 3, "0.6");
  EXPECT_NE(coderDate(generate(tuned, "repro_d")), date);
  EXPECT_EQ(coderDate(generate("# only a comment more\n" + std::string(kSampleSheet), "repro_e")), date);
}

TEST(Reproducible, SourceDateEpochIsWholeSecondsSince1970) {
  std::time_t at = 7;
  ASSERT_TRUE(parseSourceDateEpoch("1711639154", &at));
  EXPECT_EQ(coderDateText(at), "2024-03-28 15.19.14");
  ASSERT_TRUE(parseSourceDateEpoch("0", &at));
  EXPECT_EQ(at, 0);
  for (const char* bad : {"", "-1", "+5", "1711639154 ", "17e8", "0x10", "253402300800", "99999999999999"}) {
    at = 7;
    EXPECT_FALSE(parseSourceDateEpoch(bad, &at)) << bad;
    EXPECT_EQ(at, 7) << bad;
  }
}

}  // namespace
