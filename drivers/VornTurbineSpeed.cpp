/*
 * Captured periods become a filtered tooth frequency and its derivative in two stages.
 * FilterVornTss runs 50 captures through cascaded lags kept in f; RunVornTss publishes the results
 * and sets the below-minimum status, which in turn makes the next filter pass cap its samples.
 * InitVornTss supplies the time constants and ConfigVornTss the minimum and slew limit, so both
 * must come first: with a slew limit of 0 each filter step is cut to nothing and the speed never
 * moves.
 */
#include "drivers/VornTurbineSpeed.h"

#include <cmath>

#include "drivers/qmiobus.h"
#include "image/chips.h"

VornTssData stVornTssData[kVornTssChannels] = {};
std::uint32_t VornTssUsed[kVornTssChannels] = {};

namespace {

constexpr double kClockHz = 64'000'000.0;
constexpr double kHighestSampleHz = 38'500.0;
constexpr std::uint32_t kShortestPeriod = 640;  // 10 us: shorter captures carry no period
constexpr std::uint32_t kBit3 = 0x08, kBit4 = 0x10;
constexpr std::uint32_t kPhaseCount = 0x8080F240u;
constexpr double kAbsoluteMinSpeedTable[8] = {0.0, 0.02, 0.03, 0.05, 0.06, 0.08, 0.09, 0.11};

// The filter's private state per channel.
struct FilterState {
  // tsTau1 and tsTau2 are the 0.1 ms between samples (50 per 5 ms pass) over a time constant in
  // ms.
  double tsTau1, tsTau2, derivScale, minSpeed, slewLimit;
  double lastX1, lastY1, lastY2, lastX3, lastY3;
};
FilterState f[kVornTssChannels] = {};

bool valid(std::int32_t ch) { return ch >= 0 && ch < kVornTssChannels; }
std::uint32_t block(std::int32_t ch) { return 0x8080F300u + 0x100u * static_cast<std::uint32_t>(ch); }
// Channels 0 and 2 share one threshold register pair and 1 and 3 the other, so a level set for one
// also applies to its partner.
std::uint32_t thresholdDac(std::int32_t ch) { return ch % 2 ? 0x8080F210u : 0x8080F200u; }

// The period in progress can change between two reads: two equal reads, or a third one.
std::uint32_t runningCount(std::int32_t ch) {
  std::uint32_t a = QMIO_fpgaRdUint32(block(ch) + 0xF8);
  std::uint32_t b = QMIO_fpgaRdUint32(block(ch) + 0xF8);
  return a == b ? a : QMIO_fpgaRdUint32(block(ch) + 0xF8);
}

// From 8 teeth up the limit is 0, which no rate falls below, so RunVornTss then never sets kBit4.
double absoluteMinimum(std::int32_t teeth) { return teeth >= 0 && teeth < 8 ? kAbsoluteMinSpeedTable[teeth] : 0.0; }

// A zero count (an edge has just arrived) is an infinitely fast rate.
double rateOf(std::uint32_t count) { return count == 0 ? INFINITY : kClockHz / count; }

}  // namespace

void InitVornTss(std::int32_t ch) {
  if (!valid(ch)) return;
  VornTssData& d = stVornTssData[ch];
  // This is the bit SetOpenWireTest clears to switch its test on, so channels 0 and 1 start with
  // the test off.
  if (ch < 2)
    fpgaModify(kFpgaControl, 0, static_cast<std::uint16_t>(0x100u << ch));
  else
    fpgaModify(kFpgaControl, 0, 0);
  // Time constants that are not positive would divide by zero: they count as 1 ms.
  const double tau1 = d.Tau1Ms > 0 ? d.Tau1Ms : 1, tau2 = d.Tau2Ms > 0 ? d.Tau2Ms : 1;
  f[ch].tsTau2 = 0.1 / tau2;
  f[ch].derivScale = 1000.0 / tau1;
  f[ch].tsTau1 = 0.1 / tau1;
  VornTssUsed[ch] = 1;
  // Starting as below minimum keeps the sample cap active until RunVornTss has seen rates above
  // it.
  d.Status |= kBit3 | kBit4;
  d.Derivative = 0.0f;
  QMIO_fpgaWrUint16(thresholdDac(ch), 0);
  QMIO_fpgaWrUint16(thresholdDac(ch) + 2, 5246);
}

void ConfigVornTss(std::int32_t ch) {
  if (!valid(ch)) return;
  VornTssData& d = stVornTssData[ch];
  // The register takes one less than the tooth count: 60 teeth write 59.
  QMIO_fpgaWrUint16(block(ch) + 0xF0, static_cast<std::uint16_t>((d.TeethPerPeriod - 1) & 0xFFFF));
  if (ch < 2) {
    const auto proximity = static_cast<std::uint16_t>(0x40u << ch), option = static_cast<std::uint16_t>(0x10u << ch);
    if (d.ProbeType == 1) {
      fpgaModify(kFpgaControl, proximity, 0);
      if (d.ProbeOption == 0) fpgaModify(kFpgaControl, 0, option);
      if (d.ProbeOption == 1) fpgaModify(kFpgaControl, option, 0);
    } else if (d.ProbeType == 2) {
      fpgaModify(kFpgaControl, 0, proximity);
    }
  }
  const double maxSpeed = d.MaxSpeed;
  f[ch].minSpeed = maxSpeed / 50.0;
  // The limit applies per sample and is held between 1 and 10000 ppm of MaxSpeed: 500 ppm of 10000
  // allows a step of 5, so at most 250 over one pass of 50 samples.
  if (d.SlewPpm > 10000.0f)
    f[ch].slewLimit = maxSpeed * 0.01;
  else if (d.SlewPpm < 1.0f)
    f[ch].slewLimit = maxSpeed * 1e-6;
  else
    f[ch].slewLimit = maxSpeed * static_cast<double>(d.SlewPpm) * 1e-6;
}

void FilterVornTss(std::int32_t ch) {
  if (!valid(ch)) return;
  VornTssData& d = stVornTssData[ch];
  FilterState& s = f[ch];
  const std::uint32_t b = block(ch);

  // The longer count wins: on a slowing wheel the running period outgrows the last complete one
  // and shows the drop before the next edge arrives.
  const std::uint32_t running = runningCount(ch), last = QMIO_fpgaRdUint32(b + 0xFC);
  const double fs = rateOf(running > last ? running : last);
  double cap = s.minSpeed;
  const double r = fs > 0.0 ? s.minSpeed / fs : 0.0;
  if (r != 0.0) {
    // The cap is the minimum halved n times, staying at or above the measured rate. With a minimum
    // of 200, a rate of 40 gives r = 5, n = 2 and a cap of 50; a rate of 800 gives n = -2, hence
    // no cap.
    auto n = static_cast<std::int32_t>(std::log(r) / std::log(2.0));
    const double p = n >= 0 ? std::ldexp(1.0, n) : 0.0;
    cap = p == 0.0 ? INFINITY : s.minSpeed / p;
  }

  const double teeth = d.TeethPerPeriod;
  const bool belowMinimum = (d.Status & kBit3) != 0;
  std::uint32_t samples[50];
  QMIO_fpgaRead(b, samples, 50);
  for (std::uint32_t cnt : samples) {
    // A too-short capture is replaced by the longest period, so it enters the filter as almost 0
    // Hz instead of a spike.
    const double period = cnt < kShortestPeriod ? 4294967295.0 : cnt;
    double x = teeth * kClockHz / period;
    if (cap < x && belowMinimum) x = cap;
    if (x > kHighestSampleHz) x = kHighestSampleHz;
    double dy = s.tsTau1 * ((x + s.lastX1) / 2.0 - s.lastY1);
    if (std::fabs(dy) > s.slewLimit) dy = std::copysign(s.slewLimit, dy);
    const double y1 = s.lastY1 + dy;
    // x3 is the second lag's input minus its output, which equals tau1 times the slope of y2;
    // derivScale later divides tau1 out and converts to per second.
    const double x3 = (s.lastY1 + y1) / 2.0 - s.lastY2;
    const double y2 = s.lastY2 + s.tsTau1 * x3;
    const double y3 = s.lastY3 + s.tsTau2 * ((x3 + s.lastX3) / 2.0 - s.lastY3);
    // States are stored only after all the new values exist, because x3 still needs the previous
    // lastY1.
    s.lastX1 = x;
    s.lastY1 = y1;
    s.lastX3 = x3;
    s.lastY2 = y2;
    s.lastY3 = y3;
  }
}

void RunVornTss(std::int32_t ch) {
  if (!valid(ch)) return;
  VornTssData& d = stVornTssData[ch];
  const FilterState& s = f[ch];
  const double fa = rateOf(runningCount(ch));
  const double fb = rateOf(QMIO_fpgaRdUint32(block(ch) + 0xFC));
  const double amin = absoluteMinimum(d.TeethPerPeriod);
  // Either rate alone can set the bits, so a stopped wheel is noticed from the running count while
  // the last period still looks fast. Clearing needs the last period strictly above the limit;
  // equality changes nothing.
  if (fa < s.minSpeed || fb < s.minSpeed) {
    d.Status |= kBit3;
    if (fa < amin || fb < amin)
      d.Status |= kBit4;
    else if (fb > amin)
      d.Status &= ~kBit4;
  } else if (fb > amin) {
    d.Status &= ~kBit4;
    if (fb > s.minSpeed) d.Status &= ~kBit3;
  }
  d.Speed = static_cast<float>(s.lastY2);
  d.Derivative = static_cast<float>(s.lastY3 * s.derivScale);
}

void ReadToothCount(std::int32_t ch) {
  if (!valid(ch)) return;
  stVornTssData[ch].ToothCount = QMIO_fpgaRdUint16(block(ch) + 0xF4);
}

float ReadVornSpeedPhase(std::int32_t ch) {
  if (!valid(ch)) return 0.0f;
  // Elapsed seconds times speed times 360: 64000 counts at speed 60 give 21.6 degrees. Beyond one
  // turn the result is 0, not wrapped.
  const float phase = static_cast<float>(QMIO_fpgaRdUint32(kPhaseCount)) / 64000000.0f * stVornTssData[ch].Speed * 360.0f;
  return phase > 360.0f ? 0.0f : phase;
}

void SetOpenWireTest(std::int32_t ch, std::uint32_t on) {
  if (ch != 0 && ch != 1) return;
  const auto bit = static_cast<std::uint16_t>(0x100u << ch);
  fpgaModify(kFpgaControl, bit, on == 1 ? 0 : bit);
}

void ReadOpenWire(std::int32_t ch) {
  if (ch != 0 && ch != 1) return;
  const float v = ReadVornMpuPs(static_cast<std::uint32_t>(ch));
  // One monitor count is 0.0175 V, so the flag first sets at 391 counts, 6.8425 V.
  stVornTssData[ch].OpenWire = v > 6.836f ? 1 : 0;
}

void InitVornProxVThresh(std::int32_t ch) {
  if (!valid(ch)) return;
  QMIO_fpgaWrUint16(thresholdDac(ch), 0);
  QMIO_fpgaWrUint16(thresholdDac(ch) + 2, 14222);
}

void SetVornProxVThresh(std::int32_t ch, float volts) {
  if (!valid(ch)) return;
  std::uint16_t counts;
  // A level that is no number gets the threshold of a level below the range, so that only levels
  // within it reach the conversion.
  if (!(volts >= 4.0f)) {
    counts = 699;
  } else if (volts > 20.0f) {
    counts = 3497;
  } else {
    // 12 V gives 2098 counts; 4 V and 20 V give 699 and 3497, so the fixed values outside the
    // range join without a jump.
    counts = static_cast<std::uint16_t>(static_cast<std::int32_t>(volts / 30.0f * 5246.0f) & 0xFFFF);
    if (counts > 5141) counts = 5141;
  }
  QMIO_fpgaWrUint16(thresholdDac(ch), counts);
}

std::int32_t ReadVornProxVolts(std::uint32_t device, std::uint32_t select, float* out) {
  auto word = static_cast<std::uint16_t>(((select << 12) & 0x3000u) | 0xC3CAu);
  // What a failed transfer leaves in the word is decoded all the same: a monitor that stops answering
  // shows as levels that move, not as levels that freeze.
  if (vx::ADT1018_Read(device, &word) != 0) vx::logMsg("Voltage Monitor SPI error\n");
  // The transfer overwrites the command word with the reading: 500 counts decode to 5 V, 0 counts
  // to -5 V.
  if (out) *out = static_cast<float>((word >> 4) & 0x7FFu) * 0.02f - 5.0f;
  return 0;
}

float ReadVornMpuPs(std::uint32_t device) {
  std::uint16_t word = 0xE3CAu;
  // A failed transfer is decoded all the same: a silent monitor must not read as a sound 0 V pickup
  // and pass an open wire.
  if (vx::ADT1018_Read(device, &word) != 0) vx::logMsg("MPU Voltage Monitor SPI error\n");
  return static_cast<float>((word >> 4) & 0x7FFu) * 0.0175f;
}

// This clears the coefficients along with the history, so InitVornTss and ConfigVornTss must run
// again before filtering.
void ResetVornTssState() {
  for (FilterState& s : f) s = {};
}
