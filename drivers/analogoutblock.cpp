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
  const float minCurrent = f.at<float>(aovorn::kMinCurrent);
  const float maxCurrent = f.at<float>(aovorn::kMaxCurrent);
  if (minCurrent == f.at<float>(aovorn::kLimitMin) && maxCurrent == f.at<float>(aovorn::kLimitMax)) return;
  f.at<float>(aovorn::kLimitMin) = minCurrent;
  f.at<float>(aovorn::kLimitMax) = maxCurrent;
  float& low = f.at<float>(aovorn::kLowLimit);
  float& high = f.at<float>(aovorn::kHighLimit);
  if (minCurrent > maxCurrent) {
    low = 0.0f;
    high = 0.0f;
    return;
  }
  low = minCurrent < 0.0f ? 0.0f : minCurrent;
  high = maxCurrent > kHighestLimit ? kHighestLimit : maxCurrent;
}

void updateRangeMap(const BlockFrame& f) {
  if (f.at<float>(aovorn::kRangeLow) == kRangeLow && f.at<float>(aovorn::kRangeHigh) == kRangeHigh) return;
  f.at<float>(aovorn::kRangeLow) = kRangeLow;
  f.at<float>(aovorn::kRangeHigh) = kRangeHigh;
  f.at<float>(aovorn::kSlope) = 1.0f;
  f.at<float>(aovorn::kIntercept) = 0.0f;
}

}  // namespace

void step(const BlockFrame& f) {
  const std::int32_t channel = f.at<std::int32_t>(aovorn::kChannel);
  if (channel < 1 || channel > kOutputs) return;
  const auto record = static_cast<std::uint32_t>(channel - 1);
  VornActData& d = stVornActData[record];

  // The readbacks were gathered at this frame's start, while the board still drove the count of
  // the previous frame: the check compares them with the current written then.
  CalcVornSrcRetReadback(record);
  f.at<float>(aovorn::kSourceMa) = d.FiltSrcRbMa;
  f.at<float>(aovorn::kReturnMa) = d.FiltRtnRbMa;
  CheckVornSrcRetReadbackFaults(record);
  f.at<BoolWord>(aovorn::kSourceFault) = d.SourceRbErr == 1 ? 1 : 0;
  f.at<BoolWord>(aovorn::kReturnFault) = d.ReturnRbErr == 1 ? 1 : 0;

  updateLimits(f);
  updateRangeMap(f);
  const float in = f.at<float>(aovorn::kIn);
  f.at<float>(aovorn::kDisplay) = in;
  const float slope = f.at<float>(aovorn::kSlope);
  const float intercept = f.at<float>(aovorn::kIntercept);
  float v = f.at<float>(aovorn::kGain) * in + f.at<float>(aovorn::kOffset);
  v = v * slope + intercept;
  if (v > f.at<float>(aovorn::kHighLimit))
    v = f.at<float>(aovorn::kHighLimit);
  else if (v < f.at<float>(aovorn::kLowLimit))
    v = f.at<float>(aovorn::kLowLimit);

  // A shut-down output carries no current, below its minimum.
  if (f.at<BoolWord>(aovorn::kShutdown) == 1) {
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
  f.at<float>(aovorn::kCounts) = counts;
}

}  // namespace analogoutblock
