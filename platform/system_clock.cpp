/*
 * Reads and sets the real-time clock in three independent services; the two counter words are the
 * state kept between calls, and only the microsecond count uses them.
 */
#include "platform/system_clock.h"

#include <ctime>

#include "image/board.h"
#include "image/clocks.h"

void SetI2C_Clock() {
  timespec now{};
  vx::clock_gettime(CLOCK_REALTIME, &now);
  std::tm broken{};
  std::time_t seconds = now.tv_sec;
  vx::localtime_r(&seconds, &broken);
  if (vx::QMRTCSetTime(&broken) != 0) vx::QMRTCSetTime(&broken);
}

void setClockResolution(int seconds, int nanoseconds) {
  timespec wanted{};
  wanted.tv_sec = seconds;
  wanted.tv_nsec = nanoseconds;
  const int setResult = vx::clock_setres(CLOCK_REALTIME, &wanted);
  timespec got{};
  const int getResult = vx::clock_getres(CLOCK_REALTIME, &got);
  vx::printf("The new resolution is %d, %d, %d, %d\n", static_cast<int>(got.tv_sec),
             static_cast<int>(got.tv_nsec), setResult, getResult);
}

namespace {
std::uint32_t clockCounter = 0;
std::uint32_t previousUsec = 0;
}  // namespace

// The first call measures from 0, so it adds the present microsecond part itself. After that,
// 999990 followed by 15 adds 15 + 1000000 - 999990 = 25. The count wraps at 32 bits, so an
// interval is the unsigned difference of two answers.
std::uint32_t QMOS_ReadClockTime() {
  timespec now{};
  vx::clock_gettime(CLOCK_REALTIME, &now);
  const auto usec = static_cast<std::uint32_t>(now.tv_nsec / 1000);
  // The microsecond part restarts at each new second: count across that step as the time that
  // really passed, not as a step back.
  const std::uint32_t delta =
      usec >= previousUsec ? usec - previousUsec : usec + 1'000'000u - previousUsec;
  previousUsec = usec;
  clockCounter += delta;
  return clockCounter;
}
