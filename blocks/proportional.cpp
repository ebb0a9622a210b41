// Proportional action: PROP = GAIN x (SP - IN). With a gain of -1 and a set point of 0 it passes
// its input; with 1 and 100 it turns a demand round for a reverse-acting valve. The optional
// enable gives 0 while it is 0 (a valve that is not used); unwired, the block always computes.
#include "blocks/families.h"
#include "blocks/fielddefs.h"
#include "data/vartables.h"

namespace {

using namespace fields;

enum : int { kOut, kIn, kGain, kSetPoint, kEnable };

void proportionalStep(const BlockFrame& f) {
  const bool enabled = !f.wired(kEnable) || f.at<BoolWord>(kEnable) == 1;
  f.at<float>(kOut) = enabled ? f.at<float>(kGain) * (f.at<float>(kSetPoint) - f.at<float>(kIn)) : 0.0f;
}

constexpr FieldDef kFields[] = {
    out("PROP", Real), in("IN", Real), in("GAIN", Real), in("SP", Real), optionalIn("ENBL", Bool),
};

constexpr BlockTypeDef kTypes[] = {
    {.name = "PROP", .fields = kFields, .step = proportionalStep},
};

}  // namespace

std::span<const BlockTypeDef> proportionalTypes() { return kTypes; }
