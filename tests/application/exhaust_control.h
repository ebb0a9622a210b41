// An exhaust controller configured on a unit at rest: the option and its pressure input, and the
// flag that makes the exhaust function a controller, which only a steam-map turbine gives and
// which is forced here on a single-valve unit.
#pragma once

#include "tests/application/analog_inputs.h"
#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace exhaust {

// Commissioned, not tripped, with the exhaust pressure on controller channel `channel`: a tripped
// unit inhibits the exhaust controller, which would keep its request from the remote chain.
inline void configureController(AppHarness& app, HeldValues& held, int channel = 4) {
  appclock::setPowerUpTrip(app, false);
  commissionUnit(app);
  appclock::setOption(app, "CNFG_EXHAUST.CONFIG_B", 1, true);
  held.hold("CNFG_EXHAUST.EXH_CTRL_EN.B_NAME", true);
  analogin::channelFunctions(app, {{channel, 18}});
  appclock::clearShutdowns(app);
  appclock::runPasses(app, appclock::kR160, 2);  // the controller's state reaches its interface
}

}  // namespace exhaust
