#include "drivers/actuatorblock.h"

#include <cmath>
#include <cstdint>

#include "blocks/devicefields.h"
#include "data/vartables.h"
#include "drivers/VornActuator.h"
#include "executive/runwords.h"

namespace actuatorblock {

namespace {

using namespace actvorn;

constexpr std::int32_t kHighRange = 1;
constexpr float kLowSlope = 517.86f;   // converter counts per mA, 4-20 mA range
constexpr float kHighSlope = 67.546f;  // 0-200 mA range
constexpr float kLowTop = 27.5f;       // the most each range can drive, mA
constexpr float kHighTop = 210.0f;

// The hardware keeps the range the start-up chose: a new one takes effect at the next start.
std::int32_t latchedRange(const BlockFrame& f) {
  std::int32_t& range = f[kLatchedRange];
  if (AllRgExecutedwMMM == 0 && range != f[kRange]) range = f[kRange];
  return range;
}

// The span is taken again only when the channel changes it, and held to what the range can drive.
void hardwareSpan(const BlockFrame& f, std::int32_t range) {
  float& c0 = f[kSpan0];
  float& c100 = f[kSpan100];
  const float ma0 = f[kMa0], ma100 = f[kMa100];
  if (ma0 == c0 && ma100 == c100) return;
  c0 = ma0;
  c100 = ma100;
  if (c0 < 0.0f) c0 = 0.0f;
  const float top = range == kHighRange ? kHighTop : kLowTop;
  if (c100 > top) c100 = top;
}

// A demand that is not a number counts as 0 % (shown as 0, driving the 0 % current plus the
// offset), so the output stays enabled and under readback supervision at a known current.
float outputDemand(float demand) {
  if (std::isnan(demand)) return 0.0f;
  if (demand > 110.0f) return 110.0f;
  if (demand < -10.0f) return -10.0f;
  return demand;
}

}  // namespace

void step(const BlockFrame& f) {
  const std::int32_t ch = f[kChannel];
  if (ch != 6 && ch != 7) return;
  VornActData& d = stVornActData[ch];
  const std::int32_t range = latchedRange(f);
  d.Command = range == kHighRange ? 1 : 0;

  CalcVornSrcRetReadback(static_cast<std::uint32_t>(ch));
  f[kSourceMa] = d.FiltSrcRbMa;
  f[kReturnMa] = d.FiltRtnRbMa;
  CheckVornSrcRetReadbackFaults(static_cast<std::uint32_t>(ch));
  f[kSourceFault] = d.SourceRbErr == 1 ? 1 : 0;
  f[kReturnFault] = d.ReturnRbErr == 1 ? 1 : 0;

  hardwareSpan(f, range);
  const float c0 = f[kSpan0], c100 = f[kSpan100];
  const float percent = outputDemand(f[kDemand]);
  f[kDemandOut] = percent;
  const float scaled = percent * f[kGain] + f[kOffsetPct];
  const float ma = c0 + ((c100 - c0) / 100.0f) * scaled;
  d.MaDemand = std::isnan(ma) ? c0 : ma;
  d.SlopeMaBits = range == kHighRange ? kHighSlope : kLowSlope;
  const float dither = f[kDither];
  d.Dither = dither > 0.0f ? dither : 0.0f;
  d.Shutdown = f[kShutdown] == 1 ? 1u : 0u;
  CalcVornActOutput(static_cast<std::uint32_t>(ch));
}

}  // namespace actuatorblock
