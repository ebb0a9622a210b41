// Formatted and typed writes to a device: what reaches the driver, byte for byte.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/qmiodev.h"

namespace {

// Registers a capturing write function for the Udp family and compares what the formatted and
// typed device writers send to it with the exact expected text. Each test calls a QMIO_devPrintf,
// QMIO_devPuts or QMIO_devPut_ function; the capture appends the bytes to a shared list, and out()
// checks that exactly one write was made and empties the list for the next call. The fixture sets
// the driver up before each test and takes it away afterwards.
constexpr std::int32_t kDev = 4;  // a UDP entry; the capturing driver stands in for the socket
// No text whose result is compared with this is 17 bytes long, so a writer that answered its own
// length instead of the driver's result would fail.
constexpr std::int32_t kWriteResult = 17;

std::vector<std::string> written;

std::int32_t captureWrite(DevTabEntry*, const void* buffer, std::int32_t length) {
  written.emplace_back(static_cast<const char*>(buffer), static_cast<std::size_t>(length));
  return kWriteResult;
}

struct DevWriters : ::testing::Test {
  void SetUp() override {
    written.clear();
    QMIO_devRegisterDriver(DevFamily::Udp, DevDriver{.write = captureWrite});
  }
  // The registration outlives the fixture object, so an empty driver takes the place of the
  // capture.
  void TearDown() override { QMIO_devRegisterDriver(DevFamily::Udp, DevDriver{}); }

  // The one write a writer made.
  std::string out() {
    EXPECT_EQ(written.size(), 1u);
    std::string text = written.empty() ? "<none>" : written.front();
    written.clear();
    return text;
  }
};

TEST_F(DevWriters, PrintfAndPutsWriteTheirText) {
  // The answer is the length of the formatted text, 8, and not the driver's 17; QMIO_devPuts
  // passes the driver's result on.
  EXPECT_EQ(QMIO_devPrintf(kDev, "%d-%s %B", 7, "x", 1), 8);
  EXPECT_EQ(out(), "7-x TRUE");
  EXPECT_EQ(QMIO_devPuts(kDev, "hello"), kWriteResult);
  EXPECT_EQ(out(), "hello");
  EXPECT_EQ(QMIO_devPuts(kDev, nullptr), QMIO_REFUSED);
  EXPECT_TRUE(written.empty());
  // A device outside the table: the formatted length, and nothing written anywhere.
  EXPECT_EQ(QMIO_devPrintf(10, "abc"), 3);
  EXPECT_EQ(QMIO_devPuts(-1, "abc"), QMIO_REFUSED);
  EXPECT_TRUE(written.empty());
}

TEST_F(DevWriters, TypedValuesRightJustified) {
  struct Row {
    std::int32_t (*put)();
    const char* expected;
  };
  // Texts that are too wide keep their head, numbers their tail: OFF in 2 places gives OF, but
  // -123 in 3 gives *23, the star marking the lost characters. TRUE is padded to the width of
  // FALSE, so 3 places hold a blank and TR.
  const Row rows[] = {
      {[] { return QMIO_devPut_char(kDev, 'x', 3); }, "  x"},
      {[] { return QMIO_devPut_char(kDev, 'x', 0); }, "x"},
      {[] { return QMIO_devPut_dig(kDev, 1, 0); }, " ON"},
      {[] { return QMIO_devPut_dig(kDev, 0, 2); }, "OF"},
      {[] { return QMIO_devPut_dig(kDev, 1, 5); }, "   ON"},
      {[] { return QMIO_devPut_bool(kDev, 0, -1); }, "FALSE"},
      {[] { return QMIO_devPut_bool(kDev, 7, 3); }, " TR"},
      {[] { return QMIO_devPut_int(kDev, 42, 5); }, "   42"},
      {[] { return QMIO_devPut_int(kDev, -123, 3); }, "*23"},
      {[] { return QMIO_devPut_int(kDev, INT_MIN, 0); }, "-2147483648"},
      {[] { return QMIO_devPut_strn(kDev, "ab", 4); }, "  ab"},
      {[] { return QMIO_devPut_strn(kDev, "abcdef", 3); }, "abc"},
      {[] { return QMIO_devPut_strn(kDev, "abcdef", 0); }, "abcdef"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.put(), kWriteResult) << row.expected;
    EXPECT_EQ(out(), row.expected);
  }
}

TEST_F(DevWriters, RealsLoseDecimalsBeforeTheMark) {
  struct Row {
    int decimals;
    int width;
    double value;
    const char* expected;
  };
  const Row rows[] = {
      {3, 7, 123.456, "123.456"},
      {3, 5, 123.456, "123.4"},   // cut, not rounded
      {3, 4, 123.456, " 123"},    // a '.' left last goes too
      {3, 2, 123.456, "*3"},
      {-1, 0, 1.5, "1.50"},       // a negative count counts as 2
      {0, 3, 7.6, "  8"},         // fixed point rounds
      {2, 0, -2.25, "-2.25"},
      {2, 0, 123456.0, "1.23E+05"},  // scientific digits are not rounded
      {2, 0, 1e39, "1.0E38"},
      {2, 8, -1e39, " -1.0E38"},
  };
  for (const Row& row : rows) {
    static_cast<void>(QMIO_devPut_real(kDev, row.decimals, row.width, row.value));
    EXPECT_EQ(out(), row.expected) << row.value << " width " << row.width;
  }
}

TEST_F(DevWriters, ClockTimesShrinkTheirDecimalsToFit) {
  const std::uint32_t t = 1711639154;  // 2024-03-28 15:19:14
  struct Row {
    std::uint32_t seconds;
    int width;
    const char* expected;
  };
  const Row rows[] = {
      {t, 23, " 2024/3/28 15:19:14.500"},
      {t, 20, "2024/3/28 15:19:14.5"},
      {t, 18, "2024/3/28 15:19:14"},
      {t, 16, "*4/3/28 15:19:14"},
      {3661, 0, "         1:01:01.500"},  // 1970: no date
  };
  for (const Row& row : rows) {
    static_cast<void>(QMIO_devPut_wtimer(kDev, row.seconds, 500000, row.width));
    EXPECT_EQ(out(), row.expected) << row.width;
  }
  // Even with a valid device and time this writer answers 0 and sends nothing to the driver.
  EXPECT_EQ(QMIO_devPut_dtimer(kDev, t, 0, 20), 0);
  EXPECT_TRUE(written.empty());
}

TEST_F(DevWriters, WidthsBeyondTheLocalAreaAreCut) {
  static_cast<void>(QMIO_devPut_char(kDev, 'x', 1000));
  // Padding stops at 256 characters in total: 255 blanks and the x.
  EXPECT_EQ(out(), std::string(255, ' ') + "x");
  static_cast<void>(QMIO_devPut_int(kDev, 1, 1000));
  EXPECT_EQ(out().size(), 256u);
  static_cast<void>(QMIO_devPut_wtimer(kDev, 0, 0, 1000));
  EXPECT_EQ(out().size(), 256u);
  const std::string longText(1000, 'z');
  static_cast<void>(QMIO_devPut_strn(kDev, longText.c_str(), 0));
  EXPECT_EQ(out(), longText);  // a whole text needs no local copy
}

}  // namespace
