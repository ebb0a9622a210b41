// Unit 1's demand forcing as the service tool shows it under the instance: the seven momentary
// commands, the entered value and the force rate under their own names, and the block's outputs.
#include <string>

#include "tests/service/definition.h"
#include "tests/service/rig.h"

namespace {

TEST(DemandForceService, TheToolNamesTheCommandsSettingsAndOutputsOfUnitOne) {
  rig::Controller c(1.0, {}, "");
  const auto t = c.tool();
  const rig::Definition d(*t);
  svc::Catalog catalog;
  std::string error;
  ASSERT_TRUE(svc::parseDefinition(d.xml, catalog, &error)) << error;
  const std::string ub = "_ub169.";
  const std::pair<const char*, const char*> items[] = {
      {"QT_FORCE_RAISE", "COMMANDS.IN_1"}, {"QT_FORCE_LOWER", "COMMANDS.IN_2"}, {"QT_GOTO_MAX", "COMMANDS.IN_3"},
      {"QT_GOTO_MIN", "COMMANDS.IN_4"},    {"QT_GOTO_CMD", "COMMANDS.IN_5"},    {"QT_FORCE_EN", "COMMANDS.IN_6"},
      {"QT_FORCE_DIS", "COMMANDS.IN_7"},   {"QT_FORCE_GOTO", "ENTR_SETPT.TUNE"}, {"QT_FRC_RATE", "FORCE_RATE.IN"},
      {"FORCE_RATE_IN", "FORCE_RATE.IN"},  {"DMD_OUT", "FORCE.AO_FORCE"},      {"FORCEMODE_ENA", "FORCE.FRC"},
  };
  for (const auto& [item, variable] : items) {
    const auto handle = catalog.handles.find(std::string("RX4_DATA_N1.DMD_FORCE.") + item);
    ASSERT_NE(handle, catalog.handles.end()) << item;
    EXPECT_EQ(HmiDataName[GetValueIndex(handle->second)], ub + variable) << item;
  }
}

}  // namespace
