// Output selector tables (A_DEMUX_N, B_DEMUX_N, I_DEMUX_N, S_DEMUX_N, T_DEMUX_N): each pass every
// output OUT_1 .. OUT_N first takes the block's DEFAULT (0, the empty text or 0 s when unwired);
// then each source k in order writes its IN_k into output SEL_k. A later source overwrites an
// earlier one that chose the same output; an index outside 1 .. N, or a source not wired,
// writes nothing.
//
// The frame's run of OUT pointers is the block's output table, in output order.
#include <array>
#include <cstdint>

#include "blocks/fielddefs.h"
#include "blocks/numberednames.h"
#include "blocks/selectionparts.h"
#include "blocks/valuecopy.h"
#include "data/vartables.h"

namespace {

using namespace fields;

constexpr int kMaxOutputs = 255;
constexpr int kMaxSources = 64;

// The list: SEL_1 .. SEL_K, the outputs OUT (the repeat group), IN_1 .. IN_K, DEFAULT.
constexpr NumberedNames<kMaxSources> kSelNames("SEL_", "");
constexpr NumberedNames<kMaxSources> kInNames("IN_", "");

template <ValueType kType>
constexpr auto demuxFields() {
  std::array<FieldDef, 2 * kMaxSources + 2> f{};
  for (int k = 0; k < kMaxSources; ++k) {
    f[k] = optionalIn(kSelNames.text[k], Int);
    f[kMaxSources + 1 + k] = optionalIn(kInNames.text[k], kType);
  }
  f[kMaxSources] = outEach("OUT", kType);
  f[2 * kMaxSources + 1] = optionalIn("DEFAULT", kType);
  return f;
}

constexpr auto kRealFields = demuxFields<Real>();
constexpr auto kBoolFields = demuxFields<Bool>();
constexpr auto kIntFields = demuxFields<Int>();
constexpr auto kTextFields = demuxFields<String>();
constexpr auto kTimeFields = demuxFields<Time>();

template <ValueType V, const auto& kFields>
void demuxStep(const BlockFrame& f) {
  using T = typename Field<V>::Value;
  static constexpr auto kSel = fieldRun<Field<Int>>(kFields, kSelNames);
  static constexpr auto kIn = fieldRun<Field<V>>(kFields, kInNames);
  static constexpr EachField<V> kOut = fieldOf(kFields, "OUT");
  static constexpr Field<V> kDefault = fieldOf(kFields, "DEFAULT");
  const int n = f.repeat;
  static const T kZero{};
  const void* base = f.wired(kDefault) ? f.slot(kDefault) : static_cast<const void*>(&kZero);
  for (int k = 0; k < n; ++k) assignValue<T>(f.slot(kOut, k), base);
  for (int k = 0; k < kMaxSources; ++k) {
    if (!f.wired(kSel[k]) || !f.wired(kIn[k])) continue;
    const std::int32_t sel = f[kSel[k]];
    if (sel < 1 || sel > n) continue;
    assignValue<T>(f.slot(kOut, sel - 1), f.slot(kIn[k]));
  }
}

constexpr BlockTypeDef kTypes[] = {
    {.name = "A_DEMUX_N", .fields = kRealFields, .minRepeat = 1, .maxRepeat = kMaxOutputs,
     .step = demuxStep<Real, kRealFields>},
    {.name = "B_DEMUX_N", .fields = kBoolFields, .minRepeat = 1, .maxRepeat = kMaxOutputs,
     .step = demuxStep<Bool, kBoolFields>},
    {.name = "I_DEMUX_N", .fields = kIntFields, .minRepeat = 1, .maxRepeat = kMaxOutputs,
     .step = demuxStep<Int, kIntFields>},
    {.name = "S_DEMUX_N", .fields = kTextFields, .minRepeat = 1, .maxRepeat = kMaxOutputs,
     .step = demuxStep<String, kTextFields>},
    {.name = "T_DEMUX_N", .fields = kTimeFields, .minRepeat = 1, .maxRepeat = kMaxOutputs,
     .step = demuxStep<Time, kTimeFields>},
};

}  // namespace

std::span<const BlockTypeDef> demuxTypes() { return kTypes; }
