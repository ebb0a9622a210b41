// Sample-and-hold: on each rising edge of SAMPLE every OUT_n takes its IN_n once; in every other
// pass the outputs hold. The hidden word remembers that the edge has been taken, until SAMPLE
// drops to 0 again.
#include "blocks/families.h"
#include "blocks/fielddefs.h"
#include "data/vartables.h"

namespace {

using namespace fields;

constexpr int kMaxChannels = 255;

constexpr FieldDef kFields[] = {
    outEach("OUT", Real),
    inEach("IN", Real),
    hidden("taken", Bool),
    in("SAMPLE", Bool),
};
constexpr EachField<Real> kOut = fieldOf(kFields, "OUT");
constexpr EachField<Real> kIn = fieldOf(kFields, "IN");
constexpr Field<Bool> kTaken = fieldOf(kFields, "taken");
constexpr Field<Bool> kSample = fieldOf(kFields, "SAMPLE");

void sampleHoldStep(const BlockFrame& f) {
  BoolWord& taken = f[kTaken];
  if (f[kSample] == 0) {
    taken = 0;
  } else if (taken == 0) {
    taken = 1;
    for (int k = 0; k < f.repeat; ++k) f.at(kOut, k) = f.at(kIn, k);
  }
}

constexpr BlockTypeDef kTypes[] = {
    {.name = "SAMP_HOLD", .fields = kFields, .minRepeat = 1, .maxRepeat = kMaxChannels, .step = sampleHoldStep},
};

}  // namespace

std::span<const BlockTypeDef> sampleHoldTypes() { return kTypes; }
