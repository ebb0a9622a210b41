// The steam map's points as the user enters them outside the configuration window: with online
// adjustment on, a configuration entry is taken in the next 160 ms pass.
#pragma once

#include <string>
#include <utility>

#include "tests/support/harness.h"

// `point` is the map tag the entry feeds: SA, HA, SB, HB, SC, HC, S_MAX, HP_MAX_FLOW or MAX_ADM.
inline void enterMapPoint(AppHarness& app, const std::string& point, float value) {
  static const std::pair<const char*, int> entries[] = {{"SA", 1}, {"HA", 2},    {"SB", 3},          {"HB", 4},
                                                        {"SC", 5}, {"HC", 6},    {"S_MAX", 7},       {"HP_MAX_FLOW", 8},
                                                        {"MAX_ADM", 11}};
  for (const auto& [name, entry] : entries)
    if (point == name) app.setReal("IFACE_IN_RATIO.CONFIG_A.IN_" + std::to_string(entry), value);
  app.setBool("IFACE_IN_RATIO.ENA_ONL_ADJ.IN", true);
}
