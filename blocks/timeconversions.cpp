// Conversions between times and reals. A time's seconds word is read as int32 where it becomes a
// real number of seconds, and as the unsigned seconds since 1970 where it is broken down as a
// date; its microseconds are read as unsigned.
#include <cmath>
#include <cstdint>

#include "blocks/timerblocks.h"
#include "data/vartables.h"
#include "platform/calendar.h"

namespace timerblocks {

namespace {

float unsignedToReal(std::uint32_t u) { return static_cast<float>(static_cast<double>(u)); }

}  // namespace

void timeToRealStep(const BlockFrame& f) {
  f[kTimeToRealOut] = intToReal(static_cast<std::int32_t>(f[kTimeToRealIn].sec));
}

// Whole seconds by truncation, then the milliseconds of 1000 x, so the time keeps millisecond
// resolution; both carry the sign of x. Once 1000 x no longer fits an int32 (|x| beyond about
// 24.8 days, where a float32 holds quarter seconds at best) its saturated value would say 647 ms
// whatever x is, so the milliseconds come from the fraction of x itself.
void realToTimeStep(const BlockFrame& f) {
  const float x = f[kRealToTimeIn];
  const float millis = 1000.0f * x;
  std::int32_t ms = realToInt(millis);
  if (std::isfinite(x) && !(std::fabs(millis) < 2147483648.0f)) ms = realToInt(1000.0f * (x - std::trunc(x)));
  const std::int32_t usec = ms % 1000 * 1000;
  f[kRealToTimeOut] = {static_cast<std::uint32_t>(realToInt(x)), static_cast<std::uint32_t>(usec)};
}

void breakdownStep(const BlockFrame& f) {
  const TimeValue t = f[kHmsIn];
  CalendarTime c{};
  tohms(t.sec, &c);
  f[kYear] = unsignedToReal(c.year);
  f[kMonth] = unsignedToReal(c.month);
  f[kDay] = unsignedToReal(c.day);
  f[kHour] = unsignedToReal(c.hour);
  f[kMin] = unsignedToReal(c.minute);
  f[kSec] = unsignedToReal(c.second);
  f[kMicrosec] = unsignedToReal(t.usec);
}

}  // namespace timerblocks
