// The two speed-probe supervision tasks (about every 250 ms, beside the 10 ms speed-sensor
// blocks): magnetic-pickup voltage, the open-wire test of a pickup that shows no speed, and the
// levels and threshold of a proximity probe.
#pragma once
#include <cstdint>

#include "data/wordbindings.h"
#include "drivers/driverlink.h"

// The words one task reads and writes, bound by name to the application; a word the application
// lacks is private to the task.
struct OpenWireTestWords {
  std::int32_t* probeType;      // CNFG_SPEED.SPDn_TYPE.I_SW
  std::int32_t* checkRequest;   // CNFG_SPEED.WAIT4RSTn.DELAY, as held for the 10 ms group
  float* threshold;             // CNFG_SPEED.SPDn_PROX_V.A_NAME, volts
  float* monitor;               // VORNTARN_IO.TSS_0n.MONITOR, rpm
  std::int32_t* openWireState;  // VORNTARN_IO.TSS_0n.MPU_OPENW_STATUS
  float* pickupVolts;           // VORNTARN_IO.TSS_0n.MPU_VRMS
  float* proxHigh;              // VORNTARN_IO.TSS_0n.PRX_VMAX
  float* proxLow;               // VORNTARN_IO.TSS_0n.PRX_VMIN
  std::int32_t* thresholdFault; // VORNTARN_IO.TSS_0n.PRX_THRSH_FLT
};

// Binds the words of both instances and clears their private state, before block start-up: 0, or
// -1 when a required word is missing.
[[nodiscard]] std::int32_t BindOpenWireTestWords();
// The names it binds, probe 1's then probe 2's.
extern const WordTable kOpenWireTestWords;
OpenWireTestWords& OpenWireTestWordsOf(int channel);
// One cycle of the instance of speed channel 0 or 1 (without its final sleep).
void OpenWireTestCycle(int channel);
