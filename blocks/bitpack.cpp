// Flags to a number. The bit packs sum 2^(n-1) for every B_IN_n that is true (any
// nonzero word); an input left unwired counts as 0, so a sheet wires only the bits it uses.
// BIT_PACK gives the sum as the real OUT_1 (at most 24 inputs, so every sum is exact in float32);
// I_BIT_PACK as the integer I_OUT, where input 32 is the word's sign bit.
#include <cstdint>

#include "blocks/fielddefs.h"
#include "blocks/selectionparts.h"
#include "data/vartables.h"

namespace {

using namespace fields;

constexpr int kMaxRealPackBits = 24;
constexpr int kMaxWordPackBits = 32;

constexpr FieldDef kPackFields[] = {out("OUT_1", Real), optionalInEach("B_IN", Bool)};
constexpr FieldDef kIntPackFields[] = {out("I_OUT", Int), optionalInEach("B_IN", Bool)};
// Both packs take their bits from the same place.
constexpr EachField<Bool> kBit = fieldOf(kPackFields, "B_IN");
static_assert(fieldOf(kIntPackFields, "B_IN").index == kBit.first);
constexpr Field<Real> kPacked = fieldOf(kPackFields, "OUT_1");
constexpr Field<Int> kIntPacked = fieldOf(kIntPackFields, "I_OUT");

std::uint32_t packedBits(const BlockFrame& f) {
  std::uint32_t bits = 0;
  for (int k = 0; k < f.repeat; ++k)
    if (f.wired(kBit, k) && f.at(kBit, k) != 0) bits |= 1u << k;
  return bits;
}

void bitPackStep(const BlockFrame& f) { f[kPacked] = static_cast<float>(packedBits(f)); }
void intBitPackStep(const BlockFrame& f) { f[kIntPacked] = static_cast<std::int32_t>(packedBits(f)); }

constexpr BlockTypeDef kTypes[] = {
    {.name = "BIT_PACK", .fields = kPackFields, .minRepeat = 1, .maxRepeat = kMaxRealPackBits, .step = bitPackStep},
    {.name = "I_BIT_PACK",
     .fields = kIntPackFields,
     .minRepeat = 1,
     .maxRepeat = kMaxWordPackBits,
     .step = intBitPackStep},
};

}  // namespace

std::span<const BlockTypeDef> packTypes() { return kTypes; }
