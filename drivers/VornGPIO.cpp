/*
 * Each enable is a single pin level written straight through; the constant 0 results tell a caller
 * nothing about success.
 */
#include "drivers/VornGPIO.h"

#include "drivers/driverlink.h"
#include "image/chips.h"

namespace {
constexpr int kRs485TransmitPin = 16;
constexpr int kUsbPin = 14;
}  // namespace

std::int32_t VornRS485Enable(std::int32_t on) {
  vx::sysGpioValSet(kRs485TransmitPin, on);
  return 0;
}

std::int32_t SetUSBEnable(std::int32_t on) {
  vx::sysGpioValSet(kUsbPin, on);
  return 0;
}

std::int32_t InitUSBEnable() { return 0; }
