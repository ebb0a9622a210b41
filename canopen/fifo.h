// Queues of fixed-size records: a network's receive FIFO (filled by the controller interrupt) and
// transmit FIFO (drained into the controller's transmit buffers). One slot always stays free, so
// N slots hold N - 1 records. Callers lock interrupts around every access.
#pragma once
#include <cstdint>

using FifoLockHook = void (*)(int lock);
void DEFAULT_NO_LOCKING(int lock);

struct FifoParams {
  std::uint8_t* storage = nullptr;  // slot count x slot size bytes, at most 64 KiB
  std::uint8_t** slots = nullptr;   // one pointer per slot, built by FifoInit
  std::uint16_t slotCount = 0;
  std::uint16_t slotSize = 0;
  std::uint16_t writeIndex = 0;
  std::uint16_t readIndex = 0;
  std::uint8_t open = 0;
  FifoLockHook lock = nullptr;
};

std::int32_t FifoInit(FifoParams* fifo);
std::int32_t FifoOpen(FifoParams* fifo);
[[nodiscard]] std::int32_t FifoWrite(FifoParams* fifo, const void* record);  // -1 when not open or full
[[nodiscard]] std::int32_t FifoRead(FifoParams* fifo, void* out);            // -1 when not open or empty
[[nodiscard]] std::int32_t FifoGetCount(const FifoParams* fifo);
