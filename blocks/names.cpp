// Name blocks: a signal's own name on a sheet, and the way signals cross sheets. The output is
// the input, copied every pass; a real keeps its exact bits, not-a-numbers included.
#include "blocks/blockvalues.h"
#include "blocks/families.h"
#include "blocks/fielddefs.h"

namespace {

using namespace fields;

template <typename T>
void copyStep(const BlockFrame& f) {
  f.at<T>(0) = f.at<T>(1);
}

void copyTextStep(const BlockFrame& f) {
  copyStoreString(static_cast<char*>(f.field[0]), static_cast<const char*>(f.field[1]));
}

constexpr FieldDef kBoolName[] = {out("B_NAME", Bool), in("IN", Bool)};
constexpr FieldDef kRealName[] = {out("A_NAME", Real), in("IN", Real)};
constexpr FieldDef kIntName[] = {out("I_NAME", Int), in("IN", Int)};
constexpr FieldDef kTimeName[] = {out("T_NAME", Time), in("IN", Time)};
constexpr FieldDef kTextName[] = {out("S_NAME", String), in("IN", String)};

constexpr BlockTypeDef kTypes[] = {
    {.name = "B_NAME", .fields = kBoolName, .step = copyStep<BoolWord>},
    {.name = "A_NAME", .fields = kRealName, .step = copyStep<float>},
    {.name = "I_NAME", .fields = kIntName, .step = copyStep<std::int32_t>},
    {.name = "T_NAME", .fields = kTimeName, .step = copyStep<TimeValue>},
    {.name = "S_NAME", .fields = kTextName, .step = copyTextStep},
};

}  // namespace

std::span<const BlockTypeDef> nameTypes() { return kTypes; }
