// S_EQ: whether two texts are the same, in full. A text variable holds at most 39 characters and
// a NUL; bytes after the first NUL do not count, and a field without a NUL is read to its 40th
// byte, as the text blocks copy it.
#include <cstring>

#include "blocks/blockvalues.h"
#include "blocks/families.h"
#include "blocks/fielddefs.h"

namespace {

using namespace fields;

constexpr FieldDef kFields[] = {out("EQ", Bool), in("IN_1", String), in("IN_2", String)};
constexpr Field<Bool> kEq = fieldOf(kFields, "EQ");
constexpr Field<String> kIn1 = fieldOf(kFields, "IN_1");
constexpr Field<String> kIn2 = fieldOf(kFields, "IN_2");

void textEqualStep(const BlockFrame& f) {
  f[kEq] = std::strncmp(f[kIn1], f[kIn2], kStoreStringBytes) == 0 ? 1 : 0;
}

constexpr BlockTypeDef kTypes[] = {
    {.name = "S_EQ", .fields = kFields, .step = textEqualStep},
};

}  // namespace

std::span<const BlockTypeDef> textCompareTypes() { return kTypes; }
