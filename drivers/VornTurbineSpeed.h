// Turbine speed inputs: period capture at 64 MHz turned into a filtered tooth frequency and its
// derivative every 5 ms, minimum-speed supervision every 10 ms, probe type and threshold, the
// open-wire test current and the probes' voltage monitors. A channel outside 0..3 (0 and 1 where
// the board has the hardware only for those) is refused.
#pragma once
#include <cstdint>

#include "drivers/driverlink.h"

void ConfigVornTss(std::int32_t ch);
void RunVornTss(std::int32_t ch);
void ReadToothCount(std::int32_t ch);
float ReadVornSpeedPhase(std::int32_t ch);
void SetOpenWireTest(std::int32_t ch, std::uint32_t on);
void ReadOpenWire(std::int32_t ch);
void SetVornProxVThresh(std::int32_t ch, float volts);
// Proximity-signal level of converter input `select` into *out (volts). Always 0: a failed transfer
// is logged and the word it left is decoded as any other.
std::int32_t ReadVornProxVolts(std::uint32_t device, std::uint32_t select, float* out);
// Magnetic-pickup input voltage; a failed transfer is logged and decoded as any other.
float ReadVornMpuPs(std::uint32_t device);
// Filter states back to their load values (a new run of the board).
void ResetVornTssState();
