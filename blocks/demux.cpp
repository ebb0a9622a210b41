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

// Frame: SEL_1 .. SEL_K, OUT_1 .. OUT_N, IN_1 .. IN_K, DEFAULT.
constexpr int kFirstOut = kMaxSources;

template <typename T>
void demuxStep(const BlockFrame& f) {
  const int n = f.repeat;
  const int firstIn = kFirstOut + n;
  const int deflt = firstIn + kMaxSources;
  static const T kZero{};
  const void* base = f.wired(deflt) ? f.field[deflt] : static_cast<const void*>(&kZero);
  for (int k = 0; k < n; ++k) assignValue<T>(f.field[kFirstOut + k], base);
  for (int k = 0; k < kMaxSources; ++k) {
    if (!f.wired(k) || !f.wired(firstIn + k)) continue;
    const std::int32_t sel = f.at<std::int32_t>(k);
    if (sel < 1 || sel > n) continue;
    assignValue<T>(f.field[kFirstOut + sel - 1], f.field[firstIn + k]);
  }
}

constexpr NumberedNames<kMaxSources> kSelNames("SEL_", "");
constexpr NumberedNames<kMaxSources> kInNames("IN_", "");

template <ValueType kType>
constexpr auto demuxFields() {
  std::array<FieldDef, 2 * kMaxSources + 2> f{};
  for (int k = 0; k < kMaxSources; ++k) {
    f[k] = optionalIn(kSelNames.text[k], Int);
    f[kFirstOut + 1 + k] = optionalIn(kInNames.text[k], kType);
  }
  f[kFirstOut] = outEach("OUT", kType);
  f[2 * kMaxSources + 1] = optionalIn("DEFAULT", kType);
  return f;
}

constexpr auto kRealFields = demuxFields<Real>();
constexpr auto kBoolFields = demuxFields<Bool>();
constexpr auto kIntFields = demuxFields<Int>();
constexpr auto kTextFields = demuxFields<String>();
constexpr auto kTimeFields = demuxFields<Time>();

constexpr BlockTypeDef kTypes[] = {
    {.name = "A_DEMUX_N", .fields = kRealFields, .minRepeat = 1, .maxRepeat = kMaxOutputs, .step = demuxStep<float>},
    {.name = "B_DEMUX_N", .fields = kBoolFields, .minRepeat = 1, .maxRepeat = kMaxOutputs, .step = demuxStep<BoolWord>},
    {.name = "I_DEMUX_N", .fields = kIntFields, .minRepeat = 1, .maxRepeat = kMaxOutputs, .step = demuxStep<std::int32_t>},
    {.name = "S_DEMUX_N", .fields = kTextFields, .minRepeat = 1, .maxRepeat = kMaxOutputs, .step = demuxStep<StoreString>},
    {.name = "T_DEMUX_N", .fields = kTimeFields, .minRepeat = 1, .maxRepeat = kMaxOutputs, .step = demuxStep<TimeValue>},
};

}  // namespace

std::span<const BlockTypeDef> demuxTypes() { return kTypes; }
