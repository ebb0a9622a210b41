// Limiters of reals. None has an at-limit flag, and none tests for finiteness: a not-a-number
// goes through wherever the comparisons let it.
#include "blocks/families.h"
#include "blocks/fielddefs.h"

namespace {

using namespace fields;

constexpr FieldDef kLimiter[] = {out("A_LIMITER", Real), in("IN", Real), in("LO_LIM", Real), in("HI_LIM", Real)};
constexpr Field<Real> kLimited = fieldOf(kLimiter, "A_LIMITER");
constexpr Field<Real> kLimiterIn = fieldOf(kLimiter, "IN");
constexpr Field<Real> kLow = fieldOf(kLimiter, "LO_LIM");
constexpr Field<Real> kHigh = fieldOf(kLimiter, "HI_LIM");

// Both limits are tested against the input itself, the high one last, so with crossed limits
// (LO_LIM above HI_LIM) an input above HI_LIM gives HI_LIM and any other input LO_LIM.
void limiterStep(const BlockFrame& f) {
  const float x = f[kLimiterIn];
  const float lo = f[kLow];
  const float hi = f[kHigh];
  float out = x < lo ? lo : x;
  if (x > hi) out = hi;
  f[kLimited] = out;
}

// A_MIN and A_MAX: the output, named after the type, of IN_1 and IN_2.
constexpr FieldDef kMin[] = {out("A_MIN", Real), in("IN_1", Real), in("IN_2", Real)};
constexpr FieldDef kMax[] = {out("A_MAX", Real), in("IN_1", Real), in("IN_2", Real)};
template <const auto& kFields>
struct Pair {
  static constexpr Field<Real> kOut = fieldOf(kFields, kFields[0].name);
  static constexpr Field<Real> kIn1 = fieldOf(kFields, "IN_1");
  static constexpr Field<Real> kIn2 = fieldOf(kFields, "IN_2");
};

// Ties and not-a-numbers give IN_2.
void minStep(const BlockFrame& f) {
  using Min = Pair<kMin>;
  const float a = f[Min::kIn1];
  const float b = f[Min::kIn2];
  f[Min::kOut] = a < b ? a : b;
}

void maxStep(const BlockFrame& f) {
  using Max = Pair<kMax>;
  const float a = f[Max::kIn1];
  const float b = f[Max::kIn2];
  f[Max::kOut] = a > b ? a : b;
}

// The reference clamped into [IN - HALF_DB, IN + HALF_DB], the upper bound applied first. With
// the reference at 0 this is a dead zone about 0; with a set point, the set point while the
// process value is within HALF_DB of it. Unwired, the reference is the block's own last output,
// so the output follows the input with a play of HALF_DB either way.
constexpr FieldDef kDeadband[] = {
    out("A_DEADBAND", Real), in("IN", Real), in("HALF_DB", Real), optionalIn("REF", Real),
};
constexpr Field<Real> kOut = fieldOf(kDeadband, "A_DEADBAND");
constexpr Field<Real> kIn = fieldOf(kDeadband, "IN");
constexpr Field<Real> kHalfWidth = fieldOf(kDeadband, "HALF_DB");
constexpr Field<Real> kRef = fieldOf(kDeadband, "REF");

void deadbandStep(const BlockFrame& f) {
  const float x = f[kIn];
  const float h = f[kHalfWidth];
  const float ref = f.wired(kRef) ? f[kRef] : f[kOut];
  float top = x + h;
  if (top > ref) top = ref;
  const float bottom = x - h;
  f[kOut] = top < bottom ? bottom : top;
}

constexpr BlockTypeDef kTypes[] = {
    {.name = "A_LIMITER", .fields = kLimiter, .step = limiterStep},
    {.name = "A_MIN", .fields = kMin, .step = minStep},
    {.name = "A_MAX", .fields = kMax, .step = maxStep},
    {.name = "A_DEADBAND", .fields = kDeadband, .step = deadbandStep},
};

}  // namespace

std::span<const BlockTypeDef> limiterTypes() { return kTypes; }
