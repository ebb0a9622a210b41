/*
 * Holds the settings, exchange buffers and outputs that the per-tooth and per-bucket parts of the
 * misfire model share, along with the fixed-point multiply of the tooth filter.
 * MisfireMl_initialize primes both parts for a new set of settings. MisfireMl_step runs them from
 * one caller on rising triggers, and MisfireMl_reset clears states and outputs but leaves the
 * settings alone.
 */
#include "drivers/MisfireMl.h"

#include "drivers/Misfire.h"

// Load values: 16 cylinders, 120 teeth per cycle, a 64 MHz tooth clock.
std::uint8_t nCyl = 16;
float OneDivnCyl = 0.0625f, nCylDiv60Div2 = 0.13333334f, SixtyDivnTeeth = 1.0f, MpuClkPeriod = 5e-7f;
std::uint32_t nCylDivnCam = 0x22222222u;
float n0Divd0 = 0.018774929f, n2Divd0 = -0.018774929f, d1Divd0 = -1.8130676f, d2Divd0 = 0.96245015f;
float SpeedFilterCoefs[kMisfireBuckets] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0};
// 120 teeth over 16 buckets is 7.5 each, so 8 and 7 alternate; the 16 entries in use add up to
// 120.
std::uint16_t BucketSizeArray[kMisfireBuckets] = {8, 7, 8, 7, 8, 7, 8, 7, 8, 7, 8, 7, 8, 7, 8, 7, 8, 7, 8, 7};
std::uint8_t Ml_CalculateMisfire = 1;
// Entry k is tan(pi / (2(k + 1))). MisfireInit takes k = cylinders / 2 - 1 from 4 cylinders up, so
// 16 cylinders use entry 7, tan(pi / 16) = 0.1989, which centres the band-pass on one swing per
// engine cycle.
const double TanTbl[10] = {1.633123935319537e16, 1.0, 0.5774, 0.4142, 0.3249, 0.2679, 0.2282, 0.1989, 0.1763, 0.1584};

std::uint32_t BucketTmrFIFOStore[kMisfireFifo] = {}, BucketTmrFIFORead[kMisfireFifo] = {};
std::uint8_t BucketNumFIFOStore[kMisfireFifo] = {}, BucketNumFIFORead[kMisfireFifo] = {};
std::uint8_t CapCntStore = 0, CapCntRead = 0;
std::uint8_t DataNewOut = 0;
MisfireMlInputs MisfireMl_U = {};
MisfireMlOutputs MisfireMl_B = {};
float SpeedOut = 0.0f, SpdDeltaOut = 0.0f, MisfireOut = 0.0f;

namespace misfire_detail {
// Edge memories of the whole-model step: trigger 1 and trigger 0.
std::uint32_t toothTriggerEdge = 0, bucketTriggerEdge = 0;
void resetIsrState();
void resetRgState();
void setBucketEdgeMemory();
}  // namespace misfire_detail

void mul_wide_su32(std::int32_t a, std::uint32_t b, std::uint32_t* high, std::uint32_t* low) {
  const std::int64_t product = static_cast<std::int64_t>(a) * static_cast<std::int64_t>(b);
  if (high) *high = static_cast<std::uint32_t>(static_cast<std::uint64_t>(product) >> 32);
  if (low) *low = static_cast<std::uint32_t>(static_cast<std::uint64_t>(product));
}

// Upper word of the 64-bit product, rounded toward zero: -1 times 0x80000000 gives high = -1 with
// a non-zero low word, so the result is 0.
std::int32_t mul_s32_s32_u32_sr32_zero(std::int32_t a, std::uint32_t b) {
  std::uint32_t high = 0, low = 0;
  mul_wide_su32(a, b, &high, &low);
  auto result = static_cast<std::int32_t>(high);
  if (result < 0 && low != 0) ++result;
  return result;
}

// With both trigger memories at 1, a trigger that is already high has to drop before it counts as
// an edge. Filter states and capture counters keep their values here.
void MisfireMl_initialize() {
  MisfireMlRG_Start();
  misfire_detail::toothTriggerEdge = 1;
  misfire_detail::bucketTriggerEdge = 1;
  misfire_detail::setBucketEdgeMemory();
  MisfireMlISR_Init();
}

void MisfireMl_step() {
  for (int s = 0; s < kMisfireFifo; ++s) {
    BucketTmrFIFORead[s] = BucketTmrFIFOStore[s];
    BucketNumFIFORead[s] = BucketNumFIFOStore[s];
  }
  CapCntRead = CapCntStore;
  const bool bucket = MisfireMl_U.trigger[0] != 0, tooth = MisfireMl_U.trigger[1] != 0;
  // The bucket part goes first, so it works on buckets published by earlier steps, not by this
  // one's tooth.
  if (bucket && misfire_detail::bucketTriggerEdge == 0) MisfireMlRG();
  misfire_detail::bucketTriggerEdge = bucket ? 1 : 0;
  if (tooth && misfire_detail::toothTriggerEdge == 0) MisfireMlISR();
  misfire_detail::toothTriggerEdge = tooth ? 1 : 0;
}

void MisfireMl_reset() {
  misfire_detail::resetIsrState();
  misfire_detail::resetRgState();
  misfire_detail::toothTriggerEdge = misfire_detail::bucketTriggerEdge = 0;
  for (int s = 0; s < kMisfireFifo; ++s) {
    BucketTmrFIFOStore[s] = BucketTmrFIFORead[s] = 0;
    BucketNumFIFOStore[s] = BucketNumFIFORead[s] = 0;
  }
  CapCntStore = CapCntRead = 0;
  DataNewOut = 0;
  MisfireMl_B = {};
  SpeedOut = SpdDeltaOut = MisfireOut = 0.0f;
}
