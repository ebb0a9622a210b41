// The board models' common part: reset, the register file's write observer, 32-bit registers.
#include "image/boardsim.h"

#include "image/boardsim_state.h"
#include "image/chassiscalls.h"
#include "image/fpga.h"
#include "image/pairlink.h"

namespace vx::board {
namespace detail {

std::recursive_mutex& modelMutex() { return fpga::observerLock(); }

// The high half sits at the lower address: 0x0001 followed by 0x0002 reads as 0x00010002.
std::uint32_t peek32(std::uint32_t address) {
  return static_cast<std::uint32_t>(fpga::peek(address)) << 16 | fpga::peek(address + 2);
}

void poke32(std::uint32_t address, std::uint32_t value) {
  fpga::poke(address, static_cast<std::uint16_t>(value >> 16));
  fpga::poke(address + 2, static_cast<std::uint16_t>(value & 0xFFFFu));
}

// Bits of value outside mask are dropped and the register's other bits stay. Two models can share
// a word this way, but the read and the write are separate steps, so callers hold the model lock.
void pokeBits(std::uint32_t address, std::uint16_t mask, std::uint16_t value) {
  fpga::poke(address, static_cast<std::uint16_t>((fpga::peek(address) & ~mask) | (value & mask)));
}

std::uint16_t outputControl() {
  const std::uint16_t control = fpga::peek(kControl);
  return fpga::peek(kCpuDisable) == 0 ? control : static_cast<std::uint16_t>(control & ~kOutputEnable);
}

}  // namespace detail

void attach() {
  // Each model gets every write and picks out its own addresses.
  fpga::setWriteObserver([](std::uint32_t address, std::uint16_t value) {
    std::lock_guard g(detail::modelMutex());
    detail::probesOnWrite(address);
    detail::loopsOnWrite(address);
    detail::ioOnWrite(address, value);
    detail::irqOnWrite(address, value);
    pair::detail_pair::onWrite(address, value);
  });
}

void reset() {
  // The registers go first: resetProbes and resetLoops compute their readings from them. This also
  // removes the write observer, hence attach at the end.
  fpga::reset();
  {
    std::lock_guard g(detail::modelMutex());
    detail::resetProbes();
    detail::resetLoops();
    detail::resetIo();
    detail::resetIrq();
    detail::resetChips();
  }
  resetChassisCalls();
  pair::detach();
  attach();
}

}  // namespace vx::board
