// Network B with the five simulated remote I/O nodes on bus 1: the controller resets, identifies,
// configures and starts each node as a commissioning engineer sees it on the bus and through the
// service tool, and a node's input word reaches its channel.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/canbus.h"
#include "sim/remoteio/remote_io_node.h"
#include "tests/support/board_rig.h"

namespace {

using namespace board;
using sim::RemoteIoKind;
using sim::RemoteIoNode;

const std::string kNetB = "CNFG_CAN2.";
const std::string kBlocks[] = {"ZN_NODE1_AIO", "ZN_NODE2_AIO", "ZN_NODE3_RTD_8C", "ZN_NODE4_BI", "ZN_NODE5_BO"};
// The device names the simulated nodes answer with (object 0x1008).
const std::string kDeviceNames[] = {"ZN-AIO-10C", "ZN-AIO-10C", "ZN-RTD-8C", "ZN-BI-16C", "ZN-BO-16C"};
// Node 1 at id 10 to show its COB-IDs move with it; the others at their default ids.
constexpr std::uint8_t kIds[] = {10, 2, 3, 4, 5};

// NMT commands of the controller to one node on bus 1, in order.
std::vector<int> ioNmtTo(int node) {
  std::vector<int> out;
  for (const vx::can::LoggedFrame& f : vx::can::frameLog(1))
    if (f.from == nullptr && f.frame.cobId == 0 && f.frame.length == 2 && f.frame.data[1] == node)
      out.push_back(f.frame.data[0]);
  return out;
}

std::vector<vx::can::LoggedFrame> controllerFrames(std::uint16_t cobId) {
  std::vector<vx::can::LoggedFrame> out;
  for (const vx::can::LoggedFrame& f : vx::can::frameLog(1))
    if (f.from == nullptr && f.frame.cobId == cobId) out.push_back(f);
  return out;
}

class RemoteIoNodesOnNetworkB : public ::testing::Test {
 protected:
  static RigOptions withNetworks() {
    RigOptions o;
    o.canNetworks = true;
    return o;
  }
  void SetUp() override {
    for (int k = 0; k < 5; ++k) {
      nodes_[k] = std::make_unique<RemoteIoNode>(1, kIds[k], RemoteIoNode::kindOfNode(k + 1));
      nodes_[k]->start();
    }
    rig_.writeInt(kNetB + "ZN_NODE1_AIO.NODE_ID", 10);
    for (int k = 1; k <= 5; ++k) rig_.write(kNetB + "ZN" + std::to_string(k) + "_ENA.IN", true);
  }
  // Until every node has been started (reset, then start).
  bool allStarted(int passLimit) {
    return rig_.passesUntil(kR20, passLimit, [&] {
             for (std::uint8_t id : kIds)
               if (ioNmtTo(id).size() < 2) return false;
             return true;
           }) >= 0;
  }
  RemoteIoNode& node(int n) { return *nodes_[n - 1]; }

  BoardRig rig_{withNetworks()};
  std::unique_ptr<RemoteIoNode> nodes_[5];
};

TEST_F(RemoteIoNodesOnNetworkB, TheControllerCommissionsEveryNode) {
  ASSERT_TRUE(allStarted(2000));
  rig_.passes(kR20, 100);  // two seconds more: no second start
  const auto boot = controllerFrames(0x764);
  ASSERT_FALSE(boot.empty());
  EXPECT_GE(boot[0].atNs, 3'000'000'000) << "the own node's boot-up";
  for (int n = 1; n <= 5; ++n) {
    SCOPED_TRACE(kBlocks[n - 1]);
    EXPECT_EQ(ioNmtTo(kIds[n - 1]), (std::vector<int>{0x81, 0x01})) << "one reset, one start";
    EXPECT_EQ(node(n).state(), 5);
    const auto& writes = node(n).downloads();
    EXPECT_NE(std::find(writes.begin(), writes.end(), std::make_pair<std::uint16_t, std::uint8_t>(0x1017, 0)),
              writes.end());
    EXPECT_EQ(node(n).u32(0x1017, 0), 0u) << "heartbeat off";
    EXPECT_EQ(node(n).u32(0x2264, 1), 1u) << "port mode";
    EXPECT_EQ(rig_.svcInt(kNetB + kBlocks[n - 1] + ".NODE_FUNC"),
              static_cast<std::int32_t>(RemoteIoNode::moduleCode(node(n).kind())));
    EXPECT_EQ(rig_.read(kNetB + kBlocks[n - 1] + ".DEVICE_NM").text, kDeviceNames[n - 1]);
    EXPECT_EQ(rig_.read(kNetB + kBlocks[n - 1] + ".SW_VER").text, "V2.07");
    EXPECT_FALSE(rig_.svcFlag(kNetB + kBlocks[n - 1] + ".CFG_FAULT"));
    EXPECT_FALSE(rig_.svcFlag(kNetB + kBlocks[n - 1] + ".ID_FAULT"));
    EXPECT_TRUE(rig_.svcFlag(kNetB + kBlocks[n - 1] + ".ACTIVE"));
  }
  EXPECT_EQ(rig_.svcInt(kNetB + "CAN2_NTW1.STATE"), 2);
  EXPECT_EQ(rig_.svcInt(kNetB + "CAN2_NTW1.NMT_STATUS"), 5);
  // Output watchdogs at the scan rate + 100 ms, event timers at the scan rate.
  EXPECT_EQ(node(1).watchdogMs(), 200);
  EXPECT_EQ(node(5).watchdogMs(), 200);
  const struct {
    int node, tpdo;
  } timers[] = {{1, 2}, {1, 3}, {1, 4}, {2, 2}, {2, 3}, {2, 4}, {3, 2}, {3, 3}, {4, 1}, {5, 1}};
  for (const auto& t : timers) EXPECT_EQ(node(t.node).eventTimerMs(t.tpdo), 100) << t.node << " TPDO " << t.tpdo;
  EXPECT_EQ(node(1).eventTimerMs(1), 0) << "node 1's first PDO is not used";
  // The RTD channels' configuration: 100 ohm on curve E and the units word.
  for (int c = 1; c <= 8; ++c) {
    EXPECT_EQ(node(3).sensorType(c), 0x01) << c;
    EXPECT_EQ(node(3).sensorUnits(c), 0x2D0000u) << c;
  }
  // Node 1 at id 10: its client SDO, boot-up and messages moved with it.
  const auto& log = vx::can::frameLog(1);
  const auto seen = [&](std::uint16_t cob, bool fromController) {
    for (const auto& f : log)
      if (f.frame.cobId == cob && (f.from == nullptr) == fromController) return true;
    return false;
  };
  EXPECT_TRUE(seen(0x60A, true));
  EXPECT_TRUE(seen(0x58A, false));
  EXPECT_TRUE(seen(0x70A, false));
  EXPECT_TRUE(seen(0x28A, false));
}

// A raw word set in the node travels in its PDO to the channel: bit 15 the fault, the rest the
// current in 1/1024 mA. A silent node faults its channels.
TEST_F(RemoteIoNodesOnNetworkB, ANodeInputWordReachesItsChannel) {
  ASSERT_TRUE(allStarted(2000));
  const struct {
    int node, channel;
    std::uint16_t raw;
    bool fault;
    float mA;
  } cases[] = {
      {1, 1, 0x9000, true, 4.0f},
      {1, 1, 0x3000, false, 12.0f},
      {1, 8, 0x5000, false, 20.0f},
      {2, 3, 0x4800, false, 18.0f},
  };
  for (const auto& c : cases) {
    const std::string hw = "ZN" + std::to_string(c.node) + "_AIO.AI_" + std::to_string(c.channel) + ".";
    node(c.node).setInputWord(c.channel, c.raw);
    rig_.passes(kR20, 8);  // a PDO every 100 ms, then the 20 ms pass that takes it
    EXPECT_EQ(rig_.svcFlag(hw + "FAULT"), c.fault) << hw << c.raw;
    EXPECT_EQ(rig_.svcReal(hw + "ZN_AI"), c.mA) << hw << c.raw;
  }
  // A node gone quiet is lost; the others go on.
  node(1).setSilent(true);
  rig_.passes(kR20, 20);
  EXPECT_FALSE(rig_.svcFlag(kNetB + "ZN_NODE1_AIO.ACTIVE"));
  EXPECT_TRUE(rig_.svcFlag("ZN1_AIO.AI_8.FAULT"));
  EXPECT_TRUE(rig_.svcFlag(kNetB + "ZN_NODE2_AIO.ACTIVE"));
  EXPECT_FALSE(rig_.svcFlag("ZN2_AIO.AI_3.FAULT"));
}

}  // namespace
