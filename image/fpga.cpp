/*
 * Holds the register window as an array of atomic words, plus two hooks that give it behaviour: an
 * observer told of driver writes and a model that computes one register's reads. A driver write
 * stores first, then calls the observer under the recursive lock, which also guards both hooks and
 * counted reads. Plain reads, pokes and block fills touch the array without that lock.
 */
#include "image/fpga.h"

#include <atomic>
#include <mutex>

namespace vx::fpga::detail {

std::atomic<std::uint16_t> registers[kBytes / 2] = {};
std::atomic<std::uint32_t> countedAddress{0};

}  // namespace vx::fpga::detail

namespace {

std::function<void(std::uint32_t, std::uint16_t)> observer;
std::function<std::uint16_t()> counted;

}  // namespace

namespace vx::fpga::detail {

std::uint16_t readCounted(std::uint32_t address) {
  std::lock_guard g(vx::fpga::observerLock());
  // The inline read matched the address without the lock, so it is checked again here: a model
  // removed in between, or address 0 read while none is set, falls back to peek.
  return counted && address == countedAddress.load(std::memory_order_relaxed) ? counted() : peek(address);
}

}  // namespace vx::fpga::detail

void QMIO_fpgaWrUint16(std::uint32_t address, std::uint16_t value) {
  std::atomic<std::uint16_t>* r = vx::fpga::detail::slot(address);
  if (!r) return;
  r->store(value, std::memory_order_release);
  std::lock_guard g(vx::fpga::observerLock());
  if (observer) observer(address, value);
}

namespace vx::fpga {

std::recursive_mutex& observerLock() {
  static std::recursive_mutex m;
  return m;
}

void reset() {
  for (auto& r : detail::registers) r.store(0, std::memory_order_release);
  std::lock_guard g(vx::fpga::observerLock());
  observer = nullptr;
  detail::countedAddress.store(0, std::memory_order_relaxed);
  counted = nullptr;
}

void fill32(std::uint32_t address, std::uint32_t value, int count) {
  if (count <= 0) return;
  const auto high = static_cast<std::uint16_t>(value >> 16);
  const auto low = static_cast<std::uint16_t>(value & 0xFFFFu);
  // Summed in 64 bits so that a large count cannot wrap: 0x8080FFFC with count 1 ends at
  // 0x80810000 and just fits.
  const std::uint64_t end = address + 4ull * static_cast<std::uint64_t>(count);
  if (detail::slot(address) != nullptr && end <= kBase + kBytes) {
    std::atomic<std::uint16_t>* r = detail::slot(address);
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
  std::lock_guard g(vx::fpga::observerLock());
  observer = std::move(o);
}

void setCountedRegister(std::uint32_t address, std::function<std::uint16_t()> model) {
  std::lock_guard g(vx::fpga::observerLock());
  counted = std::move(model);
  detail::countedAddress.store(counted ? address : 0, std::memory_order_relaxed);
}

}  // namespace vx::fpga
