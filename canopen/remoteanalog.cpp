#include "canopen/remoteanalog.h"

#include <cstdint>
#include <cmath>

#include "blocks/deviceblocks.h"
#include "blocks/devicefields.h"
#include "data/float_limits.h"
#include "data/iolock.h"

namespace {

// The block runs in the 20 ms group only: its latch delays count in these steps.
constexpr float kPassMs = 20.0f;
constexpr std::int32_t kPassesHeld = 1000;
// Passes after start in which a node not yet active faults nothing.
constexpr std::int32_t kStartGrace = 5;

// Analog nodes 1 and 2: the words of inputs 1..8, then of the readbacks of outputs 1 and 2.
constexpr int kAnalogNodes = 2;
constexpr int kInputs = 8;
constexpr int kOutputs = 2;

std::int32_t countPass(std::int32_t& passes) {
  const std::int32_t before = passes;
  if (passes < kPassesHeld) ++passes;
  return before;
}

namespace ai {

// The correction line through (4 mA, VAL_MIN) and (20 mA, VAL_MAX), recomputed when an end moved.
void recorrect(const BlockFrame& f) {
  const float lo = f[znai::kValMin];
  const float hi = f[znai::kValMax];
  if (lo == f[znai::kLastMin] && hi == f[znai::kLastMax]) return;
  f[znai::kLastMin] = lo;
  f[znai::kLastMax] = hi;
  const float slope = (hi - lo) * 0.0625f;
  f[znai::kSlope] = slope;
  f[znai::kIntercept] = hi - 20.0f * slope;
}

// One limit: beyond it for the delay, counted in passes, it latches; it clears only on a pass with
// the limit no longer passed and the reset given.
void limit(const BlockFrame& f, bool beyond, Field<ValueType::Real> timerField, Field<ValueType::Bool> latchField) {
  float& timer = f[timerField];
  if (beyond) {
    if (timer >= f[znai::kLatchDelay])
      f[latchField] = 1;
    else
      timer += kPassMs;
    return;
  }
  timer = 0.0f;
  if (f[znai::kReset] == 1) f[latchField] = 0;
}


void step(const BlockFrame& f) {
  const std::int32_t node = f[znai::kNode];
  const std::int32_t chan = f[znai::kChannel];
  if (node < 1 || node > kAnalogNodes || chan < 1 || chan > kInputs) return;
  const auto raw = static_cast<std::uint32_t>(*_netb_nodes[node - 1].channel[chan - 1]);
  BoolWord fault = (raw & 0x8000u) != 0 ? 1 : 0;
  const float mA = static_cast<float>(raw & 0x7FFFu) * 0.0009765625f;
  recorrect(f);
  float current = (f[znai::kSlope] * mA + f[znai::kIntercept]) * f[znai::kGain] + f[znai::kOffset];

  // A node lost, or not active once the start grace is over, has no current to show.
  const std::int32_t passes = countPass(f[znai::kPasses]);
  const bool silent = f[znai::kActive] == 0 && passes >= kStartGrace;
  if (*_netb_nodes[node - 1].commLost == 1 || silent) {
    fault = 1;
    current = 0.0f;
  }
  if (f[znai::kNodeFault] == 1) fault = 1;
  f[znai::kFault] = fault;
  f[znai::kCurrent] = current;

  // The high limit is watched even on a channel not in use.
  limit(f, current >= f[znai::kHiSetpoint], znai::kHiTimer, znai::kHiLatch);
  limit(f, f[znai::kDisabled] == 0 && current < f[znai::kLoSetpoint], znai::kLoTimer, znai::kLoLatch);
  const bool any = f[znai::kHiLatch] == 1 || f[znai::kLoLatch] == 1 || fault == 1;
  f[znai::kLatchOr] = any ? 1 : 0;
}

}  // namespace ai

namespace ao {

constexpr float kRangeLow = 4.0f;
constexpr float kRangeHigh = 20.0f;
constexpr float kWindowCap = 25.0f;
// The readback check works in quarter milliamps.
constexpr float kQuarters = 4.0f;
constexpr float kTightTolerance = 5.0f;
constexpr float kStepRise = 5.0f;
constexpr float kStepFall = 20.0f;
constexpr float kReadbackSeen = 2.5f;
constexpr std::int32_t kParkedLow = -32;
constexpr std::int32_t kFaultAfter = 5;

// The node's current window, recomputed when MIN_CUR or MAX_CUR changed: none at all when they
// cross.
void rewindow(const BlockFrame& f) {
  const float lo = f[znao::kMinCurrent];
  const float hi = f[znao::kMaxCurrent];
  if (lo == f[znao::kLastMin] && hi == f[znao::kLastMax]) return;
  f[znao::kLastMin] = lo;
  f[znao::kLastMax] = hi;
  if (lo > hi) {
    f[znao::kLowClamp] = 0.0f;
    f[znao::kHighClamp] = 0.0f;
    return;
  }
  f[znao::kLowClamp] = lo < 0.0f ? 0.0f : lo;
  f[znao::kHighClamp] = hi > kWindowCap ? kWindowCap : hi;
}

// The conversion range is fixed; any other value found is put back.
void holdRange(const BlockFrame& f) {
  if (f[znao::kRangeLow] == kRangeLow && f[znao::kRangeHigh] == kRangeHigh) return;
  f[znao::kRangeLow] = kRangeLow;
  f[znao::kRangeHigh] = kRangeHigh;
  f[znao::kScale] = 1.0f;
  f[znao::kScaleOffset] = 0.0f;
}

// The node answers one exchange late: this pass's readback is compared with the command of the
// previous pass, with a tolerance that widens after a step of the command.
void checkReadback(const BlockFrame& f, float command) {
  const float c = command * kQuarters;
  const float r = f[znao::kReadback] * kQuarters;
  const float p1 = f[znao::kCommand1];
  const float p2 = f[znao::kCommand2];
  float& t = f[znao::kTolerance];
  std::int32_t& low = f[znao::kLowCount];
  std::int32_t& high = f[znao::kHighCount];
  if (c < kTightTolerance) low = kParkedLow;
  if (low <= 0 && high <= 0 && p1 < p2 + kStepRise && p2 < p1 + kStepFall) {
    t = kTightTolerance;
  } else if (p1 > p2 + kStepRise || p2 > p1 + kStepFall) {
    const float wide = 0.25f * (p1 > p2 ? p1 : p2);
    t = wide > kTightTolerance ? wide : kTightTolerance;
  }
  if (p1 - t > r && p1 > t) {
    if (++low > kFaultAfter) {
      f[znao::kLowFault] = 1;
      f[znao::kLowCopy] = 1;
      low = 2;
    }
  } else if (low > 0 || r > kReadbackSeen) {
    f[znao::kLowFault] = 0;
    f[znao::kLowCopy] = 0;
    low = 0;
  }
  if (r > p1 + t) {
    if (++high > kFaultAfter) {
      f[znao::kHighFault] = 1;
      high = 2;
    }
  } else if (high > 0 || r > kReadbackSeen) {
    high = f[znao::kLowCopy] == 1 ? -2 : 0;
    f[znao::kHighFault] = 0;
  }
  f[znao::kCommand2] = p1;
  f[znao::kCommand1] = c;
}

void start(const BlockFrame& f) {
  f[znao::kTolerance] = kTightTolerance;
  f[znao::kLowCount] = 0;
  f[znao::kHighCount] = 0;
}

void step(const BlockFrame& f) {
  const std::int32_t node = f[znao::kNode];
  const std::int32_t chan = f[znao::kChannel];
  if (node < 1 || node > kAnalogNodes || chan < 1 || chan > kOutputs) return;
  rewindow(f);
  holdRange(f);
  const float scale = f[znao::kScale];
  const float scaleOffset = f[znao::kScaleOffset];
  const float trimmed = std::fma(f[znao::kGain], f[znao::kIn], f[znao::kOffset]);
  float c = std::fma(trimmed, scale, scaleOffset);
  if (c > f[znao::kHighClamp])
    c = f[znao::kHighClamp];
  else if (c < f[znao::kLowClamp])
    c = f[znao::kLowClamp];
  // A command that is no number drives no current rather than an undefined word.
  if (f[znao::kShutdown] == 1 || Query_IOLOCK() != 0 || !(c == c)) c = 0.0f;
  f[znao::kDisplay] = scale == 0.0f ? 0.0f : (c - scaleOffset) / scale;
  // Conversions to an integer saturate, so a window beyond any word commands the nearest end.
  f[znao::kWord] = tuning_detail::trunc_i32(static_cast<double>(c) * 1024.0);

  const auto readback = static_cast<std::uint32_t>(*_netb_nodes[node - 1].channel[kInputs + chan - 1]);
  const float r = static_cast<float>(readback & 0xFFFFu) * 0.0009765625f;
  f[znao::kReadback] = r > 0.0f ? r : 0.0f;
  checkReadback(f, c);

  const std::int32_t passes = countPass(f[znao::kPasses]);
  const bool lost = *_netb_nodes[node - 1].commLost == 1 || (f[znao::kActive] == 0 && passes >= kStartGrace);
  const bool failed = f[znao::kNodeFault] == 1 || f[znao::kLowFault] == 1 || f[znao::kHighFault] == 1;
  f[znao::kFault] = lost || failed ? 1 : 0;
  if (lost) f[znao::kReadback] = 0.0f;
}

}  // namespace ao

}  // namespace


bool RegisterRemoteAnalogBlocks() {
  return RegisterDeviceBlock(DeviceType::ZN_AI, DeviceBlockCode{.step = ai::step}) ==
             DeviceRegistration::Done &&
         RegisterDeviceBlock(DeviceType::ZN_AO, DeviceBlockCode{.step = ao::step, .start = ao::start}) ==
             DeviceRegistration::Done;
}
