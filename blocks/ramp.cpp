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
constexpr int kAltRates = 5;

// Frame: the outputs and the current value, the positions, then the rates.
enum : int { kRamp, kReverse, kCurrent, kMovingUp, kMovingDown, kPosSel, kPositions };
enum : int { kAtPosition, kTarget, kSelect, kPositionSize };

constexpr FieldDef optionalInEach(const char* stem, ValueType t) { return {stem, FieldRole::Input, t, true, true}; }

struct Ramp {
  const BlockFrame& f;
  int positions() const { return f.repeat > 0 ? f.repeat : 0; }
  int field(int k, int member) const { return kPositions + k * kPositionSize + member; }
  int rates() const { return kPositions + positions() * kPositionSize; }

  float target(int k) const { return f.wired(field(k, kTarget)) ? f.at<float>(field(k, kTarget)) : 0.0f; }
  bool selected(int index) const { return f.wired(index) && f.at<BoolWord>(index) == 1; }

  float rate() const {
    for (int j = 0; j < kAltRates; ++j) {
      const int value = rates() + 1 + 2 * j;
      if (selected(value + 1) && f.wired(value)) return f.at<float>(value);
    }
    return f.at<float>(rates());
  }
};

void rampStep(const BlockFrame& f) {
  const Ramp r{f};
  std::int32_t pos = 0;
  for (int k = 0; k < r.positions() && pos == 0; ++k)
    if (r.selected(r.field(k, kSelect))) pos = k + 1;
  f.at<std::int32_t>(kPosSel) = pos;

  float value = f.at<float>(kCurrent);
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
  f.at<BoolWord>(kMovingUp) = up;
  f.at<BoolWord>(kMovingDown) = down;
  for (int k = 0; k < r.positions(); ++k) f.at<BoolWord>(r.field(k, kAtPosition)) = value == r.target(k) ? 1 : 0;
  f.at<float>(kCurrent) = value;
  f.at<float>(kRamp) = value;
  f.at<float>(kReverse) = 0.0f;
}

void rampStart(const BlockFrame& f) { f.at<float>(kCurrent) = f.at<float>(kRamp); }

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
};

}  // namespace

BlockTypeDef rampType() {
  return {.name = "RAMP", .fields = kFields, .minRepeat = 1, .maxRepeat = kMaxPositions, .step = rampStep,
          .start = rampStart};
}
