// Who may write the settings that drive the controller's own relays, configure its emergency-stop
// input, enable or disable a remote set point or keep the contacts commanding in local: each takes the
// same login as its twin elsewhere in the unit (a remote node's relay, inputs 2 to 20, the remote
// enables of the operator screens), and the stored values that the screens do not offer take the
// service login.
#include <cstdint>

#include "tests/application/app_clock.h"
#include "tests/service/accounts.h"
#include "tests/service/rig.h"

namespace {

const struct Login {
  const char* user;
  const char* password;
  int level;
} kLogins[] = {{nullptr, nullptr, 0},      {"viewer", "look", 1},      {"tech", "tune-it", 2},
               {"setter", "set-it", 3},    {"engineer", "save-it", 7}, {"service", "s3rvice", 11}};

TEST(SettingRightsService, EachSettingTakesItsTwinsLogin) {
  rig::Controller c{0.0, {}, ""};
  rig::installAccounts();
  appclock::runPasses(c.app, appclock::kR160, 2);
  const svc::Value off = svc::Value::boolean(false);
  const svc::Value on = svc::Value::boolean(true);
  const svc::Value one = svc::Value::integer(1);
  const svc::Value zero = svc::Value::integer(0);
  const svc::Value level = svc::Value::real(0.0f);
  const struct {
    const char* name;
    svc::Value value;  // its initial value, so that an accepted write changes nothing
    int level;         // the least login that may write it
  } settings[] = {
      // Relay 1, the shutdown relay.
      {"CNFG_BO.QT_BO_01_FRC_ENBL", off, 2}, {"CNFG_BO.QT_BO_01_FRC_DIS", off, 2},
      {"CNFG_BO.QT_BO_01_FRC", zero, 2}, {"CNFG_BO.INVERT_RELAY.IN", off, 3},
      {"CNFG_BO.QT_BO01_FUNCT", svc::Value::integer(2), 3}, {"CNFG_BO.QT_BO01_TAG", svc::Value::string("Relay 01"), 0},
      // Relays 2 to 8: relay 2 has a function of its own.
      {"CNFG_BO.RELAY_03.QT_FORCE_ENBL", off, 2}, {"CNFG_BO.RELAY_03.QT_DIS_FORCING", off, 2},
      {"CNFG_BO.RELAY_03.QT_FORCE_STATE", zero, 2}, {"CNFG_BO.RELAY_03.QT_RLY_FUNCT", one, 3},
      {"CNFG_BO.RELAY_03.QT_RLY_LSWFUN", one, 3}, {"CNFG_BO.RELAY_03.QT_RLY_LVLS", off, 3},
      {"CNFG_BO.RELAY_03.QT_RLY_INVR", off, 3}, {"CNFG_BO.RELAY_03.QT_RLY_LVON", level, 3},
      {"CNFG_BO.RELAY_03.QT_RLY_LVOF", level, 3}, {"CNFG_BO.RELAY_03.QT_RLY_TAG", svc::Value::string("Relay 03"), 0},
      {"CNFG_BO.RELAY_02.QT_RLY_FUNCT", svc::Value::integer(4), 3}, {"CNFG_BO.RELAY_08.QT_FORCE_STATE", zero, 2},
      {"ZN5_BO.RELAY_01.QT_RLY_INVR", off, 3}, {"ZN5_BO.RELAY_01.QT_FORCE_ENBL", off, 2},
      // Input 1, the emergency stop, as input 2.
      {"CNFG_BI.BI01_FUNCT", one, 3}, {"CNFG_BI.QT_BI01_INVRT", off, 3},
      {"CNFG_BI.BI_02.QT_BI_FUNCT", svc::Value::integer(2), 3}, {"CNFG_BI.QT_BI01_TAG", svc::Value::string("Contact BI01"), 0},
      // The remote set points' stored spare commands, match windows and inhibit-list resets.
      {"RMT_INL_EN.OR_ENABLE.IN_4", off, 11}, {"RMT_INL_EN.OR_DISABLE.IN_9", off, 11},
      {"RMT_INL_EN.MATCH_WINDOW.IN_2", svc::Value::real(0.0005f), 11}, {"RMT_INL_EN.RINL_IH.RST", on, 11},
      {"RMT_EXH_EN.OR_ENABLE.IN_4", off, 11}, {"RMT_EXH_EN.OR_DISABLE.IN_9", off, 11},
      {"RMT_EXH_EN.MATCH_WINDOW.IN_2", svc::Value::real(0.0005f), 11}, {"RMT_EXH_EN.REXH_IH.RST", on, 11},
      {"RMT_EXT_EN.OR_ENABLE.IN_4", off, 11}, {"RMT_EXT_EN.OR_DISABLE.IN_8", off, 11},
      {"RMT_EXT_EN.MATCH_WINDOW.IN_2", svc::Value::real(0.0005f), 11}, {"RMT_EXT_EN.REXT_IH.RST", on, 11},
      {"RMT_EXT_DMD_EN.OR_ENABLE.IN_4", off, 11}, {"RMT_EXT_DMD_EN.OR_DISABLE.IN_8", off, 11},
      {"RMT_EXT_DMD_EN.MATCH_WINDOW.IN_2", svc::Value::real(0.0005f), 11},
      {"RMT_AUX_EN.OR_ENABLE.IN_4", off, 11}, {"RMT_AUX_EN.OR_DISABLE.IN_9", off, 11},
      {"RMT_AUX_EN.MATCH_WINDOW.IN_2", svc::Value::real(0.0005f), 11}, {"RMT_AUX_EN.RAUX_IH.RST", on, 11},
      {"RMT_CAS_EN.OR_ENABLE.IN_4", off, 11}, {"RMT_CAS_EN.OR_DISABLE.IN_11", off, 11},
      {"RMT_CAS_EN.MATCH_WINDOW.IN_2", svc::Value::real(0.0005f), 11}, {"RMT_CAS_EN.RCASC_IH.RST", on, 11},
      // The remote enable of the extraction demand: its stand-in contact as its service command.
      {"IFACE_IN_EXT_DMD.RMT_EN_DI.IN", off, 1}, {"IFACE_IN_EXT_DMD.RMT_ENBL.IN", off, 1},
      // Contacts kept commanding in local, as the Modbus links.
      {"S_LCL_RMT.S2.IN", off, 2}, {"RMT_LOCAL.MOD2_ENB.IN", off, 2},
  };
  for (const auto& l : kLogins) {
    SCOPED_TRACE(l.level);
    const auto t = c.tool();
    std::uint8_t level = 0;
    if (l.user != nullptr) {
      ASSERT_EQ(t->client.login(l.user, l.password, &level), 0);
      ASSERT_EQ(level, l.level);
    }
    for (const auto& s : settings)
      EXPECT_EQ(t->client.writeByName(s.name, s.value) == 0, l.level >= s.level) << s.name;
  }
  vx::clearAccounts();
}

// On a standing unit in calibration a connection without a login cannot force a relay on; a login
// at the forcing level can.
TEST(SettingRightsService, NoLoginForcesNoRelay) {
  rig::Controller c{0.0, {}, ""};
  rig::installAccounts();
  appclock::runPasses(c.app, appclock::kR160, 30);
  const auto tech = c.tool();
  std::uint8_t level = 0;
  ASSERT_EQ(tech->client.login("tech", "tune-it", &level), 0);
  ASSERT_EQ(tech->client.writeByName("CALMODE.CAL_ENABLE.IN_1", svc::Value::boolean(true)), 0);
  appclock::runPasses(c.app, appclock::kR160, 3);
  ASSERT_TRUE(c.app.getBool("CALMODE.CALMODE.B_NAME"));

  const auto energised = [&] {
    svc::Value v;
    EXPECT_EQ(tech->client.readByName("CNFG_BO.RELAY_03.ENERGIZE_CMD_OUT", &v), 0);
    return v.word != 0;
  };
  {
    const auto anyone = c.tool();
    EXPECT_NE(anyone->client.writeByName("CNFG_BO.RELAY_03.QT_FORCE_ENBL", svc::Value::boolean(true)), 0);
    EXPECT_NE(anyone->client.writeByName("CNFG_BO.RELAY_03.QT_FORCE_STATE", svc::Value::integer(1)), 0);
  }
  appclock::runPasses(c.app, appclock::kR160, 4);
  EXPECT_FALSE(energised());

  EXPECT_EQ(tech->client.writeByName("CNFG_BO.RELAY_03.QT_FORCE_ENBL", svc::Value::boolean(true)), 0);
  EXPECT_EQ(tech->client.writeByName("CNFG_BO.RELAY_03.QT_FORCE_STATE", svc::Value::integer(1)), 0);
  appclock::runPasses(c.app, appclock::kR160, 4);
  EXPECT_TRUE(energised());
  vx::clearAccounts();
}

}  // namespace
