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

enum : int {
  kValue1, kValue2, kFlt1, kFlt2, kAllFlt, kMaxDiffAl, kSpread, kA2Rm,
  kIn1, kIn2, kDelay, kDeviation, kRst, kHwFlt1, kHwFlt2, kNoIn2,
  kLow1, kHigh1, kLow2, kHigh2, kDiffTimer,
};

bool reached(float timer, float delay) { return !(timer < delay); }

bool isTrue(const BlockFrame& f, int field) { return f.wired(field) && f.at<BoolWord>(field) != 0; }

// One input's timers and latch; returns whether the input is bad.
bool judge(const BlockFrame& f, float x, int low, int high, int latch, bool hardwareFault, float passMs,
           bool keepLatch) {
  const bool below = x < -kRangeLimit;
  const bool above = !below && !(x <= kRangeLimit);
  float& lowMs = f.at<float>(low);
  float& highMs = f.at<float>(high);
  lowMs = below ? lowMs + passMs : 0.0f;
  highMs = above ? highMs + passMs : 0.0f;
  BoolWord& flt = f.at<BoolWord>(latch);
  const float delay = f.at<float>(kDelay);
  const bool timedOut = (below && reached(lowMs, delay)) || (above && reached(highMs, delay));
  if (!keepLatch && (timedOut || hardwareFault)) flt = 1;
  return flt != 0 || below || above;
}

void speedDiffStep(const BlockFrame& f) {
  const float a = f.at<float>(kIn1);
  const float b = f.at<float>(kIn2);
  const float passMs = f.dt * 1000.0f;
  BoolWord& maxDiff = f.at<BoolWord>(kMaxDiffAl);
  BoolWord& allFlt = f.at<BoolWord>(kAllFlt);
  if (isTrue(f, kRst)) maxDiff = f.at<BoolWord>(kFlt1) = f.at<BoolWord>(kFlt2) = allFlt = 0;

  const bool bad1 = judge(f, a, kLow1, kHigh1, kFlt1, isTrue(f, kHwFlt1), passMs, false);
  f.at<float>(kValue1) = a;
  const bool noSecond = isTrue(f, kNoIn2);
  const bool bad2 = judge(f, b, kLow2, kHigh2, kFlt2, isTrue(f, kHwFlt2), passMs, noSecond) || noSecond;
  f.at<float>(kValue2) = b;
  if (bad1 && bad2) allFlt = 1;

  float& diffMs = f.at<float>(kDiffTimer);
  const float diff = bad1 || bad2 ? 0.0f : std::fabs(a - b);
  const bool within = diff <= f.at<float>(kDeviation);
  if (bad1 || bad2 || within) {
    diffMs = 0.0f;
  } else if (reached(diffMs, f.at<float>(kDelay))) {
    maxDiff = 1;
  } else {
    diffMs += passMs;
  }

  float& spread = f.at<float>(kSpread);
  float& use = f.at<float>(kA2Rm);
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

constexpr FieldDef kFields[] = {
    out("VALUE_1", Real),      out("VALUE_2", Real),     out("IN_1_FLT", Bool),     out("IN_2_FLT", Bool),
    out("ALL_FLT", Bool),      out("MAXDIFF_AL", Bool),  out("SPREAD", Real),       out("A_2_RM", Real),
    in("IN_1", Real),          in("IN_2", Real),         in("DLY", Real),           in("DEVIATION", Real),
    optionalIn("RST", Bool),   optionalIn("HW_FLT_1", Bool), optionalIn("HW_FLT_2", Bool),
    optionalIn("NO_IN_2", Bool),
    hidden("low_1_ms", Real),  hidden("high_1_ms", Real), hidden("low_2_ms", Real), hidden("high_2_ms", Real),
    hidden("diff_ms", Real),
};

constexpr BlockTypeDef kTypes[] = {
    {.name = "SPEED_DIFF_CALC", .fields = kFields, .step = speedDiffStep},
};

}  // namespace

std::span<const BlockTypeDef> speedDiffTypes() { return kTypes; }
