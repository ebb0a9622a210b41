// The five CAN actuator units as the tests name them: their instance sheets, the configuration
// signals that enable each, and the address of a variable that must exist.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/application/app_clock.h"

namespace rx4units {

inline const char* const kUnits[] = {"_ub164", "_ub165", "_ub166", "_ub167", "_ub168"};
// Units 1 to 4 are enabled by their configuration, unit 9 by the trip-and-throttle valve's.
inline const char* const kEnables[] = {"CNFG_RX4.SHOW_N1.OR", "CNFG_RX4.SHOW_N2.OR", "CNFG_RX4.SHOW_N3.OR",
                                       "CNFG_RX4.SHOW_N4.OR", "CNFG_TTV.QX9_9_USED.B_NAME"};

// Where a variable, or a pin or alias naming it, lives; a name that does not exist fails the test.
inline void* address(const std::string& name) {
  void* at = ::variableAddress(name);
  EXPECT_NE(at, nullptr) << name;
  return at;
}

}  // namespace rx4units
