// The trip-and-throttle-valve (full-arc) start as the sheet tests of its readers need it.
#pragma once
#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace appclock {

// The full-arc sequence in progress, or not, as the service tool forces it: full arc selected and
// available takes the start chart off its normal-start step, and the sequence's force command then
// sets the sequence; withdrawing the selection returns the chart and resets it. The gain curve is
// flat at 100 %, so the valve's own demand (up to 100 %) stays the lower one.
inline void forceFullArc(AppHarness& app, bool on) {
  app.setReal("TTV_START.HP_MGOVDMD.IN", 0.0f);
  app.setReal("TTV_START.TTV_MGOVDMD.IN", 100.0f);
  app.setReal("TTV_START.TTV_GAIN.Y_3", 100.0f);
  app.setBool("CNFG_TTV.SW_2_FARC.LATCH_R", on);
  app.setBool("CNFG_TTV.FARC_AVAIL.AND", on);
  app.setBool("TTV_START.FARC_SEQ.IN_2", on);
  for (int n = 0; n < 10 && app.getBool("TTV_START.FARC_ACTIV.B_NAME") != on; ++n) runPasses(app, kR80, 1);
}

}  // namespace appclock
