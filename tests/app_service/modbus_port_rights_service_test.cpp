// Who may open a Modbus command path: every setting that puts a port in use, lets it write or keeps
// it commanding in local needs a login, and the stored flags without a service item of their own
// need the service login.
#include <cstdint>

#include "tests/application/app_clock.h"
#include "tests/service/accounts.h"
#include "tests/service/rig.h"

namespace {

TEST(ModbusPortRightsService, APortsCommandPathTakesALogin) {
  rig::Controller c{0.0, {}, ""};
  rig::installAccounts();
  appclock::runPasses(c.app, appclock::kR160, 2);
  const struct {
    const char* name;
    int level;  // the least login that may write it
  } settings[] = {
      {"CNFG_COMMS.QT_WRT_ENBL_1", 2},   {"CNFG_COMMS.QT_USE_LINK2", 2},  {"CNFG_COMMS.QT_PORT2_WRT_ENBL", 2},
      {"CNFG_COMMS.LINK3_USED.IN", 2},   {"CNFG_COMMS.PORT3_WRT_ENBL.IN", 2}, {"RMT_LOCAL.QT_MOD1_ENB", 2},
      {"RMT_LOCAL.MOD2_ENB.IN", 2},      {"RMT_LOCAL.MOD3_ENB.IN", 2},    {"C_COMM.C1.IN", 11},
      {"C_COMM.C2.IN", 11},              {"S_PORT_1.S7.IN", 11},
  };
  const struct {
    const char* user;
    const char* password;
    int level;
  } logins[] = {{nullptr, nullptr, 0}, {"viewer", "look", 1}, {"tech", "tune-it", 2}, {"engineer", "save-it", 7},
                {"service", "s3rvice", 11}};
  for (const auto& l : logins) {
    SCOPED_TRACE(l.level);
    const auto t = c.tool();
    std::uint8_t level = 0;
    if (l.user != nullptr) {
      ASSERT_EQ(t->client.login(l.user, l.password, &level), 0);
    }
    for (const auto& s : settings)
      EXPECT_EQ(t->client.writeByName(s.name, svc::Value::boolean(false)) == 0, l.level >= s.level) << s.name;
  }
  vx::clearAccounts();
}

}  // namespace
