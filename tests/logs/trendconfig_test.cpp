// The trend configuration file's line reader and line splitter, and the decimal conversion of the
// same unit, on a fresh disk.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "logs/trendlog.h"
#include "platform/qmosfile.h"
#include "tests/platform/file_layer_fixture.h"

namespace {

using disk_fixture::hostWrite;

// Collects what ReadLine returns together with the text it leaves: 1 for a whole line, -1 for one
// cut to fit, 0 when there is nothing more.
struct TrendConfigLines : file_layer::FileLayer {
  // The lines as the reader hands them out, each with its result.
  std::vector<std::pair<std::int32_t, std::string>> read(const std::string& bytes) {
    hostWrite(app("lines.txt"), bytes);
    // ReadLine is given only the file and the line buffer, so what it has read ahead outlives a
    // call; the reset keeps one case's bytes out of the next.
    ResetConfigurationReader();
    const std::int32_t file = QMOS_OpenFileRead("lines.txt");
    std::vector<std::pair<std::int32_t, std::string>> out;
    char line[kTrendLineBytes];
    // Only 0 ends the loop, so a cut line (-1) is kept and reading goes on behind it.
    for (std::int32_t r; (r = ReadLine(file, line)) != 0;) out.emplace_back(r, line);
    closeAfterReading(file);
    return out;
  }
};

TEST_F(TrendConfigLines, LineEndsLongLinesAndNulBytes) {
  using Lines = std::vector<std::pair<std::int32_t, std::string>>;
  // CR and LF each end a line, so a CRLF pair yields an extra empty line, still with result 1.
  EXPECT_EQ(read("a b\r\nc d\n"), (Lines{{1, "a b"}, {1, ""}, {1, "c d"}}));
  // A NUL ends a line just as LF does.
  EXPECT_EQ(read(std::string("x\0y\n", 4)), (Lines{{1, "x"}, {1, "y"}}));
  // Reading the 300-character line over the reader's 256-byte refills: cut at 255, reported -1.
  EXPECT_EQ(read(std::string(300, 'L') + "\nnext"), (Lines{{-1, std::string(255, 'L')}, {1, "next"}}));
  // A NUL at the very start gives 0, which reads as the end of the file, so "rest" is never seen.
  EXPECT_EQ(read(std::string("\0rest", 5)), Lines{});
}

TEST(TrendConfigSplit, TagDetailAndComments) {
  const struct {
    const char* line;
    std::int32_t result;
    const char* tag;
    const char* detail;
  } cases[] = {
      {"  SHEET.BLK.OUT \t Display  Name  ", 1, "SHEET.BLK.OUT", "Display  Name  "},
      {"[Revision] R7", 1, "[Revision]", "R7"},
      {"ONEWORD", 0, "ONEWORD", ""},
      {"[Revision]   ", 0, "[Revision]", ""},
      {"#SHEET.BLK.OUT name", 1, "#SHEET.BLK.OUT", "name"},
      {"A23456789012345678901234567890123456789012345678901234567890X name", -2,
       "A23456789012345678901234567890123456789012345678901234567890X", "name"},
  };
  for (const auto& c : cases) {
    char tag[kTrendLineBytes];
    char detail[kTrendLineBytes];
    // Result 1 means tag and detail, 0 a tag alone, -2 an overlong tag, with both texts still
    // filled in. Leading blanks go, while blanks inside and after the detail stay.
    EXPECT_EQ(ExtractDetailAndTag(c.line, tag, detail), c.result) << c.line;
    EXPECT_STREQ(tag, c.tag) << c.line;
    EXPECT_STREQ(detail, c.detail) << c.line;
  }
  // Blank lines count as comments, and a single slash as first non-blank character is enough.
  for (const char* comment : {"", " \t ", "// note", "   /x"}) EXPECT_EQ(isCommentLine(comment), 1) << comment;
  for (const char* line : {"#x", ";x", "a /b"}) EXPECT_EQ(isCommentLine(line), 0) << line;
}

TEST(TrendConfigSplit, DecimalTextSkipsMinusSignsAndChecksNothing) {
  const struct {
    const char* text;
    std::uint32_t value;
  } cases[] = {{"123", 123}, {"-123", 123}, {"1-2-3", 123}, {"", 0}, {"12a", 169}, {"4294967296", 0}};
  // Each character adds its code less that of '0' to ten times the sum: 'a' is 97 - 48 = 49, so
  // "12a" gives 120 + 49 = 169. The sum wraps at 32 bits, so 4294967296 gives 0.
  for (const auto& c : cases) EXPECT_EQ(vornStrtoI(c.text), c.value) << c.text;
}

}  // namespace
