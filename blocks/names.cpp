// Name blocks: a signal's own name on a sheet, and the way signals cross sheets. The output is
// the input, copied every pass; a real keeps its exact bits, not-a-numbers included.
#include "blocks/families.h"
#include "blocks/fielddefs.h"
#include "blocks/valuecopy.h"

namespace {

using namespace fields;

constexpr FieldDef kBoolName[] = {out("B_NAME", Bool), in("IN", Bool)};
constexpr FieldDef kRealName[] = {out("A_NAME", Real), in("IN", Real)};
constexpr FieldDef kIntName[] = {out("I_NAME", Int), in("IN", Int)};
constexpr FieldDef kTimeName[] = {out("T_NAME", Time), in("IN", Time)};
constexpr FieldDef kTextName[] = {out("S_NAME", String), in("IN", String)};

// The output is each type's first field, named after the type.
template <ValueType V, const auto& kFields>
void copyStep(const BlockFrame& f) {
  static constexpr Field<V> kOut = fieldOf(kFields, kFields[0].name);
  static constexpr Field<V> kIn = fieldOf(kFields, "IN");
  assignValue<typename Field<V>::Value>(f.slot(kOut), f.slot(kIn));
}

constexpr BlockTypeDef kTypes[] = {
    {.name = "B_NAME", .fields = kBoolName, .step = copyStep<Bool, kBoolName>},
    {.name = "A_NAME", .fields = kRealName, .step = copyStep<Real, kRealName>},
    {.name = "I_NAME", .fields = kIntName, .step = copyStep<Int, kIntName>},
    {.name = "T_NAME", .fields = kTimeName, .step = copyStep<Time, kTimeName>},
    {.name = "S_NAME", .fields = kTextName, .step = copyStep<String, kTextName>},
};

}  // namespace

std::span<const BlockTypeDef> nameTypes() { return kTypes; }
