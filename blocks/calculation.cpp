// Calculation blocks: the expressions belong to the instances on the sheets, so the generator
// writes each instance's step; the catalogue gives the fields every instance has.
#include "blocks/families.h"
#include "blocks/fielddefs.h"

namespace {

using namespace fields;

// CALCULATE: its real result, ALM (written 0 every pass), and optional inputs IN_n that the
// expression may name. A non-finite result is stored as 0.
constexpr FieldDef kCalculate[] = {
    out("CALCULATE", Real),
    out("ALM", Bool),
    inEach("IN", Real),
};

// MULTI_CALC: the instance declares its outputs A_OUT_n, I_OUT_n and B_OUT_n, which stand before
// ALM; a non-finite real output is stored as 0 and latches ALM until restart.
constexpr FieldDef kMultiCalc[] = {
    out("ALM", Bool),
    inEach("IN", Real),
};

constexpr BlockTypeDef kTypes[] = {
    {.name = "CALCULATE", .fields = kCalculate, .minRepeat = 0, .maxRepeat = 255, .kind = BlockKind::Expression},
    {.name = "MULTI_CALC", .fields = kMultiCalc, .minRepeat = 0, .maxRepeat = 255, .kind = BlockKind::Expression},
};

}  // namespace

std::span<const BlockTypeDef> calculationTypes() { return kTypes; }
