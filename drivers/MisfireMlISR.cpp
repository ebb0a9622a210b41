// Per-tooth part of the misfire model: 32-bit integer arithmetic only, at interrupt level.
#include <cstdint>

#include "drivers/Misfire.h"
#include "drivers/MisfireMl.h"

namespace misfire_detail {
namespace {

struct ToothState {
  std::int32_t a, y, yPrevious;     // tooth-period filter
  std::int32_t accHigh;             // bucket accumulator, 48 bits
  std::uint16_t accLow;
  std::uint32_t delaySum[kMisfireFifo];
  std::uint8_t delayNum[kMisfireFifo];
  std::uint16_t toothCounter;
  std::uint8_t cyclePosition, bucketIndex;
  std::uint8_t firstPass;
  std::uint8_t captureCounter;
  std::uint8_t previousComplete;
  std::uint32_t completeEdge;  // 1 after a bucket completed, until a tooth does not complete one
};
ToothState t = {};

// Stops at the 32-bit limits, since a wrapped sum would turn a long period into a negative one.
std::int32_t saturatingAdd(std::int32_t a, std::int32_t b) {
  const std::int64_t sum = static_cast<std::int64_t>(a) + b;
  if (sum > INT32_MAX) return INT32_MAX;
  if (sum < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(sum);
}

}  // namespace

void resetIsrState() { t = {}; }
void setBucketEdgeMemory() { t.completeEdge = 1; }
void clearDelayLine() {
  // All ones reads as a very long bucket, hence a very low speed; a sum of 0 would read as an
  // extremely high one.
  for (std::uint32_t& s : t.delaySum) s = 0xFFFFFFFFu;
}

}  // namespace misfire_detail

void MisfireMlClearDelayLine() { misfire_detail::clearDelayLine(); }

void MisfireMlISR_Init() { misfire_detail::t.firstPass = 1; }

void MisfireMlISR() {
  auto& t = misfire_detail::t;
  const std::uint32_t r = nCylDivnCam;
  const bool wrap = t.cyclePosition >= nCyl;
  const std::uint8_t idx = wrap || t.firstPass ? 0 : t.bucketIndex;
  const std::uint16_t size = BucketSizeArray[idx < kMisfireBuckets ? idx : kMisfireBuckets - 1];
  const auto c = static_cast<std::uint16_t>(t.toothCounter + 1);
  const std::uint8_t complete = c >= size ? 1 : 0;
  // Counts the first of consecutive completing teeth only. The task side compares this counter
  // with its own copy to find out how many buckets are new.
  if (complete && !t.previousComplete) {
    ++t.captureCounter;
    CapCntStore = t.captureCounter;
  }

  // Second-order low-pass on the tooth period: a integrates the error and y integrates a, each
  // scaled by cylinders / teeth. At a steady period the error and a settle near 0 and y near
  // MPUCntIn. Unsigned arithmetic keeps the subtraction free of signed overflow.
  const auto e = static_cast<std::int32_t>(MPUCntIn - 2u * static_cast<std::uint32_t>(t.a) -
                                           static_cast<std::uint32_t>(t.yPrevious));
  const std::int32_t a = misfire_detail::saturatingAdd(t.a, mul_s32_s32_u32_sr32_zero(e, r));
  const std::int32_t y = misfire_detail::saturatingAdd(t.y, mul_s32_s32_u32_sr32_zero(a, r));

  if (t.previousComplete) {
    t.accHigh = y >> 16;
    t.accLow = static_cast<std::uint16_t>(y & 0xFFFF);
  } else {
    // Adds the low halves first and carries into the high word: 0x18001 twice gives low 0x10002,
    // so accLow = 2 and accHigh = 1 + 1 + 1 = 3.
    const std::uint32_t low = static_cast<std::uint32_t>(t.accLow) + (static_cast<std::uint32_t>(y) & 0xFFFFu);
    t.accLow = static_cast<std::uint16_t>(low & 0xFFFFu);
    t.accHigh = static_cast<std::int32_t>(static_cast<std::uint32_t>(t.accHigh) + static_cast<std::uint32_t>(y >> 16) +
                                          (low >> 16));
  }

  if (complete) {
    if (t.completeEdge == 0) {
      for (int s = 0; s < kMisfireFifo; ++s) {
        // Published before the shift below, so slot 0 is the bucket that completed before this
        // one; the bucket ending now goes out at the next completion.
        BucketTmrFIFOStore[s] = t.delaySum[s];
        BucketNumFIFOStore[s] = t.delayNum[s];
      }
      DataNewOut = 1;
      for (int s = kMisfireFifo - 1; s > 0; --s) {
        t.delaySum[s] = t.delaySum[s - 1];
        t.delayNum[s] = t.delayNum[s - 1];
      }
      // Drops the low 8 bits of the 48-bit sum, which turns 1/256 counts into whole counts:
      // 0x30002 becomes 0x300.
      t.delaySum[0] = (static_cast<std::uint32_t>(t.accLow) >> 8) + (static_cast<std::uint32_t>(t.accHigh) << 8);
      t.delayNum[0] = idx;
    }
    t.completeEdge = 1;
    t.toothCounter = 0;
  } else {
    t.completeEdge = 0;
    t.toothCounter = c;
  }

  // The number moves on at the first tooth after a completion. With 16 cylinders, the tooth after
  // bucket 15 stores 16, and the next tooth sees the wrap and works on bucket 0.
  const auto n = static_cast<std::uint8_t>(idx + t.previousComplete);
  t.cyclePosition = n;
  t.bucketIndex = wrap ? 0 : n;
  t.firstPass = 0;
  t.yPrevious = t.y;
  t.a = a;
  t.y = y;
  t.previousComplete = complete;
}
