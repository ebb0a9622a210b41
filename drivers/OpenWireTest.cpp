/*
 * Supervises two speed probes, one task per channel, each running OpenWireTestCycle about every
 * 250 ms. A cycle works on words reached through pointers: private ones at first, replaced by the
 * application's words when these are bound by name. Depending on the probe type it measures the
 * pickup voltage or the proximity levels, and it steps the open-wire test through its states
 * across several cycles. The two instances share no state, so the tasks need no lock between them
 * for it.
 */
#include "drivers/OpenWireTest.h"

#include <cstddef>
#include <span>

#include "drivers/VornCalibration.h"
#include "drivers/VornTurbineSpeed.h"
#include "executive/appmain.h"
#include "executive/startbindings.h"
#include "platform/qmosproc.h"

namespace {

constexpr int kRing = 10;
// The test moves from armed to testing to measured. The cycle below never writes the armed state
// itself, so a further test needs the word set back to 1 from elsewhere.
constexpr std::int32_t kStateArmed = 1, kStateTesting = 2, kStateMeasured = 3;

struct PrivateWords {
  std::int32_t probeType, checkRequest, openWireState, thresholdFault;
  float threshold, monitor, pickupVolts, proxHigh, proxLow;
};

struct Instance {
  OpenWireTestWords words;
  PrivateWords own;
  std::int32_t openWireTimer;
  float highRing[kRing];
  float lowRing[kRing];
  std::int32_t index;
};
Instance instances[2] = {};

constexpr WordLookup kFull = WordLookup::FullName;
// The check request comes from the 80 ms group, as held for the 10 ms group.
constexpr WordLookup kHeld10 = WordLookup::HeldFor10ms;
constexpr WordNeed kRequired = WordNeed::Required;
// bindInstance cuts the table below into two runs of this length, so each probe must keep exactly
// nine rows, probe 1's first.
constexpr std::size_t kWordsPerProbe = 9;

// Probe 1's words, then probe 2's. An application without a probe's words leaves that instance on
// its private ones.
const WordBinding kOpenWireTestBindings[2 * kWordsPerProbe] = {
    {"CNFG_SPEED.SPD1_TYPE.I_SW", kTypeInt, kFull, SlotOf(instances[0].words.probeType), kRequired},
    {"CNFG_SPEED.WAIT4RST1.DELAY", kTypeBool, kHeld10, SlotOf(instances[0].words.checkRequest), kRequired},
    {"CNFG_SPEED.SPD1_PROX_V.A_NAME", kTypeReal, kFull, SlotOf(instances[0].words.threshold), kRequired},
    {"VORNTARN_IO.TSS_01.MONITOR", kTypeReal, kFull, SlotOf(instances[0].words.monitor), kRequired},
    {"VORNTARN_IO.TSS_01.MPU_OPENW_STATUS", kTypeInt, kFull, SlotOf(instances[0].words.openWireState), kRequired},
    {"VORNTARN_IO.TSS_01.MPU_VRMS", kTypeReal, kFull, SlotOf(instances[0].words.pickupVolts), kRequired},
    {"VORNTARN_IO.TSS_01.PRX_VMAX", kTypeReal, kFull, SlotOf(instances[0].words.proxHigh), kRequired},
    {"VORNTARN_IO.TSS_01.PRX_VMIN", kTypeReal, kFull, SlotOf(instances[0].words.proxLow), kRequired},
    {"VORNTARN_IO.TSS_01.PRX_THRSH_FLT", kTypeBool, kFull, SlotOf(instances[0].words.thresholdFault), kRequired},
    {"CNFG_SPEED.SPD2_TYPE.I_SW", kTypeInt, kFull, SlotOf(instances[1].words.probeType), kRequired},
    {"CNFG_SPEED.WAIT4RST2.DELAY", kTypeBool, kHeld10, SlotOf(instances[1].words.checkRequest), kRequired},
    {"CNFG_SPEED.SPD2_PROX_V.A_NAME", kTypeReal, kFull, SlotOf(instances[1].words.threshold), kRequired},
    {"VORNTARN_IO.TSS_02.MONITOR", kTypeReal, kFull, SlotOf(instances[1].words.monitor), kRequired},
    {"VORNTARN_IO.TSS_02.MPU_OPENW_STATUS", kTypeInt, kFull, SlotOf(instances[1].words.openWireState), kRequired},
    {"VORNTARN_IO.TSS_02.MPU_VRMS", kTypeReal, kFull, SlotOf(instances[1].words.pickupVolts), kRequired},
    {"VORNTARN_IO.TSS_02.PRX_VMAX", kTypeReal, kFull, SlotOf(instances[1].words.proxHigh), kRequired},
    {"VORNTARN_IO.TSS_02.PRX_VMIN", kTypeReal, kFull, SlotOf(instances[1].words.proxLow), kRequired},
    {"VORNTARN_IO.TSS_02.PRX_THRSH_FLT", kTypeBool, kFull, SlotOf(instances[1].words.thresholdFault), kRequired},
};

// Points every word at its private variable first and binds by name afterwards; the other order
// would throw the application's words away. Clearing the instance also empties the sample rings
// and stops the timer.
std::int32_t bindInstance(int ch) {
  Instance& in = instances[ch];
  in = {};
  in.own.threshold = 12.0f;
  OpenWireTestWords& w = in.words;
  // Positional, so the addresses must follow the member order of OpenWireTestWords.
  w = {&in.own.probeType,     &in.own.checkRequest, &in.own.threshold, &in.own.monitor,       &in.own.openWireState,
       &in.own.pickupVolts,   &in.own.proxHigh,     &in.own.proxLow,   &in.own.thresholdFault};
  const std::span<const WordBinding> probe(kOpenWireTestBindings + static_cast<std::size_t>(ch) * kWordsPerProbe,
                                           kWordsPerProbe);
  return BindWordsForStart({"drivers", probe});
}

}  // namespace

const WordTable kOpenWireTestWords = {"drivers", kOpenWireTestBindings};

namespace {

// Mean of the ten samples without the largest (at least 0) and the smallest (at most 100).
float trimmedMean(const float (&ring)[kRing]) {
  // Eight 12 V samples with one of 30 and one of 0 add up to 126; less 30 and 0 that is 96, times
  // 0.125 gives 12. After a bind the ring holds zeros, so a steady 24 V reads 0, 3, 6 and so on,
  // reaching 24 at the ninth cycle.
  float sum = 0.0f, largest = 0.0f, smallest = 100.0f;
  for (float v : ring) {
    sum += v;
    if (v > largest) largest = v;
    if (v < smallest) smallest = v;
  }
  return (sum - largest - smallest) * 0.125f;
}

// Two conversions, the first discarded.
float proximityLevel(std::uint32_t device, std::uint32_t select) {
  float v = 0.0f;
  ReadVornProxVolts(device, select, &v);
  ReadVornProxVolts(device, select, &v);
  return v;
}

void runTask(int ch) {
  // The start releases every waiter at once and takes nothing back: the task goes on however the
  // wait ends.
  static_cast<void>(QMOS_WaitSemaphore(app_inited, -1));
  QMOS_SleepSeconds(1);
  // The task returns once ApplicationRunning is no longer 1, which it notices after the current
  // cycle and its sleep.
  while (ApplicationRunning == 1) {
    OpenWireTestCycle(ch);
    QMOS_SleepMillisec(250);
  }
}

}  // namespace

// Binds both instances before looking at either result, so a failure on probe 1 still leaves probe
// 2 set up.
std::int32_t BindOpenWireTestWords() {
  const std::int32_t first = bindInstance(0);
  const std::int32_t second = bindInstance(1);
  return first != 0 || second != 0 ? -1 : 0;
}

OpenWireTestWords& OpenWireTestWordsOf(int channel) { return instances[channel == 1 ? 1 : 0].words; }

void OpenWireTestCycle(int ch) {
  if (ch != 0 && ch != 1) return;
  Instance& in = instances[ch];
  OpenWireTestWords& w = in.words;
  // A null pointer means the words were not bound yet; this cycle then binds them itself and
  // ignores the result, as missing words stay on the private ones.
  if (!w.probeType) bindInstance(ch);
  const auto device = static_cast<std::uint32_t>(ch);

  if (*w.probeType == 1) {
    // The first conversion is discarded, as in proximityLevel.
    ReadVornMpuPs(device);
    *w.pickupVolts = VornCalApply(38 + ch, ReadVornMpuPs(device));
  } else {
    *w.pickupVolts = 0.0f;
  }
  if (*w.checkRequest == 1 && *w.monitor < 10.0f && *w.openWireState == kStateArmed) {
    *w.openWireState = kStateTesting;
    // The timer starts at 0 and the line below makes it 1 in this same cycle, so the reading comes
    // in the next one, with the test switched on for about 250 ms.
    SetOpenWireTest(ch, 1);
    in.openWireTimer = 0;
  }
  if (*w.openWireState == kStateTesting) ++in.openWireTimer;
  if (in.openWireTimer > 1 && *w.openWireState == kStateTesting) {
    // The reading has to come before the test is switched off.
    ReadOpenWire(ch);
    SetOpenWireTest(ch, 0);
    *w.openWireState = kStateMeasured;
  }
  if (*w.probeType != 2) {
    *w.proxHigh = *w.proxLow = 0.0f;
    *w.thresholdFault = 0;
    // Without a proximity probe the rings keep their old samples and the threshold is not written
    // to the hardware.
    return;
  }
  // Both rings share one index, so it moves on after the low sample is stored; the pause separates
  // the two selections.
  in.highRing[in.index] = VornCalApply(42 + ch, proximityLevel(device, 0));
  QMOS_SleepMillisec(10);
  in.lowRing[in.index] = VornCalApply(40 + ch, proximityLevel(device, 1));
  in.index = in.index + 1 > 9 ? 0 : in.index + 1;
  *w.proxHigh = trimmedMean(in.highRing);
  *w.proxLow = trimmedMean(in.lowRing);
  // Read once, so that the flag and the hardware get the same value even if the word changes
  // meanwhile. A threshold equal to either level counts as inside, and one outside is still passed
  // on.
  const float threshold = *w.threshold;
  *w.thresholdFault = threshold > *w.proxHigh || *w.proxLow > threshold ? 1 : 0;
  SetVornProxVThresh(ch, threshold);
}

// Task entries; the argument is not used, the channel is fixed by the function.
void VORNTARN_IO_TSS_01_5732OpenWireTest(std::intptr_t) { runTask(0); }
void VORNTARN_IO_TSS_02_5733OpenWireTest(std::intptr_t) { runTask(1); }
