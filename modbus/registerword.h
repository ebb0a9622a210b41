// Values as register words: the conversions the slave map and the master links share.
#pragma once
#include <cmath>
#include <cstdint>

// Truncation toward zero into 32 bits, held to the range; not-a-number gives the lowest value.
[[nodiscard]] inline std::int32_t SaturatedInt32(double v) {
  if (std::isnan(v) || v <= -2147483648.0) return INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return static_cast<std::int32_t>(v);
}

// The input-register word of a value times its multiplier: rounded half away from zero, held to
// the 32-bit integer range, then cut to its low 16 bits (-32768 .. 65535 exactly, anything else
// wraps).
inline std::uint16_t InputRegisterWord(float product) {
  const double p = static_cast<double>(product);
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(SaturatedInt32(p >= 0.0 ? p + 0.5 : p - 0.5)) & 0xFFFFu);
}
