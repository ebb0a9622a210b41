#include "platform/calendar.h"

#include <gtest/gtest.h>

#include "tests/platform/civil_time.h"

#include <ctime>

namespace {


CalendarTime record(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  CalendarTime t{};
  t.year = static_cast<std::uint16_t>(year);
  t.month = static_cast<std::uint16_t>(month);
  t.day = static_cast<std::uint16_t>(day);
  t.hour = static_cast<std::uint16_t>(hour);
  t.minute = static_cast<std::uint16_t>(minute);
  t.second = static_cast<std::uint16_t>(second);
  return t;
}

TEST(Calendar, TohmsAcrossYearAndLeapBoundaries) {
  const struct {
    std::uint32_t seconds;
    Civil want;
  } cases[] = {
      {0, {1970, 1, 1, 0, 0, 0, 5}},
      {31535999, {1970, 12, 31, 23, 59, 59, 5}},
      {31536000, {1971, 1, 1, 0, 0, 0, 6}},
      {68169600, {1972, 2, 29, 0, 0, 0, 3}},
      {68256000, {1972, 3, 1, 0, 0, 0, 4}},
      {94694399, {1972, 12, 31, 23, 59, 59, 1}},
      {94694400, {1973, 1, 1, 0, 0, 0, 2}},
      {946684799, {1999, 12, 31, 23, 59, 59, 6}},
      {951782400, {2000, 2, 29, 0, 0, 0, 3}},
      {1711639154, {2024, 3, 28, 15, 19, 14, 5}},
      {2147483648u, {2038, 1, 19, 3, 14, 8, 3}},
      {4107542399u, {2100, 2, 28, 23, 59, 59, 1}},
      // No century rule: 2100 counts as a leap year, so from here the date is a day early
      // while the weekday stays right.
      {4107542400u, {2100, 2, 29, 0, 0, 0, 2}},
      {4294967295u, {2106, 2, 6, 6, 28, 15, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    CalendarTime got{};
    tohms(c.seconds, &got);
    expect_fields(got, c.want);
  }
}

// Every day from 1970 to the last day the calendar agrees with the real one: the date matches
// the host's UTC conversion and converting back gives the same seconds.
TEST(Calendar, TohmsMatchesRealCalendarAndTontpInvertsIt) {
  const CalendarTime lastDay = record(2100, 2, 28, 23, 59, 59);
  const std::uint32_t last = tontp(&lastDay);
  ASSERT_EQ(last, 4107542399u);
  // A stride that is not a whole number of days walks every time of day as well.
  for (std::uint64_t s = 0; s <= last; s += 86400 + 3671) {
    const auto seconds = static_cast<std::uint32_t>(s);
    CalendarTime got{};
    tohms(seconds, &got);
    const std::time_t t = seconds;
    std::tm want{};
    gmtime_r(&t, &want);
    ASSERT_EQ(got.year, want.tm_year + 1900) << seconds;
    ASSERT_EQ(got.month, want.tm_mon + 1) << seconds;
    ASSERT_EQ(got.day, want.tm_mday) << seconds;
    ASSERT_EQ(got.hour, want.tm_hour) << seconds;
    ASSERT_EQ(got.minute, want.tm_min) << seconds;
    ASSERT_EQ(got.second, want.tm_sec) << seconds;
    ASSERT_EQ(got.dow, static_cast<std::uint32_t>(want.tm_wday + 1)) << seconds;
    ASSERT_EQ(tontp(&got), seconds);
  }
}

TEST(Calendar, TontpCarriesFieldsBeyondTheirRange) {
  const struct {
    CalendarTime time;
    CalendarTime same;
  } cases[] = {
      {record(2023, 2, 29), record(2023, 3, 1)},
      {record(2024, 2, 30), record(2024, 3, 1)},
      {record(2024, 3, 0), record(2024, 2, 29)},
      {record(2024, 12, 31, 24), record(2025, 1, 1)},
      {record(2024, 1, 1, 0, 0, 60), record(2024, 1, 1, 0, 1, 0)},
      // Months outside 1..12 carry into the year rather than reading past the month table.
      {record(2024, 13, 1), record(2025, 1, 1)},
      {record(2024, 14, 29), record(2025, 3, 1)},
      {record(2024, 0, 15), record(2023, 12, 15)},
      {record(2024, 25, 1), record(2026, 1, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.time.year << "-" << c.time.month << "-" << c.time.day << " " << c.time.hour
                 << ":" << c.time.minute << ":" << c.time.second);
    EXPECT_EQ(tontp(&c.time), tontp(&c.same));
  }
}

}  // namespace
