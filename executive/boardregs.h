// Registers of the controller board that the executive itself writes (the board defines their
// effect), and the I/O-lock modes it asks of the drivers.
#pragma once
#include <cstdint>

inline constexpr std::uint32_t kFpgaWatchdog = 0x8080A000u;
inline constexpr std::uint32_t kFpgaMasterFrameTimerAdjust = 0x8080F020u;
inline constexpr std::uint32_t kFpgaFrameSync160 = 0x8080F024u;
inline constexpr std::uint32_t kFpgaControl = 0x8080F040u;  // bit 15: output enable
inline constexpr std::uint32_t kFpgaRedundancyControl = 0x8080F046u;
inline constexpr std::uint32_t kFpgaCpuDisable = 0x8080F070u;

// The four fixed words of one watchdog service (the board defines them).
inline constexpr std::uint16_t kWatchdogServiceSequence[4] = {0x5555, 0xAAAA, 0x3333, 0xCCCC};

inline constexpr std::uint32_t kIoLockRelease = 0x8000u;
inline constexpr std::uint32_t kIoLockAssert = 0x7FFFu;
