// The settings of the Modbus map's ports as the map piece reads them: the device of ports 2 and 3
// by medium and use, the copies of the framing, address and register multipliers, and the
// command inhibit of the power-up messages.
#include <gtest/gtest.h>

#include <string>

#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

// The device numbers start-up gives the port blocks.
void numberPorts(AppHarness& app) {
  app.setInt("CNFG_ETHER.NETADDR_1.TCP_P", 2);
  app.setInt("CNFG_ETHER.NETADDR_2.TCP_P", 5);
  app.setInt("CNFG_ETHER.PORT_5001.UDP_P", 4);
  app.setInt("CNFG_ETHER.PORT_5002.UDP_P", 6);
}

TEST(ModbusMapSettings, PortDeviceFollowsMediumWhileThePortIsUsed) {
  const struct {
    int port, medium;
    bool modbus, used;
    int device;
  } cases[] = {
      {2, 1, true, true, 0}, {2, 2, true, true, 2}, {2, 3, true, true, 4},
      {2, 2, false, true, 0},  // Modbus off: no port is used
      {2, 2, true, false, 0}, {3, 2, true, true, 5}, {3, 3, true, true, 6}, {3, 1, true, true, 0},
  };
  for (const auto& c : cases) {
    AppHarness app;
    numberPorts(app);
    const std::string n = std::to_string(c.port);
    app.setBool("C_COMM.C1.IN", c.modbus);
    app.setBool("CNFG_COMMS.LINK" + n + "_USED.IN", c.used);
    app.setInt("CNFG_COMMS.PORT" + n + "_COMM_TYP.IN", c.medium);
    runPasses(app, kR160, 1);
    SCOPED_TRACE("port " + n + " medium " + std::to_string(c.medium));
    EXPECT_EQ(app.getInt("MOD.PORT" + n + "_COMM_USED.I_SW"), c.device);
  }
}

TEST(ModbusMapSettings, SettingsAndMultipliersAreCopiedEachPass) {
  AppHarness app;
  app.setInt("C_COMM.C3.IN", 2);
  app.setInt("C_COMM.C4.IN", 17);
  app.setReal("MOD.AR_MULTS.IN_1", 0.5f);
  app.setReal("MOD.AR_MULTS.IN_249", 250.0f);
  runPasses(app, kR160, 1);
  EXPECT_EQ(app.getInt("C_COMM.C3.I_NAME"), 2);
  EXPECT_EQ(app.getInt("C_COMM.C4.I_NAME"), 17);
  EXPECT_FLOAT_EQ(app.getReal("MOD.AR_MULTS.LIST_1"), 0.5f);
  EXPECT_FLOAT_EQ(app.getReal("MOD.AR_MULTS.LIST_249"), 250.0f);
  EXPECT_FLOAT_EQ(app.getReal("MOD.AR_MULTS.LIST_248"), 1.0f);
}

TEST(ModbusMapSettings, CommandsAreInhibitedUntilThePowerUpMessagesClearWhileAConfigurationErrorStandsOrWhileTheTunableHoldsThem) {
  AppHarness app;
  commissionUnit(app);
  HeldValues held(app);
  runPasses(app, kR160, 1);
  EXPECT_TRUE(app.getBool("MOD.MODMNOT_OK.NOT"));
  EXPECT_TRUE(app.getBool("MOD.OR_INI.OR"));
  int n = 0;
  while (!app.getBool("PWR_UP_MSG.N_ERR_DLY.DELAY") && n++ < 400) runPasses(app, kR160, 1);
  ASSERT_TRUE(app.getBool("PWR_UP_MSG.N_ERR_DLY.DELAY"));
  runPasses(app, kR160, 1);
  EXPECT_FALSE(app.getBool("MOD.OR_INI.OR"));
  // A configuration error latched later withholds the commands again from its own pass.
  held.hold("CNFG_CHECK_SPEED.MIN_MAX_ERR.AND", true);
  runPasses(app, kR160, 1);
  ASSERT_TRUE(app.getBool("CNFG_LATCH.ANY.LATCH_AE"));
  EXPECT_FALSE(app.getBool("PWR_UP_MSG.N_ERR_DLY.DELAY"));
  EXPECT_TRUE(app.getBool("MOD.OR_INI.OR"));
  held.release("CNFG_CHECK_SPEED.MIN_MAX_ERR.AND", false);
  app.setBool("CNFG_LATCH.CFG_SAMPL_OK_OR.IN_3", true);  // the list's reset
  n = 0;
  while (!app.getBool("PWR_UP_MSG.N_ERR_DLY.DELAY") && n++ < 400) runPasses(app, kR160, 1);
  app.setBool("CNFG_LATCH.CFG_SAMPL_OK_OR.IN_3", false);
  runPasses(app, kR160, 1);
  EXPECT_FALSE(app.getBool("MOD.OR_INI.OR"));
  app.setBool("MOD.OR_INI.IN_1", true);
  runPasses(app, kR160, 1);
  EXPECT_TRUE(app.getBool("MOD.OR_INI.OR"));
}

// Modbus is in use while it is enabled and any of the three ports is; the status of ports 2 and
// 3 is each port's own.
TEST(ModbusMapSettings, ModbusInUseAndThePortStatusCopies) {
  const struct {
    bool modbus, port1, port2, port3, inUse;
  } cases[] = {
      {true, false, false, false, false}, {true, true, false, false, true}, {true, false, true, false, true},
      {true, false, false, true, true},   {false, true, true, true, false},
  };
  for (const auto& c : cases) {
    AppHarness app;
    app.setBool("C_COMM.C1.IN", c.modbus);
    app.setBool("C_COMM.C2.IN", c.port1);
    app.setBool("CNFG_COMMS.LINK2_USED.IN", c.port2);
    app.setBool("CNFG_COMMS.LINK3_USED.IN", c.port3);
    runPasses(app, kR160, 1);
    SCOPED_TRACE(::testing::Message() << c.modbus << c.port1 << c.port2 << c.port3);
    EXPECT_EQ(app.getBool("MOD.USE_MOD.B_NAME"), c.inUse);
  }
  AppHarness app;
  app.setInt("MOD.MOD1.ERR_NUM_2", 4);
  app.setInt("MOD.MOD1.ERR_NUM_3", 9);
  app.setBool("MOD.MOD1.EX_ERR_3", true);
  runPasses(app, kR160, 1);
  EXPECT_EQ(app.getInt("MOD.PORT2_ERR_CODE.I_NAME"), 4);
  EXPECT_EQ(app.getInt("MOD.PORT3_ERR_CODE.I_NAME"), 9);
  EXPECT_FALSE(app.getBool("MOD.PORT2_EXCP_ERR.B_NAME"));
  EXPECT_TRUE(app.getBool("MOD.PORT3_EXCP_ERR.B_NAME"));
}

}  // namespace
