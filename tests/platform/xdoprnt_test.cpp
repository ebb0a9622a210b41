// The runtime's printf engine: conversions, field fitting and the bounds of its output area.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/timevalue.h"
#include "platform/xdoprnt.h"

namespace {

std::string fmt(const char* format, ...) {
  char area[kXdoprntArea + 1];
  va_list ap;
  va_start(ap, format);
  int n = _xdoprnt(format, ap, area);
  va_end(ap);
  return std::string(area, static_cast<std::size_t>(n));
}

struct FormatCase {
  std::string expected;
  std::string got;
};

void check(const std::vector<FormatCase>& cases) {
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(cases[i].got, cases[i].expected) << "case " << i;
  }
}

TEST(Xdoprnt, IntegersAndTheirFields) {
  check({
      {"-*3", fmt("%3d", -123)},
      {"  7", fmt("%3d", 7)},
      {"-07", fmt("%03d", -7)},
      {"-2147483648", fmt("%d", INT_MIN)},
      {"+5| 5|+5", fmt("%+d|% d|%+ d", 5, 5, 5)},
      {"-5", fmt("% d", -5)},
      {"4294967295", fmt("%u", -1)},
      {"0xff 0 0XFF", fmt("%#x %#x %#X", 255, 0, 255)},
      {"010 0", fmt("%#o %#o", 8, 0)},
      {"0x*def", fmt("%#6x", 0xabcdef)},     // the prefix stays in front of the mark
      {"*", fmt("%#1x", 255)},                // no room for the prefix beside the mark
      {"0x00ff", fmt("%#06x", 255)},          // zeros go between prefix and digits
      {"42   |", fmt("%-5d|", 42)},
      {"42   |", fmt("%-05d|", 42)},          // left-justified fields pad with spaces
      {"7   |   7", fmt("%*d|%*d", -4, 7, 4, 7)},
      {"7", fmt("%.3d", 7)},                  // integers ignore the precision
      {"5", fmt("%81d", 5)},                  // a width above 80 counts as none
      {std::string(79, ' ') + "5", fmt("%80d", 5)},
      {"-1", fmt("%ld", -1L)},
      {"12", fmt("%hd", 12)},
  });
}

TEST(Xdoprnt, TextsCharactersAndTruthValues) {
  check({
      {"   ab|ab   |   ab", fmt("%5s|%-5s|%05s", "ab", "ab", "ab")},
      {"abcdef", fmt("%2s", "abcdef")},  // never shortened for the width
      {"abc", fmt("%.3s", "abcdef")},
      {"(null)", fmt("%s", static_cast<const char*>(nullptr))},
      {"  x|  x|A", fmt("%3c|%03c|%c", 'x', 'x', 0x141)},
      {"TRUE false ON off", fmt("%B %b %K %k", 5, 0, -1, 0)},
      {"*SE", fmt("%3B", 0)},
      {"TR", fmt("%.2B", 1)},
      {"  TRUE", fmt("%6B", 1)},
  });
}

TEST(Xdoprnt, RealsUseFloat32Digits) {
  const double inf = std::numeric_limits<double>::infinity();
  check({
      {"1.50000", fmt("%f", 1.5)},
      {"-2.50000", fmt("%f", -2.5)},
      {"0.25", fmt("%.2f", 0.25)},
      {"3", fmt("%.0f", 2.5)},
      {"12345.6787", fmt("%.4f", 12345.6789)},  // the argument is taken as float32
      {"99999.0", fmt("%.1f", 99999.0)},
      {"1.234560e+5", fmt("%f", 123456.0)},     // beyond five integer places
      {"1.0e+5", fmt("%.1f", 100000.0)},
      {"1.234568e+4", fmt("%e", 12345.678)},
      {"1.234568E+4", fmt("%E", 12345.678)},
      {"1.23e-4", fmt("%.2e", 0.000123)},
      {"0.000000e+0", fmt("%e", 0.0)},
      {"1.000000e+38", fmt("%e", 1e39)},
      {"-1.000000e+38", fmt("%e", -inf)},
      {"nan", fmt("%f", std::nan(""))},
      {"-0001.50", fmt("%08.2f", -1.5)},
      {"+1.0", fmt("%+.1f", 1.0)},
      {"12345." + std::string(74, '0'), fmt("%.80f", 12345.0)},  // cut at 80 characters
  });
}

TEST(Xdoprnt, NarrowRealFieldsLoseDecimalsThenGetMarked) {
  check({
      {"123.45", fmt("%6.5f", 123.456)},
      {" 123", fmt("%4.5f", 123.456)},  // the '.' goes too, a space keeps the width
      {"*3", fmt("%2.5f", 123.456)},
      {"-*3", fmt("%3.2f", -123.0)},
      {"1.2e+4", fmt("%6e", 12345.678)},  // the exponent stays
      {"1e+4", fmt("%4e", 12345.678)},
      {" 1e+4", fmt("%5.1e", 12345.678)},
      {"*+4", fmt("%3e", 12345.678)},
  });
}

TEST(Xdoprnt, TimeValues) {
  const TimeValue epoch{0, 0};
  const TimeValue t{1711639154, 500000};  // 2024-03-28 15:19:14.5
  const TimeValue badUsec{0, 2500000};
  check({
      {"0:0:0.000", fmt("%t", &epoch)},
      {"00:00:00.0", fmt("%0.1t", &epoch)},
      {"  00:00:00.000", fmt("%014t", &epoch)},  // '0' is for the fields, not the padding
      {"24/3/28 15:19:14.500", fmt("%t", &t)},
      {"24/03/28 15:19:14.500", fmt("%0t", &t)},
      {"24/3/28 15:19:14", fmt("%.0t", &t)},
      {"24/3/28 15:19:14.500", fmt("%.5t", &t)},
      {"24/3/28 15:19:14.5", fmt("%18t", &t)},
      {"0:0:0.999", fmt("%t", &badUsec)},
      {"(null)", fmt("%t", static_cast<const TimeValue*>(nullptr))},
  });
}

TEST(Xdoprnt, OddFormats) {
  check({
      {"100%", fmt("100%%")},
      {"abc%", fmt("abc%-")},
      {"abc%", fmt("abc%")},
      {"%", fmt("%5.2")},
      {"y", fmt("%y")},
  });
}

// The area is 256 bytes; the caller's buffer 257 with the NUL. Heap buffers of exactly that size
// let the sanitizer catch any byte written beyond.
TEST(Xdoprnt, OutputStaysInsideItsArea) {
  std::vector<char> buffer(kXdoprntArea + 1);
  const std::string literals(300, 'a');
  EXPECT_EQ(QMIO_sprintf(buffer.data(), literals.c_str()), kXdoprntArea);
  EXPECT_EQ(buffer[kXdoprntArea], '\0');

  // A conversion starts only while 80 bytes remain; nothing after it is copied either.
  std::string at176 = std::string(176, 'a') + "%d|";
  std::string at177 = std::string(177, 'a') + "%d|";
  EXPECT_EQ(fmt(at176.c_str(), 42), std::string(176, 'a') + "42|");
  EXPECT_EQ(fmt(at177.c_str(), 42), std::string(177, 'a'));

  // Fields that would run past the end are cut at it.
  const std::string longText(300, 's');
  std::string withText = std::string(176, 'a') + "%s";
  EXPECT_EQ(QMIO_sprintf(buffer.data(), withText.c_str(), longText.c_str()), kXdoprntArea);
  std::string withReal = std::string(176, 'a') + "%.80f";
  EXPECT_EQ(QMIO_sprintf(buffer.data(), withReal.c_str(), -1.5), kXdoprntArea);
  EXPECT_EQ(buffer[kXdoprntArea], '\0');
}

TEST(Xdoprnt, BoundedFormStopsAtTheCallersSize) {
  char small[8];
  EXPECT_EQ(QMIO_snprintf(small, sizeof small, "%d", 123456789), 7);
  EXPECT_STREQ(small, "1234567");
  EXPECT_EQ(QMIO_snprintf(small, 0, "%d", 1), 0);
  EXPECT_EQ(QMIO_snprintf(small, sizeof small, "_ub%d", 164), 6);
  EXPECT_STREQ(small, "_ub164");
}

}  // namespace
