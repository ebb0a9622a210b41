// Floors, caps and float-to-integer conversion shared by the tuning helpers.
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

namespace tuning_detail {

// The floor replaces the value unless the value already satisfies it, so a NaN becomes the floor.
inline float floor_at(float value, float floor) { return value >= floor ? value : floor; }
inline float cap_at(float value, float cap) { return value <= cap ? value : cap; }

// Conversion toward zero to int32 as the controller's processor does it: out-of-range values
// saturate and a NaN gives the most negative value, where C++ would leave the result undefined.
[[nodiscard]] inline std::int32_t trunc_i32(double value) {
  if (std::isnan(value)) return std::numeric_limits<std::int32_t>::min();
  if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

}  // namespace tuning_detail
