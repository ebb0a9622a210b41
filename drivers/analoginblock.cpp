#include "drivers/analoginblock.h"

#include <cstdint>

#include "blocks/devicefields.h"
#include "data/vartables.h"
#include "drivers/VornAnalogIns.h"
#include "drivers/VornCalibration.h"

namespace analoginblock {

namespace {

constexpr std::int32_t kInputs = 8;
// The block runs in the 20 ms group only: its latch delays count in these steps.
constexpr float kPassMs = 20.0f;

// The trim line through (4 mA, VAL_4) and (20 mA, VAL_20), recomputed only when a point changed.
void retrim(const BlockFrame& f) {
  const float v4 = f[aivorn::kVal4];
  const float v20 = f[aivorn::kVal20];
  float& last4 = f[aivorn::kTrimVal4];
  float& last20 = f[aivorn::kTrimVal20];
  if (v4 == last4 && v20 == last20) return;
  last4 = v4;
  last20 = v20;
  const float slope = (v20 - v4) * 0.0625f;
  f[aivorn::kTrimSlope] = slope;
  f[aivorn::kTrimIntercept] = slope * -20.0f + v20;
}

// One range check: beyond its set point for longer than the delay it latches; the latch clears
// only on a pass with the condition gone and the reset given.
void check(const BlockFrame& f, bool beyond, Field<ValueType::Real> timerField, Field<ValueType::Bool> latchField) {
  float& timer = f[timerField];
  BoolWord& latch = f[latchField];
  if (beyond) {
    if (timer >= f[aivorn::kLatchDelay])
      latch = 1;
    else
      timer += kPassMs;
    return;
  }
  timer = 0.0f;
  if (f[aivorn::kLatchReset] == 1) latch = 0;
}

}  // namespace

void step(const BlockFrame& f) {
  const std::int32_t c = f[aivorn::kChannel];
  if (c < 0 || c >= kInputs) return;
  SetVornAnalogInsLoopPower(static_cast<std::uint32_t>(c), f[aivorn::kTypeSel]);
  retrim(f);
  float x = VornCalApply(c, f[aivorn::kRaw]);
  if (!(x >= 0.0f)) x = 0.0f;  // an open loop reads slightly negative; not-a-number counts as none
  const float trimmed = x * f[aivorn::kTrimSlope] + f[aivorn::kTrimIntercept];
  f[aivorn::kCurrent] = trimmed * f[aivorn::kGain] + f[aivorn::kOffset];
  check(f, x >= f[aivorn::kHiSetpoint], aivorn::kHiTimer, aivorn::kHiLatch);
  const bool low = f[aivorn::kDisabled] == 0 && f[aivorn::kLoSetpoint] > x;
  check(f, low, aivorn::kLoTimer, aivorn::kLoLatch);
  const bool any = f[aivorn::kHiLatch] == 1 || f[aivorn::kLoLatch] == 1;
  f[aivorn::kLatchOr] = any ? 1 : 0;
}

}  // namespace analoginblock
