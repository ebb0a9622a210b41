// Slew limiter: the output follows its input at no more than RATE_UP per second upward and
// RATE_DN per second downward, both magnitudes (9e20 is in effect no limit). Disabled, it tracks
// its input, so enabling it starts from where the input stands rather than from a stale value.
// The state feeds every later pass, so one that is no longer finite restarts at 0 rather than
// stay an infinity or not-a-number for good. An infinite input is merely a fast one: enabled,
// the output moves toward it at the limit.
#include <cmath>

#include "blocks/dynamic.h"
#include "blocks/fielddefs.h"
#include "data/vartables.h"
#include "executive/finite.h"

namespace {

using namespace fields;

constexpr FieldDef kFields[] = {
    out("RATE_LIMIT", Real), hidden("last", Real), in("IN", Real),
    in("ENBL", Bool),        in("RATE_UP", Real),  in("RATE_DN", Real),
};
constexpr Field<Real> kOut = fieldOf(kFields, "RATE_LIMIT");
constexpr Field<Real> kLast = fieldOf(kFields, "last");
constexpr Field<Real> kIn = fieldOf(kFields, "IN");
constexpr Field<Bool> kEnable = fieldOf(kFields, "ENBL");
constexpr Field<Real> kUp = fieldOf(kFields, "RATE_UP");
constexpr Field<Real> kDown = fieldOf(kFields, "RATE_DN");

void rateLimitStep(const BlockFrame& f) {
  float& out = f[kOut];
  float& last = f[kLast];
  const float x = f[kIn];
  if (f[kEnable] == 1) {
    float rate = (x - last) / f.dt;
    if (rate >= 0.0f && rate > f[kUp]) rate = f[kUp];
    if (rate < 0.0f && -rate > f[kDown]) rate = -f[kDown];
    out = std::fmaf(rate, f.dt, last);
    last = out;
  } else {
    out = x;
    last = x;
  }
  if (!_finite(last)) {
    out = 0.0f;
    last = 0.0f;
  }
}

}  // namespace

BlockTypeDef rateLimitType() { return {.name = "RATE_LIMIT", .fields = kFields, .step = rateLimitStep}; }
