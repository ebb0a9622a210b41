// Logic gates over boolean words. A gate reads any nonzero word as true and writes exactly 0 or
// 1, except XOR, whose output is the bitwise exclusive or of its two words (the same thing while
// the words hold 0 or 1).
#include "blocks/families.h"
#include "blocks/fielddefs.h"
#include "data/vartables.h"

namespace {

using namespace fields;

constexpr int kMaxInputs = 255;

constexpr FieldDef kAnd[] = {out("AND", Bool), inEach("IN", Bool)};
constexpr FieldDef kOr[] = {out("OR", Bool), inEach("IN", Bool)};
constexpr FieldDef kNand[] = {out("NAND", Bool), inEach("IN", Bool)};
constexpr FieldDef kNor[] = {out("NOR", Bool), inEach("IN", Bool)};
constexpr FieldDef kNot[] = {out("NOT", Bool), in("IN", Bool)};
constexpr FieldDef kXor[] = {out("XOR", Bool), in("IN_1", Bool), in("IN_2", Bool)};
constexpr FieldDef kXnor[] = {out("XNOR", Bool), in("IN_1", Bool), in("IN_2", Bool)};

// AND and NAND ask whether every input is true, OR and NOR whether any is. The output is each
// type's first field, named after the type.
template <bool kEvery, bool kInvert, const auto& kFields>
void gateStep(const BlockFrame& f) {
  static constexpr Field<Bool> kOut = fieldOf(kFields, kFields[0].name);
  static constexpr EachField<Bool> kIn = fieldOf(kFields, "IN");
  bool result = kEvery;
  for (int k = 0; k < f.repeat; ++k) {
    if ((f.at(kIn, k) != 0) != kEvery) {
      result = !kEvery;
      break;
    }
  }
  f[kOut] = result != kInvert ? 1 : 0;
}

constexpr Field<Bool> kNotOut = fieldOf(kNot, "NOT");
constexpr Field<Bool> kNotIn = fieldOf(kNot, "IN");
constexpr Field<Bool> kXorOut = fieldOf(kXor, "XOR");
constexpr Field<Bool> kXorIn1 = fieldOf(kXor, "IN_1");
constexpr Field<Bool> kXorIn2 = fieldOf(kXor, "IN_2");
constexpr Field<Bool> kXnorOut = fieldOf(kXnor, "XNOR");
constexpr Field<Bool> kXnorIn1 = fieldOf(kXnor, "IN_1");
constexpr Field<Bool> kXnorIn2 = fieldOf(kXnor, "IN_2");

void notStep(const BlockFrame& f) { f[kNotOut] = f[kNotIn] == 0 ? 1 : 0; }
void xorStep(const BlockFrame& f) { f[kXorOut] = f[kXorIn1] ^ f[kXorIn2]; }
void xnorStep(const BlockFrame& f) { f[kXnorOut] = f[kXnorIn1] == f[kXnorIn2] ? 1 : 0; }

constexpr BlockTypeDef kTypes[] = {
    {.name = "AND", .fields = kAnd, .minRepeat = 2, .maxRepeat = kMaxInputs, .step = gateStep<true, false, kAnd>},
    {.name = "OR", .fields = kOr, .minRepeat = 2, .maxRepeat = kMaxInputs, .step = gateStep<false, false, kOr>},
    {.name = "NAND", .fields = kNand, .minRepeat = 2, .maxRepeat = kMaxInputs, .step = gateStep<true, true, kNand>},
    {.name = "NOR", .fields = kNor, .minRepeat = 2, .maxRepeat = kMaxInputs, .step = gateStep<false, true, kNor>},
    {.name = "NOT", .fields = kNot, .step = notStep},
    {.name = "XOR", .fields = kXor, .step = xorStep},
    {.name = "XNOR", .fields = kXnor, .step = xnorStep},
};

}  // namespace

std::span<const BlockTypeDef> logicTypes() { return kTypes; }
