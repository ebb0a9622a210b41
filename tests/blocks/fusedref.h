// a x b + c rounded once to float32, computed independently of std::fmaf: the product of two
// floats is exact in double, and so is its sum with a float of similar magnitude, so the only
// rounding is the final one. Good for the operands of the tests, not for any operands.
#pragma once

inline float fusedRef(float a, float b, float c) {
  return static_cast<float>(static_cast<double>(a) * static_cast<double>(b) + static_cast<double>(c));
}

// The same with the product rounded first, as an unfused step would compute it.
inline float unfusedRef(float a, float b, float c) {
  const float product = a * b;
  return product + c;
}
