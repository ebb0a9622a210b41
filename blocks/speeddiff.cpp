// SPEED_DIFF_CALC compares two speed signals IN_1 and IN_2 and gives the speed the control may
// use. Per input: it is out of range while beyond +-1e38 (a not-a-number counts as out of range,
// above); a low and a high timer in milliseconds grow by the group period while it is out of range
// on their side and are 0 otherwise. IN_n_FLT latches when either timer reaches DLY (ms) or the
// probe's hardware fault HW_FLT_n is 1; an input is bad while latched or out of range now. With
// NO_IN_2 at 1 there is no second probe: input 2 is bad and IN_2_FLT keeps its value. ALL_FLT
// latches when both are bad. While both are good and differ by more than DEVIATION, a difference
// timer grows and MAXDIFF_AL latches once it has reached DLY; it is 0 otherwise. RST of 1 clears
// the four latches before the pass.
//
// A_2_RM is the good input, the larger when both are good, 0 when none is; SPREAD is the
// difference while both are good, within DEVIATION and without MAXDIFF_AL, else 0. A bad input
// never reaches either. A delay or deviation that is not a number compares as reached and
// exceeded, so the block faults rather than trusts. VALUE_1 and VALUE_2 copy the inputs as they
// are.
#include <cmath>

#include "blocks/families.h"
#include "blocks/fielddefs.h"
#include "data/vartables.h"

namespace {

using namespace fields;

constexpr float kRangeLimit = 1e38f;

constexpr FieldDef kFields[] = {
    out("VALUE_1", Real),      out("VALUE_2", Real),     out("IN_1_FLT", Bool),     out("IN_2_FLT", Bool),
    out("ALL_FLT", Bool),      out("MAXDIFF_AL", Bool),  out("SPREAD", Real),       out("A_2_RM", Real),
    in("IN_1", Real),          in("IN_2", Real),         in("DLY", Real),           in("DEVIATION", Real),
    optionalIn("RST", Bool),   optionalIn("HW_FLT_1", Bool), optionalIn("HW_FLT_2", Bool),
    optionalIn("NO_IN_2", Bool),
    hidden("low_1_ms", Real),  hidden("high_1_ms", Real), hidden("low_2_ms", Real), hidden("high_2_ms", Real),
    hidden("diff_ms", Real),
};

constexpr Field<Real> kValue1 = fieldOf(kFields, "VALUE_1");
constexpr Field<Real> kValue2 = fieldOf(kFields, "VALUE_2");
constexpr Field<Bool> kFlt1 = fieldOf(kFields, "IN_1_FLT");
constexpr Field<Bool> kFlt2 = fieldOf(kFields, "IN_2_FLT");
constexpr Field<Bool> kAllFlt = fieldOf(kFields, "ALL_FLT");
constexpr Field<Bool> kMaxDiffAl = fieldOf(kFields, "MAXDIFF_AL");
constexpr Field<Real> kSpread = fieldOf(kFields, "SPREAD");
constexpr Field<Real> kA2Rm = fieldOf(kFields, "A_2_RM");
constexpr Field<Real> kIn1 = fieldOf(kFields, "IN_1");
constexpr Field<Real> kIn2 = fieldOf(kFields, "IN_2");
constexpr Field<Real> kDelay = fieldOf(kFields, "DLY");
constexpr Field<Real> kDeviation = fieldOf(kFields, "DEVIATION");
constexpr Field<Bool> kRst = fieldOf(kFields, "RST");
constexpr Field<Bool> kHwFlt1 = fieldOf(kFields, "HW_FLT_1");
constexpr Field<Bool> kHwFlt2 = fieldOf(kFields, "HW_FLT_2");
constexpr Field<Bool> kNoIn2 = fieldOf(kFields, "NO_IN_2");
constexpr Field<Real> kLow1 = fieldOf(kFields, "low_1_ms");
constexpr Field<Real> kHigh1 = fieldOf(kFields, "high_1_ms");
constexpr Field<Real> kLow2 = fieldOf(kFields, "low_2_ms");
constexpr Field<Real> kHigh2 = fieldOf(kFields, "high_2_ms");
constexpr Field<Real> kDiffTimer = fieldOf(kFields, "diff_ms");

bool reached(float timer, float delay) { return !(timer < delay); }

bool isTrue(const BlockFrame& f, Field<Bool> field) { return f.wired(field) && f[field] != 0; }

// One input's timers and latch; returns whether the input is bad.
bool judge(const BlockFrame& f, float x, Field<Real> low, Field<Real> high, Field<Bool> latch, bool hardwareFault,
           float passMs, bool keepLatch) {
  const bool below = x < -kRangeLimit;
  const bool above = !below && !(x <= kRangeLimit);
  float& lowMs = f[low];
  float& highMs = f[high];
  lowMs = below ? lowMs + passMs : 0.0f;
  highMs = above ? highMs + passMs : 0.0f;
  BoolWord& flt = f[latch];
  const float delay = f[kDelay];
  const bool timedOut = (below && reached(lowMs, delay)) || (above && reached(highMs, delay));
  if (!keepLatch && (timedOut || hardwareFault)) flt = 1;
  return flt != 0 || below || above;
}

void speedDiffStep(const BlockFrame& f) {
  const float a = f[kIn1];
  const float b = f[kIn2];
  const float passMs = f.dt * 1000.0f;
  BoolWord& maxDiff = f[kMaxDiffAl];
  BoolWord& allFlt = f[kAllFlt];
  if (isTrue(f, kRst)) maxDiff = f[kFlt1] = f[kFlt2] = allFlt = 0;

  const bool bad1 = judge(f, a, kLow1, kHigh1, kFlt1, isTrue(f, kHwFlt1), passMs, false);
  f[kValue1] = a;
  const bool noSecond = isTrue(f, kNoIn2);
  const bool bad2 = judge(f, b, kLow2, kHigh2, kFlt2, isTrue(f, kHwFlt2), passMs, noSecond) || noSecond;
  f[kValue2] = b;
  if (bad1 && bad2) allFlt = 1;

  float& diffMs = f[kDiffTimer];
  const float diff = bad1 || bad2 ? 0.0f : std::fabs(a - b);
  const bool within = diff <= f[kDeviation];
  if (bad1 || bad2 || within) {
    diffMs = 0.0f;
  } else if (reached(diffMs, f[kDelay])) {
    maxDiff = 1;
  } else {
    diffMs += passMs;
  }

  float& spread = f[kSpread];
  float& use = f[kA2Rm];
  spread = 0.0f;
  if (bad1 && bad2) {
    use = 0.0f;
  } else if (bad2) {
    use = a;
  } else if (bad1) {
    use = b;
  } else {
    use = a > b ? a : b;
    if (within && maxDiff == 0) spread = diff;
  }
}

constexpr BlockTypeDef kTypes[] = {
    {.name = "SPEED_DIFF_CALC", .fields = kFields, .step = speedDiffStep},
};

}  // namespace

std::span<const BlockTypeDef> speedDiffTypes() { return kTypes; }
