#include "drivers/speedsensorblock.h"

#include <cmath>
#include <cstdint>

#include "blocks/devicefields.h"
#include "data/float_limits.h"
#include "data/vartables.h"
#include "drivers/VornTurbineSpeed.h"
#include "drivers/driverlayer.h"
#include "executive/layertasks.h"
#include "executive/runwords.h"
#include "image/kernel.h"

namespace speedsensorblock {

namespace {

using namespace tssvorn;

constexpr std::uint32_t kBelowMinimum = 0x08, kBelowAbsoluteMinimum = 0x10;
constexpr std::int32_t kIdle = 0, kArmed = 1;
constexpr std::int32_t kMagneticPickup = 1;
constexpr float kNoSignalRpm = 0.001f;
constexpr float kLatchStepMs = 10.0f;

const LayerTask kSupervision[] = {
    {VORNTARN_IO_TSS_01_5732OpenWireTest, 8192, 40, "VORNTARN_IO_TSS_01_5732", &_VORNTARN_IO_TSS_01_5732pidOpenWireTest},
    {VORNTARN_IO_TSS_02_5733OpenWireTest, 8192, 40, "VORNTARN_IO_TSS_02_5733", &_VORNTARN_IO_TSS_02_5733pidOpenWireTest},
};

bool supervised(int ch) { return ch == 0 || ch == 1; }

int channelOf(const BlockFrame& f) {
  const std::int32_t ch = f[kChannel];
  return ch >= 0 && ch < kVornTssChannels ? ch : -1;
}

// While the rate groups have not all run, the wheel and the maximum speed are taken over and
// reach the period capture; afterwards they stay as the start left them.
void configureWheel(const BlockFrame& f, int ch) {
  VornTssData& d = stVornTssData[ch];
  const std::int32_t teeth = f[kTeeth];
  const float gear = f[kGear], maxRpm = f[kMaxSpeed];
  f[kStartTeeth] = teeth;
  f[kStartGear] = gear;
  f[kStartMaxSpeed] = maxRpm;
  float& factor = f[kFactor];
  factor = static_cast<float>(teeth) * gear / 60.0f;
  // A setting that is no number gives no positive factor, and a maximum that is none takes the top
  // of the range, where an overspeed stays measurable; the period's tooth count stays within what
  // the counters take.
  if (!(factor > 0.0f)) factor = 0.000001f;
  float& maxHz = f[kMaxHz];
  maxHz = tuning_detail::floor_at(tuning_detail::cap_at(maxRpm * factor, 35000.0f), 5.0f);
  d.MaxSpeed = maxHz;
  d.TeethPerPeriod = static_cast<std::int32_t>(std::ceil(maxHz / 5000.0f));
  ConfigVornTss(ch);
}

void applyProbe(const BlockFrame& f, int ch) {
  VornTssData& d = stVornTssData[ch];
  d.SlewPpm = 100.0f;
  ConfigVornTss(ch);
  d.ProbeType = static_cast<std::uint32_t>(f[kProbeType]);
  ConfigVornTss(ch);
  d.ProbeOption = f[kPickupOption] == 1 ? 1u : 0u;
  ConfigVornTss(ch);
}

// Control never sees less than the driver's minimum speed; both readings stop at 110 % of the
// maximum speed the start took over.
void speeds(const BlockFrame& f, int ch) {
  const VornTssData& d = stVornTssData[ch];
  const float factor = f[kFactor];
  const float measured = d.Speed / factor;
  const float ceiling = 1.1f * f[kStartMaxSpeed];
  const float limited = measured > ceiling ? ceiling : measured;
  f[kDeriv] = d.Derivative / factor;
  if ((d.Status & kBelowMinimum) != 0) {
    f[kMinSpeed] = 1;
    f[kSpeed] = f[kMaxHz] / 50.0f / factor;
  } else {
    f[kMinSpeed] = 0;
    f[kSpeed] = limited;
  }
  if ((d.Status & kBelowAbsoluteMinimum) != 0) {
    f[kMonitor] = 0.0f;
    f[kDeriv] = 0.0f;
  } else {
    f[kMonitor] = limited;
  }
}

// A latch sets once its condition has lasted LATCH_DLY and clears only on a reset without it.
void latch(bool condition, bool reset, float delayMs, float& timer, BoolWord& out) {
  if (condition) {
    if (timer >= delayMs)
      out = 1;
    else
      timer += kLatchStepMs;
  } else {
    timer = 0.0f;
    if (reset) out = 0;
  }
}

void latches(const BlockFrame& f) {
  const float speed = f[kSpeed], delay = f[kLatchDelay];
  const bool reset = f[kLatchReset] == 1;
  latch(speed >= f[kMaxSpeed], reset, delay, f[kHiTimer], f[kHiLatch]);
  const bool low = f[kOverride] == 0 && speed < f[kLowSpeed];
  latch(low, reset, delay, f[kLoTimer], f[kLoLatch]);
  f[kLatchOr] = f[kHiLatch] == 1 || f[kLoLatch] == 1 ? 1 : 0;
}

// The block arms and disarms the test; the supervision task runs it (1 to 2 to 3). Only the
// reset's rising edge ends a finished test.
void openWire(const BlockFrame& f, int ch) {
  VornTssData& d = stVornTssData[ch];
  std::int32_t& state = f[kOpenWireState];
  const float monitor = f[kMonitor];
  const bool pickup = f[kProbeType] == kMagneticPickup;
  if (monitor < kNoSignalRpm && state == kIdle && pickup) state = kArmed;
  if (monitor > kNoSignalRpm && state == kArmed) state = kIdle;
  if (!pickup) state = kIdle;
  std::int32_t& memory = f[kResetMemory];
  const bool reset = f[kOpenWireReset] == 1;
  if (reset && memory == 0) {
    d.OpenWire = 0;
    SetOpenWireTest(ch, 0);
    state = kIdle;
    memory = 1;
  } else if (!reset && memory == 1) {
    memory = 0;
  }
  f[kOpenWireFault] = d.OpenWire != 0 ? 1 : 0;
}

}  // namespace

void step(const BlockFrame& f) {
  const int ch = channelOf(f);
  if (ch < 0) return;
  if (AllRgExecutedwMMM == 0) configureWheel(f, ch);
  RunVornTss(ch);
  applyProbe(f, ch);
  speeds(f, ch);
  latches(f);
  openWire(f, ch);
  // Probes of different types give no phase between them.
  if (AllRgExecutedwMMM == 1)
    f[kPhase] = stVornTssData[0].ProbeType == stVornTssData[1].ProbeType ? ReadVornSpeedPhase(ch) : 0.0f;
  const std::uint16_t before = stVornTssData[ch].ToothCount;
  ReadToothCount(ch);
  f[kToothSeen] = stVornTssData[ch].ToothCount != before ? 1 : 0;
}

void start(const BlockFrame& f) {
  f[kFactor] = 1.0f;
  const int ch = channelOf(f);
  if (ch >= 0) StartSpeedChannel(ch);
}

void StartSpeedChannel(int ch) {
  if (ch < 0 || ch >= kVornTssChannels) return;
  stVornTssData[ch].Tau1Ms = 10;
  stVornTssData[ch].Tau2Ms = 10;
  InitVornTss(ch);
  if (!supervised(ch)) return;
  // A start without the stop before it (a test's second start) replaces the task.
  const std::span<const LayerTask> task(&kSupervision[ch], 1);
  StopLayerTasks(task);
  // A task that could not be created leaves its id at 0: SpeedChannelStarted answers false.
  static_cast<void>(StartLayerTasks(task));
}

bool SpeedChannelStarted(int ch) { return supervised(ch) && *kSupervision[ch].id != 0; }

void StopSpeedChannels() { StopLayerTasks(kSupervision); }

}  // namespace speedsensorblock
