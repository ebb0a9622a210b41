// CAN networks B (bus 1, the remote I/O nodes) and C (bus 2, the KB-7 unit) on the simulated buses:
// opened by the chassis supervisor with their real set-ups, a remote node brought into service by
// its node block and the SDO client, the link supervision, and network C's receive PDO; the port
// block of each of the three networks; and how the set-ups and the supervision of networks A and C
// take the values of slower groups.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "canopen/canopen.h"
#include "canopen/canopen_networks.h"
#include "canopen/network_a_setup.h"
#include "canopen/network_bc_objects.h"
#include "data/namedwords.h"
#include "sim/kb7/kb7_node.h"
#include "tests/board/network_b.h"

namespace {

using namespace board;

const std::string kC = "CNFG_CAN3.";

// No group runs a network's port block: its start alone shows the stack's version, which the
// service tool reads, and it keeps it through the passes.
TEST(CanNetworks, EachPortShowsTheStackVersionFromTheStart) {
  const struct {
    const char* sheet;
    const char* field;
  } ports[] = {{"CNFG_CAN1", "PORT_1.VERSION"}, {"CNFG_CAN2", "CAN2_PORT.VERSION"}, {"CNFG_CAN3", "CAN3_PORT.VERSION"}};
  BoardRig rig(withNetworks());
  rig.passes(kR20, 2);
  for (const auto& port : ports) {
    const std::string name = std::string(port.sheet) + "." + port.field;
    SCOPED_TRACE(name);
    EXPECT_EQ(rig.svcInt(name), 3);
    const DbugHdrEntry* sheet = appclock::sheetHeader(port.sheet);
    ASSERT_NE(sheet, nullptr);
    int records = 0;
    for (int r = sheet->first; r <= sheet->last; ++r) {
      if (std::string(_dbug_var[r].name) != port.field) continue;
      ++records;
      EXPECT_EQ(_dbug_var[r].type, 'I');
      EXPECT_STREQ(_dbug_var[r].rateGroup, "_RNone");
    }
    EXPECT_EQ(records, 1);
  }
}

// Network B's own node boots not before the settling time; node 1 (id 10) is reset, identified,
// given its output watchdog and timers, switched to silent heartbeats and started exactly once.
TEST(CanNetworkB, CommissioningOfARemoteNode) {
  BoardRig rig(withNetworks());
  sim::CanOpenNode node(1, 10);
  fillAnalogNode(node);
  node.powerOn();
  rig.writeInt(kB + "ZN_NODE1_AIO.NODE_ID", 10);
  rig.write(kB + "ZN1_ENA.IN", true);
  untilOpen(rig, kB + "CAN2_NTW1.");
  EXPECT_EQ(COImagesApp[1].PdoIdCount, 25);
  for (int k = 0; k + 1 < 25; ++k) EXPECT_LE(IdTableB[k].cobId, IdTableB[k + 1].cobId) << k;
  EXPECT_EQ(IdTableB[24].cobId, 0xFFFFFFFFu);
  EXPECT_EQ(cSdoB[0].cobIdClientToServer, 0x60Au);
  EXPECT_EQ(cSdoB[0].cobIdServerToClient, 0x58Au);
  EXPECT_EQ(NmtErrCntrlStB[0].cobId, 0x70Au);
  EXPECT_EQ(RxPdoCommunicationTableB[1].cobId, 0x28Au);
  EXPECT_EQ(RxPdoCommunicationTableB[3].cobId, 0x48Au);
  EXPECT_EQ(TxPdoCommunicationTableB[0].cobId, 0x50Au);

  ASSERT_GE(rig.passesUntil(kR20, 1500, [&] { return nmtTo(10).size() >= 2; }), 0) << "no start of node 10";
  rig.passes(kR20, 2);
  const auto boot = sent(1, 0x764);
  ASSERT_FALSE(boot.empty());
  EXPECT_GE(boot[0].atNs, 3'000'000'000) << "the own node's boot-up";
  EXPECT_EQ(nmtTo(10), (std::vector<int>{0x81, 0x01})) << "one reset, one start";
  const auto& writes = node.downloads();
  EXPECT_NE(std::find(writes.begin(), writes.end(), std::make_pair<std::uint16_t, std::uint8_t>(0x1017, 0)), writes.end());
  EXPECT_EQ(node.u32(0x1017, 0), 0u);
  EXPECT_EQ(node.u32(0x1403, 5), 200u) << "output watchdog: scan rate + 100 ms";
  EXPECT_EQ(node.u32(0x1803, 5), 100u);
  EXPECT_EQ(rig.svcInt(kB + "CAN2_NTW1.STATE"), 2);
  EXPECT_EQ(rig.svcInt(kB + "CAN2_NTW1.NMT_STATUS"), 5);
  EXPECT_FALSE(rig.svcFlag(kB + "ZN_NODE1_AIO.CFG_FAULT"));
  EXPECT_FALSE(rig.svcFlag(kB + "ZN_NODE1_AIO.ID_FAULT"));
  EXPECT_EQ(rig.svcInt(kB + "ZN_NODE1_AIO.NODE_FUNC"), 0x6001);
  EXPECT_EQ(node.state(), 5);
}

// A node whose main message stops after its start (its other two go on): slips of 64 every 120 ms,
// and the communication lost at the third, 360 ms after the last message.
TEST(CanNetworkB, ASilentNodeIsLostAfterThreeOverdueIntervals) {
  BoardRig rig(withNetworks());
  sim::CanOpenNode node(1, 1);
  fillAnalogNode(node);
  node.powerOn();
  rig.write(kB + "ZN1_ENA.IN", true);
  untilOpen(rig, kB + "CAN2_NTW1.");
  ASSERT_GE(rig.passesUntil(kR20, 1500, [&] { return node.state() == 5; }), 0);
  // The node's three messages every 100 ms for a second.
  const std::uint16_t messages[] = {0x481, 0x281, 0x381};
  for (std::uint16_t cob : messages) node.addTransmitPdo(cob, {0, 0x80, 0, 0x80, 0, 0x80, 0, 0x80}, 0);
  const auto sendAll = [&] {
    for (std::uint16_t cob : messages) node.sendPdo(cob);
  };
  for (int k = 0; k < 10; ++k) {
    sendAll();
    rig.passes(kR20, 5);
  }
  EXPECT_TRUE(rig.svcFlag(kB + "ZN_NODE1_AIO.ACTIVE"));
  const auto& lost = *static_cast<const BoolWord*>(HiddenWordOf("ZN_NODE1_AIO.COMM_LOST", kTypeBool));
  sendAll();
  ASSERT_GE(rig.passesUntil(kR20, 5, [&] { return rig.getInt(kB + "ZN_NODE1_AIO.LAST_MSG_2") == 0; }), 0);
  std::vector<std::int32_t> slips = {rig.getInt(kB + "ZN_NODE1_AIO.DBS_M2_P1")};
  int passes = 0;
  while (lost == 0 && passes < 30) {
    if (passes % 5 == 4) {
      node.sendPdo(0x481);
      node.sendPdo(0x381);
    }
    rig.passes(kR20, 1);
    ++passes;
    const std::int32_t s = rig.getInt(kB + "ZN_NODE1_AIO.DBS_M2_P1");
    if (slips.back() != s) slips.push_back(s);
  }
  EXPECT_EQ(slips, (std::vector<std::int32_t>{0, 64, 128, 192}));
  EXPECT_EQ(passes * 20, 360) << "ms after the pass that took the last message";
  rig.passes(kR20, 1);
  EXPECT_FALSE(rig.svcFlag(kB + "ZN_NODE1_AIO.ACTIVE"));
  EXPECT_TRUE(rig.svcFlag(kB + "ZN_NODE1_AIO.COMM_FLT_1"));
}

// Network C: the KB-7 unit's node id gives receive PDO 1 its COB-ID, shown by the unit's block; a
// bit-rate code outside 0..3 keeps the rate at the next reset.
TEST(CanNetworkC, TheKb7ReceivePdoAndAnUnknownBitRateCode) {
  BoardRig rig(withNetworks());
  rig.writeInt(kC + "CNFG_I_KB7.IN_1", 3);
  untilOpen(rig, kC + "NETWORK3.");
  EXPECT_EQ(RxPdoCommunicationTableC[0].cobId, 0x183u);
  EXPECT_EQ(RxPdoCommunicationTableC[0].configured, 1u);
  EXPECT_EQ(RxPdoCommunicationTableC[0].transmissionType, 254);
  EXPECT_EQ(rig.svcInt("IFACE_KB7.KB7_UB.RD_00.CAN_ID_OUT"), 0x183);
  EXPECT_EQ(COImagesApp[2].PdoIdCount, 11);
  EXPECT_EQ(COImagesApp[2].BaudRate, 1000) << "code 3";
  EXPECT_EQ(COImagesApp[2].NodeId, 55);

  // A code outside 0..3, as a damaged settings file may hold it, written ahead of every 10 ms pass
  // while the reset request stands, so that the set-up reads it.
  const std::uint16_t before = COImagesApp[2].BaudRate;
  rig.write(kC + "RST_OR.IN_2", true);
  for (int k = 0; k < 80; ++k) {
    rig.setInt(kC + "PWR_MGMT_BAUD.SAMP_ITUNE", 9);
    rig.passes(kR10, 1);
  }
  ASSERT_TRUE(*static_cast<const BoolWord*>(HiddenWordOf("NETWORK3.RST_LATCH", kTypeBool)) == 1 ||
              rig.getInt(kC + "NETWORK3.NMT_STATUS") != 5)
      << "the reset was served";
  rig.write(kC + "RST_OR.IN_2", false);
  untilOpen(rig, kC + "NETWORK3.");
  EXPECT_EQ(COImagesApp[2].BaudRate, before);
  EXPECT_EQ(rig.svcInt(kC + "NETWORK3.STATE"), 2);
}

// Network C takes the KB-7 message only with the bytes of its three fields: a shorter one leaves
// the fields as they were, and the message's time-out runs as if none had come.
TEST(CanNetworkC, AKb7MessageShortOfItsFieldsIsNotTaken) {
  const std::string U = "_ub66.";
  BoardRig rig(withNetworks());
  rig.write(kC + "CNFG_B_KB7.IN_1", true);
  rig.writeInt(kC + "CNFG_I_KB7.IN_1", 3);
  untilOpen(rig, kC + "NETWORK3.");
  ASSERT_GE(rig.passesUntil(kR20, 100, [&] { return COImagesApp[2].NmtState == kNmtOperational; }), 0);
  sim::CanOpenNode kb7(2, 3);
  kb7.sendFrame(0x183, {27, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12});
  ASSERT_GE(rig.passesUntil(kR20, 5, [&] { return rig.getInt(U + "MUX_ID.IOUT") == 27; }), 0);
  EXPECT_EQ(rig.getInt(U + "DATA_BYTE12.IOUT"), 0x1234);
  EXPECT_EQ(rig.getInt(U + "DATA_BYTE3456.IOUT"), 0x12345678);
  EXPECT_FALSE(rig.getBool(U + "RD_00.MSG_TO"));

  // One byte short, every 20 ms: the fields hold, and after 2 s the time-out gives the defaults.
  for (int k = 0; k < 99; ++k) {
    kb7.sendFrame(0x183, {28, 0x11, 0x11, 0x22, 0x22, 0x22});
    rig.passes(kR20, 1);
    ASSERT_FALSE(rig.getBool(U + "RD_00.MSG_TO")) << "pass " << k;
  }
  EXPECT_EQ(rig.getInt(U + "MUX_ID.IOUT"), 27);
  EXPECT_EQ(rig.getInt(U + "DATA_BYTE12.IOUT"), 0x1234);
  EXPECT_EQ(rig.getInt(U + "DATA_BYTE3456.IOUT"), 0x12345678);
  EXPECT_GE(rig.getInt(U + "RD_00.OLD_DATA"), 1960);
  ASSERT_GE(rig.passesUntil(kR20, 3, [&] { return rig.getBool(U + "RD_00.MSG_TO"); }), 0);
  EXPECT_EQ(rig.getInt(U + "MUX_ID.IOUT"), 0);
}

// Network A's set-up takes the values of the 160 ms group as the 10 ms group of its block holds
// them: a tunable's new value shows at a set-up only at the release after the pass that computed it.
// (Network C's bit rate is held the same way; its block takes a new code only in the power-up
// window, before the network first opens.)
TEST(CanNetworks, TheSetUpTakesSlowerValuesAsTheNetworkBlocksGroupHoldsThem) {
  BoardRig rig(withNetworks());
  untilOpen(rig, "CNFG_CAN1.DRVRS_NTW.");
  const struct {
    const char* tunable;
    const char* word;  // computed from it by the 160 ms group
    std::int32_t value;
    std::int32_t (*shown)(BoardRig&);
    std::int32_t expected;
  } cases[] = {
      {"CNFG_CAN1.BAUD_SEL.IN", "CNFG_CAN1.BAUD_SEL.I_NAME", 2,
       [](BoardRig&) { return static_cast<std::int32_t>(COImagesApp[0].BaudRate); }, 500},
      {"RX4_DATA_N1.NODE_ID.IN", "_ub164.RX4_NODE.I_NAME", 20,
       [](BoardRig& r) { return r.getInt("_ub164.SDO_1TIME.CAN_ID_OUT"); }, 0x600 + 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tunable);
    const std::int32_t before = c.shown(rig);
    ASSERT_NE(before, c.expected);
    rig.setInt(c.tunable, c.value);
    ASSERT_GE(rig.passesUntil(kR160, 3, [&] { return rig.getInt(c.word) == c.value; }), 1);
    CNFG_CAN1_DRVRS_NTW_2032_InitForCopenReset();
    EXPECT_EQ(c.shown(rig), before) << "the copy was taken at the release, before the pass computed the word";
    rig.passes(kR160, 1);
    CNFG_CAN1_DRVRS_NTW_2032_InitForCopenReset();
    EXPECT_EQ(c.shown(rig), c.expected);
  }
}

// A network's reset request comes from the 80 ms group and the supervision takes it as the group
// of the network's block holds it: the network reopens (its own node's boot-up) once the next 80 ms
// release has copied the pulse, not while the pass that raised it has only just ended.
TEST(CanNetworks, AResetIsTakenAsTheNetworkBlocksGroupHoldsThePulse) {
  const struct {
    const char* sheet;
    const char* block;
    int bus;
  } networks[] = {{"CNFG_CAN1.", "DRVRS_NTW.", 0}, {"CNFG_CAN3.", "NETWORK3.", 2}};
  BoardRig rig(withNetworks());
  for (const auto& n : networks) {
    SCOPED_TRACE(n.sheet);
    const std::string sheet = n.sheet;
    const std::string pulse = sheet + (n.bus == 0 ? "CAN_RST_OS" : "CAN3_RST_OS") + ".ONE_SHOT";
    untilOpen(rig, sheet + n.block);
    ASSERT_GE(rig.passesUntil(kR80, 50, [&] { return !rig.getBool(pulse); }), 0);
    rig.passes(kR80, 1);
    const auto bootUp = static_cast<std::uint16_t>(0x700 + rig.getInt(sheet + n.block + "NODE_ID"));
    auto bootUps = [&] {
      const auto& log = vx::can::frameLog(n.bus);
      return std::count_if(log.begin(), log.end(), [&](const vx::can::LoggedFrame& f) {
        return f.from == nullptr && f.frame.cobId == bootUp && f.frame.length == 1 && f.frame.data[0] == 0;
      });
    };
    rig.setBool(sheet + "RST_OR.IN_2", true);
    ASSERT_EQ(rig.passesUntil(kR80, 2, [&] { return rig.getBool(pulse); }), 1) << "the next 80 ms pass raises it";
    vx::can::clearLog(n.bus);
    rig.passes10(5);
    EXPECT_EQ(bootUps(), 0) << "the copy still holds the pass before";
    rig.passes10(5);
    EXPECT_EQ(bootUps(), 1) << "taken after the next release";
    rig.setBool(sheet + "RST_OR.IN_2", false);
  }
}

}  // namespace
