// The steam map solved for the pair each ratio-limiter mode controls: HP = A1·u + A2·v + A3 and
// LP = A4·u + A5·v + A6. The limiter works in float32, the map-check block in double.
#pragma once
#include <array>

// `mode` 0 ... 5; any other mode gives all six coefficients 1.
template <typename T>
std::array<T, 6> mapModeCoefficients(int mode, const T k[6]) {
  const T k1 = k[0], k2 = k[1], k3 = k[2], k4 = k[3], k5 = k[4], k6 = k[5];
  const T zero = 0, one = 1;
  switch (mode) {
    case 0: return {k1, k2, k3, k4, k5, k6};
    case 1: return {zero, one, zero, k4 - k1 * k5 / k2, k5 / k2, k6 - k3 * k5 / k2};
    case 2: return {one, zero, zero, k4 / k1, k5 - k2 * k4 / k1, k6 - k3 * k4 / k1};
    case 3: return {k1 - k2 * k4 / k5, k2 / k5, k3 - k2 * k6 / k5, zero, one, zero};
    case 4: return {k1 / k4, k2 - k1 * k5 / k4, k3 - k1 * k6 / k4, one, zero, zero};
    case 5: return {one, zero, zero, zero, one, zero};
    default: return {one, one, one, one, one, one};
  }
}
