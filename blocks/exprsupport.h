// Operations that the generated code of calculation blocks uses where plain C++ would differ from
// the controller: integer arithmetic wraps, an integer division by zero gives 0, conversions follow
// the blocks' rules.
#pragma once
#include <cstdint>
#include <limits>

#include "blocks/blockvalues.h"

inline std::int32_t exprAdd(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t exprSub(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
inline std::int32_t exprMul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
inline std::int32_t exprDiv(std::int32_t a, std::int32_t b) {
  if (b == 0) return 0;
  if (b == -1) return exprSub(0, a);
  return a / b;
}
inline std::int32_t exprNeg(std::int32_t a) { return exprSub(0, a); }
inline std::int32_t exprAbs(std::int32_t a) { return a < 0 ? exprNeg(a) : a; }
inline float exprAbs(float a) { return a < 0.0f ? -a : a; }
// The low 16 bits of a word read as a signed 16-bit number.
inline std::int32_t exprS16(std::int32_t a) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(a & 0xFFFF)); }
// A double-precision result as an integer: truncated toward zero, saturated at the 32-bit limits,
// a not-a-number as the lowest value.
inline std::int32_t wideToInt(double x) {
  if (!(x > -2147483649.0)) return std::numeric_limits<std::int32_t>::min();
  if (x >= 2147483648.0) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(x);
}
