// Services around the system clock itself: the battery-backed copy, the resolution and a
// running microsecond counter.
#pragma once
#include <cstdint>

// Copies the system clock into the battery-backed clock; a refused copy is tried once more.
void SetI2C_Clock();

// Sets the clock resolution and prints what the clock reports back.
void setClockResolution(int seconds, int nanoseconds);

// A running count of microseconds, advanced by the clock's microsecond part since the previous
// call; calls must come less than a second apart for the count to be whole.
std::uint32_t QMOS_ReadClockTime();
