/*
 * Adds and subtracts pairs of seconds and microseconds and builds such a pair from clock parts.
 * Sum and difference answer {0, 0} when they refuse their input, which is also the result of a
 * true zero.
 */
#include "platform/timevalue.h"

namespace {
constexpr std::uint32_t kUsecPerSec = 1'000'000;
constexpr std::uint64_t kMaxUsecSum = 2 * (kUsecPerSec - 1);
}  // namespace

TimeValue timer_add(const TimeValue* a, const TimeValue* b) {
  // Sums in 64 bits so that an overflow is seen rather than wrapped.
  const std::uint64_t usec = std::uint64_t{a->usec} + b->usec;
  if (usec > kMaxUsecSum) return {0, 0};
  const std::uint64_t carry = usec >= kUsecPerSec ? 1 : 0;
  const std::uint64_t sec = std::uint64_t{a->sec} + b->sec + carry;
  if (sec > UINT32_MAX) return {0, 0};
  return {static_cast<std::uint32_t>(sec), static_cast<std::uint32_t>(usec - carry * kUsecPerSec)};
}

TimeValue timer_sub(TimeValue a, TimeValue b) {
  if (a.usec >= kUsecPerSec || b.usec >= kUsecPerSec) return {0, 0};
  if (a.sec < b.sec || (a.sec == b.sec && a.usec < b.usec)) return {0, 0};
  // The order check above leaves a.sec greater than b.sec here, so taking one more second cannot
  // wrap: {5, 200000} minus {3, 700000} gives {1, 500000}.
  if (a.usec < b.usec) return {a.sec - b.sec - 1, a.usec + kUsecPerSec - b.usec};
  return {a.sec - b.sec, a.usec - b.usec};
}

TimeValue TC(std::uint32_t hours, std::uint32_t minutes, std::uint32_t seconds,
             std::uint32_t milliseconds) {
  return {hours * 3600u + minutes * 60u + seconds, milliseconds * 1000u};
}
