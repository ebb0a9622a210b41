// The trip-and-throttle valve and its (full-arc) start as the sheet tests of its readers need them.
#pragma once
#include <cstdint>
#include <string>

#include "tests/application/analog_inputs.h"
#include "tests/application/app_clock.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace appclock {

// A standing, commissioned turbine past the power-up delay, its shutdowns reset; minimum governor
// at 600 rpm, a manual start. The valve may warm up and open only without a shutdown.
inline void standWithoutShutdowns(AppHarness& app) {
  commissionSpeeds(app);
  setCommissionedTurbineSpeed(app, 0.0f);
  setMinGov(app, 600.0f);
  setStartMode(app, 1);
  runPasses(app, kR10, 250);
  clearShutdowns(app);
}

// The valve's warm-up as the operator's setting starts it, the valve used; true once the valve
// reports warm-up running (a shutdown of the unit would end the mode at once).
inline bool warmUpValve(AppHarness& app) {
  app.setBool("CNFG_TTV.TTV_USED.IN", true);
  app.setBool("CNFG_TTV.WARMUP_CMD.IN_1", true);
  for (int n = 0; n < 10 && !app.getBool("_ub61.WARMUP.NOR"); ++n) runPasses(app, kR80, 1);
  return app.getBool("_ub61.WARMUP.NOR");
}

// The valve's position on analog input 8, the input configured for the valve's feedback (function
// 40) and the feedback marked wired in the valve's configuration. The configuration check latches
// the passes in which one is set without the other: configure before the trips are reset. The
// input's filter runs only in the controller in charge.
inline void analogPosition(AppHarness& app, float percent) {
  if (!app.getBool("CNFG_TTV.TTVFDBK_AVAIL.IN")) {
    app.setBool("CNFG_TTV.TTVFDBK_AVAIL.IN", true);
    analogin::channelFunction(app, 8, 40);
  }
  analogin::channelPercent(app, 8, percent);
}

// A QX-9 valve on CAN, whose actuator unit 9 reports `percent` of stroke (in its whole counts),
// with its CAN link good or lost (a receive PDO timed out). The unit's position reaches the valve
// once the 160 ms group has enabled it.
inline void unit9Position(AppHarness& app, float percent, bool communicating) {
  for (const char* setting : {"TTV_USED.IN", "QX9_TTV_USED.IN", "TTV_CAN_ENA.IN"})
    app.setBool(std::string("CNFG_TTV.") + setting, true);
  app.setInt("_ub168.ID2414.IOUT", static_cast<std::int32_t>(percent * 16384.0f / 100.0f));
  app.setBool("_ub168.RXPDO1.MSG_TO", !communicating);
}

// The automatic valve start available and full arc selected, or neither, as a stored configuration
// and the operator's setting leave them: a QX-9 valve used (its CAN check bypassed) with the start
// enabled, its demand 1 on analog output 6 and its feedback on analog input 8 (both marked used in
// the valve's configuration), full arc switched on.
inline void selectFullArc(AppHarness& app, bool on) {
  for (const char* setting : {"TTV_USED.IN", "QX9_TTV_USED.IN", "BYPASS_CAN.IN", "ENA_TTV_STRT.IN", "FARC_ON.IN_2"})
    app.setBool(std::string("CNFG_TTV.") + setting, on);
  app.setBool("CNFG_TTV.TTV_DMD1_USED.IN", on);
  app.setBool("CNFG_TTV.TTVFDBK_AVAIL.IN", on);
  const std::string output = instanceSheet("CNFG_AO.AO_06");
  for (const char* entry : {".FUNCT.IN", ".FUNCTION.TUNE", ".FUNCTION.SAMP_ITUNE"}) app.setInt(output + entry, on ? 47 : 1);
  analogin::channelFunction(app, 8, on ? 40 : 1);
  for (int n = 0; n < 10 && app.getBool("CNFG_TTV.FARC_AVAIL.AND") != on; ++n) runPasses(app, kR160, 1);
  for (int n = 0; n < 10 && app.getBool("CNFG_TTV.SW_2_FARC.LATCH_R") != on; ++n) runPasses(app, kR80, 1);
}

// The full-arc sequence in progress, or not, as the service tool forces it: full arc selected and
// available takes the start chart off its normal-start step, and the sequence's force command then
// sets the sequence; withdrawing the selection returns the chart and resets it. The gain curve is
// flat at 100 %, so the valve's own demand (up to 100 %) stays the lower one.
inline void forceFullArc(AppHarness& app, bool on) {
  app.setReal("TTV_START.HP_MGOVDMD.IN", 0.0f);
  app.setReal("TTV_START.TTV_MGOVDMD.IN", 100.0f);
  app.setReal("TTV_START.TTV_GAIN.Y_3", 100.0f);
  selectFullArc(app, on);
  app.setBool("TTV_START.FARC_SEQ.IN_2", on);
  for (int n = 0; n < 10 && app.getBool("TTV_START.FARC_ACTIV.B_NAME") != on; ++n) runPasses(app, kR80, 1);
}

}  // namespace appclock
