#include "drivers/OpenWireTest.h"

#include <cstdio>

#include "data/varlookup.h"
#include "drivers/VornCalibration.h"
#include "drivers/VornTurbineSpeed.h"
#include "executive/appmain.h"
#include "platform/qmosproc.h"

namespace {

constexpr int kRing = 10;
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

// Binds one word of probe `probe` by its name (a pattern with the probe's number), or to the
// instance's private word when the application has no such variable.
template <typename T>
void bind(T*& slot, T* fallback, const char* pattern, int probe, char type) {
  char name[80];
  std::snprintf(name, sizeof name, pattern, probe);
  slot = fallback;
  char expected = type;
  void* address = nullptr;
  if (get_dbug_address(name, &expected, 0, &address, nullptr) == kLookupFound) slot = static_cast<T*>(address);
}

void bindInstance(int ch) {
  Instance& in = instances[ch];
  in = {};
  in.own.threshold = 12.0f;
  const int probe = ch + 1;
  OpenWireTestWords& w = in.words;
  bind(w.probeType, &in.own.probeType, "CNFG_SPEED.SPD%d_TYPE.I_SW", probe, 'I');
  bind(w.checkRequest, &in.own.checkRequest, "CNFG_SPEED.WAIT4RST%d.DELAY", probe, 'B');
  bind(w.threshold, &in.own.threshold, "CNFG_SPEED.SPD%d_PROX_V.A_NAME", probe, 'A');
  bind(w.monitor, &in.own.monitor, "VORNTARN_IO.TSS_0%d.MONITOR", probe, 'A');
  bind(w.openWireState, &in.own.openWireState, "VORNTARN_IO.TSS_0%d.MPU_OPENW_STATUS", probe, 'I');
  bind(w.pickupVolts, &in.own.pickupVolts, "VORNTARN_IO.TSS_0%d.MPU_VRMS", probe, 'A');
  bind(w.proxHigh, &in.own.proxHigh, "VORNTARN_IO.TSS_0%d.PRX_VMAX", probe, 'A');
  bind(w.proxLow, &in.own.proxLow, "VORNTARN_IO.TSS_0%d.PRX_VMIN", probe, 'A');
  bind(w.thresholdFault, &in.own.thresholdFault, "VORNTARN_IO.TSS_0%d.PRX_THRSH_FLT", probe, 'B');
}

// Mean of the ten samples without the largest (at least 0) and the smallest (at most 100).
float trimmedMean(const float (&ring)[kRing]) {
  float sum = 0.0f, largest = 0.0f, smallest = 100.0f;
  for (float v : ring) {
    sum += v;
    if (v > largest) largest = v;
    if (v < smallest) smallest = v;
  }
  return (sum - largest - smallest) * 0.125f;
}

// Two conversions, the first discarded; false when the second transfer failed.
bool proximityLevel(std::uint32_t device, std::uint32_t select, float& volts) {
  float v = 0.0f;
  ReadVornProxVolts(device, select, &v);
  if (ReadVornProxVolts(device, select, &v) != 0) return false;
  volts = v;
  return true;
}

[[noreturn]] void endTask() {
  for (;;) QMOS_SuspendProcess(QMOS_GetCurrentProcessid());
}

void runTask(int ch) {
  QMOS_WaitSemaphore(app_inited, -1);
  QMOS_SleepSeconds(1);
  while (ApplicationRunning == 1) {
    OpenWireTestCycle(ch);
    QMOS_SleepMillisec(250);
  }
  endTask();
}

}  // namespace

void BindOpenWireTestWords() {
  bindInstance(0);
  bindInstance(1);
}

OpenWireTestWords& OpenWireTestWordsOf(int channel) { return instances[channel == 1 ? 1 : 0].words; }

void OpenWireTestCycle(int ch) {
  if (ch != 0 && ch != 1) return;
  Instance& in = instances[ch];
  OpenWireTestWords& w = in.words;
  if (!w.probeType) bindInstance(ch);
  const auto device = static_cast<std::uint32_t>(ch);

  if (*w.probeType == 1) {
    ReadVornMpuPs(device);
    *w.pickupVolts = VornCalApply(38 + ch, ReadVornMpuPs(device));
  } else {
    *w.pickupVolts = 0.0f;
  }
  if (*w.checkRequest == 1 && *w.monitor < 10.0f && *w.openWireState == kStateArmed) {
    *w.openWireState = kStateTesting;
    SetOpenWireTest(ch, 1);
    in.openWireTimer = 0;
  }
  if (*w.openWireState == kStateTesting) ++in.openWireTimer;
  if (in.openWireTimer > 1 && *w.openWireState == kStateTesting) {
    ReadOpenWire(ch);
    SetOpenWireTest(ch, 0);
    *w.openWireState = kStateMeasured;
  }
  if (*w.probeType != 2) {
    *w.proxHigh = *w.proxLow = 0.0f;
    *w.thresholdFault = 0;
    return;
  }
  float volts = 0.0f;
  if (proximityLevel(device, 0, volts)) in.highRing[in.index] = VornCalApply(42 + ch, volts);
  QMOS_SleepMillisec(10);
  if (proximityLevel(device, 1, volts)) in.lowRing[in.index] = VornCalApply(40 + ch, volts);
  in.index = in.index + 1 > 9 ? 0 : in.index + 1;
  *w.proxHigh = trimmedMean(in.highRing);
  *w.proxLow = trimmedMean(in.lowRing);
  const float threshold = *w.threshold;
  *w.thresholdFault = threshold > *w.proxHigh || *w.proxLow > threshold ? 1 : 0;
  SetVornProxVThresh(ch, threshold);
}

void VORNTARN_IO_TSS_01_5732OpenWireTest(std::intptr_t) { runTask(0); }
void VORNTARN_IO_TSS_02_5733OpenWireTest(std::intptr_t) { runTask(1); }
