// The network in a running cycle with a simulated node: SYNC every 10 ms with its time stamp,
// synchronous and event PDOs both ways, the node's boot-up and heartbeat, and NMT commands.
#include <gtest/gtest.h>

#include "image/fpga.h"
#include "sim/canopen/sim_node.h"
#include "tests/canopen/test_network.h"

namespace {

using BusTraffic = NetworkTest;

std::vector<std::int64_t> timesOf(const std::vector<vx::can::LoggedFrame>& log, std::uint16_t cob) {
  std::vector<std::int64_t> at;
  for (const auto& f : log)
    if (f.frame.cobId == cob) at.push_back(f.atNs);
  return at;
}

TEST_F(BusTraffic, SyncCycleWithPdosBothWaysAndTheNodesHeartbeat) {
  sim::CanOpenNode node(kPort, 3);
  node.powerOn();
  node.setHeartbeatMs(50);
  node.addReceivePdo(0x185);                       // the controller's TPDO 1, every SYNC
  node.addTransmitPdo(0x205, {0xA1, 0xA2}, 2);     // to the controller's RPDO 1, every 2nd SYNC
  node.addTransmitPdo(0x7E4, {0xE1}, 0);           // an event PDO to RPDO 3
  net.txData[0] = 0x55;
  net.txData[1] = 0x66;
  settle();
  vx::can::clearLog(kPort);
  static_cast<void>(CanOpenGoOperational(kPort));  // the own node and the simulated one
  for (int cycle = 0; cycle < 20; ++cycle) {  // the 10 ms task: its pass, then the gather's SYNC
    if (cycle == 7) node.sendPdo(0x7E4);
    pass();
    static_cast<void>(CanOpenSendNmtNow(kPort, 0x80, &NmtCanMessageBufferB, 0));
    vx::taskDelay(10);
  }
  EXPECT_EQ(node.state(), kNmtOperational);
  EXPECT_EQ(r.NmtState, kNmtOperational);
  auto log = vx::can::frameLog(kPort);
  auto syncs = timesOf(log, 0x080);
  ASSERT_EQ(syncs.size(), 20u);
  // Every 10 ms, give or take the frames (under 0.5 ms each) a SYNC may wait behind.
  for (std::size_t k = 1; k < syncs.size(); ++k) EXPECT_NEAR(syncs[k] - syncs[k - 1], 10'000'000, 1'000'000);
  // A pass takes the frames that came before the last SYNC, so the own TPDO answers each SYNC two
  // passes later: 18 of the 20 SYNCs were answered, and the node took every answer.
  EXPECT_EQ(node.receivedCount(0x185), 18u);
  EXPECT_EQ(node.lastReceived(0x185), (std::vector<std::uint8_t>{0x55, 0x66}));
  EXPECT_EQ(timesOf(log, 0x205).size(), 10u);
  EXPECT_EQ(std::vector<std::uint8_t>(net.rxBuffers[0].data, net.rxBuffers[0].data + 2),
            (std::vector<std::uint8_t>{0xA1, 0xA2}));
  EXPECT_EQ(net.rxBuffers[2].data[0], 0xE1);
  int rpdo1 = 0, rpdo3 = 0;
  for (const RxPdoEvent& e : net.events) (e.rpdo == 1 ? rpdo1 : rpdo3) += 1;
  EXPECT_GE(rpdo1, 9);
  EXPECT_EQ(rpdo3, 1);
  auto beats = timesOf(log, 0x703);
  ASSERT_GE(beats.size(), 3u);
  for (std::size_t k = 1; k < beats.size(); ++k) EXPECT_EQ(beats[k] - beats[k - 1], 50'000'000);
  EXPECT_GE(net.consumers[0].heartbeats, 3);
}

TEST_F(BusTraffic, TheNodeBootsOnResetAndFollowsPreOperational) {
  sim::CanOpenNode node(kPort, 3);
  node.powerOn();
  settle();
  pass();
  EXPECT_EQ(net.consumers[0].bootUps, 1);
  static_cast<void>(CanOpenNodeGoOperational(kPort, 3));
  settle();
  EXPECT_EQ(node.state(), kNmtOperational);
  static_cast<void>(CanOpenNodeGoPreOperational(kPort, 3));
  settle();
  EXPECT_EQ(node.state(), kNmtPreOperational);
  CanOpenFrame reset;
  reset.length = 2;
  reset.data[0] = 0x81;
  reset.data[1] = 3;
  CanOpenDriverTxRequest(kPort, &reset);
  settle();
  pass();
  EXPECT_EQ(net.consumers[0].bootUps, 2);
  EXPECT_EQ(r.NmtState, kNmtPreOperational);  // addressed to node 3 only
}

}  // namespace
