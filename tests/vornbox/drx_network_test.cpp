// vornbox on the simulated turbine with the HP valve's actuator a DRX on CAN, set up through the
// service tool as a user sets it up: the simulated DRX11 is attached to network A once the
// configuration uses it, the network comes up, and the DRX answers and stands at the demand it is
// sent.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/tempname.h"
#include "tests/vornbox/service_tool.h"

namespace {

using vornboxtest::Program;
using vornboxtest::Tool;

TEST(VornboxDrx, NetworkAComesUpWithTheSimulatedDrxTheConfigurationUses) {
  const std::string state = support::ownTempPath("vornbox_drx");
  const int port = vornboxtest::freePort();
  ASSERT_GT(port, 0);
  const std::vector<std::string> options = vornboxtest::simTurbineUnit(state, port);
  // The HP valve's actuator a DRX with CAN, driven by DRX11; its healthy contact on input 3, which
  // the installation keeps closed.
  std::ofstream(state + "/drx.settings") << "CNFG_DRIVER.QT_HP_ACT_TYPE 8\n"
                                            "CNFG_DRIVER.QT_HP_A_DRIVE_SEL 12\n"
                                            "CNFG_BI.BI_03.QT_BI_FUNCT 83\n";
  ASSERT_TRUE(vornboxtest::configured(options, port, state + "/drx.settings"));

  Program vornbox(options);
  ASSERT_TRUE(vornbox.waitFor("Application is running")) << vornbox.out();
  ASSERT_TRUE(vornboxtest::serving(port)) << vornbox.out();
  Tool tool(port);
  EXPECT_TRUE(tool.flag("CNFG_DRX.DRX11_USED.B_NAME"));
  ASSERT_TRUE(tool.until(10.0, [&] { return tool.read("CNFG_CAN1.DRVRS_NTW.STATE") == 2.0; }));
  EXPECT_TRUE(vornbox.waitFor("simulated DRX11 attached to CAN network A (bus 0) as node 11")) << vornbox.out();
  EXPECT_TRUE(tool.until(5.0, [&] { return tool.read("CNFG_CAN1.DRVRS_NTW.NMT_STATUS") == 5.0; }));
  EXPECT_TRUE(tool.flag("CNFG_CAN1.DRVRS_NTW.GRN_LED"));
  EXPECT_TRUE(tool.until(5.0, [&] { return tool.read("DRX11.CAN_DRVR.RD_ID_STAT") == 4369.0; }));
  // Its messages come once the network has started it (the start of every node, once a second).
  EXPECT_TRUE(tool.until(5.0, [&] {
    return !tool.flag("DRX11.CAN_DRVR.MSG_TO1") && !tool.flag("DRX11.CAN_DRVR.MSG_TO2");
  }));
  EXPECT_NEAR(tool.read("DRX11.CAN_DRVR.POS_RDBK"), tool.read("DRX11.CAN_DRVR.DRX"), 0.002);
  EXPECT_FALSE(tool.failed) << tool.console();
  EXPECT_EQ(vornbox.stop(), 0) << vornbox.out();
  std::filesystem::remove_all(state);
}

}  // namespace
