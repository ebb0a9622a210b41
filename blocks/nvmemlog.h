// NV_MEM_LOG: the condition monitor's capture for the non-volatile value log. On the rising
// trigger it copies its inputs into its outputs and into the values the storing task writes
// (logs/condmontask.cpp), and raises the write request. The task takes the captured values and
// clears the request before it writes them; a refused write sets ALM and leaves the request
// cleared, so the next trigger captures and writes again. Both sides touch the request and the
// captured values only under intLock. A trigger finding a capture not yet taken waits for it.
#pragma once
#include <cstdint>

#include "blocks/blockframe.h"
#include "blocks/blockvalues.h"

namespace nvmemlog {

inline constexpr int kSlots = 31;

void captureStep(const BlockFrame& f);
// Block start-up: binds the block for the storing task, clears the hand-over and has the
// outputs and the save count restored (the restore hook below).
void restoreStart(const BlockFrame& f);

}  // namespace nvmemlog

// The words of the application's capture block, as its start bound them (null before a start, or
// for an application without the block).
struct NvMemLogWords {
  std::int32_t slots;
  float* out[nvmemlog::kSlots];
  float* captured[nvmemlog::kSlots];
  std::int32_t* count;
  BoolWord* alm;
  BoolWord* writeRequest;
  std::int32_t* writeResult;
};
const NvMemLogWords* BoundNvMemLog();
// What the block's start calls to restore its outputs and the save count from the value log;
// the condition monitor installs it (logs/condmontask.h). Null: the outputs keep their values.
using NvMemLogRestore = void (*)(const NvMemLogWords& words);
void SetNvMemLogRestore(NvMemLogRestore restore);
