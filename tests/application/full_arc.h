// The trip-and-throttle-valve (full-arc) start as the sheet tests of its readers need it.
#pragma once
#include <string>

#include "tests/application/analog_inputs.h"
#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace appclock {

// The automatic valve start available and full arc selected, or neither, as a stored configuration
// and the operator's setting leave them: a QX-9 valve used (its CAN check bypassed) with the start
// enabled, its demand 1 on analog output 6 and its feedback on analog input 8, full arc switched on.
inline void selectFullArc(AppHarness& app, bool on) {
  for (const char* setting : {"TTV_USED.IN", "QX9_TTV_USED.IN", "BYPASS_CAN.IN", "ENA_TTV_STRT.IN", "FARC_ON.IN_2"})
    app.setBool(std::string("CNFG_TTV.") + setting, on);
  // The valve's first demand output and its position feedback entered as wired, as the
  // output and input channels below are; the channel checks compare the two.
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
