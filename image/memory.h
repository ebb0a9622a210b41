// The system heap: a partition of fixed size whose use is counted, so that allocation failures
// and the free-memory queries behave as on the controller.
#pragma once
#include <cstddef>

#include "image/vxtypes.h"

namespace vx {

struct MEM_PART_STATS {
  unsigned long numBytesFree;
  unsigned long numBlocksFree;
  unsigned long maxBlockSizeFree;
  unsigned long numBytesAlloc;
  unsigned long numBlocksAlloc;
};

using PART_ID = int;
inline constexpr PART_ID memSysPartId = 1;

void* malloc(std::size_t bytes);
void free(void* block);
long memFindMax();
STATUS memPartInfoGet(PART_ID partition, MEM_PART_STATS* stats);

}  // namespace vx
