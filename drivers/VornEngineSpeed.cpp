/*
 * Turns the periods of tooth groups into speed, taking 64,000,000 counts as one second, and checks
 * for lost signal and an open probe wire. InitSpeedInput must come first, as it sizes the
 * channel's ring. ReadSpeed then stores one period per call and raises NewSpeed, which IsSpeedNew
 * consumes, emptying the ring on a timeout. ReadSpeedInput and AdaptiveAlgorythmUpdate start from
 * the newest slot, under an interrupt lock because the ring can change beneath them.
 */
#include "drivers/VornEngineSpeed.h"

#include "data/float_limits.h"
#include "drivers/qmiobus.h"
#include "drivers/driverlink.h"
#include "image/kernel.h"

EngSpeedData stEngSpeedData[2] = {};
std::uint32_t OpenWireRawData[2] = {};
std::uint32_t LastProbeType[2] = {};

namespace {

// Marks a slot without a measurement. As a period it is so long that the speed comes out close to
// zero.
constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
constexpr std::uint32_t kAccumulatorControl = 0x8080F260u;  // channel 1 at + 0x10
constexpr std::uint32_t kTeethPerGroup = 0x8080F262u;
constexpr std::uint32_t kGroupHigh = 0x8080F264u;
constexpr std::uint32_t kGroupLow = 0x8080F266u;
constexpr std::uint32_t kLastTooth = 0x8080F268u;
constexpr std::uint32_t kOpenWireWord[2] = {0x8080F078u, 0x8080F07Cu};
constexpr std::uint32_t kPhaseCount = 0x8080F240u;
constexpr std::uint32_t kIntMask = 0x8080F034u;
constexpr std::uint32_t kIntMaster = 0x8080F030u;

bool valid(std::int32_t ch) { return ch == 0 || ch == 1; }
std::uint32_t reg(std::uint32_t base, std::int32_t ch) { return base + 0x10u * static_cast<std::uint32_t>(ch); }

// The newest slot lies just before WriteIndex: index 0 in a ring of 8 gives slot 7.
std::int32_t latest(const EngSpeedData& d) { return d.WriteIndex == 0 ? d.GroupCount - 1 : d.WriteIndex - 1; }

// Leaves WriteIndex one past the ring, so the first period after a restart lands outside the
// averaged slots and is never used as a speed.
void emptyRing(EngSpeedData& d) {
  for (std::int32_t i = 0; i < d.GroupCount && i < kEngGroups; ++i) {
    d.groups[i].Period = kEmpty;
    d.groups[i].Correction = 0;
  }
  d.WriteIndex = d.GroupCount;
}

}  // namespace

void InitSpeedInput(std::int32_t ch, std::int32_t factor1, std::int32_t factor2, std::int32_t probeType,
                    std::int32_t groups, std::int32_t average, std::int32_t timeoutDivisor, std::int32_t spread) {
  if (!valid(ch) || groups == 0 || timeoutDivisor == 0) return;
  EngSpeedData& d = stEngSpeedData[ch];
  const std::int32_t total = factor1 * factor2;
  const std::int32_t q = total / groups;
  d.AverageGroups = average;
  d.TeethPerCycle = total;
  d.TeethPerGroup = q <= 0 ? 1 : q;
  bool twoGroups = false;
  if (spread == 1) {
    // The remainder goes to the first groups, one tooth each: 125 teeth in 10 groups give five
    // groups of 13 and five of 12.
    d.ExtraTeethGroups = total - q * groups;
  } else {
    d.ExtraTeethGroups = 0;
    twoGroups = spread == 0 && average == 2 && total == groups;
  }
  // A negative group count would index before the ring: it is taken as one group.
  d.GroupCount = twoGroups ? 2 : groups > kEngGroups ? kEngGroups : groups < 1 ? 1 : groups;
  d.TimeoutCalls = 2500 / timeoutDivisor;
  d.NewSpeed = 0;
  for (std::int32_t i = 0; i < kEngGroups; ++i) {
    d.groups[i].Period = kEmpty;
    d.groups[i].Correction = 0;
    d.groups[i].Teeth = spread == 1 && i < d.ExtraTeethGroups ? d.TeethPerGroup + 1 : d.TeethPerGroup;
  }
  // Spare slot behind the largest ring; it takes the first period after a restart when all
  // kEngGroups slots are in use.
  d.groups[kEngGroups] = {kEmpty, d.TeethPerGroup, 0};
  d.WriteIndex = d.GroupCount;

  const auto openWireOff = static_cast<std::uint16_t>(0x100u << ch);
  const auto proximity = static_cast<std::uint16_t>(0x40u << ch);
  fpgaModify(kFpgaControl, 0, openWireOff);
  if (probeType == 1) fpgaModify(kFpgaControl, proximity, 0);
  if (probeType == 2) fpgaModify(kFpgaControl, 0, proximity);
  InitPPWA(ch, 2, 1, static_cast<std::uint16_t>(d.TeethPerGroup));
  fpgaModify(kIntMask, 0, static_cast<std::uint16_t>(0x8u << ch));
  QMIO_fpgaWrUint16(kIntMaster, 0);
  QMIO_fpgaWrUint16(kIntMaster, 1);
}

void InitPPWA(std::int32_t ch, std::uint16_t a, std::uint16_t b, std::uint16_t teeth) {
  if (!valid(ch)) return;
  QMIO_fpgaWrUint16(reg(kTeethPerGroup, ch), teeth);
  QMIO_fpgaWrUint16(reg(kAccumulatorControl, ch), static_cast<std::uint16_t>(a | b));
}

void UpdateTPUCount(std::uint16_t teeth, std::int32_t ch) {
  if (valid(ch)) QMIO_fpgaWrUint16(reg(kTeethPerGroup, ch), teeth);
}

void ReadSpeed(std::int32_t ch) {
  if (!valid(ch)) return;
  EngSpeedData& d = stEngSpeedData[ch];
  if (d.GroupCount < 1) return;  // never set up
  const std::uint32_t period =
      (static_cast<std::uint32_t>(QMIO_fpgaRdUint16(reg(kGroupHigh, ch))) << 16) + QMIO_fpgaRdUint16(reg(kGroupLow, ch));
  const std::int32_t slot = d.WriteIndex >= 0 && d.WriteIndex <= kEngGroups ? d.WriteIndex : kEngGroups;
  d.groups[slot].Period = period;
  d.WriteIndex = slot + 1 >= d.GroupCount ? 0 : slot + 1;
  // The tooth count is rewritten only where the group size changes. With 5 extra groups of 10,
  // index 0 sets the larger count and index 5 the smaller.
  if (d.ExtraTeethGroups != 0 && (d.WriteIndex == 0 || d.WriteIndex == d.ExtraTeethGroups))
    UpdateTPUCount(static_cast<std::uint16_t>(d.groups[d.WriteIndex].Teeth), ch);
  d.NewSpeed = 1;
}

// Returns 1 for a new period, 0 for none yet, -1 for a timeout and -2 for a timeout with a period
// still unread. In the last case NewSpeed stays set, so the next call can return 1.
std::int32_t IsSpeedNew(std::int32_t ch) {
  if (!valid(ch)) return 0;
  EngSpeedData& d = stEngSpeedData[ch];
  const int key = vx::intLock();
  std::int32_t result = 0;
  bool timeout = d.CallsSinceNew > d.TimeoutCalls;
  if (!timeout) {
    if (d.NewSpeed != 0) {
      d.LastInterval = d.CallsSinceNew;
      d.NewSpeed = 0;
      d.CallsSinceNew = 0;
      result = 1;
    } else {
      ++d.CallsSinceNew;
      // Catches a sudden stop before the fixed limit does: after an interval of 3 calls, the ninth
      // call without a period times out.
      timeout = d.CallsSinceNew > 2 * (d.LastInterval + 1);
    }
  }
  if (timeout) {
    // Lifts the relative limit to 131072 calls, so that after a timeout the fixed limit alone
    // applies until a new period arrives.
    d.LastInterval = 65535;
    d.CallsSinceNew = 0;
    emptyRing(d);
    result = d.NewSpeed == 1 ? -2 : -1;
  }
  vx::intUnlock(key);
  return result;
}

float ReadSpeedInput(std::int32_t ch) {
  if (!valid(ch)) return 0.0f;
  const EngSpeedData& d = stEngSpeedData[ch];
  if (d.GroupCount < 1) return 0.0f;
  const int key = vx::intLock();
  const std::int32_t j = latest(d);
  std::uint32_t p = 0, s = 0;
  std::int32_t teeth = d.groups[j].Teeth;
  if (d.AverageGroups == 1) {
    // A negative correction works through unsigned wraparound: 1000 with -10 gives 990.
    p = d.groups[j].Period + static_cast<std::uint32_t>(d.groups[j].Correction);
  } else if (d.AverageGroups == 2 && d.GroupCount == 2) {
    s = d.groups[0].Period + d.groups[1].Period;
  } else {
    for (std::int32_t i = 0, k = j; i < d.AverageGroups; ++i) {
      s += d.groups[k].Period;
      k = k == 0 ? d.GroupCount - 1 : k - 1;
    }
  }
  vx::intUnlock(key);
  if (d.AverageGroups == 1) return 64000000.0f / static_cast<float>(p) * static_cast<float>(teeth);
  // A sum of 0 would divide by zero; 2^32 in its place gives a speed near zero.
  const float sum = s == 0 ? 4294967296.0f : static_cast<float>(s);
  return 64000000.0f / (sum / static_cast<float>(d.GroupCount)) * static_cast<float>(d.TeethPerGroup);
}

// Moves the newest group's Correction toward the difference between its period and the cycle's
// mean for as many teeth. With a mean of 100 per tooth, a 2-tooth group of 196 and gain 0.5,
// Correction goes from 0 to 2, on the way to 4. Nothing is learned until the whole ring is filled.
void AdaptiveAlgorythmUpdate(std::int32_t ch, float gain) {
  if (!valid(ch)) return;
  EngSpeedData& d = stEngSpeedData[ch];
  if (d.GroupCount < 1 || d.TeethPerCycle == 0) return;
  const int key = vx::intLock();
  const std::int32_t j = latest(d);
  EngSpeedGroup& g = d.groups[j];
  std::uint32_t s = 0;
  for (std::int32_t i = 0; i < d.GroupCount; ++i) {
    const std::uint32_t period = d.groups[i].Period;
    if (period == kEmpty) {
      vx::intUnlock(key);
      return;
    }
    // A sum that gets smaller has passed 32 bits; no mean can be formed, so the correction is
    // dropped.
    if (s + period < s) {
      g.Correction = 0;
      vx::intUnlock(key);
      return;
    }
    s += period;
  }
  const float m = static_cast<float>(s) / static_cast<float>(d.TeethPerCycle);
  const float tooth = g.Teeth != 0 ? static_cast<float>(g.Period) / static_cast<float>(g.Teeth) : 0.0f;
  const float diff = m - tooth;
  vx::intUnlock(key);
  // A large gain or a wild group period can take the step, and the correction after it, past
  // 32 bits: both stop at the limit instead of wrapping to the other sign.
  const std::int32_t n = tuning_detail::trunc_i32(
      gain * (static_cast<float>(g.Correction) - static_cast<float>(g.Teeth) * diff));
  g.Correction = tuning_detail::trunc_i32(static_cast<double>(g.Correction) - n);
}

float ReadRawSpeed(std::int32_t ch) {
  return 64000000.0f / static_cast<float>(QMIO_fpgaRdUint32(reg(kLastTooth, ch == 0 ? 0 : 1)));
}

// Converts a count to degrees at a speed in revolutions per second: 320000 counts are 5 ms, which
// at 50 is 90 degrees. Anything above a full turn returns 0.
float ReadVornEngSpeedPhase(float speed) {
  const float phase = static_cast<float>(QMIO_fpgaRdUint32(kPhaseCount)) / 64000000.0f * speed * 360.0f;
  return phase > 360.0f ? 0.0f : phase;
}

void ReadOpenWireIn(std::int32_t ch) {
  if (valid(ch)) OpenWireRawData[ch] = QMIO_fpgaRdUint32(kOpenWireWord[ch]);
}

// Judges the word last stored by ReadOpenWireIn, which must run first. Above 1.524 V it returns 1,
// otherwise the caller's previous result, so a detected open wire stays reported. Mode 1 still
// delivers the voltage but returns 0, and a probe type other than 1 gives 0 for both.
std::uint32_t CheckOpenWire(std::uint32_t previous, float* out, std::int32_t mode, std::int32_t probeType,
                            std::int32_t ch) {
  if (!valid(ch)) return 0;
  if (static_cast<std::uint32_t>(probeType) != LastProbeType[ch]) {
    const auto proximity = static_cast<std::uint16_t>(0x40u << ch);
    if (probeType == 1) fpgaModify(kFpgaControl, proximity, 0);
    if (probeType == 2) fpgaModify(kFpgaControl, 0, proximity);
    LastProbeType[ch] = static_cast<std::uint32_t>(probeType);
  }
  if (probeType != 1) {
    if (out) *out = 0.0f;
    return 0;
  }
  std::int32_t v = static_cast<std::int32_t>(OpenWireRawData[ch] << 8) >> 8;  // 24-bit two's complement
  // The offset cancels the 2.5 V subtracted below: a raw 0 becomes 61440, which gives about 0 V.
  v = (v + 3932160) / 64;
  const float volts = static_cast<float>(v) * 4.069e-5f - 2.5f;
  if (out) *out = volts;
  if (mode == 1) return 0;
  return volts > 1.524f ? 1 : previous;
}

float ReadDerivativeInput() { return 0.0f; }
