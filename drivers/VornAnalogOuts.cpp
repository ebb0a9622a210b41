// Analog outputs 1..6: counts computed by their channel pieces, written by the 10 ms gather.
#include "drivers/driverlink.h"
#include "image/fpga.h"

namespace {
constexpr std::uint32_t kAnalogOut1 = 0x8080F170u;  // output n at + 0x10 (n - 1), full scale + 2
constexpr double kLargestCount = 13937.5605;
}  // namespace

void WriteAnalogOut(std::int32_t output, double counts) {
  if (output < 1 || output > 6) return;
  std::uint16_t value = 0;
  // A count that is not a number drives nothing.
  if (counts >= 0.0 && IoLock != 1) value = counts > kLargestCount ? 13937 : static_cast<std::uint16_t>(counts);
  QMIO_fpgaWrUint16(kAnalogOut1 + 0x10u * static_cast<std::uint32_t>(output - 1), value);
}

void InitAnalogOut(std::int32_t output) {
  if (output < 1 || output > 6) return;
  std::uint32_t reg = kAnalogOut1 + 0x10u * static_cast<std::uint32_t>(output - 1);
  QMIO_fpgaWrUint16(reg, 0);
  QMIO_fpgaWrUint16(reg + 2, 14222);
}
