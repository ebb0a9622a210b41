// Per-bucket part of the misfire model: single precision, in the calling task.
#include <cmath>

#include "drivers/MisfireMl.h"

namespace misfire_detail {
namespace {

constexpr int kHistory = 19;
constexpr float kHistoryStart = 0.000242365481f;

struct BucketState {
  float previousMean;
  // The current speed is added separately, so 19 older ones make up the 20 buckets of the longest
  // cycle; h[0] is not used.
  float h[kHistory + 1];  // h[1] newest
  float s1[4], s2[4];     // band-pass sections
  float runningPeak, lastPeak;
  std::uint16_t bucketCounter;
  std::uint8_t processed;
};
BucketState b = {};

}  // namespace

void resetRgState() { b = {}; }

}  // namespace misfire_detail

void MisfireMlRG_Start() {
  for (int j = 1; j <= misfire_detail::kHistory; ++j) misfire_detail::b.h[j] = misfire_detail::kHistoryStart;
}

void MisfireMlRG() {
  auto& b = misfire_detail::b;
  // The 8-bit difference survives the counter's wrap: 2 - 254 gives 4. Beyond 4 new buckets, the
  // older ones are no longer in the slots and are skipped.
  int m = static_cast<std::uint8_t>(CapCntRead - b.processed);
  if (m > kMisfireFifo) m = kMisfireFifo;
  float out[4] = {MisfireMl_B.bucketSpeed, MisfireMl_B.meanSpeed, MisfireMl_B.speedChange, MisfireMl_B.misfire};
  // Each new bucket once, oldest first: the published slots hold the newest of them in slot 0.
  for (int i = 1; i <= m; ++i) {
    const int slot = m - i;
    const std::uint8_t number = BucketNumFIFORead[slot];
    const std::uint16_t size = BucketSizeArray[number < kMisfireBuckets ? number : kMisfireBuckets - 1];
    const float inverse = size == 65535 ? 1.52590219e-05f : 1.0f / static_cast<float>(size == 0 ? 1 : size);
    float period = static_cast<float>(BucketTmrFIFORead[slot]) * 0.00390625f * inverse;
    if (period < 1.0f) period = 1.0f;
    if (period > 4294967296.0f) period = 4294967296.0f;
    // Speed in rpm. With MisfireInit's values for 120 teeth and 64 MHz, an 8-tooth sum of 512000
    // counts gives period 250, times 4e-6 s is 1 ms per tooth, hence 1000 rpm.
    const float x = 1.0f / (period * MpuClkPeriod) * SixtyDivnTeeth;
    out[0] = x;
    float sum = x;
    // The coefficients are 1 below the cylinder count and 0 above, so the sum spans one engine
    // cycle.
    for (int j = 1; j <= 19; ++j) sum = std::fmaf(b.h[j], SpeedFilterCoefs[j], sum);
    const float mean = OneDivnCyl * sum;
    out[1] = mean;
    // mean * nCylDiv60Div2 is the number of buckets per second, which turns the change per bucket
    // into rpm per second.
    out[2] = (mean - b.previousMean) * (mean * nCylDiv60Div2);
    if (Ml_CalculateMisfire != 0) {
      float u = x;
      for (int k = 0; k < 4; ++k) {
        float y = std::fmaf(n0Divd0, u, b.s1[k]);
        if (k == 0) y = y > 100.0f ? 100.0f : y < -100.0f ? -100.0f : y;
        // Needs s2 from the previous bucket, so it must be computed before s2 is replaced. The
        // limited y of the first section also feeds its states.
        const float s1 = std::fmaf(-d1Divd0, y, b.s2[k]);
        b.s2[k] = std::fmaf(-d2Divd0, y, n2Divd0 * u);
        b.s1[k] = s1;
        u = y;
      }
      const float peak = std::fabs(u) > b.runningPeak ? std::fabs(u) : b.runningPeak;
      // A cycle's peak goes to lastPeak after the output was taken from it, so it first shows one
      // bucket after the cycle ends.
      if (++b.bucketCounter >= nCyl) {
        out[3] = b.lastPeak;
        b.lastPeak = peak;
        b.runningPeak = 0.0f;
        b.bucketCounter = 0;
      } else {
        out[3] = b.lastPeak;
        b.runningPeak = peak;
      }
    }
    b.previousMean = mean;
    for (int j = 19; j > 1; --j) b.h[j] = b.h[j - 1];
    b.h[1] = x;
  }
  MisfireMl_B = {out[0], out[1], out[2], out[3]};
  SpeedOut = out[1];
  MisfireOut = out[3];
  SpdDeltaOut = out[2];
  b.processed = CapCntRead;
}
