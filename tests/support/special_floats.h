#pragma once

#include <limits>

// The two special values the block tests feed through the arithmetic.
inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInf = std::numeric_limits<float>::infinity();
