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
constexpr Field<Int> kCount = fieldOf(kFields, "COUNT");
constexpr Field<Bool> kAlm = fieldOf(kFields, "ALM");
constexpr Field<Bool> kEnable = fieldOf(kFields, "B_ENABLE");
constexpr Field<Bool> kTrigger = fieldOf(kFields, "TRIGGER");
constexpr Field<Bool> kEdge = fieldOf(kFields, "edge");
constexpr Field<Bool> kWriteRequest = fieldOf(kFields, "write_request");
constexpr Field<Int> kWriteResult = fieldOf(kFields, "write_result");
constexpr EachField<Real> kOut = fieldOf(kFields, "OUT");
constexpr EachField<Real> kIn = fieldOf(kFields, "IN");
constexpr EachField<Real> kCaptured = fieldOf(kFields, "captured");

constexpr BlockTypeDef kTypes[] = {
    {.name = "NV_MEM_LOG", .fields = kFields, .minRepeat = 1, .maxRepeat = kSlots, .step = captureStep,
     .start = restoreStart},
};

}  // namespace

void captureStep(const BlockFrame& f) {
  if (f[kEnable] != 1) return;
  BoolWord& edge = f[kEdge];
  BoolWord& request = f[kWriteRequest];
  if (f[kTrigger] != 1) {
    edge = 0;
    return;
  }
  if (edge != 0) return;
  const int key = vx::intLock();
  // A trigger that finds a capture the task has not yet taken waits for it, and is taken once.
  if (request == 0) {
    edge = 1;
    for (int k = 0; k < f.repeat; ++k) {
      const float value = f.at(kIn, k);
      f.at(kOut, k) = value;
      f.at(kCaptured, k) = value;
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
    bound.out[k] = &f.at(kOut, k);
    bound.captured[k] = &f.at(kCaptured, k);
  }
  bound.count = &f[kCount];
  bound.alm = &f[kAlm];
  bound.writeRequest = &f[kWriteRequest];
  bound.writeResult = &f[kWriteResult];
  *bound.alm = 0;
  *bound.writeRequest = 0;
  f[kEdge] = 0;
  isBound = true;
  if (restoreHook != nullptr) restoreHook(bound);
}

}  // namespace nvmemlog

const NvMemLogWords* BoundNvMemLog() { return nvmemlog::isBound ? &nvmemlog::bound : nullptr; }
void SetNvMemLogRestore(NvMemLogRestore restore) { nvmemlog::restoreHook = restore; }

std::span<const BlockTypeDef> nvMemLogTypes() { return nvmemlog::kTypes; }
