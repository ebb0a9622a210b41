// The system heap partition: host memory, counted against the partition's size.
#include "image/memory.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>

#include "image/kernel.h"
#include "image/kernel_core.h"

namespace vx {
namespace {

// One mutex guards the whole record. The used count includes the header of every block handed out,
// so both malloc and free must count bytes + kHeader.
struct Heap {
  std::mutex m;
  std::size_t capacity = 256u << 20;
  std::size_t used = 0;
  std::size_t blocks = 0;
  std::function<bool(std::size_t)> fault;
} heap;

// Each block carries its size in front so that free can count it back.
constexpr std::size_t kHeader = 16;

}  // namespace

void heapConfigure(std::size_t capacity) {
  std::lock_guard g(heap.m);
  heap.capacity = capacity;
}

// The hook runs with heap.m held, so it must not call malloc, free or the queries here.
void heapSetFault(std::function<bool(std::size_t)> fault) {
  std::lock_guard g(heap.m);
  heap.fault = std::move(fault);
}

void* malloc(std::size_t bytes) {
  {
    std::lock_guard g(heap.m);
    // Comparing by subtraction in two steps keeps a huge request from wrapping bytes + kHeader.
    // With 100 bytes left, 84 passes and 85 is refused, since only 15 would remain for the header.
    if ((heap.fault && heap.fault(bytes)) || bytes > heap.capacity - heap.used ||
        heap.capacity - heap.used - bytes < kHeader) {
      errnoSet(S_memLib_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    // Counted before the host allocation, which runs unlocked, so that two callers cannot claim
    // the same room; a host failure takes the count back.
    heap.used += bytes + kHeader;
    ++heap.blocks;
  }
  auto* raw = static_cast<unsigned char*>(std::malloc(bytes + kHeader));
  if (!raw) {
    std::lock_guard g(heap.m);
    heap.used -= bytes + kHeader;
    --heap.blocks;
    return nullptr;
  }
  std::memcpy(raw, &bytes, sizeof bytes);
  return raw + kHeader;
}

void free(void* block) {
  if (!block) return;
  auto* raw = static_cast<unsigned char*>(block) - kHeader;
  std::size_t bytes;
  // The block must come from malloc above, or this reads a meaningless size.
  std::memcpy(&bytes, raw, sizeof bytes);
  {
    std::lock_guard g(heap.m);
    heap.used -= bytes + kHeader;
    --heap.blocks;
  }
  std::free(raw);
}

long memFindMax() {
  std::lock_guard g(heap.m);
  std::size_t left = heap.capacity - heap.used;
  return static_cast<long>(left > kHeader ? left - kHeader : 0);
}

STATUS memPartInfoGet(PART_ID partition, MEM_PART_STATS* stats) {
  if (partition != memSysPartId || !stats) return ERROR;
  std::lock_guard g(heap.m);
  std::size_t left = heap.capacity - heap.used;
  stats->numBytesFree = left;
  // Free room is one number without fragments, hence a single block.
  stats->numBlocksFree = left > 0 ? 1 : 0;
  stats->maxBlockSizeFree = left > kHeader ? left - kHeader : 0;
  stats->numBytesAlloc = heap.used;
  stats->numBlocksAlloc = heap.blocks;
  return OK;
}

}  // namespace vx
