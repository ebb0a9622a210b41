// The device block types: fields here, code registered by the folder that owns the device
// (blocks/deviceblocks.h). A type's step and start are the registry's trampolines of its
// position in this family.
#include <iterator>

#include "blocks/deviceblocks.h"
#include "blocks/devicefields.h"
#include "blocks/families.h"
#include "blocks/fielddefs.h"

namespace {

using namespace fields;

constexpr FieldDef kBiVorn[] = {
    out("BI_VORN", Bool),       out("BI_NOT", Bool),       out("LO_TSEVENT", Bool),   out("LO_TIME", Time),
    out("HI_TSEVENT", Bool),    out("HI_TIME", Time),      in("CHAN", Int),           optionalIn("TS_ENA", Bool),
    optionalIn("RESET", Bool),  hidden(kDiRawWord, Bool),  hidden(kDiFallWord, Int),  hidden(kDiRiseWord, Int),
    hidden("MASK", Int),
};
static_assert(std::size(kBiVorn) == bivorn::kMask + 1, "the positions of blocks/devicefields.h");

template <int N>
constexpr BlockTypeDef device(const char* name, std::span<const FieldDef> fields) {
  return {.name = name, .fields = fields, .step = deviceblocks::step<N>, .start = deviceblocks::start<N>,
          .stop = deviceblocks::stop<N>};
}

constexpr BlockTypeDef kTypes[] = {
    device<0>("BI_VORN", kBiVorn),
};

}  // namespace

std::span<const BlockTypeDef> deviceTypes() { return kTypes; }
