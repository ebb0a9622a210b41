// The speed settings of a commissioned unit. As delivered the settings contradict each other
// (rated 3600 rpm above maximum governor 1 rpm and the overspeed test limit 1100 rpm, probes good
// to 1000 rpm only), which the configuration checks report and the trip list acts on; a test of
// a running unit starts from these instead.
#pragma once

#include <string>

#include "tests/support/harness.h"

// A list entry of CNFG_SETPT.CONFIG_A (1 test limit, 2 overspeed trip, 3 maximum governor, 4 rated,
// 5 minimum governor, 7 .. 12 the critical bands), as the configuration window takes it.
inline void setSpeedSetting(AppHarness& app, int k, float rpm) {
  app.setReal("CNFG_SETPT.CONFIG_A.IN_" + std::to_string(k), rpm);
  app.setReal("CNFG_SETPT.CONFIG_A.LIST_" + std::to_string(k), rpm);
}

// The entry with the copy of it the speed sheets read under its published name.
inline void setNamedSpeedSetting(AppHarness& app, int k, const std::string& named, float rpm) {
  setSpeedSetting(app, k, rpm);
  app.setReal("CNFG_SETPT." + named + ".A_NAME", rpm);
}

// Rated and minimum governor speed: the speed sheets' copies follow the entries at the next 160 ms
// pass.
inline void setRated(AppHarness& app, float rpm) { setSpeedSetting(app, 4, rpm); }
inline void setMinGov(AppHarness& app, float rpm) { setSpeedSetting(app, 5, rpm); }

inline void setProbeMaximum(AppHarness& app, float rpm) {
  app.setReal("CNFG_SPEED.SPD1_MAXSPD.IN", rpm);
  app.setReal("CNFG_SPEED.SPD2_MAXSPD.IN", rpm);
}

// A 3600 rpm unit: minimum governor 3000, maximum 3780, overspeed trip 3900 below the test limit
// 3960, probes good to 5000 rpm.
inline void commissionSpeeds(AppHarness& app) {
  setSpeedSetting(app, 1, 3960.0f);
  setSpeedSetting(app, 2, 3900.0f);
  setSpeedSetting(app, 3, 3780.0f);
  setRated(app, 3600.0f);
  setMinGov(app, 3000.0f);
  app.setReal("CNFG_START.IR_RATED_SP.A_NAME", 3600.0f);
  app.setReal("CNFG_START.AUTO_RATED_SP.A_NAME", 3600.0f);
  setProbeMaximum(app, 5000.0f);
}

// The start mode as the configuration window takes it: 1 manual, 2 automatic, 3 semi-automatic,
// 4 no start sequence. As delivered no start sequence is set, which the start refuses ("No Start
// Mode Configured").
inline void setStartMode(AppHarness& app, int mode) {
  for (int k = 1; k <= 4; ++k) {
    app.setBool("CNFG_START.CONFIG_B.IN_" + std::to_string(k), k == mode);
    app.setBool("CNFG_START.CONFIG_B.LIST_" + std::to_string(k), k == mode);
  }
}

// A commissioned unit: consistent speed settings and a start mode (the automatic start unless
// told).
inline void commissionUnit(AppHarness& app, int startMode = 2) {
  commissionSpeeds(app);
  // The trip and maximum governor as the faster groups read them before the 160 ms group's first
  // pass publishes the entries.
  app.setReal("CNFG_SETPT.OSPD_TRIP.A_NAME", 3900.0f);
  app.setReal("CNFG_SETPT.MAX_GOV.A_NAME", 3780.0f);
  setStartMode(app, startMode);
}

// The turbine's speed as both probes' inputs and the speed module read it, leaving the probes'
// commissioned maximum speed alone (a much higher maximum puts the probes' failed level above
// the speeds a test runs at, which the checks report as a failed probe).
inline void setCommissionedSpeed(AppHarness& app, float rpm) {
  app.setReal("VORNTARN_IO.TSS_01.TSS_VORN", rpm);
  app.setReal("VORNTARN_IO.TSS_01.MONITOR", rpm);
  app.setReal("MPU.TURB_SPD.A_NAME", rpm);
}

inline void setOverspeedTrip(AppHarness& app, float rpm) {
  setNamedSpeedSetting(app, 2, "OSPD_TRIP", rpm);
}
inline void setMaxGov(AppHarness& app, float rpm) { setNamedSpeedSetting(app, 3, "MAX_GOV", rpm); }

