// Value rules that every block type shares: how a real becomes an integer and back, and how a
// string variable is copied.
#pragma once
#include <cstdint>
#include <limits>

#include "data/vartables.h"

// Truncation toward zero, saturated: at or below -2^31, and for a not-a-number, the lowest
// int32; at or above 2^31 the highest. Every integer that a block computes from a real goes
// through here.
inline std::int32_t realToInt(float x) {
  if (!(x > -2147483648.0f)) return std::numeric_limits<std::int32_t>::min();
  if (x >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(x);
}

// Exact in double, then rounded once to the nearest float32.
inline float intToReal(std::int32_t i) { return static_cast<float>(static_cast<double>(i)); }

// Copies one string variable into another. A source variable always holds its NUL within its
// 40 bytes, so this stops where an unbounded copy would; should a source ever lack the NUL, the
// destination still ends inside its own 40 bytes.
inline void copyStoreString(char* dest, const char* src) {
  for (int i = 0; i < kStoreStringBytes - 1; ++i) {
    dest[i] = src[i];
    if (src[i] == '\0') return;
  }
  dest[kStoreStringBytes - 1] = '\0';
}
