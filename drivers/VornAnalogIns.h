// Analog inputs with loop power, converter faults, the power-supply monitor and the display
// backlight.
#pragma once
#include <cstdint>

#include "drivers/driverlink.h"

void SetVornAnalogInsLoopPower(std::uint32_t n, std::int32_t mode);
[[nodiscard]] std::int32_t GetBacklightFault();
void SetVornDisplayBrightness(std::int32_t percent);
[[nodiscard]] std::int32_t InitVornPSMon();
// One conversion of supply rail n 0..7 into *value (volts). Always 0: a failed transfer is logged
// and the word it left is decoded as any other.
std::int32_t ReadVornPSMon(std::uint32_t n, float* value);
[[nodiscard]] std::int32_t GetDataRate();
void ResetFpgaAdcSpi();
