// First-order lags 1 / (tau s + 1), discretised by the trapezoidal rule:
//
//   y += k (x + x_prev - 2 y),   k = dt / (2 tau' + dt),   tau' = max(tau, dt / 1.57)
//
// The floor keeps k at or below about 0.44 whatever the tuning, so a time constant tuned to 0
// gives a fast but still monotonic filter instead of one that rings at the group rate (the pole
// 1 - 2k stays positive). DERIV is the change of this pass in units per second.
//
// LAG keeps k in the word after its LAG_TAU: start-up computes it, and so does every write of
// LAG_TAU (the field's side effect), so a pass need not divide. LAG_2 derives k on every pass,
// which lets its time constant be wired from another block.
//
// In single precision the step of a lag whose time constant is more than about one and a half
// periods rounds away a few units in the last place short of a steady input; once its input has
// held for a pass and the step no longer moves the output, the output takes the input, so a
// compare "at or above" the input downstream comes true. Everywhere else the filter is exactly
// the formula above.
//
// Where a lag's optional INIT is wired and 1, the lag starts at its input in that pass (output and
// previous input the input, rate 0): a filter whose input was a stand-in value restarts at the
// first true one instead of creeping up to it.
//
// Only the controller in charge advances its lags; otherwise output, rate and previous input hold
// as they are. A non-finite input counts as 0, and a non-finite output or rate restarts at 0, so
// one bad sample can never leave a lag stuck at infinity or not-a-number.
#include <cmath>

#include "blocks/dynamic.h"
#include "blocks/fielddefs.h"
#include "data/filter_coeffs.h"
#include "executive/finite.h"
#include "executive/runwords.h"

namespace {

using namespace fields;

// A write of the time constant must recompute the coefficient.
constexpr FieldDef sideEffectIn(const char* name, ValueType t) {
  return {name, FieldRole::Input, t, false, false, true};
}

constexpr FieldDef kLag[] = {
    out("LAG", Real), out("DERIV", Real), hidden("prev_in", Real), in("IN", Real),
    sideEffectIn("LAG_TAU", Real), hidden("coeff", Real), optionalIn("INIT", Bool),
};
constexpr FieldDef kLag2[] = {
    out("LAG_2", Real), out("DERIV", Real), hidden("prev_in", Real), in("IN", Real), in("LAG_TAU", Real),
    optionalIn("INIT", Bool),
};

// Both lags share these places; only LAG has the coefficient word.
constexpr Field<Real> kOut = fieldOf(kLag, "LAG");
constexpr Field<Real> kDeriv = fieldOf(kLag, "DERIV");
constexpr Field<Real> kPrevIn = fieldOf(kLag, "prev_in");
constexpr Field<Real> kIn = fieldOf(kLag, "IN");
constexpr Field<Real> kTau = fieldOf(kLag, "LAG_TAU");
constexpr Field<Real> kCoeff = fieldOf(kLag, "coeff");
constexpr Field<Bool> kInit = fieldOf(kLag, "INIT");
constexpr Field<Bool> kInit2 = fieldOf(kLag2, "INIT");
static_assert(fieldOf(kLag2, "LAG_2").index == kOut.base && fieldOf(kLag2, "DERIV").index == kDeriv.base &&
              fieldOf(kLag2, "prev_in").index == kPrevIn.base && fieldOf(kLag2, "IN").index == kIn.base &&
              fieldOf(kLag2, "LAG_TAU").index == kTau.base);

void advance(const BlockFrame& f, float k, Field<Bool> init) {
  float& y = f[kOut];
  float& prevIn = f[kPrevIn];
  const float in = f[kIn];
  const float x = _finite(in) ? in : 0.0f;
  if (f.wired(init) && f[init] == 1) {
    y = x;
    prevIn = x;
    f[kDeriv] = 0.0f;
    return;
  }
  const float pair = x + prevIn;
  const float s = std::fmaf(y, -2.0f, pair);
  float d = s * k;
  float next = y + d;
  // The step rounded away short of a steady input: arrive there, with the change it makes.
  if (next == y && x == prevIn && x != y) {
    d = x - y;
    next = x;
  }
  const float rate = d / f.dt;
  y = _finite(next) ? next : 0.0f;
  f[kDeriv] = _finite(rate) ? rate : 0.0f;
  prevIn = x;
}

void lagStep(const BlockFrame& f) {
  if (VmeMasterController != 1) return;
  advance(f, f[kCoeff], kInit);
}

void lagStart(const BlockFrame& f) { tune_lag(&f[kCoeff], f[kTau], f.dt); }

// dt / 1.57 is the floor of tune_lag (2 dt / 3.14) to the last bit at every group period.
void lag2Step(const BlockFrame& f) {
  if (VmeMasterController != 1) return;
  const float floor = f.dt / 1.57f;
  const float tau = f[kTau];
  const float t = tau > floor ? tau : floor;  // a not-a-number takes the floor
  advance(f, f.dt / (t + t + f.dt), kInit2);
}


}  // namespace

BlockTypeDef lagType() { return {.name = "LAG", .fields = kLag, .step = lagStep, .start = lagStart}; }
BlockTypeDef lag2Type() { return {.name = "LAG_2", .fields = kLag2, .step = lag2Step}; }
