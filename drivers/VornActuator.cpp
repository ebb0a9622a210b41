/*
 * Reads back the source and return currents of eight outputs, checks them against the demand, and
 * drives outputs 6 and 7. A pass gathers raw counts, turns them into milliamps and then runs a
 * readback check, which compares them with the dithered demand that CalcVornActOutput left in the
 * record. WriteVornActOut sends the computed counts to the hardware. The checks share one routine
 * and differ by a rule table; each keeps its own counters but raises its flags in the shared
 * record.
 */
#include "drivers/VornActuator.h"

#include <array>
#include <cmath>

#include "drivers/VornCalibration.h"
#include "drivers/qmiobus.h"
#include "image/board.h"

VornActData stVornActData[kVornActChannels] = {};

namespace {

constexpr int kChannels = kVornActChannels;
// Even outputs sit in the 0x8080F13x block and odd ones in 0x8080F14x; an output's return register
// lies 8 above its source register.
constexpr std::uint32_t kSourceRegs[kChannels] = {0x8080F130u, 0x8080F140u, 0x8080F132u, 0x8080F142u,
                                                  0x8080F134u, 0x8080F144u, 0x8080F136u, 0x8080F146u};
constexpr std::uint32_t kReturnRegs[kChannels] = {0x8080F138u, 0x8080F148u, 0x8080F13Au, 0x8080F14Au,
                                                  0x8080F13Cu, 0x8080F14Cu, 0x8080F13Eu, 0x8080F14Eu};
// 98 % of the 14222 that InitVornActOut writes to the register next to the count.
constexpr float kLargestCount = 13937.5605f;

// Roughly 1, 2, 5 and 10 % of the range's full current, in mA: 5 % of 27.5 is 1.38.
struct Bands {
  float a1, a2, a5, a10;
};
constexpr Bands kLowRange = {0.275f, 0.55f, 1.38f, 2.75f};
constexpr Bands kHighRange = {2.105f, 4.21f, 10.53f, 21.05f};

// The state of one readback check of one output. The main check keeps one per output, and each
// single-side check keeps its own, so that running one never moves another's counters.
struct CheckState {
  float lastMaRef;
  std::int16_t steadyCnt;
  std::int16_t rbLoSourceCnt, rbHiSourceCnt, rbLoReturnCnt, rbHiReturnCnt;
  std::int16_t rbHiSrcSDCnt, rbHiRtnSDCnt;
  float rbSourceErr, rbReturnErr;  // current bands of the check
  // 1 while a low flag is up, and also at load. Both sides of a check share it, and highCheck then
  // waits two passes longer.
  std::uint32_t lowCurrent;
};
constexpr CheckState kLoadCheck = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};

// The drivers' own state of one output.
struct OutputState {
  float z1Src, z2Src, z1Rtn, z2Rtn;  // median history
  // CalcVornActOutput switches these with the range for outputs 6 and 7; the others stay on the
  // low range.
  Bands bands;
  std::uint16_t timeCount;  // dither phase, ms
  CheckState check;
};
constexpr OutputState kLoadState = {0, 0, 0, 0, kLowRange, 0, kLoadCheck};
OutputState state[kChannels] = {kLoadState, kLoadState, kLoadState, kLoadState,
                                kLoadState, kLoadState, kLoadState, kLoadState};

// A current threshold as a multiple of one of the output's bands.
struct Threshold {
  // Naming the band by member lets one constant rule table serve both ranges: 1.5 times a1 is
  // 0.4125 mA in the low range and 3.1575 mA in the high one.
  float Bands::*band;
  float factor;
  float of(const Bands& b) const { return factor * (b.*band); }
};

// What sets the readback checks apart from one another; everything else they share.
struct CheckRules {
  bool source, ret;            // the sides checked; the other side's record fields stay untouched
  Threshold inhibitBelow;      // a demand below it holds the low counters at -32
  Threshold lowClearsAt;       // without its condition, a low check clears from this current up
  bool lowClearsFromInhibit;   // ... and also when its counter stands at -32
  bool adaptiveBands;          // steady and step adaptation of the bands, else a fixed 2 % band
  bool shutDownOnEstop;        // the shut-down check runs for the e-stop input too
  bool highSetsSummaryAtOnce;  // a high flag raised by the shut-down check shows in the summary
  bool shutDownRestartsLow;    // a shut-down pass sets the low counters back to -32
};

constexpr Threshold k1Percent = {&Bands::a1, 1.0f};
constexpr Threshold k1Point5Percent = {&Bands::a1, 1.5f};
constexpr Threshold k5Percent = {&Bands::a5, 1.0f};
constexpr Threshold kTwice5Percent = {&Bands::a5, 2.0f};

// In the low range this ignores low readings below 1.38 mA of demand, and a current of 2.76 mA
// clears a low flag.
constexpr CheckRules kMainCheck = {.source = true,
                                   .ret = true,
                                   .inhibitBelow = k5Percent,
                                   .lowClearsAt = kTwice5Percent,
                                   .lowClearsFromInhibit = true,
                                   .adaptiveBands = true,
                                   .shutDownOnEstop = true,
                                   .highSetsSummaryAtOnce = false,
                                   .shutDownRestartsLow = false};
// The single-side checks take the main check's rule wherever they have none of their own: the
// high check's clearing, the reference of the 5 ms group, the shut-down band and the summary
// from both flags of the side. The source check's low side and the return backup check's keep
// no -32 clearing: their low flag stays up through a low-demand stretch until current flows.
constexpr CheckRules kSourceCheck = {.source = true,
                                     .ret = false,
                                     .inhibitBelow = k1Point5Percent,
                                     .lowClearsAt = k1Point5Percent,
                                     .lowClearsFromInhibit = false,
                                     .adaptiveBands = true,
                                     .shutDownOnEstop = true,
                                     .highSetsSummaryAtOnce = true,
                                     .shutDownRestartsLow = false};
// Unlike the source check, a demand below the inhibit level also drops the low flag, in the same
// pass unless the low condition holds.
constexpr CheckRules kReturnCheck = {.source = false,
                                     .ret = true,
                                     .inhibitBelow = k1Point5Percent,
                                     .lowClearsAt = k1Point5Percent,
                                     .lowClearsFromInhibit = true,
                                     .adaptiveBands = true,
                                     .shutDownOnEstop = true,
                                     .highSetsSummaryAtOnce = false,
                                     .shutDownRestartsLow = false};
// The source backup check has no inhibit or low clearing of its own: it takes the main check's.
constexpr CheckRules kSourceBackupCheck = {.source = true,
                                           .ret = false,
                                           .inhibitBelow = k5Percent,
                                           .lowClearsAt = kTwice5Percent,
                                           .lowClearsFromInhibit = true,
                                           .adaptiveBands = false,
                                           .shutDownOnEstop = false,
                                           .highSetsSummaryAtOnce = false,
                                           .shutDownRestartsLow = false};
// A shut-down pass puts the low counters at -32, so a return current that stays low afterwards
// needs 38 passes instead of 6 to raise the flag.
constexpr CheckRules kReturnBackupCheck = {.source = false,
                                           .ret = true,
                                           .inhibitBelow = k1Percent,
                                           .lowClearsAt = k1Point5Percent,
                                           .lowClearsFromInhibit = false,
                                           .adaptiveBands = false,
                                           .shutDownOnEstop = true,
                                           .highSetsSummaryAtOnce = false,
                                           .shutDownRestartsLow = true};

// The values index singleSide, so the last one is the number of checks and must stay last.
enum SingleSideCheck { kSource, kReturn, kSourceBackup, kReturnBackup, kSingleSideChecks };
using SingleSideStates = std::array<std::array<CheckState, kChannels>, kSingleSideChecks>;
// Filled explicitly because a zeroed CheckState would start with lowCurrent 0 instead of 1.
constexpr SingleSideStates loadedSingleSide() {
  SingleSideStates states{};
  for (auto& check : states) check.fill(kLoadCheck);
  return states;
}
SingleSideStates singleSide = loadedSingleSide();

float sourceMa(std::uint32_t n, float c) {
  const VornActData& d = stVornActData[n];
  if (d.Command == 1) return n == 6 ? VornCalApply(33, c * 0.4002f) : VornCalApply(36, c * 0.4002f);
  // The scale has its zero at mid-range: 1023.5 counts give 0 mA and 2047 give 40.96. Counts below
  // that come out negative before calibration.
  if (n < 6) return VornCalApply(static_cast<int>(16 + n), c * 0.04002001f - 40.96048f);
  return VornCalApply(static_cast<int>(16 + n), c * 0.0522f);
}

// Outputs 6 and 7 use the same scale in both ranges; just the calibration entry changes with the
// range.
float returnMa(std::uint32_t n, float c) {
  const VornActData& d = stVornActData[n];
  if (d.Command == 1) return n == 6 ? VornCalApply(34, c * 0.2001f) : VornCalApply(37, c * 0.2001f);
  return VornCalApply(static_cast<int>(24 + n), c * (n < 6 ? 0.01235f : 0.2001f));
}

float limited(std::uint16_t raw) { return static_cast<float>(raw > 2047 ? 2047 : raw); }
float notNegative(float ma) { return ma < 0.0f ? 0.0f : ma; }

// Median of the newest three readings, by sorting copies. The history keeps the raw readings, so a
// single-pass spike is dropped: 20 after 4.0 and 4.1 returns 4.1.
float median(float a, float& z1, float& z2) {
  float x = a, y = z1, z = z2;
  if (x > y) std::swap(x, y);
  if (y > z) std::swap(y, z);
  if (x > y) std::swap(x, y);
  z2 = z1;
  z1 = a;
  return y;
}

// Counts a condition that persists: the flag rises on its 6th consecutive pass and the count
// restarts at 2 while it holds.
void persist(std::int16_t& count, std::uint32_t& flag) {
  // Starting from -2 it takes 8 passes and from -32 it takes 38, which is how the checks delay a
  // flag. Restarting at 2 keeps the count positive, so the first pass without the condition clears
  // the flag, and keeps it from growing without end.
  if (++count > 5) {
    flag = 1;
    count = 2;
  }
}

// One side of the shut-down check: a current above the band for three passes raises the flag.
void shutDownSide(bool high, std::int16_t& count, std::uint32_t& flag, std::uint32_t& summary, bool summaryAtOnce) {
  // The flag drops on the first pass within the band, but the summary is not cleared here; it
  // keeps its value until an ordinary pass computes it again.
  if (high) {
    if (++count > 2) {
      flag = 1;
      if (summaryAtOnce) summary = 1;
    }
  } else {
    count = 0;
    flag = 0;
  }
}

void shutDownCheck(VornActData& d, CheckState& s, const CheckRules& r, const Bands& b, float demand, float source,
                   float ret) {
  s.steadyCnt = 0;
  // The first shut-down pass allows a quarter of the last demand for the current to decay: 5 mA
  // after 20 mA. lastMaRef is zeroed below, so later passes use the 5 % band.
  float band = std::fmax(0.25f * s.lastMaRef, b.a5);
  if (r.source)
    shutDownSide(source > demand + band, s.rbHiSrcSDCnt, d.SourceRbHiErr, d.SourceRbErr, r.highSetsSummaryAtOnce);
  if (r.ret)
    shutDownSide(ret > demand + band, s.rbHiRtnSDCnt, d.ReturnRbHiErr, d.ReturnRbErr, r.highSetsSummaryAtOnce);
  // Delays a high flag after the shut-down to 8 passes. It also means that one raised during the
  // shut-down clears once the current reaches twice the 5 % band within limits, not on the first
  // good pass.
  s.rbHiSourceCnt = s.rbHiReturnCnt = -2;
  if (r.shutDownRestartsLow) s.rbLoSourceCnt = s.rbLoReturnCnt = -32;
  s.lastMaRef = 0.0f;
}

void lowCheck(bool condition, float measured, std::int16_t& count, std::uint32_t& flag, std::uint32_t& lowCurrent,
              float clearsAt, bool clearsFromInhibit) {
  // Without the condition the flag clears if a count was running, if enough current flows, or,
  // where the rule allows it, if the demand is inhibited. Otherwise count and flag stay as they
  // are, so a raised flag can outlast a stretch of low demand.
  if (condition) {
    persist(count, flag);
    if (flag) lowCurrent = 1;
  } else if (count > 0 || measured >= clearsAt || (clearsFromInhibit && count == -32)) {
    count = 0;
    flag = 0;
    lowCurrent = 0;
  }
}

void highCheck(bool condition, float measured, std::int16_t& count, std::uint32_t& flag, std::uint32_t lowCurrent,
               float a5) {
  if (condition) {
    persist(count, flag);
  } else if (count > 0 || measured >= 2.0f * a5) {
    // With a low current on record the next high flag needs 8 passes instead of 6.
    count = static_cast<std::int16_t>(lowCurrent == 1 ? -2 : 0);
    flag = 0;
  }
}

void checkReadbacks(std::uint32_t n, CheckState& s, const CheckRules& r) {
  VornActData& d = stVornActData[n];
  const Bands& b = state[n].bands;
  const float demand = d.MaDemandwDither, source = d.SourceRbMa, ret = d.ReturnRbMa;

  // Set on every pass with a low demand, so the low counters cannot climb to the flag. This comes
  // before the shut-down test and applies there too.
  if (demand < r.inhibitBelow.of(b)) s.rbLoSourceCnt = s.rbLoReturnCnt = -32;
  if (d.Shutdown == 1 || (r.shutDownOnEstop && ReadVornEstop() == 1)) {
    shutDownCheck(d, s, r, b, demand, source, ret);
    return;
  }
  s.rbHiSrcSDCnt = s.rbHiRtnSDCnt = 0;
  float reference = demand;
  // Weights the new demand 13/16 and the previous one 3/16, because the current lags a step: from
  // 4 to 20 mA the reference is 17.
  if (d.Rategroup == 5) reference = (13.0f * demand + 3.0f * s.lastMaRef) * 0.0625f;

  const float change = std::fabs(demand - s.lastMaRef);
  if (change < b.a1) {
    if (s.steadyCnt < 32) ++s.steadyCnt;
  } else {
    s.steadyCnt = 0;
  }
  // The counters of a side that is not checked never rise, so for a single-side check the test
  // of all four counters is that of its own two.
  if (!r.adaptiveBands || s.steadyCnt == 32) {
    // The narrow 2 % band applies after 32 steady passes in a row, even while a fault counter is
    // running.
    s.rbSourceErr = s.rbReturnErr = b.a2;
  } else if (s.rbLoSourceCnt <= 0 && s.rbHiSourceCnt <= 0 && s.rbLoReturnCnt <= 0 && s.rbHiReturnCnt <= 0 &&
             change < b.a5) {
    // Small changes widen the band to 10 % only while no counter is above 0; with one running, the
    // band is kept, so the suspect reading is judged by the same measure.
    s.rbSourceErr = s.rbReturnErr = b.a10;
  } else if (demand > s.lastMaRef + b.a5 || demand + b.a5 < s.lastMaRef) {
    // After a step a quarter of the larger demand is allowed, at least 10 %: a step from 4 to 20
    // mA gives 5 mA, one from 0 to 8 gives 2.75 in the low range.
    float band = 0.25f * (demand >= s.lastMaRef ? demand : s.lastMaRef);
    s.rbSourceErr = s.rbReturnErr = band < b.a10 ? b.a10 : band;
  }

  const float srcBand = s.rbSourceErr, rtnBand = s.rbReturnErr, lowClearsAt = r.lowClearsAt.of(b);
  if (r.source) {
    // Low before high, because the high check reads the lowCurrent that the low check has just
    // updated.
    lowCheck(source < reference - srcBand && reference > srcBand, source, s.rbLoSourceCnt, d.SourceRbLoErr,
             s.lowCurrent, lowClearsAt, r.lowClearsFromInhibit);
    highCheck(source > reference + srcBand, source, s.rbHiSourceCnt, d.SourceRbHiErr, s.lowCurrent, b.a5);
  }
  if (r.ret) {
    lowCheck(ret < reference - rtnBand && reference > rtnBand, ret, s.rbLoReturnCnt, d.ReturnRbLoErr, s.lowCurrent,
             lowClearsAt, r.lowClearsFromInhibit);
    highCheck(ret > reference + rtnBand, ret, s.rbHiReturnCnt, d.ReturnRbHiErr, s.lowCurrent, b.a5);
  }

  if (r.source) d.SourceRbErr = d.SourceRbHiErr || d.SourceRbLoErr ? 1 : 0;
  if (r.ret) d.ReturnRbErr = d.ReturnRbHiErr || d.ReturnRbLoErr ? 1 : 0;
  // Stores the demand itself, not the weighted reference, so the next pass measures the real
  // change.
  s.lastMaRef = demand;
}

// The counters are separate per check, but the error flags are those of the shared record, so the
// last check to run decides them.
void checkSingleSide(std::uint32_t n, SingleSideCheck which, const CheckRules& r) {
  if (n >= kChannels) return;
  checkReadbacks(n, singleSide[which][n], r);
}

}  // namespace

void GatherVornSrcRetReadback(std::int32_t n) {
  if (n < 0 || n >= kChannels) return;
  // Keeps the upper 12 bits of the register; the conversion to milliamps then limits the count to
  // 2047.
  stVornActData[n].SourceReadback = static_cast<std::uint16_t>(QMIO_fpgaRdUint16(kSourceRegs[n]) >> 4);
  stVornActData[n].ReturnReadback = static_cast<std::uint16_t>(QMIO_fpgaRdUint16(kReturnRegs[n]) >> 4);
}

void CalcVornSrcReadback(std::uint32_t n) {
  if (n >= kChannels) return;
  VornActData& d = stVornActData[n];
  d.SourceRbMa = notNegative(sourceMa(n, limited(d.SourceReadback)));
  // The filtered value goes to the record only; the checks in this file compare the unfiltered
  // one.
  d.FiltSrcRbMa = median(d.SourceRbMa, state[n].z1Src, state[n].z2Src);
}

void CalcVornRetReadback(std::uint32_t n) {
  if (n >= kChannels) return;
  VornActData& d = stVornActData[n];
  d.ReturnRbMa = notNegative(returnMa(n, limited(d.ReturnReadback)));
  d.FiltRtnRbMa = median(d.ReturnRbMa, state[n].z1Rtn, state[n].z2Rtn);
}

void CalcVornSrcRetReadback(std::uint32_t n) {
  CalcVornSrcReadback(n);
  CalcVornRetReadback(n);
}

void CheckVornSrcRetReadbackFaults(std::uint32_t n) {
  if (n >= kChannels) return;
  checkReadbacks(n, state[n].check, kMainCheck);
}

void CheckVornSrcReadbackFaults(std::uint32_t n) { checkSingleSide(n, kSource, kSourceCheck); }
void CheckVornRetReadbackFaults(std::uint32_t n) { checkSingleSide(n, kReturn, kReturnCheck); }
void CheckVornSrcBkupRBFaults(std::uint32_t n) { checkSingleSide(n, kSourceBackup, kSourceBackupCheck); }
void CheckVornRetBkupRBFaults(std::uint32_t n) { checkSingleSide(n, kReturnBackup, kReturnBackupCheck); }

// Judges a single pass with no counting, and writes the same summary flag the readback checks use.
// Outputs 6 and 7 are judged by their source current, the others by their return current, against
// the 2 % band.
void CheckVornOpenWire(std::uint32_t n) {
  if (n >= kChannels) return;
  VornActData& d = stVornActData[n];
  if (n >= 6)
    d.SourceRbErr = d.SourceRbMa <= state[n].bands.a2 ? 1 : 0;
  else
    d.ReturnRbErr = d.ReturnRbMa <= state[n].bands.a2 ? 1 : 0;
}

// Works out counts and checked demand for outputs 6 and 7 and sets their control bits; the counts
// reach the output register through WriteVornActOut.
void CalcVornActOutput(std::uint32_t n) {
  if (n != 6 && n != 7) return;
  VornActData& d = stVornActData[n];
  OutputState& s = state[n];
  const bool high = d.Command == 1;
  float demand = d.MaDemand;
  const float floor = high ? 10.5f : 1.375f;

  if (d.Rategroup <= 20) {
    bool dither = true;
    // Keeps demand minus dither at or above the floor: in the low range a demand of 2.0 with
    // dither 1.0 leaves 0.625. The reduced value is written back to the record, so it stays
    // reduced until someone sets it again.
    if (d.Dither > demand - floor) {
      if (demand <= floor) {
        d.Dither = 0.0f;
        dither = false;
      } else {
        d.Dither = demand - floor;
      }
    }
    if (dither && d.Dither > 0.0f) {
      // The phase moves by the rate group in ms, adding at 20 and subtracting at 40, where it
      // restarts. At 10 ms the demand goes plain, up, plain, down. The rate group has to divide 20
      // for the phase to land on both values.
      std::uint16_t t = s.timeCount;
      if (t == 20) demand = demand + d.Dither;
      if (t == 40) {
        demand = demand - d.Dither;
        t = 0;
      }
      s.timeCount = static_cast<std::uint16_t>(t + d.Rategroup);
      if (demand < 0.0f) demand = 0.0f;
    }
  }
  s.bands = high ? kHighRange : kLowRange;

  // Both outputs share one control register, so each call names just its own two bits.
  const std::uint16_t rangeBit = n == 6 ? 0x2 : 0x8;
  const std::uint16_t enableBit = n == 6 ? 0x1 : 0x4;
  fpgaModify(kFpgaControl, rangeBit, high ? rangeBit : 0);
  if (d.Shutdown == 1) {
    demand = 0.0f;
    fpgaModify(kFpgaControl, enableBit, 0);
  } else {
    fpgaModify(kFpgaControl, 0, enableBit);
  }

  const int pair = high ? (n == 6 ? 32 : 35) : (n == 6 ? 14 : 15);
  const float x = VornCalApply(pair, demand);
  // The checked demand becomes 0 along with the counts, so the readback checks expect no current
  // from an output that is held off.
  if (x < 0.0f || IoLock == 1 || d.Shutdown == 1) {
    d.S_actout = 0.0f;
    d.MaDemandwDither = 0.0f;
    return;
  }
  const float counts = x * d.SlopeMaBits;
  d.S_actout = counts > kLargestCount ? kLargestCount : counts;
  // The counts are capped above, so the demand is capped too; otherwise the checks would expect
  // more current than the output can be asked for.
  const float top = high ? 210.0f : 27.5f;
  d.MaDemandwDither = demand > top ? top : demand;
}

void WriteVornActOut(std::int32_t n, float counts) {
  if (n != 6 && n != 7) return;
  // Only counts the register can hold reach it: not-a-number and negative counts drive nothing.
  std::uint16_t value = 0;
  // The fraction is cut off, so 500.9 is written as 500 and the cap as 13937.
  if (counts >= 0.0f) value = counts > kLargestCount ? 13937 : static_cast<std::uint16_t>(counts);
  QMIO_fpgaWrUint16(n == 6 ? 0x8080F1D0u : 0x8080F1E0u, value);
}

void InitVornActOut(std::int32_t n) {
  if (n != 6 && n != 7) return;
  std::uint32_t reg = n == 6 ? 0x8080F1D0u : 0x8080F1E0u;
  // The count is zeroed before the neighbouring register is set.
  QMIO_fpgaWrUint16(reg, 0);
  QMIO_fpgaWrUint16(reg + 2, 14222);
}

void InitVornReadbacksFpga() {
  // The first register is held at 0 while the second one changes, and gets its final value last.
  QMIO_fpgaWrUint16(0x8080F044u, 0);
  QMIO_fpgaWrUint16(0x8080F0C2u, 7);
  QMIO_fpgaWrUint16(0x8080F044u, 3);
}

// Brings back histories, bands, dither phase and every check's counters; the records in
// stVornActData, flags included, are not touched.
void ResetVornActState() {
  for (OutputState& s : state) s = kLoadState;
  singleSide = loadedSingleSide();
}

// Returns 0 for an output out of range, otherwise the result of the last print.
std::int32_t printVornActData(std::uint32_t n) {
  if (n >= kChannels) return 0;
  const VornActData& d = stVornActData[n];
  vx::printf("SourceReadback   = %d\n", d.SourceReadback);
  vx::printf("ReturnReadback   = %d\n", d.ReturnReadback);
  vx::printf("SourceRbMa       = %f\n", static_cast<double>(d.SourceRbMa));
  vx::printf("ReturnRbMa       = %f\n", static_cast<double>(d.ReturnRbMa));
  vx::printf("FiltSrcRbMa      = %f\n", static_cast<double>(d.FiltSrcRbMa));
  vx::printf("FiltRtnRbMa      = %f\n", static_cast<double>(d.FiltRtnRbMa));
  vx::printf("MaDemand         = %f\n", static_cast<double>(d.MaDemand));
  vx::printf("MaDemandCal      = %f\n", static_cast<double>(d.MaDemandCal));
  vx::printf("SlopeMaBits      = %f\n", static_cast<double>(d.SlopeMaBits));
  vx::printf("Dither           = %f\n", static_cast<double>(d.Dither));
  vx::printf("DitherCal        = %f\n", static_cast<double>(d.DitherCal));
  vx::printf("Command          = %d\n", d.Command);
  vx::printf("Rategroup        = %d\n", d.Rategroup);
  vx::printf("S_actout         = %f\n", static_cast<double>(d.S_actout));
  vx::printf("MaDemandwDither  = %f\n", static_cast<double>(d.MaDemandwDither));
  vx::printf("Shutdown      = %d\n", static_cast<int>(d.Shutdown));
  vx::printf("SourceRbErr   = %d\n", static_cast<int>(d.SourceRbErr));
  vx::printf("SourceRbHiErr = %d\n", static_cast<int>(d.SourceRbHiErr));
  vx::printf("SourceRbLoErr = %d\n", static_cast<int>(d.SourceRbLoErr));
  vx::printf("ReturnRbErr   = %d\n", static_cast<int>(d.ReturnRbErr));
  vx::printf("ReturnRbHiErr = %d\n", static_cast<int>(d.ReturnRbHiErr));
  return vx::printf("ReturnRbLoErr = %d\n", static_cast<int>(d.ReturnRbLoErr));
}
