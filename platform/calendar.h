// Seconds since 1970-01-01 <-> broken-down calendar time.
//
// Every fourth year is a leap year (no century rule), so the conversions agree with the real
// calendar up to 2100-02-28 and are one day early from 2100-03-01 on.
#pragma once
#include <cstdint>

// Broken-down local time; the layout (20 bytes) is what the redundancy partner sends.
struct CalendarTime {
  std::uint16_t year;   // four digits
  std::uint16_t month;  // 1..12
  std::uint16_t day;    // 1..31
  std::uint16_t hour;   // 0..23
  std::uint16_t minute;
  std::uint16_t second;
  std::uint32_t usec;
  std::uint32_t dow;  // 1 Sunday .. 7 Saturday
};
static_assert(sizeof(CalendarTime) == 20);

inline constexpr std::uint8_t days_in_month_n[12] = {31, 28, 31, 30, 31, 30,
                                                     31, 31, 30, 31, 30, 31};
inline constexpr std::uint8_t days_in_month_l[12] = {31, 29, 31, 30, 31, 30,
                                                     31, 31, 30, 31, 30, 31};
// Days before each month of a common year.
inline constexpr std::uint16_t mtod[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// Fills everything but the microseconds.
void tohms(std::uint32_t seconds, CalendarTime* out);

// Seconds since 1970-01-01 of the record's year, month, day, hour, minute and second. Day, hour,
// minute and second beyond their ranges carry arithmetically; so does a month outside 1..12,
// into the year.
std::uint32_t tontp(const CalendarTime* time);
