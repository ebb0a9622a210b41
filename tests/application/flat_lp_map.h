// A steam map whose LP position is the same at every HP and extraction demand, for the sheets that
// read the map's LP position off the ratio limiter.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "tests/support/harness.h"

namespace appclock {

// Map constants k (1 .. 6) as a user trims them (the K value tunables, kept until the map is next
// sampled) and in their interface copies, so that pieces run on their own see them before the
// 160 ms group next copies them.
inline void putKValues(AppHarness& app, std::initializer_list<std::pair<int, float>> constants) {
  for (const auto& [k, value] : constants) {
    const std::string n = std::to_string(k);
    app.setReal("K_VALS.K" + n + "_ADJ.TUNE", value);
    app.setReal("IFACE_OUT_RATIO.K" + n + "_SEL.A_NAME", value);
  }
}

// The map constants in force, K1 1, K4 and K5 0, leave K6, `lp`, as the LP position of every map
// point. The map's sign checks refuse it, so it suits only tests that do not run into the trip.
inline void setFlatLpMap(AppHarness& app, float lp) { putKValues(app, {{1, 1.0f}, {4, 0.0f}, {5, 0.0f}, {6, lp}}); }

// As near a flat map as the map's sign checks accept (K1, K2 and K4 above 0, K5 below it): the LP
// position is `lp` with the HP valve closed and rises 0.001 % per % of HP demand.
inline void setCheckedLpMap(AppHarness& app, float lp) {
  putKValues(app, {{1, 1.0f}, {2, 1.0f}, {3, 0.0f}, {4, 0.001f}, {5, -1.0f}, {6, lp}});
}

}  // namespace appclock
