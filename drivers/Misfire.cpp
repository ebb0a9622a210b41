#include "drivers/Misfire.h"

#include "drivers/MisfireMl.h"
#include "drivers/VornIntrHandler.h"
#include "image/kernel.h"
#include "drivers/qmiobus.h"

std::uint8_t MisfireEnabledChannel = 3;
std::uint8_t BEnableGlobal = 0;
std::uint32_t MPUCntIn = 0;

struct MisfireChannelRecord {
  std::uint8_t tag;
  std::uint8_t channel;
  std::uint16_t teeth;
  std::uint16_t cylinders;
  float clockHz;
};
MisfireChannelRecord MisfireChannelData = {};

namespace {
constexpr std::uint8_t kNone = 3;
constexpr std::uint32_t kLastTooth[2] = {0x8080F268u, 0x8080F278u};

// The longest tooth period whose 1/256 counts fit the 31 bits the per-tooth filter works in;
// a longer one would lose its top bit and read as a much faster tooth.
constexpr std::uint32_t kLongestTooth = 0x7FFFFFu;

// A wheel needs at least two teeth per cylinder: with fewer some buckets hold one tooth, and a
// one-tooth bucket right after a completed one is never counted, so the buckets slip out of step
// with the cycle (and with as many teeth as cylinders or fewer, the per-tooth filter's fraction
// cylinders / teeth does not fit in 32 bits).
bool validSetUp(std::int32_t teeth, std::uint32_t cylinders, float clockHz) {
  return teeth > 0 && teeth <= 0xFFFF && cylinders >= 1 && cylinders <= kMisfireBuckets &&
         2 * cylinders <= static_cast<std::uint32_t>(teeth) && clockHz > 0.0f;
}
}  // namespace

void TriggerMisfireActivation(std::uint16_t teeth, std::uint16_t cylinders, std::uint8_t tag, std::uint8_t channel,
                              float clockHz) {
  if (MisfireEnabledChannel != kNone || channel > 1 || !validSetUp(teeth, cylinders, clockHz)) return;
  MisfireChannelData = {tag, channel, teeth, cylinders, clockHz};
  MisfireInit(teeth, cylinders, 0, clockHz);
  EnableMisfireIntr(channel);
  MisfireEnabledChannel = channel;
}

void TriggerMisfireDeActivation(std::uint8_t channel) {
  if (channel != MisfireEnabledChannel || channel > 1) return;
  DisableMisfireIntr(channel);
  MisfireEnabledChannel = kNone;
}

std::int32_t MisfireEnabled(std::int32_t channel) { return channel == MisfireEnabledChannel ? 1 : 0; }

void RunMisfire(std::int32_t channel) {
  if (MisfireEnabled(channel) != 1 || channel < 0 || channel > 1) return;
  const std::uint32_t count = QMIO_fpgaRdUint32(kLastTooth[channel]);
  if (count < 0xFFFFFFu) MisfireISR(count);
}

void MisfireISR(std::uint32_t count) {
  if (BEnableGlobal == 0 || count > kLongestTooth) return;
  MPUCntIn = (count << 8) & 0x7FFFFF00u;
  MisfireMlISR();
}

void MisfireInit(std::int32_t teeth, std::uint32_t cylinders, std::uint8_t, float clockHz) {
  if (!validSetUp(teeth, cylinders, clockHz)) return;
  for (std::uint32_t& sum : BucketTmrFIFOStore) sum = 0xFFFFFFFFu;
  MisfireMlClearDelayLine();

  const std::uint32_t k = cylinders <= 3 ? 1 : cylinders / 2 - 1;
  const double K = 1.0 / TanTbl[k];
  const double d0 = K * K + 0.1 * K + 1.0;
  n0Divd0 = static_cast<float>(0.1 * K / d0);
  n2Divd0 = static_cast<float>(-0.1 * K / d0);
  d1Divd0 = static_cast<float>(-2.0 * (K * K - 1.0) / d0);
  d2Divd0 = static_cast<float>((K * K - 0.1 * K + 1.0) / d0);

  const float q = static_cast<float>(teeth) / static_cast<float>(cylinders);
  const auto v = static_cast<std::int32_t>(static_cast<float>(cylinders + 1) * q + 0.5f);
  auto previous = static_cast<std::int16_t>(-v % teeth);
  for (int j = 0; j < kMisfireBuckets; ++j) {
    const auto edge = static_cast<std::int16_t>(static_cast<std::int32_t>(static_cast<float>(j) * q + 0.5f));
    // With one cylinder the first edge falls on the cycle's own start; a bucket of no teeth would
    // complete on every tooth and never be counted, so it spans the whole cycle instead.
    const auto size = static_cast<std::uint16_t>(edge - previous);
    BucketSizeArray[j] = size != 0 ? size : static_cast<std::uint16_t>(teeth);
    previous = edge;
    SpeedFilterCoefs[j] = static_cast<std::uint32_t>(j) < cylinders ? 1.0f : 0.0f;
  }

  MpuClkPeriod = 256.0f / clockHz;
  OneDivnCyl = 1.0f / static_cast<float>(cylinders);
  nCylDivnCam = static_cast<std::uint32_t>(static_cast<double>(cylinders) / teeth * 4294967296.0);
  nCyl = static_cast<std::uint8_t>(cylinders & 0xFF);
  nCylDiv60Div2 = static_cast<float>(cylinders) * 0.0166666675f * 0.5f;
  SixtyDivnTeeth = 60.0f / (static_cast<float>(teeth) * 0.5f);
  Ml_CalculateMisfire = 0;
  BEnableGlobal = 0;
  MisfireMl_initialize();
}

std::uint32_t MisfireUpdate(float* out, std::uint32_t, std::uint32_t, std::uint8_t calculate, std::uint8_t enable,
                            std::uint8_t channel) {
  if (channel != MisfireEnabledChannel || channel > 1) {
    if (out) *out = 0.0f;
    return 0;
  }
  BEnableGlobal = enable;
  if (enable == 0) return 0;
  const int key = vx::intLock();
  if (CapCntRead == CapCntStore) {
    vx::intUnlock(key);
    return 0;
  }
  CapCntRead = CapCntStore;
  for (int s = 0; s < kMisfireFifo; ++s) {
    BucketTmrFIFORead[s] = BucketTmrFIFOStore[s];
    BucketNumFIFORead[s] = BucketNumFIFOStore[s];
  }
  vx::intUnlock(key);
  Ml_CalculateMisfire = calculate;
  MisfireMlRG();
  if (out) *out = calculate != 0 ? MisfireOut : 0.0f;
  return 1;
}
