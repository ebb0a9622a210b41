// The cascade controller enabled or disabled the way its enable sheet sees it: its spare enable
// held (one enable on its edge), or its disable tunable held.
#pragma once

#include <utility>
#include <vector>

#include "tests/application/analog_inputs.h"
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

// The cascade configured on a commissioned unit with what it needs: its input on analog channel 2,
// a speed set point range within the governor's 3000 .. 3780 rpm, and the inputs of `more`
// (channel, function) alongside, all given before the passes that carry the channels' functions,
// so that the configuration checks never see the option without its input or the reverse.
inline void configureCascade(AppHarness& app, std::vector<std::pair<int, int>> more = {}) {
  setPowerUpTrip(app, false);
  commissionUnit(app);
  app.setBool("CNFG_CASC.CONFIG_B.IN_1", true); app.setBool("CNFG_CASC.CONFIG_B.LIST_1", true);
  app.setReal("CNFG_CASC.CONFIG_A.IN_5", 3780.0f); app.setReal("CNFG_CASC.CONFIG_A.LIST_5", 3780.0f);
  app.setReal("CNFG_CASC.CONFIG_A.IN_4", 3000.0f); app.setReal("CNFG_CASC.CONFIG_A.LIST_4", 3000.0f);
  more.emplace_back(2, 6);
  analogin::channelFunctions(app, more);
}

// A shutdown holds the cascade disabled, and so does its not being configured: the cascade
// configured and the unit started (the controller must be in charge). Returns whether it started.
inline bool allowCascade(AppHarness& app) {
  configureCascade(app);
  return startToMinimumGovernor(app);
}

}  // namespace appclock
