// The CAN actuator units' momentary commands as the service tool shows and writes them: each under
// its command name in every unit, a write arming the command for its hold time.
#include <string>
#include <utility>

#include "tests/app_service/commissioning.h"
#include "tests/application/app_clock.h"
#include "tests/service/definition.h"
#include "tests/service/rig.h"

namespace {

TEST(Rx4UnitService, TheToolNamesTheCommandsOfEveryUnit) {
  rig::Controller c(1.0, {}, "");
  const auto t = c.tool();
  const svc::Catalog catalog = rig::Definition(*t).catalog();
  // Inputs are numbered from 1 again in each of the three blocks, so the block is part of what is
  // checked: QT_ALM_RST, QT_DUMPV_OPEN and QT_CONFIG_ENA are all IN_1.
  const std::pair<const char*, const char*> items[] = {
      {"QT_ALM_RST", "OPERATE_CMDS.IN_1"},    {"QT_LOG_RST", "OPERATE_CMDS.IN_2"},
      {"QT_APPLY_CHNG", "OPERATE_CMDS.IN_3"}, {"QT_ENA_TUNE", "OPERATE_CMDS.IN_4"},
      {"QT_DIS_TUNE", "OPERATE_CMDS.IN_5"},   {"QT_CNFG_APPLY", "OPERATE_CMDS.IN_6"},
      {"QT_DUMPV_OPEN", "DUMPV_CMDS.IN_1"},   {"QT_DUMPV_CLOSE", "DUMPV_CMDS.IN_2"},
      {"QT_START_PST", "DUMPV_CMDS.IN_3"},    {"QT_DUMPV_MANUL", "DUMPV_CMDS.IN_4"},
      {"QT_DUMPV_AUTO", "DUMPV_CMDS.IN_5"},   {"QT_CONFIG_ENA", "ACAL_CMDS.IN_1"},
      {"QT_CONFIG_DIS", "ACAL_CMDS.IN_2"},    {"QT_START_ACAL", "ACAL_CMDS.IN_3"},
      {"QT_CANCEL_ACAL", "ACAL_CMDS.IN_4"},   {"QT_EXIT_SAVE", "ACAL_CMDS.IN_5"},
      {"QT_EXIT_REVERT", "ACAL_CMDS.IN_6"},   {"QT_ACAL_APPLY", "ACAL_CMDS.IN_7"},
  };
  const std::pair<const char*, const char*> units[] = {
      {"UNIT1", "_ub164"}, {"UNIT2", "_ub165"}, {"UNIT3", "_ub166"}, {"UNIT4", "_ub167"}, {"UNIT9", "_ub168"}};
  // Every command is looked up in every unit, 18 names in 5 units; RX4_DATA.UNIT9.QT_ENA_TUNE, for
  // one, must give _ub168.OPERATE_CMDS.IN_4, the input the next test relies on.
  for (const auto& [instance, sheet] : units)
    for (const auto& [item, variable] : items)
      EXPECT_EQ(rig::Definition::variableOf(catalog, std::string("RX4_DATA.") + instance + "." + item),
                std::string(sheet) + "." + variable)
          << instance << " " << item;
}

TEST(Rx4UnitService, ACommandWrittenByTheToolHoldsForItsTime) {
  rig::Commissioning session;
  rig::Controller& c = session.c;
  const auto& t = session.t;
  EXPECT_EQ(t->client.writeByName("RX4_DATA.UNIT9.QT_ENA_TUNE", svc::Value::boolean(true)), 0);
  // The limit of 20 passes is above the 13 expected, so the count also shows the output ending by
  // itself. At 80 ms a pass, 13 passes are 1.04 s, the first whole pass past 1 s.
  EXPECT_EQ(appclock::passesWith(c.app, appclock::kR80, 20, "_ub168.OPERATE_CMDS.OUT_4"), 13);
  // The tool wrote only true; the input is false again without a second write, while the latch it
  // set stays on.
  EXPECT_FALSE(c.app.getBool("_ub168.OPERATE_CMDS.IN_4"));
  EXPECT_TRUE(c.app.getBool("_ub168.TUN_PERM.LATCH"));

  // This command holds longer, 25 passes or 2.0 s, hence the higher limit of 30.
  EXPECT_EQ(t->client.writeByName("RX4_DATA.UNIT1.QT_CONFIG_ENA", svc::Value::boolean(true)), 0);
  EXPECT_EQ(appclock::passesWith(c.app, appclock::kR80, 30, "_ub164.ACAL_CMDS.OUT_1"), 25);
}

}  // namespace
