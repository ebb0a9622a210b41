#include "platform/daylight_saving.h"

#include <gtest/gtest.h>

namespace {

struct Rule {
  std::uint8_t month;
  std::int8_t week;      // 1..5, -1 last, -2 second to last
  std::uint8_t weekday;  // 0 Saturday, 1 Sunday .. 6 Friday
  std::uint8_t hour;
};

struct Rules {
  const char* name;
  Rule start;
  Rule end;
};

constexpr std::uint8_t Sat = 0, Sun = 1, Fri = 6;

// Europe: last Sunday of March 2:00 to last Sunday of October 3:00.
constexpr Rules kEurope{"Europe", {3, -1, Sun, 2}, {10, -1, Sun, 3}};
// North America: second Sunday of March to first Sunday of November, 2:00.
constexpr Rules kAmerica{"America", {3, 2, Sun, 2}, {11, 1, Sun, 2}};
// Australia (southern): first Sunday of October 2:00 to first Sunday of April 3:00.
constexpr Rules kAustralia{"Australia", {10, 1, Sun, 2}, {4, 1, Sun, 3}};
// Last Sunday of February (leap day in some years) to fifth Sunday of September.
constexpr Rules kFebLast{"FebLast", {2, -1, Sun, 0}, {9, 5, Sun, 2}};
constexpr Rules kFebSecondLast{"FebSecondLast", {2, -2, Sun, 0}, {10, -1, Sun, 3}};
// First Friday of March 0:00 to last Saturday of December 23:00.
constexpr Rules kFridaySaturday{"FridaySaturday", {3, 1, Fri, 0}, {12, -1, Sat, 23}};
constexpr Rules kNewYear{"NewYear", {1, 1, Sat, 0}, {12, -1, Sat, 23}};
// Start and end in the same month: order decided by the day, then by the hour.
constexpr Rules kSameMonthNorth{"SameMonthNorth", {3, 1, Sun, 2}, {3, -1, Sun, 2}};
constexpr Rules kSameMonthSouth{"SameMonthSouth", {3, -1, Sun, 2}, {3, 1, Sun, 2}};
constexpr Rules kSameDayNorth{"SameDayNorth", {3, -1, Sun, 1}, {3, -1, Sun, 5}};
constexpr Rules kSameDaySouth{"SameDaySouth", {3, -1, Sun, 5}, {3, -1, Sun, 1}};
constexpr Rules kSameHour{"SameHour", {3, -1, Sun, 2}, {3, -1, Sun, 2}};
constexpr Rules kBadStartMonth{"BadStartMonth", {13, 1, Sun, 2}, {10, -1, Sun, 3}};
constexpr Rules kBadEndMonth{"BadEndMonth", {3, -1, Sun, 2}, {0, -1, Sun, 3}};

struct Case {
  const Rules* rules;
  int yy, month, day, hour;
  int want;
  int mode = 1;
};

int check(const Case& c) {
  const Rule& s = c.rules->start;
  const Rule& e = c.rules->end;
  return dst_check(s.month, s.week, s.weekday, s.hour, e.month, e.week, e.weekday, e.hour, c.yy,
                   c.month, c.day, c.hour, c.mode);
}

// Rows alternate rules and years, so dates kept from an earlier call must not leak into a later
// one.
const Case kCases[] = {
    // Europe 2024: March 31 and October 27.
    {&kEurope, 24, 3, 31, 1, 0},
    {&kEurope, 24, 3, 31, 2, 1},
    {&kEurope, 24, 7, 1, 12, 1},
    {&kEurope, 24, 10, 27, 2, 1},
    {&kEurope, 24, 10, 27, 3, 0},
    {&kEurope, 24, 1, 15, 12, 0},
    {&kEurope, 24, 12, 31, 23, 0},
    // 2029: March ends on a Saturday, so its last Sunday lies six days back (the 25th).
    {&kEurope, 29, 3, 25, 1, 0},
    {&kEurope, 29, 3, 25, 2, 1},
    {&kEurope, 29, 3, 31, 12, 1},
    {&kEurope, 29, 10, 28, 2, 1},
    {&kEurope, 29, 10, 28, 3, 0},
    {&kEurope, 23, 3, 26, 1, 0},
    {&kEurope, 23, 3, 26, 2, 1},
    {&kEurope, 23, 10, 29, 3, 0},
    // America 2024: March 10 and November 3; 2026: March 8 and November 1 (a month that begins
    // on the weekday itself).
    {&kAmerica, 24, 3, 10, 1, 0},
    {&kAmerica, 24, 3, 10, 2, 1},
    {&kAmerica, 24, 11, 3, 1, 1},
    {&kAmerica, 24, 11, 3, 2, 0},
    {&kAmerica, 26, 3, 7, 23, 0},
    {&kAmerica, 26, 3, 8, 2, 1},
    {&kAmerica, 26, 11, 1, 1, 1},
    {&kAmerica, 26, 11, 1, 2, 0},
    // Australia 2024: until April 7 3:00 and from October 6 2:00.
    {&kAustralia, 24, 1, 15, 12, 1},
    {&kAustralia, 24, 12, 31, 23, 1},
    {&kAustralia, 24, 7, 1, 12, 0},
    {&kAustralia, 24, 4, 7, 2, 1},
    {&kAustralia, 24, 4, 7, 3, 0},
    {&kAustralia, 24, 10, 6, 1, 0},
    {&kAustralia, 24, 10, 6, 2, 1},
    // February rules: in 2032 the last Sunday is the leap day, in 2026 the 22nd, in 2024 the
    // 25th; the fifth Sunday of September 2024 is the 29th.
    {&kFebLast, 32, 2, 28, 23, 0},
    {&kFebLast, 32, 2, 29, 0, 1},
    {&kFebLast, 26, 2, 21, 23, 0},
    {&kFebLast, 26, 2, 22, 0, 1},
    {&kFebLast, 24, 2, 24, 23, 0},
    {&kFebLast, 24, 2, 25, 0, 1},
    {&kFebLast, 24, 9, 29, 1, 1},
    {&kFebLast, 24, 9, 29, 2, 0},
    {&kFebSecondLast, 32, 2, 21, 23, 0},
    {&kFebSecondLast, 32, 2, 22, 0, 1},
    {&kFebSecondLast, 26, 2, 14, 23, 0},
    {&kFebSecondLast, 26, 2, 15, 0, 1},
    // 2024: March 1 is a Friday; the last Saturday of December is the 28th.
    {&kFridaySaturday, 24, 2, 29, 23, 0},
    {&kFridaySaturday, 24, 3, 1, 0, 1},
    {&kFridaySaturday, 24, 12, 28, 22, 1},
    {&kFridaySaturday, 24, 12, 28, 23, 0},
    // The first and last years of the range: 2000-01-01 was a Saturday, the last Saturday of
    // 2000 is December 30 and of 2099 December 26.
    {&kNewYear, 0, 1, 1, 0, 1},
    {&kNewYear, 0, 12, 30, 22, 1},
    {&kNewYear, 0, 12, 30, 23, 0},
    {&kNewYear, 99, 12, 26, 22, 1},
    {&kNewYear, 99, 12, 26, 23, 0},
    // Same month, 2024: first Sunday March 3, last Sunday March 31.
    {&kSameMonthNorth, 24, 3, 2, 0, 0},
    {&kSameMonthNorth, 24, 3, 15, 0, 1},
    {&kSameMonthNorth, 24, 4, 1, 0, 0},
    {&kSameMonthSouth, 24, 3, 15, 0, 0},
    {&kSameMonthSouth, 24, 3, 3, 1, 1},
    {&kSameMonthSouth, 24, 3, 3, 2, 0},
    {&kSameMonthSouth, 24, 3, 31, 2, 1},
    {&kSameMonthSouth, 24, 1, 1, 0, 1},
    {&kSameDayNorth, 24, 3, 31, 0, 0},
    {&kSameDayNorth, 24, 3, 31, 3, 1},
    {&kSameDayNorth, 24, 3, 31, 5, 0},
    {&kSameDaySouth, 24, 3, 31, 0, 1},
    {&kSameDaySouth, 24, 3, 31, 3, 0},
    {&kSameDaySouth, 24, 3, 31, 5, 1},
    {&kSameDaySouth, 24, 7, 1, 0, 1},
    {&kSameHour, 24, 3, 31, 2, 0},
    {&kSameHour, 24, 7, 1, 0, 0},
    // Off, out of the two-digit range, or a rule that names no month: never in force.
    {&kEurope, 24, 7, 1, 12, 0, 0},
    {&kEurope, 24, 7, 1, 12, 1, 2},
    {&kEurope, 100, 7, 1, 12, 0},
    {&kBadStartMonth, 24, 7, 1, 12, 0},
    {&kBadEndMonth, 24, 7, 1, 12, 0},
};

TEST(DaylightSaving, RulesAcrossHemispheresYearsAndBoundaries) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.rules->name << " 20" << c.yy << "-" << c.month << "-"
                                    << c.day << " " << c.hour << ":00 mode " << c.mode);
    EXPECT_EQ(check(c), c.want);
  }
}

}  // namespace
