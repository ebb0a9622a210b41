// Multi-position ramp: set points, demands and factors that must move at a bounded rate toward
// one of several targets. The first position whose select is 1 wins; with none selected the
// value holds where it is. The rate is the first alternative rate whose select is 1, else
// DFLT_RATE, in units per second; a rate computed from a signed difference counts by its size,
// so it never drives the value away from its target. A step that would pass the target ends
// exactly on it, so the at-position flags P_LIM_k, which compare exactly, come up in the pass
// that arrives.
//
// Unwired, a position's select counts as 0 and its target as 0.0: an instance may use position 3
// alone. A ramp starts from the start value given to its RAMP output.
#include <cmath>
#include <cstdint>

#include "blocks/dynamic.h"
#include "blocks/fielddefs.h"
#include "data/vartables.h"

namespace {

using namespace fields;

constexpr int kMaxPositions = 32;

// The outputs and the current value, the positions, then the rates.
constexpr FieldDef kFields[] = {
    out("RAMP", Real),
    out("REV_RAMP", Real),
    hidden("current", Real),
    out("MOVING_UP", Bool),
    out("MOVING_DN", Bool),
    out("POS_SEL", Int),
    outEach("P_LIM", Bool),
    optionalInEach("P_SP", Real),
    optionalInEach("P_SEL", Bool),
    in("DFLT_RATE", Real),
    optionalIn("R_SP_1", Real),
    optionalIn("R_SEL_1", Bool),
    optionalIn("R_SP_2", Real),
    optionalIn("R_SEL_2", Bool),
    optionalIn("R_SP_3", Real),
    optionalIn("R_SEL_3", Bool),
    optionalIn("R_SP_4", Real),
    optionalIn("R_SEL_4", Bool),
    optionalIn("R_SP_5", Real),
    optionalIn("R_SEL_5", Bool),
    optionalIn("R_SP_6", Real),
    optionalIn("R_SEL_6", Bool),
};
constexpr Field<Real> kRamp = fieldOf(kFields, "RAMP");
constexpr Field<Real> kReverse = fieldOf(kFields, "REV_RAMP");
constexpr Field<Real> kCurrent = fieldOf(kFields, "current");
constexpr Field<Bool> kMovingUp = fieldOf(kFields, "MOVING_UP");
constexpr Field<Bool> kMovingDown = fieldOf(kFields, "MOVING_DN");
constexpr Field<Int> kPosSel = fieldOf(kFields, "POS_SEL");
constexpr EachField<Bool> kAtPosition = fieldOf(kFields, "P_LIM");
constexpr EachField<Real> kTarget = fieldOf(kFields, "P_SP");
constexpr EachField<Bool> kSelect = fieldOf(kFields, "P_SEL");
constexpr Field<Real> kDefaultRate = fieldOf(kFields, "DFLT_RATE");

struct AltRate {
  Field<Real> rate;
  Field<Bool> select;
};
constexpr AltRate kAltRates[] = {
    {fieldOf(kFields, "R_SP_1"), fieldOf(kFields, "R_SEL_1")},
    {fieldOf(kFields, "R_SP_2"), fieldOf(kFields, "R_SEL_2")},
    {fieldOf(kFields, "R_SP_3"), fieldOf(kFields, "R_SEL_3")},
    {fieldOf(kFields, "R_SP_4"), fieldOf(kFields, "R_SEL_4")},
    {fieldOf(kFields, "R_SP_5"), fieldOf(kFields, "R_SEL_5")},
    {fieldOf(kFields, "R_SP_6"), fieldOf(kFields, "R_SEL_6")},
};

struct Ramp {
  const BlockFrame& f;
  int positions() const { return f.repeat > 0 ? f.repeat : 0; }

  float target(int k) const { return f.wired(kTarget, k) ? f.at(kTarget, k) : 0.0f; }
  bool selected(int k) const { return f.wired(kSelect, k) && f.at(kSelect, k) == 1; }

  float rate() const {
    for (const AltRate& alt : kAltRates)
      if (f.wired(alt.select) && f[alt.select] == 1 && f.wired(alt.rate)) return f[alt.rate];
    return f[kDefaultRate];
  }
};

void rampStep(const BlockFrame& f) {
  const Ramp r{f};
  std::int32_t pos = 0;
  for (int k = 0; k < r.positions() && pos == 0; ++k)
    if (r.selected(k)) pos = k + 1;
  f[kPosSel] = pos;

  float value = f[kCurrent];
  BoolWord up = 0, down = 0;
  if (pos != 0) {
    const float goal = r.target(pos - 1);
    const float rate = std::fabs(r.rate());
    if (goal < value) {
      const float next = std::fmaf(-rate, f.dt, value);
      if (next <= goal) {
        value = goal;
      } else {
        value = next;
        down = 1;
      }
    } else if (goal > value) {
      const float next = std::fmaf(rate, f.dt, value);
      if (next >= goal) {
        value = goal;
      } else {
        value = next;
        up = 1;
      }
    }
  }
  f[kMovingUp] = up;
  f[kMovingDown] = down;
  for (int k = 0; k < r.positions(); ++k) f.at(kAtPosition, k) = value == r.target(k) ? 1 : 0;
  f[kCurrent] = value;
  f[kRamp] = value;
  f[kReverse] = 0.0f;
}

void rampStart(const BlockFrame& f) { f[kCurrent] = f[kRamp]; }

}  // namespace

BlockTypeDef rampType() {
  return {.name = "RAMP", .fields = kFields, .minRepeat = 1, .maxRepeat = kMaxPositions, .step = rampStep,
          .start = rampStart};
}
