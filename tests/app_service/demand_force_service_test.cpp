// Unit 1's demand forcing as the service tool shows it under the instance: the seven momentary
// commands, the entered value and the force rate under their own names, and the block's outputs.
#include <string>

#include "tests/service/definition.h"
#include "tests/service/rig.h"

namespace {

TEST(DemandForceService, TheToolNamesTheCommandsSettingsAndOutputsOfUnitOne) {
  rig::Controller c(1.0, {}, "");
  const auto t = c.tool();
  const svc::Catalog catalog = rig::Definition(*t).catalog();
  const std::pair<const char*, const char*> items[] = {
      {"QT_FORCE_RAISE", "COMMANDS.IN_1"}, {"QT_FORCE_LOWER", "COMMANDS.IN_2"}, {"QT_GOTO_MAX", "COMMANDS.IN_3"},
      {"QT_GOTO_MIN", "COMMANDS.IN_4"},    {"QT_GOTO_CMD", "COMMANDS.IN_5"},    {"QT_FORCE_EN", "COMMANDS.IN_6"},
      {"QT_FORCE_DIS", "COMMANDS.IN_7"},   {"QT_FORCE_GOTO", "ENTR_SETPT.TUNE"}, {"QT_FRC_RATE", "FORCE_RATE.IN"},
      {"FORCE_RATE_IN", "FORCE_RATE.IN"},  {"DMD_OUT", "FORCE.AO_FORCE"},      {"FORCEMODE_ENA", "FORCE.FRC"},
  };
  for (const auto& [item, variable] : items)
    EXPECT_EQ(rig::Definition::variableOf(catalog, std::string("RX4_DATA_N1.DMD_FORCE.") + item),
              std::string("_ub169.") + variable)
        << item;
}

}  // namespace
