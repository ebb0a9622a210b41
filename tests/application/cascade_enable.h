// The cascade controller enabled or disabled the way its enable sheet sees it: its spare enable
// held (one enable on its edge), or its disable tunable held.
#pragma once

#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace appclock {

inline constexpr const char* kCascadeEnablePulse = "CASC_ENBL.OR_ENABLE.IN_5";
inline constexpr const char* kCascadeDisable = "CASC_ENBL.OR_DISABLE.IN_4";

// Takes effect within the next 160 ms frame.
inline void setCascadeEnabled(AppHarness& app, bool on) {
  app.setBool(kCascadeEnablePulse, on);
  app.setBool(kCascadeDisable, !on);
}

// A shutdown holds the cascade disabled, and so does its not being configured: the cascade
// configured and the unit started (the controller must be in charge). Returns whether it started.
inline bool allowCascade(AppHarness& app) {
  app.setBool("CNFG_CASC.CONFIG_B.IN_1", true); app.setBool("CNFG_CASC.CONFIG_B.LIST_1", true);
  return startToMinimumGovernor(app);
}

}  // namespace appclock
