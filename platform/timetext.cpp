/*
 * Writes times as text into the caller's buffer in three layouts and answers the length. Two of
 * them break the seconds down with tohms, treat the year 1970 as a time without a date and share
 * one sub-second conversion; the third divides a plain unit count.
 */
#include "platform/timetext.h"

#include <cstdio>
#include <cstring>

#include "platform/calendar.h"
#include "platform/fieldfit.h"

namespace {

constexpr int kFullDecimals = 3;
constexpr int kTailWithoutDecimals = 6;  // ":mm:ss"
// One character for the hour in front of the tail.
constexpr int kMinXtimerWidth = kTailWithoutDecimals + 1;

// Sub-second part in thousandths; a microseconds word beyond its range shows as .999.
std::uint32_t thousandths(std::uint32_t usec, int ticksPerSecond) {
  // The fallback also keeps both divisions below away from zero.
  if (ticksPerSecond <= 0 || ticksPerSecond > 1000) ticksPerSecond = 1000;
  const std::uint64_t rate = static_cast<std::uint64_t>(ticksPerSecond);
  // Rounds down to a whole tick: 123456 at 100 ticks gives 12, then 120. The 64-bit product keeps
  // an oversized word from wrapping past the limit below.
  std::uint64_t ms = std::uint64_t{usec} * rate / 1000000u * (1000u / rate);
  return ms > 999 ? 999u : static_cast<std::uint32_t>(ms);
}

}  // namespace

// The target needs 22 bytes: 17 for date and time, 4 for the decimals and the terminator. Without
// leading zeros, 9:05:07 reads 9:5:7.
int _timertoascii(char* target, const TimeValue* time, int precision, bool leadingZeros) {
  CalendarTime t{};
  tohms(time->sec, &t);
  const char* two = leadingZeros ? "%02u" : "%u";
  int n = 0;
  auto field = [&](const char* format, unsigned value, const char* after) {
    n += std::snprintf(target + n, static_cast<std::size_t>(22 - n), format, value);
    n += std::snprintf(target + n, static_cast<std::size_t>(22 - n), "%s", after);
  };
  if (t.year != 1970) {
    field("%02u", t.year % 100u, "/");
    field(two, t.month, "/");
    field(two, t.day, " ");
  }
  field(two, t.hour, ":");
  field(two, t.minute, ":");
  field(two, t.second, "");
  if (precision > kFullDecimals) precision = kFullDecimals;
  if (precision > 0) {
    char ms[4];
    std::snprintf(ms, sizeof ms, "%03u", thousandths(time->usec, 1000));
    target[n++] = '.';
    // Digits are cut, not rounded: .987 at precision 1 shows .9.
    for (int i = 0; i < precision; ++i) target[n++] = ms[i];
    target[n] = '\0';
  }
  return n;
}

int _timertoascii_old(char* target, std::uint32_t count, std::uint32_t unitsPerMs,
                      int withFraction) {
  if (unitsPerMs == 0) {
    target[0] = '\0';
    return 0;
  }
  // With one unit per millisecond, 7325250 gives 2:02:05.250; hours are not limited to a day.
  std::uint32_t ms = count / unitsPerMs;
  std::uint32_t s = ms / 1000u;
  int n = std::snprintf(target, 24, "%u:%02u:%02u", s / 3600u, s / 60u % 60u, s % 60u);
  if (withFraction) {
    n += std::snprintf(target + n, static_cast<std::size_t>(24 - n), ".%03u", ms % 1000u);
  }
  return n;
}

int sput_xtimer(char* target, std::uint32_t seconds, std::uint32_t usec, int width,
                int ticksPerSecond) {
  CalendarTime t{};
  tohms(seconds, &t);
  char date[24];
  int dateLength =
      t.year == 1970
          ? std::snprintf(date, sizeof date, "         %u", unsigned{t.hour})
          : std::snprintf(date, sizeof date, "%u/%u/%u %u", unsigned{t.year}, unsigned{t.month},
                          unsigned{t.day}, unsigned{t.hour});
  char fraction[4];
  std::snprintf(fraction, sizeof fraction, "%03u", thousandths(usec, ticksPerSecond));

  int decimals = kFullDecimals;
  int dateWidth = 0;  // 0: the date part whole
  if (width > 0) {
    // Keeps the date width at 1 or more, since 0 would mean the whole date part.
    if (width < kMinXtimerWidth) width = kMinXtimerWidth;
    // Decimals are given up one by one before the date part is: at width 20 a 13-character date
    // has room for 10, 11, 12, then 14, so none remain.
    auto room = [&](int k) { return width - kTailWithoutDecimals - (k > 0 ? k + 1 : 0); };
    while (decimals > 0 && dateLength > room(decimals)) --decimals;
    dateWidth = room(decimals);
  }
  int n = sput_lstrn(target, date, dateLength, dateWidth, ' ');
  char tail[12];
  int tailLength = std::snprintf(tail, sizeof tail, ":%02u:%02u", unsigned{t.minute},
                                 unsigned{t.second});
  if (decimals > 0) {
    tail[tailLength++] = '.';
    for (int i = 0; i < decimals; ++i) tail[tailLength++] = fraction[i];
  }
  // Copies no terminator; the answered length marks the end.
  std::memcpy(target + n, tail, static_cast<std::size_t>(tailLength));
  return n + tailLength;
}
