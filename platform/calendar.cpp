#include "platform/calendar.h"

namespace {
constexpr std::uint32_t kSecPerDay = 86400;
constexpr std::uint32_t kDaysPerCycle = 4 * 365 + 1;  // three common years and a leap year
}  // namespace

void tohms(std::uint32_t seconds, CalendarTime* out) {
  const std::uint32_t days = seconds / kSecPerDay;
  out->dow = (days + 4) % 7 + 1;  // 1970-01-01 was a Thursday

  std::uint32_t year;
  std::uint32_t dayOfYear;  // from 0
  bool leap = false;
  if (days < 365) {
    year = 1970;
    dayOfYear = days;
  } else {
    // Cycles counted from 1969, whose fourth year is the leap year.
    const std::uint32_t k = days + 365;
    const std::uint32_t r = k % kDaysPerCycle;
    const std::uint32_t cycleYear = 1969 + 4 * (k / kDaysPerCycle);
    if (r <= 3 * 365) {
      year = cycleYear + r / 365;
      dayOfYear = r % 365;
    } else {
      year = cycleYear + (r - 1) / 365;
      dayOfYear = r - 365 * ((r - 1) / 365);
      leap = true;
    }
  }
  out->year = static_cast<std::uint16_t>(year);

  const std::uint8_t* lengths = leap ? days_in_month_l : days_in_month_n;
  std::uint32_t day = dayOfYear + 1;
  int month = 0;
  while (month < 11 && day > lengths[month]) {
    day -= lengths[month];
    ++month;
  }
  out->month = static_cast<std::uint16_t>(month + 1);
  out->day = static_cast<std::uint16_t>(day);

  const std::uint32_t rest = seconds % kSecPerDay;
  out->hour = static_cast<std::uint16_t>(rest / 3600);
  out->minute = static_cast<std::uint16_t>(rest / 60 % 60);
  out->second = static_cast<std::uint16_t>(rest % 60);
}

std::uint32_t tontp(const CalendarTime* time) {
  // A month outside 1..12 would index past the table: carry it into the year instead, as the
  // other fields carry into theirs.
  const std::int64_t m = std::int64_t{time->month} - 1;
  const std::int64_t carry = m >= 0 ? m / 12 : (m - 11) / 12;  // floor division
  const std::int64_t year = std::int64_t{time->year} + carry;
  const std::int64_t month0 = m - carry * 12;

  std::int64_t days = year * 365 - 719051 + time->day + ((year - 1968) >> 2) + mtod[month0];
  if (year % 4 == 0 && month0 < 2) days -= 1;
  const std::int64_t seconds = days * kSecPerDay + std::int64_t{time->hour} * 3600 +
                               std::int64_t{time->minute} * 60 + time->second;
  // Times outside the 32-bit range wrap, as the clock's seconds word does.
  return static_cast<std::uint32_t>(seconds);
}
