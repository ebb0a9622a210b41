// Word unpack: OUT_k_1 is bit k-1 of the int32 input word, bit 0 the least significant, for
// k = 1 .. 16 (WORD_UNPACK_16) or 1 .. 32 (WORD_UNPACK_32). The outputs' names carry their
// number in the middle, so each width is a type of its own rather than a repeat group.
// BYTE_UNPACK does the same for the low byte: B_OUT_k is bit k-1 of IN, k = 1 .. 8.
//
// A register read as a real is unpacked by A_WORD_UNPACK_16 (OUT_1_1 = bit 0) and
// A_WORD_UNPACK_16_MSB (OUT_1_1 = bit 15): the real is truncated to an integer by the common
// rule; below -32768 (a not-a-number and minus infinity included) every flag is 0, above 65534
// every flag is 1, and otherwise the flags are the integer's low 16 bits, so a register read as
// a negative number still shows its bits.
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "blocks/blockvalues.h"
#include "blocks/fielddefs.h"
#include "blocks/numberednames.h"
#include "blocks/selectionparts.h"
#include "data/vartables.h"

namespace {

using namespace fields;

constexpr int kRegisterBits = 16;
constexpr NumberedNames<32> kOutNames("OUT_", "_1");
constexpr int kByteBits = 8;
constexpr NumberedNames<kByteBits> kByteOutNames("B_OUT_", "");

// The W flag outputs in bit order, then IN.
template <int kWidth, ValueType kIn = Int, int kNames = 32>
constexpr auto unpackFields(const NumberedNames<kNames>& names = kOutNames) {
  std::array<FieldDef, kWidth + 1> f{};
  for (int k = 0; k < kWidth; ++k) f[k] = out(names.text[k], Bool);
  f[kWidth] = in("IN", kIn);
  return f;
}

constexpr auto kFields16 = unpackFields<16>();
constexpr auto kFields32 = unpackFields<32>();
constexpr auto kRealFields = unpackFields<kRegisterBits, Real>();
constexpr auto kByteFields = unpackFields<kByteBits, Int, kByteBits>(kByteOutNames);

// A handle per flag output, bit 0 first.
template <const auto& kFields, std::size_t... kBit>
consteval std::array<Field<Bool>, sizeof...(kBit)> flagHandles(std::index_sequence<kBit...>) {
  return {Field<Bool>(fieldOf(kFields, kFields[kBit].name))...};
}

template <int kWidth, const auto& kFields>
void unpackStep(const BlockFrame& f) {
  static constexpr auto kFlags = flagHandles<kFields>(std::make_index_sequence<kWidth>());
  static constexpr Field<Int> kIn = fieldOf(kFields, "IN");
  const auto word = static_cast<std::uint32_t>(f[kIn]);
  for (int k = 0; k < kWidth; ++k) f[kFlags[k]] = static_cast<BoolWord>((word >> k) & 1u);
}

// The 16 flags of a register value, bit 0 first.
std::uint32_t registerFlags(float x) {
  const std::int32_t i = realToInt(x);
  if (i < -32768) return 0u;
  if (i > 65534) return 0xFFFFu;
  return static_cast<std::uint32_t>(i) & 0xFFFFu;
}

template <bool kMostSignificantFirst>
void realUnpackStep(const BlockFrame& f) {
  static constexpr auto kFlags = flagHandles<kRealFields>(std::make_index_sequence<kRegisterBits>());
  static constexpr Field<Real> kIn = fieldOf(kRealFields, "IN");
  const std::uint32_t flags = registerFlags(f[kIn]);
  for (int k = 0; k < kRegisterBits; ++k) {
    const int bit = kMostSignificantFirst ? kRegisterBits - 1 - k : k;
    f[kFlags[k]] = static_cast<BoolWord>((flags >> bit) & 1u);
  }
}

constexpr BlockTypeDef kTypes[] = {
    {.name = "WORD_UNPACK_16", .fields = kFields16, .step = unpackStep<16, kFields16>},
    {.name = "WORD_UNPACK_32", .fields = kFields32, .step = unpackStep<32, kFields32>},
    {.name = "BYTE_UNPACK", .fields = kByteFields, .step = unpackStep<kByteBits, kByteFields>},
    {.name = "A_WORD_UNPACK_16", .fields = kRealFields, .step = realUnpackStep<false>},
    {.name = "A_WORD_UNPACK_16_MSB", .fields = kRealFields, .step = realUnpackStep<true>},
};

}  // namespace

std::span<const BlockTypeDef> unpackTypes() { return kTypes; }
