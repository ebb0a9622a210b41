// The board's calibration block: 44 (slope, intercept) pairs and a checksum, kept in flash.
#pragma once
#include <cstdint>

#include "drivers/driverlink.h"

inline constexpr int kVornCalPairs = 44;
extern std::uint32_t WriteFlash;  // 1 once a service operation changed the block

[[nodiscard]] std::int32_t WriteCalValues();
void SetSpdCalDefaults();
// Pair index 0..43; any other index is refused: put returns -1 and changes nothing, get returns
// -1 and leaves the outputs as they were. 0 otherwise.
[[nodiscard]] std::int32_t put_cal_mb(std::int32_t unit, std::int32_t pair, double slope, double intercept);
[[nodiscard]] std::int32_t get_cal_mb(std::int32_t unit, std::int32_t pair, float* slope, float* intercept);
// The corrected value raw x slope + intercept of pair k (0..43).
float VornCalApply(int pair, float raw);
