// Unit 1's demand forcing as the service tool shows it under the instance: the seven momentary
// commands, the entered value and the force rate under their own names, and the block's outputs.
#include <cstdint>
#include <string>

#include "executive/runwords.h"
#include "tests/app_service/commissioning.h"
#include "tests/application/app_clock.h"
#include "tests/service/accounts.h"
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

// The tool's writes: unit 1's force rate takes 0.25 .. 1000 %/s (wider than the other units'), the
// entered value -10 .. 110; a value beyond either is refused and the setting keeps the last one
// taken. The enable written by the tool arms its command, so forcing starts.
TEST(DemandForceService, TheToolWritesWithinTheRangesOfUnitOneAndItsEnableForces) {
  rig::Commissioning session;
  rig::Controller& c = session.c;
  const auto& t = session.t;
  const std::string unit = "RX4_DATA_N1.DMD_FORCE.";
  // Forcing not inhibited, by the inhibit's manual override; the selected demand at 20 %. The
  // entered value's entry enable reaches the write path with the first pass.
  c.app.setBool("RX4_DATA_N1.N1_FORCE_INH.CTRL", true);
  c.app.setReal("CNFG_RX4.FUNCT_NODE1.A_MUX_N_1", 20.0f);
  appclock::runPasses(c.app, appclock::kR160, 2);
  const struct {
    const char* item;
    float value;
    int status;  // 2: outside the limits
  } writes[] = {
      {"QT_FRC_RATE", 0.2f, 2},      {"QT_FRC_RATE", 0.25f, 0},    {"QT_FRC_RATE", 1000.5f, 2},
      {"QT_FRC_RATE", 1000.0f, 0},   {"QT_FORCE_GOTO", -10.5f, 2}, {"QT_FORCE_GOTO", -10.0f, 0},
      {"QT_FORCE_GOTO", 110.5f, 2}, {"QT_FORCE_GOTO", 110.0f, 0},
  };
  for (const auto& w : writes)
    EXPECT_EQ(t->client.writeByName(unit + w.item, svc::Value::real(w.value)), w.status) << w.item << " " << w.value;
  EXPECT_EQ(c.app.getReal("_ub169.FORCE_RATE.IN"), 1000.0f);
  EXPECT_EQ(c.app.getReal("_ub169.ENTR_SETPT.TUNE"), 110.0f);

  EXPECT_EQ(t->client.writeByName(unit + "QT_FORCE_EN", svc::Value::boolean(true)), 0);
  appclock::runPasses(c.app, appclock::kR10, 1);
  EXPECT_TRUE(c.app.getBool("_ub169.FORCE.FRC"));
  EXPECT_EQ(c.app.getReal("_ub169.FORCE.AO_FORCE"), 0.0f) << "the forced set point, not the selected demand";
}

}  // namespace
