// CAN network A on the simulated bus 0: opened by the chassis supervisor once the application has
// settled, set up with its dictionary and identifier table, started and supervised by its network
// block, with the indicators of the CANopen rules and the reset from the operator's sheet, and the
// bytes a received message must carry to be taken.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "canopen/canopen.h"
#include "canopen/canopen_networks.h"
#include "canopen/network_a_dictionary.h"
#include "data/namedwords.h"
#include "image/canbus.h"
#include "image/emulator.h"
#include "sim/canopen/sim_node.h"
#include "tests/board/can_frames.h"
#include "tests/support/board_rig.h"

namespace {

using namespace board;

const std::string kNet = "CNFG_CAN1.DRVRS_NTW.";
constexpr std::uint16_t kOwnHeartbeat = 0x700 + 101;

std::int64_t nowNs() { return vx::Emulator::instance()->nowNs(); }

// The controller's frames on bus 0 with this COB-ID, oldest first.
std::vector<std::int64_t> gapsMs(const std::vector<vx::can::LoggedFrame>& frames) {
  std::vector<std::int64_t> gaps;
  for (std::size_t k = 1; k < frames.size(); ++k) gaps.push_back((frames[k].atNs - frames[k - 1].atNs) / 1'000'000);
  return gaps;
}

int bootUps() {
  const auto frames = sentByController(kOwnHeartbeat);
  return static_cast<int>(std::count_if(frames.begin(), frames.end(), [](const auto& f) { return f.frame.data[0] == 0; }));
}

// The network open: 10 ms passes until the block shows STATE 2.
void untilNetworkAOpen(BoardRig& rig) {
  ASSERT_GE(rig.passesUntil(kR10, 1000, [&] { return rig.getInt(kNet + "STATE") == 2; }), 0);
}

TEST(CanNetworkA, ComesUpAfterTheSettlingTimeAndRunsItsNodeServices) {
  BoardRig rig(withNetworks());
  const std::int64_t inited = nowNs();  // the start barrier was released as the rig started
  rig.passes(kR10, 250);
  EXPECT_TRUE(sentByController(kOwnHeartbeat).empty()) << "nothing on the bus before the settling time";
  EXPECT_EQ(rig.getInt(kNet + "STATE"), -1);
  untilNetworkAOpen(rig);
  rig.passes(kR10, 400);

  // Boot-up of node 101, then its heartbeat every second: pre-operational until the first start of
  // every node, operational after it.
  const auto heartbeats = sentByController(kOwnHeartbeat);
  ASSERT_GE(heartbeats.size(), 4u);
  EXPECT_GE(heartbeats[0].atNs - inited, 3'000'000'000);
  EXPECT_EQ(heartbeats[0].frame.length, 1);
  EXPECT_EQ(heartbeats[0].frame.data[0], 0x00);
  const std::vector<vx::can::LoggedFrame> producer(heartbeats.begin() + 1, heartbeats.end());
  for (std::int64_t gap : gapsMs(producer)) EXPECT_EQ(gap, 1000);
  EXPECT_EQ(producer.back().frame.data[0], 5);

  // SYNC every 10 ms (each ends a little later behind a frame that held the bus); the start of all
  // nodes (01 00) once a second, the first a second after the block's first pass with the network
  // open.
  const auto syncs = sentByController(0x80);
  ASSERT_GE(syncs.size(), 300u);
  for (std::int64_t gap : gapsMs(syncs)) ASSERT_NEAR(gap, 10, 1);
  EXPECT_EQ((syncs.back().atNs - syncs.front().atNs + 5'000'000) / 10'000'000, static_cast<std::int64_t>(syncs.size()) - 1);
  const auto starts = sentByController(0x000);
  ASSERT_GE(starts.size(), 3u);
  for (const auto& f : starts) {
    EXPECT_EQ(f.frame.length, 2);
    EXPECT_EQ(f.frame.data[0], 0x01);
    EXPECT_EQ(f.frame.data[1], 0x00);
  }
  for (std::int64_t gap : gapsMs(starts)) EXPECT_EQ(gap, 1000);
  EXPECT_NEAR(static_cast<double>(starts[0].atNs - syncs[0].atNs) / 1e6, 1000.0, 10.0);

  EXPECT_EQ(rig.svcInt(kNet + "STATE"), 2);
  EXPECT_EQ(rig.svcInt(kNet + "NMT_STATUS"), 5);
  EXPECT_TRUE(rig.svcFlag(kNet + "GRN_LED"));
  EXPECT_FALSE(rig.svcFlag(kNet + "RED_LED"));
  EXPECT_FALSE(rig.svcFlag(kNet + "BUS_OFF"));
  EXPECT_EQ(rig.svcInt(kNet + "RCV_MASK"), -1);
  EXPECT_GT(rig.svcReal(kNet + "CAN_LOAD"), 0.0f);
}

// A second start in the same process, as after a settings apply, times the node's heartbeat from
// its boot-up as the first start does, not from where the run before left its period.
TEST(CanNetworkA, EachStartTimesTheHeartbeatFromItsBootUp) {
  std::vector<std::int64_t> firstGapMs;
  for (int start = 1; start <= 2; ++start) {
    BoardRig rig(withNetworks());
    untilNetworkAOpen(rig);
    rig.passes(kR10, 250);  // boot-up, a heartbeat or two and part of a period more
    const auto heartbeats = sentByController(kOwnHeartbeat);
    ASSERT_GE(heartbeats.size(), 2u) << "start " << start;
    ASSERT_EQ(heartbeats[0].frame.data[0], 0x00) << "start " << start;
    firstGapMs.push_back(gapsMs(heartbeats)[0]);
  }
  EXPECT_NEAR(firstGapMs[0], 1000, 10);
  EXPECT_EQ(firstGapMs[1], firstGapMs[0]);
}

TEST(CanNetworkA, TheSetUpFillsTheDictionaryAndTheSortedIdentifierTable) {
  BoardRig rig(withNetworks());
  rig.writeInt("DRX11.CAN_DRVR.NODE_ID", 6);  // before the open, which takes it
  untilNetworkAOpen(rig);
  const CanOpenImage& r = COImagesApp[0];
  EXPECT_EQ(r.ControllerId, 0);
  EXPECT_EQ(r.NodeId, 101);
  EXPECT_EQ(r.BaudRate, 250) << "bit-rate code 1";
  EXPECT_EQ(r.TimerTick, 10000u);
  ASSERT_EQ(r.PdoIdCount, 100);
  for (int k = 0; k + 1 < 100; ++k) EXPECT_LE(IdTableA[k].cobId, IdTableA[k + 1].cobId) << k;
  EXPECT_EQ(IdTableA[99].cobId, 0xFFFFFFFFu);
  EXPECT_EQ(IdTableA[99].position, 255);
  EXPECT_EQ(Sdo1A.cobIdClientToServer, 0x665u);
  EXPECT_EQ(Sdo1A.cobIdServerToClient, 0x5E5u);
  EXPECT_EQ(ProducerHeartbeatTimeA, 1000);
  EXPECT_EQ(IdentityA.value[0], kMakerVendorId);

  // Each entry points at the dictionary object whose COB-ID it holds.
  for (int k = 0; k < 99; ++k) {
    const OdEntry& e = CANOpenACommProfileArea[IdTableA[k].position];
    if (e.dataType == kOdTypePdoComm) {
      EXPECT_EQ(static_cast<const PdoCommParameter*>(e.object)->cobId, IdTableA[k].cobId) << k;
      EXPECT_EQ(IdTableA[k].kind, e.index < 0x1800 ? 1 : 2) << k;
    }
  }
  // The units' COB-IDs as their blocks compute them, mirrored; their transmit PDOs on every SYNC.
  const struct {
    const char* unit;
    const char* shown;  // the unit's path, by which the tool names its variables
    int firstRx, firstTx;
  } units[] = {{"_ub164", "RX4_DATA.UNIT1", 28, 20},
               {"_ub165", "RX4_DATA.UNIT2", 32, 22},
               {"_ub166", "RX4_DATA.UNIT3", 36, 24},
               {"_ub167", "RX4_DATA.UNIT4", 40, 26},
               {"_ub168", "RX4_DATA.UNIT9", 44, 28}};
  for (const auto& u : units) {
    const std::string s = std::string(u.unit) + ".";
    for (int j = 0; j < 4; ++j) {
      const std::string pdo = "RXPDO" + std::to_string(j + 1);
      const std::int32_t cobId = rig.getInt(s + pdo + "_ID.I_ADD");
      EXPECT_EQ(rig.svcInt(std::string(u.shown) + "." + pdo + ".CAN_ID_OUT"), cobId) << s << pdo;
      EXPECT_EQ(RxPdoCommunicationTableA[u.firstRx + j].cobId, static_cast<std::uint32_t>(cobId));
      EXPECT_EQ(RxPdoCommunicationTableA[u.firstRx + j].transmissionType, 254);
    }
    for (int j = 0; j < 2; ++j) {
      const std::string pdo = "TXPDO" + std::to_string(j + 1);
      EXPECT_EQ(rig.getInt(s + pdo + ".CAN_ID_OUT"), rig.getInt(s + pdo + "_ID.I_ADD")) << s << pdo;
      EXPECT_EQ(TxPdoCommunicationTableA[u.firstTx + j].configured, 1u);
    }
  }
  // Unit 1's three client SDOs on its node.
  const auto node = static_cast<std::uint32_t>(rig.getInt("_ub164.RX4_NODE.I_NAME"));
  for (int k = 4; k < 7; ++k) {
    EXPECT_EQ(cSdoA[k].cobIdClientToServer, 0x600 + node);
    EXPECT_EQ(cSdoA[k].cobIdServerToClient, 0x580 + node);
    EXPECT_EQ(cSdoA[k].nodeId, node);
  }
  // The servo controllers by their rule: receive 0x180, 0x280, 0x380, 0x480, 0x1E0, 0x2E0, 0x3E0,
  // transmit 0x200, 0x300, 0x400, 0x500, 0x260 + node, each shown in MSG1IDOUT .. MSG12IDOUT.
  const std::uint32_t rx[] = {0x180, 0x280, 0x380, 0x480, 0x1E0, 0x2E0, 0x3E0};
  const std::uint32_t tx[] = {0x200, 0x300, 0x400, 0x500, 0x260};
  for (int d = 0; d < 4; ++d) {
    const std::string block = "DRX1" + std::to_string(d + 1) + ".CAN_DRVR.";
    const auto node = static_cast<std::uint32_t>(rig.svcInt(block + "NODE_ID"));
    EXPECT_EQ(node, d == 0 ? 6u : 12u + static_cast<std::uint32_t>(d) - 1u) << block;
    for (int k = 0; k < 7; ++k) {
      EXPECT_EQ(RxPdoCommunicationTableA[7 * d + k].cobId, rx[k] + node) << block << k;
      EXPECT_EQ(rig.svcInt(block + "MSG" + std::to_string(k + 1) + "IDOUT"), static_cast<std::int32_t>(rx[k] + node));
    }
    for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(TxPdoCommunicationTableA[5 * d + k].cobId, tx[k] + node) << block << k;
      EXPECT_EQ(rig.svcInt(block + "MSG" + std::to_string(k + 8) + "IDOUT"), static_cast<std::int32_t>(tx[k] + node));
    }
    EXPECT_EQ(cSdoA[d].cobIdClientToServer, 0x600u + node);
    EXPECT_EQ(cSdoA[d].cobIdServerToClient, 0x580u + node);
  }
  // Receive PDOs 49 .. 52 and transmit PDOs 31 .. 52 keep their words from before the set-up.
  EXPECT_EQ(RxPdoCommunicationTableA[48].configured, 0u);
  EXPECT_EQ(TxPdoCommunicationTableA[30].cobId, 0x0C000181u);
}

// Red flashes once per cycle at a warning level and stays on at bus-off, where green goes out.
TEST(CanNetworkA, TheIndicatorsShowErrorPassiveAndBusOff) {
  BoardRig rig(withNetworks());
  untilNetworkAOpen(rig);
  rig.passes(kR10, 150);
  vx::can::setErrorStatus(0, 0, 2);
  rig.passes(kR10, 2);
  std::vector<int> redPasses;
  for (int k = 0; k < 360; ++k) {
    rig.passes(kR10, 1);
    if (rig.getBool(kNet + "RED_LED")) redPasses.push_back(k);
    ASSERT_TRUE(rig.getBool(kNet + "GRN_LED")) << k;
  }
  ASSERT_EQ(redPasses.size(), 60u);
  // Three runs of 20 passes, 120 passes apart.
  for (std::size_t k = 0; k < redPasses.size(); ++k)
    EXPECT_EQ(redPasses[k], redPasses[0] + static_cast<int>(k / 20) * 120 + static_cast<int>(k % 20));
  EXPECT_TRUE(rig.svcFlag(kNet + "TX_WARN"));
  EXPECT_TRUE(rig.svcFlag(kNet + "TX_ERR"));
  EXPECT_FALSE(rig.svcFlag(kNet + "RX_WARN"));

  vx::can::setErrorStatus(0, 0, 3);
  rig.passes(kR10, 2);
  for (int k = 0; k < 240; ++k) {
    rig.passes(kR10, 1);
    ASSERT_TRUE(rig.getBool(kNet + "RED_LED")) << k;
    ASSERT_FALSE(rig.getBool(kNet + "GRN_LED")) << k;
  }
  EXPECT_TRUE(rig.svcFlag(kNet + "BUS_OFF"));
}

// The operator's reset input: one close, set-up and reopen for the whole 2 s pulse. The reopen
// runs within one step of the supervisor, between two passes of this rig, so the block sees the
// own node initialise again, send its boot-up and wait pre-operational for the next start of every
// node.
TEST(CanNetworkA, AResetFromTheSheetReopensTheNetworkOnce) {
  BoardRig rig(withNetworks());
  untilNetworkAOpen(rig);
  rig.passes(kR10, 200);
  ASSERT_EQ(bootUps(), 1);
  const auto* latch = static_cast<const BoolWord*>(HiddenWordOf("DRVRS_NTW.RST_LATCH", kTypeBool));
  ASSERT_NE(latch, nullptr);
  rig.write("CNFG_CAN1.RST_OR.IN_2", true);
  std::vector<std::int32_t> nmt;
  bool latched = false;
  for (int k = 0; k < 400; ++k) {
    rig.passes(kR10, 1);
    const std::int32_t state = rig.getInt(kNet + "NMT_STATUS");
    if (nmt.empty() || nmt.back() != state) nmt.push_back(state);
    latched = latched || *latch == 1;
    ASSERT_EQ(rig.getInt(kNet + "STATE"), 2) << k;
  }
  EXPECT_TRUE(latched);
  rig.write("CNFG_CAN1.RST_OR.IN_2", false);
  rig.passes(kR10, 300);
  EXPECT_EQ(*latch, 0) << "the request has ended";
  EXPECT_EQ(nmt, (std::vector<std::int32_t>{5, 0, 127, 5})) << "operational, initialising, pre-operational, operational";
  EXPECT_EQ(bootUps(), 2) << "one boot-up for the reopen";
  EXPECT_EQ(rig.svcInt(kNet + "STATE"), 2);
  EXPECT_EQ(rig.svcInt(kNet + "NMT_STATUS"), 5);
}

// An open that fails leaves the network closed, and it reads closed: no retry before a reset.
TEST(CanNetworkA, AFailedOpenReadsClosed) {
  BoardRig rig(withNetworks());
  rig.setInt(kNet + "NODE_ID", 0);  // out of its range, as a damaged settings file may hold it
  rig.passes(kR10, 600);
  EXPECT_EQ(rig.svcInt(kNet + "STATE"), -1);
  EXPECT_EQ(rig.svcInt(kNet + "NMT_STATUS"), -1);
  EXPECT_TRUE(rig.svcFlag(kNet + "BUS_OFF"));
  EXPECT_FALSE(rig.svcFlag(kNet + "GRN_LED"));
  EXPECT_EQ(COImagesApp[0].Open, 0);
  for (const auto& f : vx::can::frameLog(0)) EXPECT_NE(f.from, nullptr) << "the controller sent " << f.frame.cobId;
}

// A message of a servo controller or an actuator unit is taken only with every byte its decoding
// reads: with exactly those its last field shows, and one byte short it is not taken at all, where
// taking it would have shown that field with its last byte as zero. The controller's DRX11 and
// actuator unit 1 in use (the five units decode alike); the frames come from nodes that send
// nothing else.
TEST(CanNetworkA, AMessageIsTakenWithExactlyTheBytesItsDecodingReads) {
  BoardRig rig(withNetworks());
  rig.writeInt("CNFG_DRIVER.TYPE_DRVR_SEL.IN_1", 8);   // a DRX on CAN
  rig.writeInt("CNFG_DRIVER.TYPE_DRVR_SEL.IN_2", 12);  // driven by DRX11
  rig.write("CNFG_RX4.ENA_RX4_CAN.IN", true);
  rig.write("CNFG_RX4.NODE_RO.IN_1", true);
  ASSERT_GE(rig.passesUntil(kR160, 100, [&] { return !rig.getBool("MASTER.IO_LOCK_OR_PWR.B_NAME"); }), 0);
  untilNetworkAOpen(rig);
  ASSERT_GE(rig.passesUntil(kR10, 100, [&] { return COImagesApp[0].NmtState == kNmtOperational; }), 0);
  rig.passes(kR160, 2);
  ASSERT_TRUE(rig.svcFlag("CNFG_DRX.DRX11_USED.B_NAME"));
  ASSERT_TRUE(rig.svcFlag("CNFG_RX4.RX4_1_USED.B_NAME"));

  sim::CanOpenNode drx(0, 11), unit(0, 1);
  const struct {
    sim::CanOpenNode* from;
    std::uint16_t cobId;
    int bytes;
    const char* lastField;
    std::int32_t shown;  // with byte k of the frame 0x21 + k
  } cases[] = {
      {&drx, 0x3EB, 2, "DRX11.CAN_DRVR.EXC_FLT", 1},          // the fault word's bit 13
      {&unit, 0x181, 8, "RX4_DATA.UNIT1.ID2418.IOUT", 0x2827},
      {&unit, 0x281, 6, "RX4_DATA.UNIT1.ID241B.IOUT", 0x2625},
      {&unit, 0x381, 7, "RX4_DATA.UNIT1.ID2421.IOUT", 0x27},
      {&unit, 0x481, 4, "RX4_DATA.UNIT1.ID2423.IOUT", 0x2423},
  };
  const auto frame = [](int bytes, std::uint8_t first) {
    std::vector<std::uint8_t> data;
    for (int k = 0; k < bytes; ++k) data.push_back(static_cast<std::uint8_t>(first + k));
    return data;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lastField);
    ASSERT_NE(rig.svcInt(c.lastField), c.shown);
    c.from->sendFrame(c.cobId, frame(c.bytes, 0x21));
    ASSERT_GE(rig.passesUntil(kR10, 5, [&] { return rig.svcInt(c.lastField) == c.shown; }), 0) << "not taken";
    // Within the unit's 100 ms time-out, which would zero its fields.
    c.from->sendFrame(c.cobId, frame(c.bytes - 1, 0x41));
    rig.passes(kR10, 3);
    EXPECT_EQ(rig.svcInt(c.lastField), c.shown) << "a frame one byte short was taken";
  }
}

}  // namespace
