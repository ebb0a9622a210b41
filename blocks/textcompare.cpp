// S_EQ: whether two texts are the same, in full. A text variable holds at most 39 characters and
// a NUL; bytes after the first NUL do not count, and a field without a NUL is read to its 40th
// byte, as the text blocks copy it.
#include <cstring>

#include "blocks/blockvalues.h"
#include "blocks/families.h"
#include "blocks/fielddefs.h"

namespace {

using namespace fields;

enum : int { kEq, kIn1, kIn2 };

void textEqualStep(const BlockFrame& f) {
  const char* a = static_cast<const char*>(f.field[kIn1]);
  const char* b = static_cast<const char*>(f.field[kIn2]);
  f.at<BoolWord>(kEq) = std::strncmp(a, b, kStoreStringBytes) == 0 ? 1 : 0;
}

constexpr FieldDef kFields[] = {out("EQ", Bool), in("IN_1", String), in("IN_2", String)};

constexpr BlockTypeDef kTypes[] = {
    {.name = "S_EQ", .fields = kFields, .step = textEqualStep},
};

}  // namespace

std::span<const BlockTypeDef> textCompareTypes() { return kTypes; }
