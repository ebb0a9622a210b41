// Unit delays: their output is their input of the previous pass. They have no step of their own;
// the end-of-pass tail of their group stages every input and then writes every output, so the
// result does not depend on where a delay stands in the pass.
#include "blocks/families.h"

namespace {

constexpr FieldDef kRealDelay[] = {
    {"ZMINUS1", FieldRole::Output, ValueType::Real},
    {"IN", FieldRole::Input, ValueType::Real},
};
constexpr FieldDef kBoolDelay[] = {
    {"ZMINUS1_B", FieldRole::Output, ValueType::Bool},
    {"IN", FieldRole::Input, ValueType::Bool},
};
constexpr FieldDef kIntDelay[] = {
    {"ZMINUS1_I", FieldRole::Output, ValueType::Int},
    {"IN", FieldRole::Input, ValueType::Int},
};

constexpr BlockTypeDef kTypes[] = {
    {.name = "ZMINUS1", .fields = kRealDelay, .kind = BlockKind::UnitDelay},
    {.name = "ZMINUS1_B", .fields = kBoolDelay, .kind = BlockKind::UnitDelay},
    {.name = "ZMINUS1_I", .fields = kIntDelay, .kind = BlockKind::UnitDelay},
};

}  // namespace

std::span<const BlockTypeDef> unitDelayTypes() { return kTypes; }
