// Integrator with reset: the integrand is clamped to its limits before it is summed, and the
// total to its own limits after. A non-finite integrand counts as 0, so a bad reading leaves the
// total where it was. Unwired, the reset never resets and the reset value is 0. INT_Z is the
// total of the previous pass.
#include <cmath>

#include "blocks/dynamic.h"
#include "blocks/fielddefs.h"
#include "data/vartables.h"
#include "executive/finite.h"

namespace {

using namespace fields;

// The limits are constants of each instance, normally literals.
constexpr FieldDef kFields[] = {
    out("INTEGRATE", Real),      out("INT_Z", Real),       hidden("state", Real),
    in("IN", Real),              optionalIn("RST", Bool),  optionalIn("RST_VAL", Real),
    in("IN_LO_LIM", Real),       in("IN_HI_LIM", Real),    in("LO_LIM", Real),
    in("HI_LIM", Real),
};
constexpr Field<Real> kOut = fieldOf(kFields, "INTEGRATE");
constexpr Field<Real> kPrevious = fieldOf(kFields, "INT_Z");
constexpr Field<Real> kState = fieldOf(kFields, "state");
constexpr Field<Real> kIn = fieldOf(kFields, "IN");
constexpr Field<Bool> kReset = fieldOf(kFields, "RST");
constexpr Field<Real> kResetValue = fieldOf(kFields, "RST_VAL");
constexpr Field<Real> kInLow = fieldOf(kFields, "IN_LO_LIM");
constexpr Field<Real> kInHigh = fieldOf(kFields, "IN_HI_LIM");
constexpr Field<Real> kLow = fieldOf(kFields, "LO_LIM");
constexpr Field<Real> kHigh = fieldOf(kFields, "HI_LIM");

void integrateStep(const BlockFrame& f) {
  float x = f[kIn];
  if (!_finite(x)) x = 0.0f;
  if (x < f[kInLow]) x = f[kInLow];
  if (x > f[kInHigh]) x = f[kInHigh];
  float& state = f[kState];
  const bool reset = f.wired(kReset) && f[kReset] == 1;
  float y = reset ? (f.wired(kResetValue) ? f[kResetValue] : 0.0f) : std::fmaf(x, f.dt, state);
  if (y < f[kLow]) y = f[kLow];
  if (y > f[kHigh]) y = f[kHigh];
  f[kPrevious] = state;
  state = y;
  f[kOut] = y;
}

}  // namespace

BlockTypeDef integratorType() { return {.name = "INTEGRATE", .fields = kFields, .step = integrateStep}; }
