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

// Frame: SEL_1 .. SEL_K, then OUT_n and DFLT_n for each output, then IN_1 .. IN_K.
constexpr int kFirstOut = kMaxSources;

void demuxDefaultsStep(const BlockFrame& f) {
  const int n = f.repeat;
  const int firstIn = kFirstOut + 2 * n;
  for (int k = 0; k < n; ++k) {
    const int dflt = kFirstOut + 2 * k + 1;
    f.at<BoolWord>(kFirstOut + 2 * k) = f.wired(dflt) ? f.at<BoolWord>(dflt) : 0;
  }
  for (int k = 0; k < kMaxSources; ++k) {
    if (!f.wired(k) || !f.wired(firstIn + k)) continue;
    const std::int32_t sel = f.at<std::int32_t>(k);
    if (sel < 1 || sel > n) continue;
    f.at<BoolWord>(kFirstOut + 2 * (sel - 1)) = f.at<BoolWord>(firstIn + k);
  }
}

constexpr NumberedNames<kMaxSources> kSelNames("SEL_", "");
constexpr NumberedNames<kMaxSources> kInNames("IN_", "");

constexpr auto kFields = [] {
  std::array<FieldDef, 2 * kMaxSources + 2> f{};
  for (int k = 0; k < kMaxSources; ++k) {
    f[k] = optionalIn(kSelNames.text[k], Int);
    f[kFirstOut + 2 + k] = optionalIn(kInNames.text[k], Bool);
  }
  f[kFirstOut] = outEach("OUT", Bool);
  f[kFirstOut + 1] = optionalInEach("DFLT", Bool);
  return f;
}();

constexpr BlockTypeDef kTypes[] = {
    {.name = "B_DEMUX_DFLT", .fields = kFields, .minRepeat = 1, .maxRepeat = kMaxOutputs, .step = demuxDefaultsStep},
};

}  // namespace

std::span<const BlockTypeDef> demuxDefaultTypes() { return kTypes; }
