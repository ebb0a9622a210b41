// The bounding step of the ratio limiter: from the clamped demands of the current mode to the
// final pair of controlled inputs that keeps the steam map inside its limits, and the limit
// flags that say which limits act.
#pragma once
#include <cstdint>

// The map and its coefficients in the current mode, as the limiter's pass forms them.
struct RatioMap {
  float k[6];  // K1 .. K6 (k[0] is K1)
  float f;     // K1·K5 − K2·K4
  float m, b;  // the minimum-flow line HP = m·S + b
  float a[6];  // the mode's A1 .. A6
};

struct RatioLimits {
  float hpMax, hpMin, lpMax, lpMin;
  bool minFlow;  // the minimum-flow limit is enabled
};

// 0: the first input gives way to the limit; 1: the second one does.
struct RatioPriorities {
  bool lpMax, lpMin, hpMax, hpMin, pMax, pMin, sMax;
};

// The limit flags, as bits.
inline constexpr std::uint8_t kMaxP = 1u << 0;
inline constexpr std::uint8_t kMinP = 1u << 1;
inline constexpr std::uint8_t kMaxS = 1u << 2;
inline constexpr std::uint8_t kMaxLp = 1u << 3;
inline constexpr std::uint8_t kMinLp = 1u << 4;
inline constexpr std::uint8_t kMaxHp = 1u << 5;
inline constexpr std::uint8_t kMinHp = 1u << 6;
inline constexpr std::uint8_t kMinFlw = 1u << 7;

struct RatioBounded {
  float u, v;          // the final first and second inputs, each within 0 ... 100
  std::uint8_t flags;  // the limit flags that act
};

// `mode` is 0 ... 5, or any other value for the unreachable state in which no bound is in force.
// A bound that is not a number never binds and never raises a flag.
RatioBounded boundRatioInputs(int mode, float uDem, float vDem, const RatioMap& map,
                              const RatioLimits& lim, const RatioPriorities& prio);
