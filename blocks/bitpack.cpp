// Flags to a number and back. BIT_PACK sums 2^(n-1) for every IN_n that is true (any nonzero
// word) into the real OUT_1; with at most 24 inputs every sum is exact in float32. ONE_HOT
// clears OUT_1 .. OUT_N and then sets OUT_i for the integer IN = i when 1 <= i <= N, so a
// number outside the outputs leaves them all 0.
#include <cstdint>

#include "blocks/fielddefs.h"
#include "blocks/selectionparts.h"
#include "data/vartables.h"

namespace {

using namespace fields;

constexpr int kMaxPackBits = 24;
constexpr int kMaxFlags = 255;

void bitPackStep(const BlockFrame& f) {
  std::uint32_t sum = 0;
  for (int k = 0; k < f.repeat; ++k)
    if (f.at<BoolWord>(1 + k) != 0) sum |= 1u << k;
  f.at<float>(0) = static_cast<float>(sum);
}

// Frame: OUT_1 .. OUT_N, then IN.
void oneHotStep(const BlockFrame& f) {
  const std::int32_t i = f.at<std::int32_t>(f.repeat);
  for (int k = 0; k < f.repeat; ++k) f.at<BoolWord>(k) = i == k + 1 ? 1 : 0;
}

constexpr FieldDef kPackFields[] = {out("OUT_1", Real), inEach("IN", Bool)};
constexpr FieldDef kOneHotFields[] = {outEach("OUT", Bool), in("IN", Int)};

constexpr BlockTypeDef kTypes[] = {
    {.name = "BIT_PACK", .fields = kPackFields, .minRepeat = 1, .maxRepeat = kMaxPackBits, .step = bitPackStep},
    {.name = "ONE_HOT", .fields = kOneHotFields, .minRepeat = 1, .maxRepeat = kMaxFlags, .step = oneHotStep},
};

}  // namespace

std::span<const BlockTypeDef> packTypes() { return kTypes; }
