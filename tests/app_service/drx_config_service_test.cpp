// The servo position controllers' configuration blocks as the service tool shows them under each
// instance: the momentary forcing commands, the entered value, the command flags, gains and tag
// under their own names; the command enable and the shared forcing rate take level 2.
#include <cstdint>
#include <string>

#include "executive/runwords.h"
#include "tests/application/app_clock.h"
#include "tests/service/accounts.h"
#include "tests/service/definition.h"
#include "tests/service/rig.h"

namespace {

TEST(DrxConfigService, TheToolNamesEachControllersCommandsAndSettings) {
  rig::Controller c(1.0, {}, "");
  const auto t = c.tool();
  const svc::Catalog catalog = rig::Definition(*t).catalog();
  const std::pair<const char*, const char*> items[] = {
      {"QT_FORCE_RAISE", "COMMANDS.IN_1"},     {"QT_LOWER_IN", "COMMANDS.IN_2"},     {"QT_GOTO_MAX", "COMMANDS.IN_3"},
      {"QT_GOTO_MIN", "COMMANDS.IN_4"},        {"QT_GOTO_CMD", "COMMANDS.IN_5"},     {"QT_FORCE_EN", "COMMANDS.IN_6"},
      {"QT_FORCE_DIS", "COMMANDS.IN_7"},       {"QT_FORCE_GOTO", "ENTR_SETPT.TUNE"}, {"QT_CT_ENA_IN", "CT_ENA.IN"},
      {"QT_POSERR_OVR_IN", "POSERR_OVR.IN"},   {"QT_FBDIFF_OVR_IN", "FBDIFF_OVR.IN"}, {"QT_KP_IN", "KP.IN"},
      {"QT_KI_IN", "KI.IN"},                   {"QT_DEV_TAG", "DEV_TAG.IN"},         {"DRVR_SD_IN_2", "DRVR_SD.IN_2"},
      {"DRVR_DMD_OUT", "DRVR_DMD.AO_FORCE"},   {"FRC_ACTIVE", "DRVR_DMD.FRC"},       {"DRVR_SD_OR", "DRVR_SD.OR"},
  };
  for (int n = 11; n <= 14; ++n) {
    const std::string ub = "_ub" + std::to_string(n + 46) + ".";
    for (const auto& [item, variable] : items)
      EXPECT_EQ(rig::Definition::variableOf(catalog, "CNFG_DRX.DRX" + std::to_string(n) + "." + item), ub + variable)
          << n << " " << item;
  }
  EXPECT_EQ(rig::Definition::variableOf(catalog, "CNFG_DRX.QT_DRX_FORCE_RATE"), "CNFG_DRX.DRX_FORCE_RATE.TUNE");
}

// Level 1 may set the overrides but not the command enable or the forcing rate; level 2 may.
TEST(DrxConfigService, TheCommandEnableAndTheForcingRateTakeLevelTwo) {
  rig::Controller c{0.0, {}, ""};
  rig::installAccounts();
  appclock::runPasses(c.app, appclock::kR160, 2);  // the rate's entry enable reaches the write path
  const struct {
    const char* user;
    const char* password;
    int enable, override, rate;  // the write statuses, 0 taken
  } users[] = {{"viewer", "look", 1, 0, 1}, {"tech", "tune-it", 0, 0, 0}};
  for (const auto& u : users) {
    SCOPED_TRACE(u.user);
    const auto t = c.tool();
    std::uint8_t level = 0;
    ASSERT_EQ(t->client.login(u.user, u.password, &level), 0);
    EXPECT_EQ(t->client.writeByName("CNFG_DRX.DRX11.QT_CT_ENA_IN", svc::Value::boolean(true)) != 0, u.enable != 0);
    EXPECT_EQ(t->client.writeByName("CNFG_DRX.DRX11.QT_POSERR_OVR_IN", svc::Value::boolean(true)), u.override);
    EXPECT_EQ(t->client.writeByName("CNFG_DRX.QT_DRX_FORCE_RATE", svc::Value::real(2.0f)) != 0, u.rate != 0);
  }
  EXPECT_TRUE(c.app.getBool("_ub57.CT_ENA.IN"));
  EXPECT_EQ(c.app.getReal("CNFG_DRX.DRX_FORCE_RATE.TUNE"), 2.0f);
  vx::clearAccounts();
}

}  // namespace
