// Board-wide control and status: output enable and I/O lock, e-stop, watchdog, debug and CPU
// LEDs, and the drivers' stop hook.
#pragma once
#include <cstdint>

#include "drivers/driverlink.h"

inline constexpr std::uint32_t kFpgaDebugLeds = 0x8080F00Au;
inline constexpr std::uint32_t kFpgaStatus = 0x8080F042u;

void QMIO_AssertIOLock();
void QMIO_UnAssertIOLock();
void UnAssert_IOLOCK();
void SetVornEstop(std::int32_t on);
void ResetVornEstop(std::int32_t on);
// Debug LEDs 1..15; any other number is refused: reads 0 and writes nothing.
[[nodiscard]] std::int32_t ReadVornDBugLED(std::int32_t n);
void DriveVornDBugLED(std::int32_t n, std::int32_t on);
void ToggleVornDBugLED(std::int32_t n);
void UseAllTPs(std::int32_t on);
std::int32_t DriveVornGreenLED(std::int32_t on);
std::int32_t DriveVornRedLED(std::int32_t on);
