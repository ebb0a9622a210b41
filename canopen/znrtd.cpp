#include "canopen/znrtd.h"

#include <cstdint>

#include "blocks/deviceblocks.h"
#include "blocks/rtdfields.h"
#include "canopen/networkb.h"

namespace znrtd {
namespace {

constexpr int kChannels = 8;
constexpr float kPassMs = 80.0f;
constexpr float kPassSeconds = 0.08f;
// The shortest time constant the filter takes: the pass over 1.57.
constexpr float kMinTau = 0.05095541f;
// A node that is not active is forgiven for this many passes after the start.
constexpr std::int32_t kGracePasses = 4;
constexpr std::int32_t kPassCountLimit = 1000;

// The temperature a lost channel reads: high, so that a lost node never passes for a cool one.
float failTemperature(std::int32_t sensorType) {
  const bool hundredOhm = sensorType == 0x100 || sensorType == 0x101;
  return hundredOhm ? 850.0f : 550.0f;
}

// Bits 14..0 as a signed 15-bit number of sixteenths of a degree.
float wordTemperature(std::uint32_t raw) {
  std::int32_t sixteenths = static_cast<std::int32_t>(raw & 0x7FFFu);
  if ((sixteenths & 0x4000) != 0) sixteenths -= 0x8000;
  return static_cast<float>(sixteenths) / 16.0f;
}

// One range limit: latched once exceeded for the delay, cleared by the reset once back inside.
void limit(const BlockFrame& f, bool beyond, Field<Real> elapsedField, Field<Bool> latchField) {
  float& elapsed = f[elapsedField];
  BoolWord& latch = f[latchField];
  if (beyond) {
    if (elapsed >= f[kLatchDelay])
      latch = 1;
    else
      elapsed = elapsed + kPassMs;
    return;
  }
  elapsed = 0.0f;
  if (f[kReset] == 1) latch = 0;
}

void step(const BlockFrame& f) {
  const std::int32_t channel = f[kChannel];
  if (channel < 1 || channel > kChannels) return;
  const RemoteNodeWords& node = _netb_nodes[kRtdNode];
  const auto raw = static_cast<std::uint32_t>(*node.channel[channel - 1]);
  BoolWord fault = (raw & 0x8000u) != 0 ? 1 : 0;
  float t = wordTemperature(raw);

  std::int32_t& passes = f[kPasses];
  const bool lost = *node.commLost == 1 || (f[kActive] == 0 && passes > kGracePasses);
  if (lost) {
    fault = 1;
    t = failTemperature(f[kSensor]);
  }
  if (passes < kPassCountLimit) ++passes;
  if (f[kNodeFault] == 1) fault = 1;

  t = f[kGain] * t + f[kOffset];

  float tau = f[kFilter];
  if (!(tau > kMinTau)) tau = kMinTau;
  float& prevOut = f[kPrevOut];
  float& prevIn = f[kPrevIn];
  // The fail temperature stands for the node only while it is lost: on its first pass back the
  // filter starts from the sensor, so the fail reading leaves no after-glow for the events to trip on.
  BoolWord& failRead = f[kFailRead];
  if (failRead == 1 && !lost) {
    prevIn = t;
    prevOut = t;
  }
  failRead = lost ? 1 : 0;

  limit(f, t >= f[kRangeHi], kHiTime, kHiLatch);
  if (f.wired(kOverride) && f[kOverride] == 1) {
    f[kLoTime] = 0.0f;
    if (f[kReset] == 1) f[kLoLatch] = 0;
  } else {
    limit(f, t < f[kRangeLo], kLoTime, kLoLatch);
  }
  const BoolWord latchOr = f[kHiLatch] == 1 || f[kLoLatch] == 1 || fault == 1 ? 1 : 0;

  // The channel fault holds the events off while the filter goes on with the faulted reading; in
  // the pass the fault clears (the reset of a range latch, the node's fault bit dropping) the
  // filter starts again from the reading, so the events never count on what it kept of the fault.
  if (f[kLatchOr] == 1 && latchOr == 0) {
    prevIn = t;
    prevOut = t;
  }
  const float filtered = prevOut + (t + prevIn - 2.0f * prevOut) * kPassSeconds / (2.0f * tau + kPassSeconds);
  prevIn = t;
  prevOut = filtered;
  f[kTemperature] = filtered;
  f[kFault] = fault;
  f[kLatchOr] = latchOr;
}

}  // namespace
}  // namespace znrtd

bool RegisterZnRtdBlock() {
  return RegisterDeviceBlock(DeviceType::ZN_RTD, DeviceBlockCode{.step = znrtd::step}) == DeviceRegistration::Done;
}
