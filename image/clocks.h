// The emulated system clocks: never the host's.
#pragma once
#include <cstdint>
#include <ctime>

#include "image/vxtypes.h"

namespace vx {

std::uint32_t sysTimestampFreq();    // counts per second
std::uint32_t sysTimestampPeriod();  // counts per kernel tick
std::uint32_t sysTimestamp();        // counts since the last kernel tick
std::uint32_t sysTimestampLock();

// CLOCK_REALTIME is the settable time of day; CLOCK_MONOTONIC counts from boot.
int clock_gettime(clockid_t clock, timespec* ts);
int clock_settime(clockid_t clock, const timespec* ts);
int clock_getres(clockid_t clock, timespec* res);
int clock_setres(clockid_t clock, const timespec* res);

// The kernel's local time: no time zone is configured in the controller's kernel, so it is UTC.
std::tm* localtime_r(const std::time_t* seconds, std::tm* out);

// The board's battery-backed clock: takes a broken-down time, answers 0 when it took it.
int QMRTCSetTime(const std::tm* time);

}  // namespace vx
