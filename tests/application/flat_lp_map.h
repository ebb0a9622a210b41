// A steam map whose LP position is the same at every HP and extraction demand, for the sheets that
// read the map's LP position off the ratio limiter.
#pragma once

#include "tests/support/harness.h"

namespace appclock {

// The selected map constants as the ratio sheets read them: K1 1, K4 and K5 0 leave K6, `lp`, as
// the LP position of every map point.
inline void setFlatLpMap(AppHarness& app, float lp) {
  app.setReal("IFACE_OUT_RATIO.K1_SEL.A_NAME", 1.0f);
  app.setReal("IFACE_OUT_RATIO.K4_SEL.A_NAME", 0.0f);
  app.setReal("IFACE_OUT_RATIO.K5_SEL.A_NAME", 0.0f);
  app.setReal("IFACE_OUT_RATIO.K6_SEL.A_NAME", lp);
}

}  // namespace appclock
