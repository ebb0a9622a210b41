// Whether daylight saving is in force, by start and end rules of the form "the n-th (or last,
// second-to-last) weekday of a month at an hour", for either hemisphere.
#pragma once
#include <cstdint>

// Month lengths indexed by month 1..12.
inline constexpr std::uint8_t days_in_month[13] = {0,  31, 28, 31, 30, 31, 30,
                                                   31, 31, 30, 31, 30, 31};
inline constexpr std::uint8_t days_in_month_leapyear[13] = {0,  31, 29, 31, 30, 31, 30,
                                                            31, 31, 30, 31, 30, 31};

// A rule: month 1..12; week 1..5 (first to fifth), -1 last, -2 second to last; weekday
// 0 Saturday, 1 Sunday .. 6 Friday; hour 0..23.
//
// Answers 1 when daylight saving is in force at the given local standard time of the year
// 2000 + yy (yy 0..99), else 0. In force from the start inclusive to the end exclusive; when
// the end comes before the start in the year (southern hemisphere) it is in force outside that
// span. Mode 0, a year above 99, equal start and end, or a rule month outside 1..12: 0.
int dst_check(std::uint8_t start_month, std::int8_t start_week, std::uint8_t start_day,
              std::uint8_t start_hour, std::uint8_t end_month, std::int8_t end_week,
              std::uint8_t end_day, std::uint8_t end_hour, int yy, int month, int day, int hour,
              int mode);
