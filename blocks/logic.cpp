// Logic gates over boolean words. A gate reads any nonzero word as true and writes exactly 0 or
// 1, except XOR, whose output is the bitwise exclusive or of its two words (the same thing while
// the words hold 0 or 1).
#include "blocks/families.h"
#include "blocks/fielddefs.h"
#include "data/vartables.h"

namespace {

using namespace fields;

constexpr int kMaxInputs = 255;

// AND and NAND ask whether every input is true, OR and NOR whether any is.
template <bool kEvery, bool kInvert>
void gateStep(const BlockFrame& f) {
  bool result = kEvery;
  for (int k = 1; k <= f.repeat; ++k) {
    if ((f.at<BoolWord>(k) != 0) != kEvery) {
      result = !kEvery;
      break;
    }
  }
  f.at<BoolWord>(0) = result != kInvert ? 1 : 0;
}

void notStep(const BlockFrame& f) { f.at<BoolWord>(0) = f.at<BoolWord>(1) == 0 ? 1 : 0; }
void xorStep(const BlockFrame& f) { f.at<BoolWord>(0) = f.at<BoolWord>(1) ^ f.at<BoolWord>(2); }
void xnorStep(const BlockFrame& f) { f.at<BoolWord>(0) = f.at<BoolWord>(1) == f.at<BoolWord>(2) ? 1 : 0; }

constexpr FieldDef kAnd[] = {out("AND", Bool), inEach("IN", Bool)};
constexpr FieldDef kOr[] = {out("OR", Bool), inEach("IN", Bool)};
constexpr FieldDef kNand[] = {out("NAND", Bool), inEach("IN", Bool)};
constexpr FieldDef kNor[] = {out("NOR", Bool), inEach("IN", Bool)};
constexpr FieldDef kNot[] = {out("NOT", Bool), in("IN", Bool)};
constexpr FieldDef kXor[] = {out("XOR", Bool), in("IN_1", Bool), in("IN_2", Bool)};
constexpr FieldDef kXnor[] = {out("XNOR", Bool), in("IN_1", Bool), in("IN_2", Bool)};

constexpr BlockTypeDef kTypes[] = {
    {.name = "AND", .fields = kAnd, .minRepeat = 2, .maxRepeat = kMaxInputs, .step = gateStep<true, false>},
    {.name = "OR", .fields = kOr, .minRepeat = 2, .maxRepeat = kMaxInputs, .step = gateStep<false, false>},
    {.name = "NAND", .fields = kNand, .minRepeat = 2, .maxRepeat = kMaxInputs, .step = gateStep<true, true>},
    {.name = "NOR", .fields = kNor, .minRepeat = 2, .maxRepeat = kMaxInputs, .step = gateStep<false, true>},
    {.name = "NOT", .fields = kNot, .step = notStep},
    {.name = "XOR", .fields = kXor, .step = xorStep},
    {.name = "XNOR", .fields = kXnor, .step = xnorStep},
};

}  // namespace

std::span<const BlockTypeDef> logicTypes() { return kTypes; }
