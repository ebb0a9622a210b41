// The controller's FPGA register file: 16-bit registers in the window 0x80800000 .. 0x8080FFFF.
// It is plain data: a write stores the value and a read returns the last value stored, with no
// effect of its own. The board's behaviour behind a register (watchdog, output enable, readback
// ADCs) is left to whoever drives the simulation interface below.
#pragma once
#include <cstdint>
#include <functional>

// The drivers' plain register accesses. An address outside the window, or an odd one, is ignored
// on write and reads 0.
void QMIO_fpgaWrUint16(std::uint32_t address, std::uint16_t value);
std::uint16_t QMIO_fpgaRdUint16(std::uint32_t address);

namespace vx::fpga {

inline constexpr std::uint32_t kBase = 0x80800000u;
inline constexpr std::uint32_t kBytes = 0x10000u;

// Simulation interface for tests and simulated devices.
// Every register to 0, and the write observer removed.
void reset();
// Sets a register as the hardware would (an input level, a readback), without reporting a write.
void poke(std::uint32_t address, std::uint16_t value);
std::uint16_t peek(std::uint32_t address);
// Sets `count` consecutive 32-bit registers (big-endian pairs) from `address` to one value, as
// poke would pair by pair: a capture block that holds one sample throughout.
void fill32(std::uint32_t address, std::uint32_t value, int count);
// Called after every driver write (QMIO_fpgaWrUint16) with the address and the value stored; it
// may poke other registers. It runs in the writer's context, interrupt level included.
void setWriteObserver(std::function<void(std::uint32_t address, std::uint16_t value)> observer);

}  // namespace vx::fpga
