// vornbox on the simulated turbine with remote I/O on network B and the KB-7 unit on network C,
// set up through the service tool as a user sets it up: the simulated nodes the configuration
// enables are attached at the node ids it gives, the controller brings them into service, and their
// values arrive.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/tempname.h"
#include "tests/vornbox/service_tool.h"

namespace {

using vornboxtest::Program;
using vornboxtest::Tool;

TEST(VornboxRemoteIo, NetworksBAndCComeUpWithTheSimulatedNodesTheConfigurationNames) {
  const std::string state = support::ownTempPath("vornbox_remote_io");
  const int port = vornboxtest::freePort();
  ASSERT_GT(port, 0);
  const std::vector<std::string> options = vornboxtest::simTurbineUnit(state, port);
  // Analog node 1 at its default id, the RTD node at id 12, the KB-7 unit at id 3.
  std::ofstream(state + "/remote.settings") << "CNFG_CAN2.USE_ZN.IN 1\n"
                                               "CNFG_CAN2.ZN1_ENA.IN 1\n"
                                               "CNFG_CAN2.ZN3_ENA.IN 1\n"
                                               "CNFG_CAN2.ZN_NODE3_RTD_8C.NODE_ID 12\n"
                                               "CNFG_CAN3.QT_KB7 1\n"
                                               "CNFG_CAN3.QT_KB7_ID 3\n";
  ASSERT_TRUE(vornboxtest::configured(options, port, state + "/remote.settings"));

  Program vornbox(options);
  ASSERT_TRUE(vornbox.waitFor("Application is running")) << vornbox.out();
  ASSERT_TRUE(vornboxtest::serving(port)) << vornbox.out();
  Tool tool(port);
  EXPECT_TRUE(vornbox.waitFor("simulated remote node 1 (ZN_NODE1_AIO) attached to CAN network B (bus 1) as node 1"))
      << vornbox.out();
  EXPECT_TRUE(vornbox.waitFor("simulated remote node 3 (ZN_NODE3_RTD_8C) attached to CAN network B (bus 1) as node 12"))
      << vornbox.out();
  EXPECT_TRUE(vornbox.waitFor("simulated KB-7 unit attached to CAN network C (bus 2) as node 3")) << vornbox.out();
  EXPECT_EQ(vornbox.out().find("simulated remote node 2"), std::string::npos) << "node 2 is not enabled";
  ASSERT_TRUE(tool.until(10.0, [&] { return tool.read("CNFG_CAN2.CAN2_NTW1.STATE") == 2.0; }));
  EXPECT_TRUE(tool.until(10.0, [&] {
    return tool.flag("CNFG_CAN2.ZN_NODE1_AIO.ACTIVE") && tool.flag("CNFG_CAN2.ZN_NODE3_RTD_8C.ACTIVE");
  }));
  EXPECT_FALSE(tool.flag("CNFG_CAN2.ZN_NODE1_AIO.CFG_FAULT"));
  EXPECT_FALSE(tool.flag("CNFG_CAN2.ZN_NODE3_RTD_8C.CFG_FAULT"));
  EXPECT_EQ(tool.read("ZN1_AIO.AI_1.ZN_AI"), 4.0) << "the node's live zero";
  EXPECT_TRUE(tool.until(5.0, [&] { return tool.read("ZN3_RTD.RTD_1.ZN_RTD") == 25.0; }));
  // The KB-7 unit's status code: in automatic, the generator breaker open as the plant's.
  EXPECT_TRUE(tool.until(10.0, [&] { return tool.flag("IFACE_KB7.KB7_UB.MUX27_BYTE12.OUT_1_1"); })) << "the KB-7 messages arrive";
  EXPECT_FALSE(tool.flag("IFACE_KB7.KB7_UB.MUX27_BYTE12.OUT_4_1"));
  EXPECT_FALSE(tool.flag("IFACE_KB7.KB7_UB.RD_00.MSG_TO"));
  EXPECT_FALSE(tool.failed) << tool.console();
  EXPECT_EQ(vornbox.stop(), 0) << vornbox.out();
  std::filesystem::remove_all(state);
}

}  // namespace
