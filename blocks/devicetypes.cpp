// The device block types: fields here, code registered by the folder that owns the device
// (blocks/deviceblocks.h). A type's step and start are the registry's trampolines of its
// position in this family.
#include "blocks/deviceblocks.h"
#include "blocks/devicefields.h"
#include "blocks/families.h"

namespace {

constexpr FieldRole O = FieldRole::Output, I = FieldRole::Input, H = FieldRole::Hidden;
constexpr ValueType B = ValueType::Bool, N = ValueType::Int, T = ValueType::Time;

constexpr FieldDef kBiVorn[] = {
    {"BI_VORN", O, B},   {"BI_NOT", O, B},          {"LO_TSEVENT", O, B},         {"LO_TIME", O, T},
    {"HI_TSEVENT", O, B}, {"HI_TIME", O, T},        {"CHAN", I, N},               {"TS_ENA", I, B, false, true},
    {"RESET", I, B, false, true},                   {kDiRawWord, H, B},           {kDiFallWord, H, N},
    {kDiRiseWord, H, N},                   {"MASK", H, N},
};

template <int N>
constexpr BlockTypeDef device(const char* name, std::span<const FieldDef> fields) {
  return {name, fields, 0, 0, deviceblocks::step<N>, BlockKind::Step, deviceblocks::start<N>, nullptr,
          deviceblocks::stop<N>};
}

constexpr BlockTypeDef kTypes[] = {
    device<0>("BI_VORN", kBiVorn),
};

}  // namespace

std::span<const BlockTypeDef> deviceTypes() { return kTypes; }
