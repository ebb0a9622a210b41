// A time of day (seconds since 1970-01-01) or a duration, with microseconds 0..999999.
// Both words are unsigned 32-bit numbers and every helper treats them so.
#pragma once
#include <cstdint>

struct TimeValue {
  std::uint32_t sec;
  std::uint32_t usec;
};

// a + b with the microseconds carried; {0, 0} when the seconds overflow 32 bits or the
// microseconds cannot come from two valid values (sum above 1,999,998).
TimeValue timer_add(const TimeValue* a, const TimeValue* b);

// a - b, borrowing a second for the microseconds; {0, 0} when a is earlier than b or either
// microseconds field is out of range.
TimeValue timer_sub(TimeValue a, TimeValue b);

// {hours x 3600 + minutes x 60 + seconds, milliseconds x 1000}, in unsigned 32-bit arithmetic.
TimeValue TC(std::uint32_t hours, std::uint32_t minutes, std::uint32_t seconds,
             std::uint32_t milliseconds);
