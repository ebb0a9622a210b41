// NV_MEM_LOG: the condition monitor's capture for the non-volatile value log. On the rising
// trigger it copies its inputs into its outputs and into the values the storing task writes
// (logs/condmontask.cpp), and raises the write request; the task writes them and clears it. The
// request is the hand-over: the block writes the captured values only while it is 0, the task
// reads them only while it is 1.
#pragma once
#include <cstdint>

#include "blocks/blockframe.h"
#include "blocks/blockvalues.h"

namespace nvmemlog {

inline constexpr int kSlots = 31;

// The fields ahead of the slots, then per slot its output, input and captured value.
enum : int { kCount, kAlm, kEnable, kTrigger, kEdge, kWriteRequest, kWriteResult, kHead };
enum : int { kOut, kIn, kCaptured, kPerSlot };

inline constexpr int slotField(int slot, int which) { return kHead + kPerSlot * slot + which; }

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
// Forgets the binding (tests that run blocks outside an application).
void UnbindNvMemLog();
// What the block's start calls to restore its outputs and the save count from the value log;
// the condition monitor installs it (logs/condmontask.h). Null: the outputs keep their values.
using NvMemLogRestore = void (*)(const NvMemLogWords& words);
void SetNvMemLogRestore(NvMemLogRestore restore);
