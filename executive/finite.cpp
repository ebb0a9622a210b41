/*
 * Reduces the library's finite test to exactly 1 or 0.
 */
#include "executive/finite.h"

#include <cmath>

int _finite(double value) { return std::isfinite(value) ? 1 : 0; }
