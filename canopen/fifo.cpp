/*
 * Keeps fixed-size records in a ring over storage that the caller supplies. The write index names
 * the next slot to fill and the read index the oldest record; equal indices mean empty. FifoInit
 * must come first to set the slot pointers, then FifoOpen, before which reads and writes return
 * -1.
 */
#include "canopen/fifo.h"

#include <cstring>

void DEFAULT_NO_LOCKING(int) {}

namespace {

void locked(FifoParams* f, int on) {
  if (f->lock) f->lock(on);
}

std::uint16_t next(const FifoParams* f, std::uint16_t index) {
  return static_cast<std::uint16_t>(index + 1 >= f->slotCount ? 0 : index + 1);
}

// Indices that a caller left out of range would address outside the storage.
bool usable(const FifoParams* f) {
  return f && f->open && f->slots && f->slotCount > 1 && f->writeIndex < f->slotCount &&
         f->readIndex < f->slotCount;
}

}  // namespace

std::int32_t FifoInit(FifoParams* fifo) {
  if (!fifo) return -1;
  if (fifo->slots && fifo->storage)
    for (std::uint16_t k = 0; k < fifo->slotCount; ++k)
      fifo->slots[k] = fifo->storage + static_cast<std::uint16_t>(k * fifo->slotSize);
  // Replaces whatever lock was set, so a caller's own lock has to be installed after this call.
  fifo->lock = DEFAULT_NO_LOCKING;
  return 0;
}

// Reopening drops any records still waiting, since both indices return to 0.
std::int32_t FifoOpen(FifoParams* fifo) {
  if (!fifo) return -1;
  locked(fifo, 1);
  fifo->writeIndex = 0;
  fifo->open = 1;
  fifo->readIndex = 0;
  locked(fifo, 0);
  return 0;
}

std::int32_t FifoWrite(FifoParams* fifo, const void* record) {
  if (!usable(fifo) || !record) return -1;
  locked(fifo, 1);
  std::int32_t result = -1;
  std::uint16_t after = next(fifo, fifo->writeIndex);
  // One slot always stays free, or full would look like empty: 8 slots hold 7 records.
  if (after != fifo->readIndex) {
    std::memcpy(fifo->slots[fifo->writeIndex], record, fifo->slotSize);
    fifo->writeIndex = after;
    result = 0;
  }
  locked(fifo, 0);
  return result;
}

std::int32_t FifoRead(FifoParams* fifo, void* out) {
  if (!usable(fifo) || !out) return -1;
  locked(fifo, 1);
  std::int32_t result = -1;
  if (fifo->readIndex != fifo->writeIndex) {
    std::memcpy(out, fifo->slots[fifo->readIndex], fifo->slotSize);
    fifo->readIndex = next(fifo, fifo->readIndex);
    result = 0;
  }
  locked(fifo, 0);
  return result;
}

std::int32_t FifoGetCount(const FifoParams* fifo) {
  if (!fifo || !fifo->open) return 0;
  if (fifo->writeIndex >= fifo->readIndex) return fifo->writeIndex - fifo->readIndex;
  // The writer has wrapped: with 8 slots, write index 1 and read index 6 give 1 + 8 - 6 = 3.
  return fifo->writeIndex + fifo->slotCount - fifo->readIndex;
}
