/*
 * Scales values by 65536 into 32-bit words and back, clamping at both ends of the range.
 */
#include "data/fixed1616.h"

#include <cmath>
#include <limits>

#include "data/float_limits.h"

namespace {
constexpr double kSmallest = 1.5259e-05;
constexpr double kLargest = 32767.999984741;
constexpr double kOne = 65536.0;
constexpr float kStep = 1.52587890625e-05f;  // 2^-16
}  // namespace

std::int32_t CONVERTTO1616(double value) {
  if (value > 0.0) {
    if (value < kSmallest) return 1;
    if (value > kLargest) return std::numeric_limits<std::int32_t>::max();
  } else if (value < 0.0) {
    if (value > -kSmallest) return -1;
    if (value < -kLargest) return std::numeric_limits<std::int32_t>::min();
  }
  // Half a step away from zero before the truncation rounds to nearest: 2.6 steps become 3.1 and
  // give 3, -2.6 give -3.
  const double half = static_cast<float>(value * kOne) >= 0.0f ? 0.5 : -0.5;
  return tuning_detail::trunc_i32(std::fma(value, kOne, half));
}

// Beyond 2^24 a float drops low bits: 16777217 gives 256.0.
float CONVERTFROM1616(std::int32_t value) { return static_cast<float>(value) * kStep; }
