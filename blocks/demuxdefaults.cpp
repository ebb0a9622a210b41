// Boolean output selector whose outputs each have their own idle value (B_DEMUX_DFLT): each pass
// every output OUT_n first takes its DFLT_n (0 when unwired), then each source k in order writes
// its IN_k into output SEL_k. As with the plain selectors a later source wins, and an index
// outside 1 .. N or a source not wired writes nothing.
//
// Contact functions need this: a function that no contact selects must read as its healthy state
// (a trip contact 1, a permissive 1), not as a common default.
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

// The list: SEL_1 .. SEL_K, then OUT_n and DFLT_n for each output (the repeat group), then
// IN_1 .. IN_K.
constexpr NumberedNames<kMaxSources> kSelNames("SEL_", "");
constexpr NumberedNames<kMaxSources> kInNames("IN_", "");

constexpr auto kFields = [] {
  std::array<FieldDef, 2 * kMaxSources + 2> f{};
  for (int k = 0; k < kMaxSources; ++k) {
    f[k] = optionalIn(kSelNames.text[k], Int);
    f[kMaxSources + 2 + k] = optionalIn(kInNames.text[k], Bool);
  }
  f[kMaxSources] = outEach("OUT", Bool);
  f[kMaxSources + 1] = optionalInEach("DFLT", Bool);
  return f;
}();
constexpr auto kSel = fieldRun<Field<Int>>(kFields, kSelNames);
constexpr auto kIn = fieldRun<Field<Bool>>(kFields, kInNames);
constexpr EachField<Bool> kOut = fieldOf(kFields, "OUT");
constexpr EachField<Bool> kDefault = fieldOf(kFields, "DFLT");

void demuxDefaultsStep(const BlockFrame& f) {
  const int n = f.repeat;
  for (int k = 0; k < n; ++k) f.at(kOut, k) = f.wired(kDefault, k) ? f.at(kDefault, k) : 0;
  for (int k = 0; k < kMaxSources; ++k) {
    if (!f.wired(kSel[k]) || !f.wired(kIn[k])) continue;
    const std::int32_t sel = f[kSel[k]];
    if (sel < 1 || sel > n) continue;
    f.at(kOut, sel - 1) = f[kIn[k]];
  }
}

constexpr BlockTypeDef kTypes[] = {
    {.name = "B_DEMUX_DFLT", .fields = kFields, .minRepeat = 1, .maxRepeat = kMaxOutputs, .step = demuxDefaultsStep},
};

}  // namespace

std::span<const BlockTypeDef> demuxDefaultTypes() { return kTypes; }
