// Forcing of an output in calibration mode.
//
// AO_FORCE: while FRC_ENA is 1 and FRC_INH is 0 the output is the forced value FRC_VAL and FRC
// is 1. When forcing ends the output returns to the normal input IN by |RATE| x dt per pass:
// the side of IN it started on is noted once (1 above, 2 not above); once IN is within one step
// the output takes IN and FRC drops; should a step ever head the other way (IN crossed the
// ramp), the output takes IN at once and FRC drops on the next pass. Without forcing the output
// is IN. A return that cannot be measured (the held value or IN not finite, or a not-a-number
// RATE) ends at once on IN, so a bad value never leaves FRC set or the output stepping forever.
//
// BO_FORCE: while FRC_ENA is 1 and FRC_INH is 0 the output is the tunable TUNE and FRC is 1;
// on the first such pass after FRC_ENA was 0, TUNE first takes the output as it stands, so
// forcing starts from the unforced state. Otherwise the output is IN (0 when unwired) and FRC 0.
#include <cmath>
#include <cstdint>

#include "blocks/families.h"
#include "blocks/fielddefs.h"
#include "data/vartables.h"

namespace {

using namespace fields;

enum : int { kAoOut, kAoFrc, kRate, kAoEna, kAoInh, kForced, kNormal, kHeld, kSide };

constexpr std::int32_t kAbove = 1;
constexpr std::int32_t kBelow = 2;

void analogForceStep(const BlockFrame& f) {
  float& held = f.at<float>(kHeld);
  std::int32_t& side = f.at<std::int32_t>(kSide);
  BoolWord& frc = f.at<BoolWord>(kAoFrc);
  const float normal = f.at<float>(kNormal);
  const BoolWord enable = f.at<BoolWord>(kAoEna);
  if (enable == 1 && f.at<BoolWord>(kAoInh) == 0) {
    frc = 1;
    held = f.at<float>(kForced);
    side = 0;
  } else if (frc == 1) {
    const float diff = held - normal;
    const std::int32_t heading = diff > 0.0f ? kAbove : kBelow;
    if (side == 0) side = heading;
    const float step = std::fabs(f.at<float>(kRate) * f.dt);
    if (!std::isfinite(diff) || !(step < std::fabs(diff))) {
      frc = 0;
      held = normal;
    } else {
      held = heading == kAbove ? held - step : held + step;
      if (heading != side) held = normal;
    }
  } else {
    held = normal;
  }
  f.at<float>(kAoOut) = held;
}

enum : int { kBoOut, kBoFrc, kTune, kBoEna, kBoInh, kBoNormal, kBoPrevEna };

void boolForceStep(const BlockFrame& f) {
  BoolWord& out = f.at<BoolWord>(kBoOut);
  BoolWord& prev = f.at<BoolWord>(kBoPrevEna);
  const BoolWord enable = f.at<BoolWord>(kBoEna);
  if (enable == 1 && f.at<BoolWord>(kBoInh) == 0) {
    BoolWord& tune = f.at<BoolWord>(kTune);
    if (prev != 1) tune = out;
    f.at<BoolWord>(kBoFrc) = 1;
    out = tune;
  } else {
    f.at<BoolWord>(kBoFrc) = 0;
    out = f.wired(kBoNormal) ? f.at<BoolWord>(kBoNormal) : 0;
  }
  prev = enable;
}

constexpr FieldDef kAnalogFields[] = {
    out("AO_FORCE", Real), out("FRC", Bool),     in("RATE", Real),      in("FRC_ENA", Bool),
    in("FRC_INH", Bool),   in("FRC_VAL", Real),  in("IN", Real),        hidden("held", Real),
    hidden("side", Int),
};
constexpr FieldDef kBoolFields[] = {
    out("BO_FORCE", Bool), out("FRC", Bool), in("TUNE", Bool), in("FRC_ENA", Bool),
    in("FRC_INH", Bool),   optionalIn("IN", Bool), hidden("prev_ena", Bool),
};

constexpr BlockTypeDef kTypes[] = {
    {.name = "AO_FORCE", .fields = kAnalogFields, .step = analogForceStep},
    {.name = "BO_FORCE", .fields = kBoolFields, .step = boolForceStep},
};

}  // namespace

std::span<const BlockTypeDef> forcingTypes() { return kTypes; }
