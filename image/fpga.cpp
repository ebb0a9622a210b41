#include "image/fpga.h"

#include <array>
#include <atomic>
#include <mutex>

namespace {

// Accessed from tasks and from the clock interrupt's thread: each register is an atomic word so
// that a read never sees half a write.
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
  r->store(value);
  std::lock_guard g(observerMutex);
  if (observer) observer(address, value);
}

std::uint16_t QMIO_fpgaRdUint16(std::uint32_t address) {
  std::atomic<std::uint16_t>* r = slot(address);
  return r ? r->load() : 0;
}

namespace vx::fpga {

void reset() {
  for (auto& r : registers) r.store(0);
  std::lock_guard g(observerMutex);
  observer = nullptr;
}

void poke(std::uint32_t address, std::uint16_t value) {
  if (std::atomic<std::uint16_t>* r = slot(address)) r->store(value);
}

std::uint16_t peek(std::uint32_t address) { return QMIO_fpgaRdUint16(address); }

void setWriteObserver(std::function<void(std::uint32_t, std::uint16_t)> o) {
  std::lock_guard g(observerMutex);
  observer = std::move(o);
}

}  // namespace vx::fpga
