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

}  // namespace vx
