// vornbox on the simulated turbine with a CAN actuator unit on network A, set up through the service
// tool as a user sets it up: the simulated unit is attached at the node id the configuration gives
// it, the controller walks its parameter exchange with it (seen on the controller's CAN frame log),
// and what the unit reports arrives under the unit's names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/tempname.h"
#include "tests/vornbox/can_log.h"
#include "tests/vornbox/service_tool.h"

namespace {

using vornboxtest::CanFrame;
using vornboxtest::Program;
using vornboxtest::Tool;

constexpr std::int64_t kMs = 1'000'000;

TEST(VornboxActuatorUnits, AUnitTheConfigurationEnablesIsAttachedAtItsNodeAndExchangesItsParameters) {
  const std::string state = support::ownTempPath("vornbox_actuator_unit");
  const int port = vornboxtest::freePort();
  ASSERT_GT(port, 0);
  std::vector<std::string> options = vornboxtest::simTurbineUnit(state, port);
  // Unit 3 on CAN, read from only, at node 7 in place of its default 3.
  std::ofstream(state + "/unit.settings") << "CNFG_RX4.ENA_RX4_CAN.IN 1\n"
                                             "CNFG_RX4.NODE_RO.IN_3 1\n"
                                             "RX4_DATA_N3.NODE_ID.IN 7\n";
  ASSERT_TRUE(vornboxtest::configured(options, port, state + "/unit.settings"));

  const std::string canLog = state + "/can.log";
  options.insert(options.end(), {"--can-log", canLog});
  Program vornbox(options);
  ASSERT_TRUE(vornbox.waitFor("Application is running")) << vornbox.out();
  ASSERT_TRUE(vornboxtest::serving(port)) << vornbox.out();
  Tool tool(port);
  EXPECT_TRUE(vornbox.waitFor("simulated actuator unit 3 (RX4_DATA.UNIT3) attached to CAN network A (bus 0) as node 7"))
      << vornbox.out();
  // The unit's demand input mode comes with group 1 of the exchange, after group 0's 1.68 s.
  ASSERT_TRUE(tool.until(10.0, [&] { return tool.read("RX4_DATA.UNIT3.DMD_IN_MODE") == 8.0; })) << tool.console();
  EXPECT_EQ(tool.read("RX4_DATA.UNIT3.CAN_NODE_ID"), 7.0);
  EXPECT_TRUE(tool.flag("RX4_DATA.UNIT3.S8_RUN_ENA")) << "the run state of its messages";
  EXPECT_TRUE(tool.flag("RX4_DATA.UNIT3.CANPDO_OKAY.NOT"));
  EXPECT_FALSE(tool.flag("RX4_DATA.UNIT3.GRP1_SDOFLT.B_ALARM"));
  EXPECT_EQ(vornbox.out().find("simulated actuator unit 1"), std::string::npos) << "unit 1 is not enabled";

  // The controller's requests to node 7 on bus 0: group 0's twelve one every 140 ms, then group 1's
  // one every 40 ms; nothing to the unit's default node.
  std::vector<std::int64_t> requests, demands;
  int toDefaultNode = 0;
  for (const CanFrame& f : vornboxtest::canFrames(canLog)) {
    toDefaultNode += f.cobId == 0x603 || f.cobId == 0x203;
    if (f.bus == 0 && f.cobId == 0x607) requests.push_back(f.atNs);
    if (f.bus == 0 && f.cobId == 0x207) demands.push_back(f.atNs);
  }
  ASSERT_GE(requests.size(), 14u);
  std::vector<std::int64_t> gaps;
  for (std::size_t k = 1; k < 14; ++k) gaps.push_back((requests[k] - requests[k - 1] + kMs / 2) / kMs);
  EXPECT_EQ(gaps, (std::vector<std::int64_t>{140, 140, 140, 140, 140, 140, 140, 140, 140, 140, 140, 160, 40}));
  EXPECT_FALSE(demands.empty()) << "the demand message to the unit";
  EXPECT_EQ(toDefaultNode, 0);
  EXPECT_FALSE(tool.failed) << tool.console();
  EXPECT_EQ(vornbox.stop(), 0) << vornbox.out();
  std::filesystem::remove_all(state);
}

}  // namespace
