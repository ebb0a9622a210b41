// Conversions between reals, integers and booleans, channel by channel: OUT_n from IN_n by the
// common rules (truncated and saturated toward an integer, rounded to nearest toward a real, a
// boolean as 0 or 1, so that a sum of integers counts true flags), and degrees Celsius to
// Fahrenheit.
#include "blocks/blockvalues.h"
#include "blocks/families.h"
#include "blocks/fielddefs.h"

namespace {

using namespace fields;

constexpr int kMaxChannels = 255;

constexpr FieldDef kRealToInt[] = {outEach("OUT", Int), inEach("IN", Real)};
constexpr FieldDef kIntToReal[] = {outEach("OUT", Real), inEach("IN", Int)};
constexpr FieldDef kBoolToInt[] = {outEach("OUT", Int), inEach("IN", Bool)};
constexpr FieldDef kCelsiusToFahrenheit[] = {outEach("OUT", Real), inEach("IN", Real)};

template <ValueType kTo, ValueType kFrom, const auto& kFields>
struct Channels {
  static constexpr EachField<kTo> kOut = fieldOf(kFields, "OUT");
  static constexpr EachField<kFrom> kIn = fieldOf(kFields, "IN");
};
using RealToInt = Channels<Int, Real, kRealToInt>;
using IntToReal = Channels<Real, Int, kIntToReal>;
using BoolToInt = Channels<Int, Bool, kBoolToInt>;
using CelsiusToFahrenheit = Channels<Real, Real, kCelsiusToFahrenheit>;

void realToIntStep(const BlockFrame& f) {
  for (int k = 0; k < f.repeat; ++k) f.at(RealToInt::kOut, k) = realToInt(f.at(RealToInt::kIn, k));
}

void intToRealStep(const BlockFrame& f) {
  for (int k = 0; k < f.repeat; ++k) f.at(IntToReal::kOut, k) = intToReal(f.at(IntToReal::kIn, k));
}

void boolToIntStep(const BlockFrame& f) {
  for (int k = 0; k < f.repeat; ++k) f.at(BoolToInt::kOut, k) = f.at(BoolToInt::kIn, k) != 0 ? 1 : 0;
}

void celsiusToFahrenheitStep(const BlockFrame& f) {
  for (int k = 0; k < f.repeat; ++k) f.at(CelsiusToFahrenheit::kOut, k) = 1.8f * f.at(CelsiusToFahrenheit::kIn, k) + 32.0f;
}

constexpr BlockTypeDef kTypes[] = {
    {.name = "A_TO_INT", .fields = kRealToInt, .minRepeat = 1, .maxRepeat = kMaxChannels, .step = realToIntStep},
    {.name = "I_TO_AN", .fields = kIntToReal, .minRepeat = 1, .maxRepeat = kMaxChannels, .step = intToRealStep},
    {.name = "B_TO_INT", .fields = kBoolToInt, .minRepeat = 1, .maxRepeat = kMaxChannels, .step = boolToIntStep},
    {.name = "C_TO_F", .fields = kCelsiusToFahrenheit, .minRepeat = 1, .maxRepeat = kMaxChannels,
     .step = celsiusToFahrenheitStep},
};

}  // namespace

std::span<const BlockTypeDef> conversionTypes() { return kTypes; }
