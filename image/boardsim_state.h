// State shared by the board models of boardsim.h (internal to image/).
#pragma once
#include <cstdint>
#include <mutex>

namespace vx::board::detail {

// One lock for every model: they run in the writer's context (task or clock interrupt) and in
// the simulation's tasks. It is the register file's observer lock, which every driver write
// holds already while the models answer it.
std::recursive_mutex& modelMutex();

std::uint32_t peek32(std::uint32_t address);  // big-endian pair of 16-bit registers
void poke32(std::uint32_t address, std::uint32_t value);
void pokeBits(std::uint32_t address, std::uint16_t mask, std::uint16_t value);

// Each model's answer to a driver write, and its part of the reset.
void probesOnWrite(std::uint32_t address);
void loopsOnWrite(std::uint32_t address);
void ioOnWrite(std::uint32_t address, std::uint16_t value);
void irqOnWrite(std::uint32_t address, std::uint16_t value);
void resetProbes();
void resetLoops();
void resetIo();
void resetIrq();
void resetChips();

inline constexpr std::uint32_t kControl = 0x8080F040u;
inline constexpr std::uint32_t kStatus = 0x8080F042u;
inline constexpr std::uint16_t kOutputEnable = 0x8000u;
// 0 while this controller is in service; anything else takes its outputs off.
inline constexpr std::uint32_t kCpuDisable = 0x8080F070u;

// The control word as the outputs obey it: a controller out of service drives nothing, as if
// its output-enable bit were clear, whatever the enable bit says.
std::uint16_t outputControl();

}  // namespace vx::board::detail
