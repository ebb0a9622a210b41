// The controller's FPGA register file: 16-bit registers in the window 0x80800000 .. 0x8080FFFF.
// It is plain data: a write stores the value and a read returns the last value stored, with no
// effect of its own. The board's behaviour behind a register (watchdog, output enable, readback
// ADCs) is left to whoever drives the simulation interface below.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

namespace vx::fpga {

inline constexpr std::uint32_t kBase = 0x80800000u;
inline constexpr std::uint32_t kBytes = 0x10000u;

namespace detail {

// Accessed from tasks, interrupt handlers and the simulation: each register is an atomic word so
// that a read never sees half a write. Stores release and loads acquire, so what a thread wrote
// before a register is seen by whoever reads that register; a register file promises no more, and
// a sequentially consistent store (a locked exchange on this host) on every register the board
// models keep up to date would cost more than the models themselves. Inline, as the models read
// and set registers at every driver write.
extern std::atomic<std::uint16_t> registers[kBytes / 2];
// The one register that counts by itself (a timer) and is read through its model; 0: none.
extern std::atomic<std::uint32_t> countedAddress;
std::uint16_t readCounted(std::uint32_t address);

inline std::atomic<std::uint16_t>* slot(std::uint32_t address) {
  if (address < kBase || address - kBase >= kBytes || (address & 1u)) return nullptr;
  return &registers[(address - kBase) / 2];
}

}  // namespace detail

// Simulation interface for tests and simulated devices.
// Every register to 0, and the write observer removed.
void reset();
// Sets a register as the hardware would (an input level, a readback), without reporting a write.
inline void poke(std::uint32_t address, std::uint16_t value) {
  if (std::atomic<std::uint16_t>* r = detail::slot(address)) r->store(value, std::memory_order_release);
}
inline std::uint16_t peek(std::uint32_t address) {
  const std::atomic<std::uint16_t>* r = detail::slot(address);
  return r ? r->load(std::memory_order_acquire) : 0;
}
// Sets `count` consecutive 32-bit registers (big-endian pairs) from `address` to one value, as
// poke would pair by pair: a capture block that holds one sample throughout.
void fill32(std::uint32_t address, std::uint32_t value, int count);
// Called after every driver write (QMIO_fpgaWrUint16) with the address and the value stored; it
// may poke other registers. It runs in the writer's context, interrupt level included.
void setWriteObserver(std::function<void(std::uint32_t address, std::uint16_t value)> observer);
// The lock a driver write holds while the observer runs (recursive: an observer may write
// registers itself). What the observer reads may be kept under it too: the observer then takes
// it again at no cost.
std::recursive_mutex& observerLock();
// A register whose value the board computes at each driver read (a running timer), under the
// observer's lock; an empty model (or a reset) returns it to plain data.
void setCountedRegister(std::uint32_t address, std::function<std::uint16_t()> model);

}  // namespace vx::fpga

// The drivers' plain register accesses. An address outside the window, or an odd one, is ignored
// on write and reads 0. A read has no effect of its own and is inline as the drivers' gathers
// read blocks of registers word by word; only a counted register is read through its model.
void QMIO_fpgaWrUint16(std::uint32_t address, std::uint16_t value);
inline std::uint16_t QMIO_fpgaRdUint16(std::uint32_t address) {
  if (address == vx::fpga::detail::countedAddress.load(std::memory_order_relaxed))
    return vx::fpga::detail::readCounted(address);
  return vx::fpga::peek(address);
}
