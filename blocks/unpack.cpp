// Word unpack: OUT_k_1 is bit k-1 of the int32 input word, bit 0 the least significant, for
// k = 1 .. 16 (WORD_UNPACK_16) or 1 .. 32 (WORD_UNPACK_32). The outputs' names carry their
// number in the middle, so each width is a type of its own rather than a repeat group.
#include <array>
#include <cstdint>

#include "blocks/fielddefs.h"
#include "blocks/numberednames.h"
#include "blocks/selectionparts.h"
#include "data/vartables.h"

namespace {

using namespace fields;

// Frame: OUT_1_1 .. OUT_W_1, then IN.
template <int kWidth>
void unpackStep(const BlockFrame& f) {
  const auto word = static_cast<std::uint32_t>(f.at<std::int32_t>(kWidth));
  for (int k = 0; k < kWidth; ++k) f.at<BoolWord>(k) = static_cast<BoolWord>((word >> k) & 1u);
}

constexpr NumberedNames<32> kOutNames("OUT_", "_1");

template <int kWidth>
constexpr auto unpackFields() {
  std::array<FieldDef, kWidth + 1> f{};
  for (int k = 0; k < kWidth; ++k) f[k] = out(kOutNames.text[k], Bool);
  f[kWidth] = in("IN", Int);
  return f;
}

constexpr auto kFields16 = unpackFields<16>();
constexpr auto kFields32 = unpackFields<32>();

constexpr BlockTypeDef kTypes[] = {
    {.name = "WORD_UNPACK_16", .fields = kFields16, .step = unpackStep<16>},
    {.name = "WORD_UNPACK_32", .fields = kFields32, .step = unpackStep<32>},
};

}  // namespace

std::span<const BlockTypeDef> unpackTypes() { return kTypes; }
