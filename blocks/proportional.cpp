// Proportional action: PROP = GAIN x (SP - IN). With a gain of -1 and a set point of 0 it passes
// its input; with 1 and 100 it turns a demand round for a reverse-acting valve. The optional
// enable gives 0 while it is 0 (a valve that is not used); unwired, the block always computes.
#include "blocks/families.h"
#include "blocks/fielddefs.h"
#include "data/vartables.h"

namespace {

using namespace fields;

constexpr FieldDef kFields[] = {
    out("PROP", Real), in("IN", Real), in("GAIN", Real), in("SP", Real), optionalIn("ENBL", Bool),
};
constexpr Field<Real> kOut = fieldOf(kFields, "PROP");
constexpr Field<Real> kIn = fieldOf(kFields, "IN");
constexpr Field<Real> kGain = fieldOf(kFields, "GAIN");
constexpr Field<Real> kSetPoint = fieldOf(kFields, "SP");
constexpr Field<Bool> kEnable = fieldOf(kFields, "ENBL");

void proportionalStep(const BlockFrame& f) {
  const bool enabled = !f.wired(kEnable) || f[kEnable] == 1;
  f[kOut] = enabled ? f[kGain] * (f[kSetPoint] - f[kIn]) : 0.0f;
}

constexpr BlockTypeDef kTypes[] = {
    {.name = "PROP", .fields = kFields, .step = proportionalStep},
};

}  // namespace

std::span<const BlockTypeDef> proportionalTypes() { return kTypes; }
