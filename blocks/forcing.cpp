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

constexpr FieldDef kAnalogFields[] = {
    out("AO_FORCE", Real), out("FRC", Bool),     in("RATE", Real),      in("FRC_ENA", Bool),
    in("FRC_INH", Bool),   in("FRC_VAL", Real),  in("IN", Real),        hidden("held", Real),
    hidden("side", Int),
};
constexpr Field<Real> kAoOut = fieldOf(kAnalogFields, "AO_FORCE");
constexpr Field<Bool> kAoFrc = fieldOf(kAnalogFields, "FRC");
constexpr Field<Real> kRate = fieldOf(kAnalogFields, "RATE");
constexpr Field<Bool> kAoEna = fieldOf(kAnalogFields, "FRC_ENA");
constexpr Field<Bool> kAoInh = fieldOf(kAnalogFields, "FRC_INH");
constexpr Field<Real> kForced = fieldOf(kAnalogFields, "FRC_VAL");
constexpr Field<Real> kNormal = fieldOf(kAnalogFields, "IN");
constexpr Field<Real> kHeld = fieldOf(kAnalogFields, "held");
constexpr Field<Int> kSide = fieldOf(kAnalogFields, "side");

constexpr std::int32_t kAbove = 1;
constexpr std::int32_t kBelow = 2;

void analogForceStep(const BlockFrame& f) {
  float& held = f[kHeld];
  std::int32_t& side = f[kSide];
  BoolWord& frc = f[kAoFrc];
  const float normal = f[kNormal];
  const BoolWord enable = f[kAoEna];
  if (enable == 1 && f[kAoInh] == 0) {
    frc = 1;
    held = f[kForced];
    side = 0;
  } else if (frc == 1) {
    const float diff = held - normal;
    const std::int32_t heading = diff > 0.0f ? kAbove : kBelow;
    if (side == 0) side = heading;
    const float step = std::fabs(f[kRate] * f.dt);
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
  f[kAoOut] = held;
}

constexpr FieldDef kBoolFields[] = {
    out("BO_FORCE", Bool), out("FRC", Bool), in("TUNE", Bool), in("FRC_ENA", Bool),
    in("FRC_INH", Bool),   optionalIn("IN", Bool), hidden("prev_ena", Bool),
};
constexpr Field<Bool> kBoOut = fieldOf(kBoolFields, "BO_FORCE");
constexpr Field<Bool> kBoFrc = fieldOf(kBoolFields, "FRC");
constexpr Field<Bool> kTune = fieldOf(kBoolFields, "TUNE");
constexpr Field<Bool> kBoEna = fieldOf(kBoolFields, "FRC_ENA");
constexpr Field<Bool> kBoInh = fieldOf(kBoolFields, "FRC_INH");
constexpr Field<Bool> kBoNormal = fieldOf(kBoolFields, "IN");
constexpr Field<Bool> kBoPrevEna = fieldOf(kBoolFields, "prev_ena");

void boolForceStep(const BlockFrame& f) {
  BoolWord& out = f[kBoOut];
  BoolWord& prev = f[kBoPrevEna];
  const BoolWord enable = f[kBoEna];
  if (enable == 1 && f[kBoInh] == 0) {
    BoolWord& tune = f[kTune];
    if (prev != 1) tune = out;
    f[kBoFrc] = 1;
    out = tune;
  } else {
    f[kBoFrc] = 0;
    out = f.wired(kBoNormal) ? f[kBoNormal] : 0;
  }
  prev = enable;
}

constexpr BlockTypeDef kTypes[] = {
    {.name = "AO_FORCE", .fields = kAnalogFields, .step = analogForceStep},
    {.name = "BO_FORCE", .fields = kBoolFields, .step = boolForceStep},
};

}  // namespace

std::span<const BlockTypeDef> forcingTypes() { return kTypes; }
