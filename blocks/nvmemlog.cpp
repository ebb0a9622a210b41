#include "blocks/nvmemlog.h"

#include "blocks/families.h"
#include "blocks/fielddefs.h"
#include "image/kernel.h"

namespace nvmemlog {

namespace {

using namespace fields;

NvMemLogWords bound{};
bool isBound = false;
NvMemLogRestore restoreHook = nullptr;

constexpr FieldDef kFields[] = {
    out("COUNT", Int),           out("ALM", Bool),          in("B_ENABLE", Bool),
    in("TRIGGER", Bool),         hidden("edge", Bool),      hidden("write_request", Bool),
    hidden("write_result", Int), outEach("OUT", Real),      inEach("IN", Real),
    hiddenEach("captured", Real),
};

constexpr BlockTypeDef kTypes[] = {
    {.name = "NV_MEM_LOG", .fields = kFields, .minRepeat = 1, .maxRepeat = kSlots, .step = captureStep,
     .start = restoreStart},
};

}  // namespace

void captureStep(const BlockFrame& f) {
  if (f.at<BoolWord>(kEnable) != 1) return;
  BoolWord& edge = f.at<BoolWord>(kEdge);
  BoolWord& request = f.at<BoolWord>(kWriteRequest);
  if (f.at<BoolWord>(kTrigger) != 1) {
    edge = 0;
    return;
  }
  if (edge != 0) return;
  const int key = vx::intLock();
  // A trigger that finds a capture the task has not yet taken waits for it, and is taken once.
  // One that finds a refused save waiting for its retry captures over it: the counters reload
  // from the outputs a few seconds after every trigger, so holding on to the refused values would
  // throw away what was counted while the disk was out.
  if (request == 0 || f.at<BoolWord>(kAlm) != 0) {
    edge = 1;
    for (int k = 0; k < f.repeat; ++k) {
      const float value = f.at<float>(slotField(k, kIn));
      f.at<float>(slotField(k, kOut)) = value;
      f.at<float>(slotField(k, kCaptured)) = value;
    }
    request = 1;
  }
  vx::intUnlock(key);
}

// The restore happens here rather than in the storing task, before the first pass: the counters
// take their restored counts on the rising power-up reset, so a restore that ended after that
// edge would leave them at 0 and the next save would wipe the lifetime counts.
void restoreStart(const BlockFrame& f) {
  bound = NvMemLogWords{};
  bound.slots = f.repeat;
  for (int k = 0; k < f.repeat; ++k) {
    bound.out[k] = &f.at<float>(slotField(k, kOut));
    bound.captured[k] = &f.at<float>(slotField(k, kCaptured));
  }
  bound.count = &f.at<std::int32_t>(kCount);
  bound.alm = &f.at<BoolWord>(kAlm);
  bound.writeRequest = &f.at<BoolWord>(kWriteRequest);
  bound.writeResult = &f.at<std::int32_t>(kWriteResult);
  *bound.alm = 0;
  *bound.writeRequest = 0;
  f.at<BoolWord>(kEdge) = 0;
  isBound = true;
  if (restoreHook != nullptr) restoreHook(bound);
}

}  // namespace nvmemlog

const NvMemLogWords* BoundNvMemLog() { return nvmemlog::isBound ? &nvmemlog::bound : nullptr; }
void SetNvMemLogRestore(NvMemLogRestore restore) { nvmemlog::restoreHook = restore; }

std::span<const BlockTypeDef> nvMemLogTypes() { return nvmemlog::kTypes; }
