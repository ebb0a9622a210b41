#include "image/fpga.h"

#include <array>
#include <atomic>
#include <mutex>

namespace {

// Accessed from tasks and from the clock interrupt's thread: each register is an atomic word so
// that a read never sees half a write. Stores release and loads acquire, so what a thread wrote
// before a register is seen by whoever reads that register; a register file promises no more, and
// a sequentially consistent store (a locked exchange on this host) on every register the board
// models keep up to date would cost more than the models themselves.
std::array<std::atomic<std::uint16_t>, vx::fpga::kBytes / 2> registers{};

// Recursive: an observer may write registers itself.
std::recursive_mutex observerMutex;
std::function<void(std::uint32_t, std::uint16_t)> observer;

std::atomic<std::uint16_t>* slot(std::uint32_t address) {
  if (address < vx::fpga::kBase || address - vx::fpga::kBase >= vx::fpga::kBytes || (address & 1u)) return nullptr;
  return &registers[(address - vx::fpga::kBase) / 2];
}

}  // namespace

void QMIO_fpgaWrUint16(std::uint32_t address, std::uint16_t value) {
  std::atomic<std::uint16_t>* r = slot(address);
  if (!r) return;
  r->store(value, std::memory_order_release);
  std::lock_guard g(observerMutex);
  if (observer) observer(address, value);
}

std::uint16_t QMIO_fpgaRdUint16(std::uint32_t address) {
  std::atomic<std::uint16_t>* r = slot(address);
  return r ? r->load(std::memory_order_acquire) : 0;
}

namespace vx::fpga {

void reset() {
  for (auto& r : registers) r.store(0, std::memory_order_release);
  std::lock_guard g(observerMutex);
  observer = nullptr;
}

void poke(std::uint32_t address, std::uint16_t value) {
  if (std::atomic<std::uint16_t>* r = slot(address)) r->store(value, std::memory_order_release);
}

std::uint16_t peek(std::uint32_t address) { return QMIO_fpgaRdUint16(address); }

void fill32(std::uint32_t address, std::uint32_t value, int count) {
  if (count <= 0) return;
  const auto high = static_cast<std::uint16_t>(value >> 16);
  const auto low = static_cast<std::uint16_t>(value & 0xFFFFu);
  const std::uint64_t end = address + 4ull * static_cast<std::uint64_t>(count);
  if (slot(address) != nullptr && end <= kBase + kBytes) {
    std::atomic<std::uint16_t>* r = slot(address);
    for (int i = 0; i < count; ++i, r += 2) {
      r[0].store(high, std::memory_order_release);
      r[1].store(low, std::memory_order_release);
    }
    return;
  }
  for (int i = 0; i < count; ++i) {  // a block that leaves the window: each register on its own
    const std::uint32_t a = address + 4u * static_cast<std::uint32_t>(i);
    poke(a, high);
    poke(a + 2, low);
  }
}

void setWriteObserver(std::function<void(std::uint32_t, std::uint16_t)> o) {
  std::lock_guard g(observerMutex);
  observer = std::move(o);
}

}  // namespace vx::fpga
