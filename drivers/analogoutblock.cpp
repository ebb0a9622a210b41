#include "drivers/analogoutblock.h"

#include <cstdint>

#include "blocks/devicefields.h"
#include "data/vartables.h"
#include "drivers/VornActuator.h"
#include "drivers/VornCalibration.h"
#include "drivers/driverlink.h"

namespace analogoutblock {

namespace {

constexpr int kOutputs = 6;
constexpr int kFirstCalPair = 8;            // output n uses pair 8 + n - 1
constexpr float kHighestLimit = 27.5f;      // mA
constexpr float kCountsPerMa = 568.89f;
constexpr float kHighestCount = 15644.476f;  // 27.5 mA
constexpr float kRangeLow = 4.0f;           // the map takes 4 .. 20 mA to 4 .. 20 mA
constexpr float kRangeHigh = 20.0f;

// The limits follow the minimum current and MAX_CUR only when either changed; a minimum above
// the maximum leaves no current at all.
void updateLimits(const BlockFrame& f) {
  const float minCurrent = f[aovorn::kMinCurrent];
  const float maxCurrent = f[aovorn::kMaxCurrent];
  if (minCurrent == f[aovorn::kLimitMin] && maxCurrent == f[aovorn::kLimitMax]) return;
  f[aovorn::kLimitMin] = minCurrent;
  f[aovorn::kLimitMax] = maxCurrent;
  float& low = f[aovorn::kLowLimit];
  float& high = f[aovorn::kHighLimit];
  if (minCurrent > maxCurrent) {
    low = 0.0f;
    high = 0.0f;
    return;
  }
  low = minCurrent < 0.0f ? 0.0f : minCurrent;
  high = maxCurrent > kHighestLimit ? kHighestLimit : maxCurrent;
}

void updateRangeMap(const BlockFrame& f) {
  if (f[aovorn::kRangeLow] == kRangeLow && f[aovorn::kRangeHigh] == kRangeHigh) return;
  f[aovorn::kRangeLow] = kRangeLow;
  f[aovorn::kRangeHigh] = kRangeHigh;
  f[aovorn::kSlope] = 1.0f;
  f[aovorn::kIntercept] = 0.0f;
}

}  // namespace

void step(const BlockFrame& f) {
  const std::int32_t channel = f[aovorn::kChannel];
  if (channel < 1 || channel > kOutputs) return;
  const auto record = static_cast<std::uint32_t>(channel - 1);
  VornActData& d = stVornActData[record];

  // The readbacks were gathered at this frame's start, while the board still drove the count of
  // the previous frame: the check compares them with the current written then.
  CalcVornSrcRetReadback(record);
  f[aovorn::kSourceMa] = d.FiltSrcRbMa;
  f[aovorn::kReturnMa] = d.FiltRtnRbMa;
  CheckVornSrcRetReadbackFaults(record);
  f[aovorn::kSourceFault] = d.SourceRbErr == 1 ? 1 : 0;
  f[aovorn::kReturnFault] = d.ReturnRbErr == 1 ? 1 : 0;

  updateLimits(f);
  updateRangeMap(f);
  const float in = f[aovorn::kIn];
  f[aovorn::kDisplay] = in;
  const float slope = f[aovorn::kSlope];
  const float intercept = f[aovorn::kIntercept];
  float v = f[aovorn::kGain] * in + f[aovorn::kOffset];
  v = v * slope + intercept;
  if (v > f[aovorn::kHighLimit])
    v = f[aovorn::kHighLimit];
  else if (v < f[aovorn::kLowLimit])
    v = f[aovorn::kLowLimit];

  // A shut-down output carries no current, below its minimum.
  if (f[aovorn::kShutdown] == 1) {
    d.Shutdown = 1;
    v = 0.0f;
  } else {
    d.Shutdown = 0;
  }
  d.MaDemand = v;
  d.MaDemandwDither = v;

  const float calibrated = VornCalApply(kFirstCalPair + channel - 1, v);
  float counts = calibrated * kCountsPerMa;
  if (calibrated < 0.0f) counts = 0.0f;
  if (calibrated > kHighestLimit) counts = kHighestCount;
  f[aovorn::kCounts] = counts;
}

}  // namespace analogoutblock
