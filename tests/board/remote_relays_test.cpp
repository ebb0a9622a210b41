// The relays of remote node 5 on network B, on the simulated bus: relays configured through the
// service tool leave in the node's transmit PDO (0x200 + id) with the watchdog byte, the output
// lock holds the sent bits at 0 while the commands stand, a Modbus relay command selected as a
// relay's function sets its bit, and a node that falls silent is stopped once and alarmed.
#include <cstdint>
#include <string>
#include <vector>

#include "data/namedwords.h"
#include "drivers/VornHwDepend.h"
#include "tests/board/network_b.h"

namespace {

using namespace board;

const std::string kNode = kB + "ZN_NODE5_BO.";
constexpr std::uint8_t kId = 5;
constexpr std::uint16_t kRelayPdo = 0x200 + kId;
constexpr std::uint16_t kReadbackPdo = 0x180 + kId;

std::string relay(int n) { return std::string("ZN5_BO.RELAY_") + (n < 10 ? "0" : "") + std::to_string(n); }
std::string point(int n) { return std::string("ZN5_BO.BOUT_") + (n < 10 ? "0" : "") + std::to_string(n); }

struct RemoteRelays : ::testing::Test {
  BoardRig rig{withNetworks()};
  sim::CanOpenNode node{1, kId};

  // Remote I/O in use, node 5 enabled, commissioned and started; it reports every 100 ms what it
  // was last told.
  void SetUp() override {
    fillRemoteNode(node, 0x4001);
    node.addReceivePdo(kRelayPdo);
    node.addTransmitPdo(kReadbackPdo, {0, 0}, 0);
    node.powerOn();
    rig.write(kB + "USE_ZN.IN", true);
    rig.write(kB + "ZN5_ENA.IN", true);
    ASSERT_GE(rig.passesUntil(kR20, 2000, [&] { return node.state() == 5; }), 0) << "node 5 not started";
    ASSERT_FALSE(rig.svcFlag(kNode + "CFG_FAULT"));
  }
  // The node's answer: its readback word, the relays as commanded.
  void answer() {
    const std::vector<std::uint8_t> last = node.lastReceived(kRelayPdo);
    node.setTransmitData(kReadbackPdo, {last.size() > 0 ? last[0] : std::uint8_t{0}, last.size() > 1 ? last[1] : std::uint8_t{0}});
    node.sendPdo(kReadbackPdo);
  }
  // 20 ms passes with the node answering every 100 ms.
  void run(int passes20) {
    for (int k = 0; k < passes20; ++k) {
      if (k % 5 == 0) answer();
      rig.passes(kR20, 1);
    }
  }
  // Relay functions entered through the service tool in a remote configuration window, taken at
  // its sample pulse.
  void functions(const std::vector<std::pair<int, int>>& relayFunction) {
    rig.write(kB + "CNFG_LIVE.IN", true);
    for (const auto& [n, f] : relayFunction) rig.writeInt(relay(n) + ".FUNCT_C", f);
    run(8 * 4);
    rig.write(kB + "CNFG_LIVE.IN", false);
    run(8 * 2);
    for (const auto& [n, f] : relayFunction) ASSERT_EQ(rig.svcInt(relay(n) + ".FUNCT_INT_OUT"), f) << relay(n);
  }
  std::vector<std::uint8_t> lastRelayData() {
    const auto frames = sent(1, kRelayPdo);
    if (frames.empty()) return {};
    const vx::can::Frame& f = frames.back().frame;
    return std::vector<std::uint8_t>(f.data, f.data + f.length);
  }
};

// Node 5 not active from the start: its relay readback word is left alone for the first five 20 ms
// passes and read as every relay set from the sixth.
TEST(RemoteRelayReadback, ANodeNotActiveReadsAllSetFromTheSixthPass) {
  BoardRig rig{withNetworks()};
  const auto& readback = *static_cast<const std::int32_t*>(HiddenWordOf("ZN_NODE5_BO.RAW_1A", kTypeInt));
  for (int pass = 1; pass <= 7; ++pass) {
    rig.passes(kR20, 1);
    ASSERT_FALSE(rig.getBool(kNode + "ACTIVE"));
    EXPECT_EQ(readback, pass <= 5 ? 0 : 0xFFFF) << "pass " << pass;
  }
}

// Relays 1, 9 and 16 on manual relay control, forced on: the PDO carries 01 81 and the watchdog
// byte, which advances by the scan rate over 20 ms from one PDO to the next.
TEST_F(RemoteRelays, ForcedRelaysLeaveInTheRelayPdoWithTheWatchdogByte) {
  functions({{1, 48}, {9, 48}, {16, 48}});
  for (int n : {1, 9, 16}) {
    EXPECT_TRUE(rig.svcFlag(relay(n) + ".FRC_ENBLD.LATCH_R")) << "function 48 forces";
    rig.writeInt(relay(n) + ".FORCE_STATE_IN", 1);
  }
  run(8 * 3);
  for (int n = 1; n <= 16; ++n) {
    const bool on = n == 1 || n == 9 || n == 16;
    EXPECT_EQ(rig.svcFlag(relay(n) + ".ENERGIZE_CMD_OUT"), on) << n;
    EXPECT_EQ(rig.svcFlag(point(n) + ".DISPLAY"), on) << n;
    EXPECT_EQ(rig.svcFlag(point(n) + ".RDBK"), !on) << n << ": the node's readback";
  }
  const auto frames = sent(1, kRelayPdo);
  ASSERT_GE(frames.size(), 2u);
  const vx::can::Frame& last = frames.back().frame;
  const vx::can::Frame& before = frames[frames.size() - 2].frame;
  ASSERT_EQ(last.length, 3);
  EXPECT_EQ(last.data[0], 0x01);
  EXPECT_EQ(last.data[1], 0x81);
  EXPECT_EQ(static_cast<std::uint8_t>(last.data[2] - before.data[2]), 5) << "watchdog at 100 ms";
  EXPECT_EQ(frames.back().atNs - frames[frames.size() - 2].atNs, 100'000'000);
  EXPECT_EQ(node.lastReceived(kRelayPdo), (std::vector<std::uint8_t>{0x01, 0x81, last.data[2]}));
  EXPECT_EQ(rig.read(relay(1) + ".STATUS_STRNG_OUT").text, " Energized ");
  EXPECT_EQ(rig.read(relay(1) + ".FUNCT_STRNG_OUT").text, "Manual Relay Control");
}

// The output lock: the commands stand, the bits sent drop to 0 in the same pass and follow the
// commands again in the first 40 ms pass after the release.
TEST_F(RemoteRelays, TheOutputLockZeroesTheSentBitsButNotTheCommands) {
  functions({{3, 48}});
  rig.writeInt(relay(3) + ".FORCE_STATE_IN", 1);
  run(8 * 3);
  ASSERT_TRUE(rig.svcFlag(point(3) + ".DISPLAY"));
  QMIO_AssertIOLock();  // as the output-lock command sets it
  rig.passes(kR40, 1);
  EXPECT_TRUE(rig.svcFlag(relay(3) + ".ENERGIZE_CMD_OUT"));
  EXPECT_TRUE(rig.svcFlag(relay(3) + ".RLY_OUT.B_SW"));
  EXPECT_FALSE(rig.svcFlag(point(3) + ".DISPLAY"));
  rig.passes(kR40, 3);
  EXPECT_FALSE(rig.svcFlag(point(3) + ".DISPLAY"));
  QMIO_UnAssertIOLock();
  rig.passes(kR40, 1);
  EXPECT_TRUE(rig.svcFlag(point(3) + ".DISPLAY"));
}

// Function 36: relay 2 follows its Modbus command, here the command's service input, on bit 1 of
// the PDO; relay 9 its own setting, on bit 8.
TEST_F(RemoteRelays, FunctionThirtySixSetsTheRelaysBitFromItsCommand) {
  functions({{2, 36}, {9, 36}});
  run(8 * 2);
  ASSERT_EQ(lastRelayData().size(), 3u);
  EXPECT_EQ(lastRelayData()[0], 0x00);
  rig.write("ZN5_BO.MOD_RELAY2_ON.IN_2", true);
  run(8 * 2);
  ASSERT_EQ(lastRelayData().size(), 3u);
  EXPECT_EQ(lastRelayData()[0], 0x02);
  EXPECT_EQ(lastRelayData()[1], 0x00);
  rig.write("ZN5_BO.MOD_RELAY2_ON.IN_2", false);
  rig.write(relay(9) + ".RLY_SEL_STAT_IN_36", true);
  run(8 * 2);
  EXPECT_EQ(lastRelayData()[0], 0x00);
  EXPECT_EQ(lastRelayData()[1], 0x01);
}

// A node that stops reporting is lost: COMM_FLT_1, one command to pre-operational, and the remote
// I/O alarm "Colvane Node 5 Comm Fault" latched. Its PDO stops.
TEST_F(RemoteRelays, ASilentNodeIsStoppedOnceAndItsAlarmLatches) {
  run(8 * 3);
  ASSERT_TRUE(rig.svcFlag(kNode + "ACTIVE"));
  vx::can::clearLog(1);
  ASSERT_GE(rig.passesUntil(kR20, 50, [&] { return rig.getBool(kNode + "COMM_FLT_1"); }), 0);
  const std::size_t pdos = sent(1, kRelayPdo).size();
  rig.passes(kR160, 10);
  EXPECT_TRUE(rig.svcFlag(kNode + "COMM_FLT_1"));
  EXPECT_EQ(nmtTo(kId), (std::vector<int>{0x80})) << "stopped once";
  EXPECT_EQ(sent(1, kRelayPdo).size(), pdos) << "nothing more to a lost node";
  EXPECT_TRUE(rig.svcFlag("CLVN_ALMS.SUMMARY.SEL_5"));
  EXPECT_EQ(node.state(), 127) << "pre-operational";
}

}  // namespace
