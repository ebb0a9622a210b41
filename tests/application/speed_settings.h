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

inline void setRated(AppHarness& app, float rpm) {
  setSpeedSetting(app, 4, rpm);
  app.setReal("CNFG_SETPT.RATED.A_NAME", rpm);
}

inline void setMinGov(AppHarness& app, float rpm) {
  setSpeedSetting(app, 5, rpm);
  app.setReal("CNFG_SETPT.MIN_GOV.A_NAME", rpm);
}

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

// An overspeed trip level entered, with the trip's own copy that its sheet will publish.
inline void setOverspeedTrip(AppHarness& app, float rpm) {
  setSpeedSetting(app, 2, rpm);
  app.setReal("CNFG_SETPT.OSPD_TRIP.A_NAME", rpm);
}

// A maximum governor speed entered, with the copy its sheet will publish.
inline void setMaxGov(AppHarness& app, float rpm) {
  setSpeedSetting(app, 3, rpm);
  app.setReal("CNFG_SETPT.MAX_GOV.A_NAME", rpm);
}

// A commissioned unit that starts automatically: the speeds above, their copies the speed sheets
// read, and the automatic start chosen of the start modes (manual, automatic, semi-automatic, or
// the delivered no start sequence).
inline void commissionAutomaticStart(AppHarness& app) {
  commissionSpeeds(app);
  setOverspeedTrip(app, 3900.0f);
  setMaxGov(app, 3780.0f);
  for (int k = 1; k <= 4; ++k) {
    app.setBool("CNFG_START.CONFIG_B.IN_" + std::to_string(k), k == 2);
    app.setBool("CNFG_START.CONFIG_B.LIST_" + std::to_string(k), k == 2);
  }
}
