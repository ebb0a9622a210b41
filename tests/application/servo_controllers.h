// The four DRX servo position controllers as the sheet tests set them up: their use and analog
// backup flags as the configuration window leaves them, and the control's reset as the service tool
// gives it.
#pragma once
#include <string>

#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace servos {

// Controller n (11 .. 14): its driver sheet, its configuration block and its status block.
inline std::string sheet(int n) { return "DRX" + std::to_string(n); }
inline std::string configSheet(int n) { return appclock::instanceSheet("CNFG_DRX." + sheet(n)); }
inline std::string statusSheet(int n) { return appclock::instanceSheet(sheet(n) + ".DRVR_OUTS"); }
inline std::string canField(int n, const std::string& field) { return sheet(n) + ".CAN_DRVR." + field; }

// Past the power-up configuration window, whose samples would overwrite the flags set below; the
// 10 ms group sees the window shut a 160 ms frame after that group.
inline void pastConfigWindow(AppHarness& app) {
  for (int k = 0; k < 40 && (app.passes(appclock::kR160) < 2 || app.getBool("MASTER.IO_LOCK_OR_PWR.B_NAME")); ++k)
    appclock::runPasses(app, appclock::kR160, 1);
  appclock::runPasses(app, appclock::kR160, 1);
}

// Controller n in use, with or without its analog backup demand, as the configuration window
// leaves the held flags; the 160 ms copies follow at that group's next frame.
inline void useController(AppHarness& app, int n, bool used, bool analogBackup = false) {
  app.setBool("CNFG_DRX.CNFG_USED.LIST_" + std::to_string(n - 10), used);
  app.setBool("CNFG_DRX.CNFG_USED.LIST_" + std::to_string(n - 6), analogBackup);
  appclock::runPasses(app, appclock::kR160, 2);
}

// The service tool's reset once the shutdown pulse has ended, held until the 160 ms group (where
// each controller's reset is formed) has seen it come and go.
inline void resetControl(AppHarness& app) {
  while (app.getBool("SHUTDOWNS.SD_SHOOT.ONE_SHOT")) appclock::runPasses(app, appclock::kR10, 1);
  appclock::serviceWrite(app, "RESET", "DEBUG_RST.TRIGGER", true);
  for (int k = 0; k < 10 && !app.getBool("RESET.RESET.B_NAME"); ++k) appclock::runPasses(app, appclock::kR80, 1);
  appclock::serviceWrite(app, "RESET", "DEBUG_RST.TRIGGER", false);
  for (int k = 0; k < 30 && app.getBool("RESET.RESET.B_NAME"); ++k) appclock::runPasses(app, appclock::kR80, 1);
  appclock::runPasses(app, appclock::kR160, 2);
}

}  // namespace servos
