// Extraction control as an operator brings it in on a running extraction turbine, and the ratio
// limiter it puts the valves on.
#pragma once

#include "tests/application/analog_inputs.h"
#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace appclock {

// Extraction control enabled or disabled as an operator does it. Enabling: an extraction turbine
// (its type kept when it has one) with its LP valve, a single-coil actuator (driver entry 6) on
// actuator 2 (entry 7) taken in a configuration window, started to minimum governor unless it runs
// there already, the turbine then turning at minimum governor; the extraction option taken
// together with its process input (controller channel 4), then the service enable command held
// until extraction is in control. Disabling: the service disable command until the enable has
// dropped; with no extraction demand either, the ratio limiter in mode 0 unlatches.
inline void setExtractionControl(AppHarness& app, bool on) {
  if (!on) {
    app.setBool("IFACE_IN_EXT.EXT_DIS.IN", true);
    for (int n = 0; n < 10 && app.getBool("EXT_ENBL.EXT_EN.B_SW"); ++n) runPasses(app, kR160, 1);
    app.setBool("IFACE_IN_EXT.EXT_DIS.IN", false);
    runPasses(app, kR160, 1);
    return;
  }
  const int type = app.getInt("IFACE_IN_RATIO.CONFIG_I.IN_1");
  if (type != 1 && type != 3) setTurbineType(app, 1);
  if (app.getInt("CNFG_DRIVER.TYPE_DRVR_SEL.LIST_6") != 2) {
    // With the valve fitted its configuration check runs again.
    app.setBool("_ub55._ENABLE.IN", true);
    app.setInt("CNFG_DRIVER.TYPE_DRVR_SEL.IN_6", 2);
    app.setInt("CNFG_DRIVER.TYPE_DRVR_SEL.IN_7", 3);
    sampleConfiguration(app);
    if (app.getBool("SHUTDOWNS.ANY_SD.B_NAME")) clearShutdowns(app);
  }
  if (!app.getBool("SPDC.A08_STEP.SFC_STEP")) {
    if (!startCommissionedToMinimumGovernor(app)) return;
    // Held above minimum governor the turbine would have the speed PID close the HP valve, leaving
    // the valves at a point below the steam map: the limiter would lose speed control at once.
    setCommissionedTurbineSpeed(app, app.getReal("CNFG_SETPT.MIN_GOV.A_NAME"));
  }
  if (!app.getBool("CNFG_EXTRACT.CONFIG_B.IN_1")) analogin::configureExtraction(app);
  app.setBool("EXT_ENBL.OR_ENABLE.IN_4", true);
  for (int n = 0; n < 10 && !app.getBool("EXT_ACTIVE.EXT_EN_CTL.AND"); ++n) runPasses(app, kR80, 1);
  app.setBool("EXT_ENBL.OR_ENABLE.IN_4", false);
  runPasses(app, kR160, 1);
}

// On the ratio limiter as an extraction unit gets there: extraction control enabled (which makes
// the limiter active), the LP valve in control and an instant transfer; the 10 ms passes until the
// factor is 1. False when it did not get there.
inline bool bringOnRatio(AppHarness& app) {
  app.setReal("IFACE_IN_VLV.RATIO_XFER_TIME.IN", 0.0f);
  setExtractionControl(app, true);
  for (int n = 0; n < 3000 && !app.getBool("RATIO_XFER.RATIO_XFER.P_LIM_1"); ++n) runPasses(app, kR10, 1);
  return app.getBool("RATIO_XFER.RATIO_XFER.P_LIM_1");
}

// Off the ratio limiter again: extraction control disabled, and the extraction demand where it
// holds the pressure side instead, unlatches the limiter, which takes the factor down at its rate;
// this waits out the enable's 1 s off-delay as well, so that the next enable gives a new pulse.
inline void takeOffRatio(AppHarness& app) {
  setExtractionControl(app, false);
  if (app.getBool("EXT_DMD_ACTIVE.DMD_EN_CTL.AND")) {
    app.setBool("IFACE_IN_EXT_DMD.DIS.IN", true);
    for (int n = 0; n < 10 && app.getBool("EXT_DMD_ACTIVE.DMD_EN_CTL.AND"); ++n) runPasses(app, kR160, 1);
    app.setBool("IFACE_IN_EXT_DMD.DIS.IN", false);
  }
  for (int n = 0; n < 300 && !(app.getBool("RATIO_XFER.RATIO_XFER.P_LIM_2") && !app.getBool("RATIO_ENBL.ENBL_RATIO.AND"));
       ++n)
    runPasses(app, kR10, 1);
}

}  // namespace appclock
