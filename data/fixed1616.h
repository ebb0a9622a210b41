// 16.16 fixed-point conversions.
#pragma once
#include <cstdint>

// Rounds half away from zero. A non-zero value too small for the format gives the smallest step
// of its sign (1 or -1) rather than 0; values beyond the range saturate, and a NaN gives the most
// negative value.
[[nodiscard]] std::int32_t CONVERTTO1616(double value);

float CONVERTFROM1616(std::int32_t value);
