// Conversions between reals and integers, channel by channel: OUT_n from IN_n by the common
// rules (truncated and saturated toward an integer, rounded to nearest toward a real).
#include "blocks/blockvalues.h"
#include "blocks/families.h"
#include "blocks/fielddefs.h"

namespace {

using namespace fields;

constexpr int kMaxChannels = 255;

void realToIntStep(const BlockFrame& f) {
  for (int k = 0; k < f.repeat; ++k) f.at<std::int32_t>(2 * k) = realToInt(f.at<float>(2 * k + 1));
}

void intToRealStep(const BlockFrame& f) {
  for (int k = 0; k < f.repeat; ++k) f.at<float>(2 * k) = intToReal(f.at<std::int32_t>(2 * k + 1));
}

constexpr FieldDef kRealToInt[] = {outEach("OUT", Int), inEach("IN", Real)};
constexpr FieldDef kIntToReal[] = {outEach("OUT", Real), inEach("IN", Int)};

constexpr BlockTypeDef kTypes[] = {
    {.name = "A_TO_INT", .fields = kRealToInt, .minRepeat = 1, .maxRepeat = kMaxChannels, .step = realToIntStep},
    {.name = "I_TO_AN", .fields = kIntToReal, .minRepeat = 1, .maxRepeat = kMaxChannels, .step = intToRealStep},
};

}  // namespace

std::span<const BlockTypeDef> conversionTypes() { return kTypes; }
