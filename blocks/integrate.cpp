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

enum : int { kOut, kPrevious, kState, kIn, kReset, kResetValue, kInLow, kInHigh, kLow, kHigh };

void integrateStep(const BlockFrame& f) {
  float x = f.at<float>(kIn);
  if (!_finite(x)) x = 0.0f;
  if (x < f.at<float>(kInLow)) x = f.at<float>(kInLow);
  if (x > f.at<float>(kInHigh)) x = f.at<float>(kInHigh);
  float& state = f.at<float>(kState);
  const bool reset = f.wired(kReset) && f.at<BoolWord>(kReset) == 1;
  float y = reset ? (f.wired(kResetValue) ? f.at<float>(kResetValue) : 0.0f) : std::fmaf(x, f.dt, state);
  if (y < f.at<float>(kLow)) y = f.at<float>(kLow);
  if (y > f.at<float>(kHigh)) y = f.at<float>(kHigh);
  f.at<float>(kPrevious) = state;
  state = y;
  f.at<float>(kOut) = y;
}

// The limits are constants of each instance, normally literals.
constexpr FieldDef kFields[] = {
    out("INTEGRATE", Real),      out("INT_Z", Real),       hidden("state", Real),
    in("IN", Real),              optionalIn("RST", Bool),  optionalIn("RST_VAL", Real),
    in("IN_LO_LIM", Real),       in("IN_HI_LIM", Real),    in("LO_LIM", Real),
    in("HI_LIM", Real),
};

}  // namespace

BlockTypeDef integratorType() { return {.name = "INTEGRATE", .fields = kFields, .step = integrateStep}; }
