// The remote I/O nodes of network B through their node blocks and the chassis supervisor, on the
// simulated bus in virtual time: what the controller sends the analog nodes, the output lock, a
// reset of the network, the link and error supervision with their alarm entries, a lost RTD node, an
// RTD event's set point capped by its range, an RTD channel back from its fault, and the event log's
// line of a remote input's trip.
// Values go through the service protocol by full name; frames come from the bus log.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "canopen/canopen_networks.h"
#include "data/namedwords.h"
#include "drivers/VornHwDepend.h"
#include "image/canbus.h"
#include "image/emulator.h"
#include "tests/board/event_log_task.h"
#include "tests/board/network_b.h"

namespace {

using namespace board;

constexpr std::uint32_t kModuleCodes[5] = {0x6001, 0x6001, 0x1001, 0x5001, 0x4001};

std::uint16_t cob(int base, int node) { return static_cast<std::uint16_t>(base + node); }

// A node of network B (1 .. 5 with id = number) that, while it talks, sends its received messages
// every 100 ms: the analog nodes their readbacks (0x480 + id) and two input messages, the RTD node
// its two channel messages.
struct NodePeer {
  int number;
  sim::CanOpenNode node;
  std::vector<std::uint16_t> messages;
  bool talking = true;

  explicit NodePeer(int n) : number(n), node(1, static_cast<std::uint8_t>(n)) {
    fillRemoteNode(node, kModuleCodes[n - 1]);
    if (n <= 2) messages = {cob(0x480, n), cob(0x280, n), cob(0x380, n)};
    if (n == 3) messages = {cob(0x280, n), cob(0x380, n)};
    for (std::uint16_t cob : messages) node.addTransmitPdo(cob, std::vector<std::uint8_t>(8, 0), 0);
    node.powerOn();
  }
  void send() {
    if (!talking) return;
    for (std::uint16_t cob : messages) node.sendPdo(cob);
  }
  // The data of one message: four 16-bit words, little-endian.
  void words(std::uint16_t cob, std::uint16_t w0, std::uint16_t w1 = 0, std::uint16_t w2 = 0, std::uint16_t w3 = 0) {
    std::vector<std::uint8_t> d;
    for (std::uint16_t w : {w0, w1, w2, w3}) {
      d.push_back(static_cast<std::uint8_t>(w & 0xFF));
      d.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    node.setTransmitData(cob, d);
  }
};

struct RemoteNodes : ::testing::Test {
  BoardRig rig{withNetworks()};
  std::vector<std::unique_ptr<NodePeer>> peers;
  int pass = 0;
  EventLogTask log;

  void SetUp() override { log.start(); }
  void TearDown() override { log.stop(); }
  std::vector<std::string> logLines(const std::string& part) { return log.lines(part); }

  // 20 ms passes, the talking nodes' messages going out every fifth; the time of each pass (at the
  // start of the 5 ms tick that runs it).
  std::vector<std::int64_t> passTimes;
  void passes(int n) {
    for (int k = 0; k < n; ++k) {
      if (pass++ % 5 == 0)
        for (auto& p : peers) p->send();
      rig.passes(kR20, 1);
      passTimes.push_back(vx::Emulator::instance()->nowNs() - kTickNs);
    }
  }
  // Passes until `done`, at most `limit`: the passes it took, or -1.
  template <class Done>
  int passesUntil(int limit, Done done) {
    for (int n = 0; n <= limit; ++n) {
      if (done()) return n;
      if (n < limit) passes(1);
    }
    return -1;
  }
  NodePeer& peer(int n) {
    for (auto& p : peers)
      if (p->number == n) return *p;
    ADD_FAILURE() << "no node " << n;
    return *peers.front();
  }
  static std::string node(int n) {
    static const char* const kBlocks[5] = {"ZN_NODE1_AIO.", "ZN_NODE2_AIO.", "ZN_NODE3_RTD_8C.", "ZN_NODE4_BI.",
                                           "ZN_NODE5_BO."};
    return kB + kBlocks[n - 1];
  }
  // The remote network in use and these nodes enabled, configured, started and active.
  void start(std::initializer_list<int> nodes) {
    rig.write(kB + "USE_ZN.IN", true);
    for (int n : nodes) {
      peers.push_back(std::make_unique<NodePeer>(n));
      rig.write(kB + "ZN" + std::to_string(n) + "_ENA.IN", true);
    }
    untilOpen(rig, kB + "CAN2_NTW1.");
    for (int n : nodes) {
      ASSERT_GE(passesUntil(2000, [&] { return rig.getBool(node(n) + "ACTIVE"); }), 0) << "node " << n;
      ASSERT_EQ(peer(n).node.state(), 5);
      EXPECT_FALSE(rig.getBool(node(n) + "CFG_FAULT")) << "node " << n;
    }
  }
  // Output 1 of node 1 forced to this current by the operator: forcing enabled, the current
  // entered, the go-to command.
  void force(float mA) {
    // The tool names the channel's inner variables under the instance; the tables under _ub86.
    const std::string ch = "ZN1_AIO.CNFG_AO_1.", ub = "_ub86.";
    ASSERT_GE(passesUntil(1600, [&] { return !rig.getBool("MASTER.IO_LOCK_OR_PWR.B_NAME"); }), 0);
    rig.write(ch + "FORCE_EN.IN", true);
    passes(16);
    ASSERT_TRUE(rig.svcFlag(ch + "FRC_ENBL.LATCH_R"));
    rig.write(ch + "ENTR_SETPT.TUNE", mA);
    rig.write("CNFG_AO.AO_FORCE_RATE.TUNE", 25.0f);
    passes(8);
    rig.write(ch + "COMMANDS.IN_5", true);
    ASSERT_GE(passesUntil(400, [&] { return rig.getReal(ub + "FORCE_SETPT.RAMP") == mA; }), 0);
    passes(16);
  }
};

// Node 1's output 1 forced to 12.0 mA (output 2 at its 4.0 mA): every 100 ms the node gets its
// transmit PDO 0x501 with 00 30 00 10 and a watchdog byte five 20 ms frames on from the last one;
// the readback the node echoes keeps the channel sound, a readback of 0 faults it on the sixth pass.
TEST_F(RemoteNodes, AForcedOutputGoesToTheNodeAndAMissingReadbackFaultsOnTheSixthPass) {
  start({1});
  NodePeer& p = peer(1);
  p.words(cob(0x480, 1), 0x3000, 0x1000);  // the node reads back what it is told
  force(12.0f);
  EXPECT_EQ(rig.svcReal("ZN1_AIO.AO_1.DISPLAY"), 12.0f);
  EXPECT_EQ(rig.svcReal("ZN1_AIO.AO_2.DISPLAY"), 4.0f);
  vx::can::clearLog(1);
  passes(25);
  const auto pdos = sent(1, 0x501);
  ASSERT_EQ(pdos.size(), 5u) << "one PDO per 100 ms";
  for (std::size_t k = 0; k < pdos.size(); ++k) {
    const vx::can::Frame& f = pdos[k].frame;
    ASSERT_EQ(f.length, 5);
    EXPECT_EQ(std::vector<int>(f.data, f.data + 4), (std::vector<int>{0x00, 0x30, 0x00, 0x10})) << k;
    if (k > 0) {
      EXPECT_EQ(pdos[k].atNs - pdos[k - 1].atNs, 100'000'000) << k;
      EXPECT_EQ(f.data[4], static_cast<std::uint8_t>(pdos[k - 1].frame.data[4] + 5)) << "the watchdog byte";
    }
  }
  EXPECT_EQ(rig.svcReal("ZN1_AIO.AO_1.RDBK_MA"), 12.0f);
  EXPECT_FALSE(rig.svcFlag("ZN1_AIO.AO_1.FAULT"));

  p.words(cob(0x480, 1), 0, 0x1000);
  ASSERT_GE(passesUntil(20, [&] { return rig.getReal("ZN1_AIO.AO_1.RDBK_MA") == 0.0f; }), 0);
  int low = 1;  // the pass that took the readback of 0
  while (!rig.getBool("ZN1_AIO.AO_1.FAULT") && low < 20) {
    passes(1);
    ++low;
  }
  EXPECT_EQ(low, 6);
  EXPECT_TRUE(rig.svcFlag("ZN1_AIO.AO_1.FAULT"));
  EXPECT_FALSE(rig.svcFlag("ZN1_AIO.AO_2.FAULT"));
}

// The output lock with nodes 1 and 2 running (node 1's output 1 forced to 12 mA, node 2 at its
// 4 mA): in the 20 ms pass that first sees it, both output words are 0 and each running node is sent
// one NMT command to enter pre-operational; nothing is sent to the nodes not running, and no
// further command or PDO follows while the lock stands.
TEST_F(RemoteNodes, TheOutputLockStopsEachRunningNodeOnceAndZeroesTheWordsInTheSamePass) {
  start({1, 2});
  peer(1).words(cob(0x480, 1), 0x3000, 0x1000);
  peer(2).words(cob(0x480, 2), 0x1000, 0x1000);
  force(12.0f);
  vx::can::clearLog(1);
  passes(5);
  const auto node2 = sent(1, 0x502);
  ASSERT_FALSE(node2.empty());
  const std::uint8_t* data = node2.back().frame.data;
  EXPECT_EQ(std::vector<int>(data, data + 4), (std::vector<int>{0x00, 0x10, 0x00, 0x10})) << "node 2 sends its own outputs";
  std::int32_t* words[2] = {};
  BindHiddenWord(words[0], "ZN1_AIO.AO_1.OUT_WORD", kTypeInt);
  BindHiddenWord(words[1], "ZN2_AIO.AO_1.OUT_WORD", kTypeInt);
  ASSERT_TRUE(words[0] != nullptr && words[1] != nullptr);
  ASSERT_EQ(*words[0], 0x3000);
  ASSERT_EQ(*words[1], 0x1000);

  vx::can::clearLog(1);
  QMIO_AssertIOLock();
  passes(1);
  EXPECT_EQ(*words[0], 0);
  EXPECT_EQ(*words[1], 0);
  for (int n = 1; n <= 5; ++n)
    EXPECT_EQ(nmtTo(n), n <= 2 ? std::vector<int>{0x80} : std::vector<int>{}) << "node " << n;
  passes(50);
  for (int n = 1; n <= 2; ++n) {
    EXPECT_EQ(nmtTo(n), std::vector<int>{0x80}) << "node " << n;
    EXPECT_EQ(peer(n).node.state(), 127);
  }
  EXPECT_TRUE(sent(1, 0x501).empty() && sent(1, 0x502).empty());
  QMIO_UnAssertIOLock();
}

// A reset of network B by hand, held for 2 s: one close and reopen (one boot-up of the own node),
// one reset command to each of the five nodes, and the own node back in operational once it has
// been out of it for 2.0 s (the 160 ms delay's fourteenth pass) and its start trigger has dropped
// for the 1.0 s pulse.
TEST_F(RemoteNodes, AResetReopensOnceResetsAllFiveNodesAndTheOwnNodeIsBackAfterThreeSeconds) {
  start({1});
  ASSERT_EQ(rig.svcInt(kB + "CAN2_NTW1.NMT_STATUS"), 5);
  const auto now = [] { return vx::Emulator::instance()->nowNs(); };
  const std::int64_t before = now();
  rig.write(kB + "RST_OR.IN_2", true);
  // When the own node left operational, when its restart pulse began and ended, and when it was
  // operational again.
  std::int64_t left = 0, pulse = 0, pulseEnd = 0, back = 0;
  for (int k = 0; k < 250 && back == 0; ++k) {
    if (k == 100) rig.write(kB + "RST_OR.IN_2", false);
    passes(1);
    const bool operational = rig.getInt(kB + "CAN2_NTW1.NMT_STATUS") == 5;
    const bool pulsing = rig.getBool(kB + "PULSE_OS.ONE_SHOT");
    if (left == 0 && !operational) left = now();
    if (left != 0 && pulse == 0 && pulsing) pulse = now();
    if (pulse != 0 && pulseEnd == 0 && !pulsing) pulseEnd = now();
    if (pulseEnd != 0 && operational) back = now();
  }
  rig.write(kB + "RST_OR.IN_2", false);
  ASSERT_NE(back, 0) << "the own node operational again";
  int reopens = 0;
  for (const auto& f : sent(1, 0x764)) reopens += f.atNs > before ? 1 : 0;
  EXPECT_EQ(reopens, 1) << "one boot-up of the own node";
  EXPECT_EQ(nmtTo(1, before), (std::vector<int>{0x81, 0x01})) << "node 1 reset, and started once the own node is back";
  for (int n = 2; n <= 5; ++n) EXPECT_EQ(nmtTo(n, before), std::vector<int>{0x81}) << "node " << n;
  // The delay counts 0.16 s passes and the 20 ms group sees its output one 160 ms frame late; the
  // pulse counts 0.02 s passes in float32; the trigger goes through the 10 ms group to the
  // network block's next pass.
  constexpr std::int64_t kMs = 1'000'000;
  EXPECT_GE(pulse - left, 2000 * kMs);
  // Fourteen 0.16 s passes, begun up to one frame after the node left and seen a frame late.
  EXPECT_LE(pulse - left, (14 + 2) * 160 * kMs);
  EXPECT_GE(pulseEnd - pulse, 1000 * kMs);
  EXPECT_LE(pulseEnd - pulse, 1020 * kMs);
  EXPECT_LE(back - pulseEnd, 60 * kMs);
  EXPECT_EQ(rig.svcInt(kB + "CAN2_NTW1.STATE"), 2);
}

// Every node silent: the link error 400 ms after the last frame (the 20th pass of the port-status
// block past the one that saw it), and in the next 80 ms frame the remote alarm summary's entry 87
// with its line in the event log.
TEST_F(RemoteNodes, AllNodesSilentRaiseTheLinkErrorAndAlarmEntry87) {
  start({1});
  const std::string line = "CLVN_ALMS.SUMMARY.SEL_87,CAN2 Communication Link Error,,500";
  const std::size_t logged = logLines(line).size();
  // The link faults of the silent bus before the start cleared by hand, with the summaries.
  rig.write(kB + "CAN2_RST.IN_4", true);
  passes(8);
  rig.write(kB + "CAN2_RST.IN_4", false);
  passes(8);
  ASSERT_FALSE(rig.svcFlag(kB + "CAN2_P_STAT.LNK_ERR"));
  ASSERT_FALSE(rig.svcFlag("CLVN_ALMS.SUMMARY.SEL_87"));
  peer(1).talking = false;
  peer(1).node.setSdoSilent(true);
  for (int k = 0; k < 100 && !rig.getBool(kB + "CAN2_P_STAT.LNK_ERR"); ++k) passes(1);
  std::int64_t lastFrame = 0;
  for (const vx::can::LoggedFrame& f : vx::can::frameLog(1))
    if (f.from != nullptr) lastFrame = f.atNs;
  // The first pass after the last frame sees it and starts the silence; each later one adds 20 ms.
  int after = 0;
  for (std::int64_t t : passTimes) after += t > lastFrame ? 1 : 0;
  EXPECT_EQ((after - 1) * 20, 400);
  EXPECT_TRUE(rig.getBool(kB + "CAN2_P_STAT.LNK_ALM"));
  EXPECT_TRUE(rig.getBool(kB + "CAN2_FLT.AND"));
  EXPECT_FALSE(rig.getBool("CLVN_ALMS.SUMMARY.SEL_87"));
  rig.passes(kR80, 1);
  EXPECT_TRUE(rig.svcFlag("CLVN_ALMS.SUMMARY.SEL_87"));
  EXPECT_TRUE(rig.svcFlag("CLVN_ALMS.CAN2_LINK_LOST.B_NAME"));
  EXPECT_EQ(logLines(line).size(), logged + 1);
}

// The CAN controller of network B at receive warning level: RX_WARN only, and no fault however
// long it stands. At receive error-passive: RX_ERR and the CANopen error flag, and the fault (and
// alarm entry 88) on the 26th 80 ms pass that sees the flag, when 25 float steps of 0.08 s have
// reached the 2.0 s delay.
TEST_F(RemoteNodes, AReceiveErrorPassiveRaisesTheFaultOnThe26thPassAWarningNever) {
  start({1});
  vx::can::setErrorStatus(1, 1, 0);
  rig.passes(kR80, 40);
  EXPECT_TRUE(rig.svcFlag(kB + "CAN2_NTW1.RX_WARN"));
  EXPECT_FALSE(rig.svcFlag(kB + "CAN2_NTW1.RX_ERR"));
  EXPECT_FALSE(rig.svcFlag(kB + "COPEN_ERRS.OR"));
  EXPECT_FALSE(rig.svcFlag("CLVN_ALMS.COPEN_FAULT.B_NAME"));

  vx::can::setErrorStatus(1, 2, 0);
  // The delay shows 0 while idle and 1 whole second left from the first pass that sees the flag.
  ASSERT_EQ(rig.getInt("CLVN_ALMS.ERR_DELAY.R_TIME"), 0);
  int seen = 0;
  for (int k = 0; k < 60 && !rig.getBool("CLVN_ALMS.COPEN_FAULT.B_NAME"); ++k) {
    rig.passes(kR80, 1);
    if (seen > 0 || rig.getInt("CLVN_ALMS.ERR_DELAY.R_TIME") == 1) ++seen;
  }
  EXPECT_EQ(seen, 26);
  EXPECT_TRUE(rig.svcFlag(kB + "CAN2_NTW1.RX_ERR"));
  EXPECT_TRUE(rig.svcFlag(kB + "COPEN_ERRS.OR"));
  EXPECT_TRUE(rig.svcFlag("CLVN_ALMS.COPEN_FAULT.B_NAME"));
  rig.passes(kR80, 1);
  EXPECT_TRUE(rig.svcFlag("CLVN_ALMS.SUMMARY.SEL_88"));
  vx::can::setErrorStatus(1, 0, 0);
}

// The RTD node configured with channel 1's default sensor (100 ohm, curve E: sensor word 0x101)
// reads 25.0 C from its word 0x0190; once it falls silent and its node block has lost it, the
// channel reads the sensor's fail temperature, 850 C.
TEST_F(RemoteNodes, ALostRtdNodeReadsItsSensorsFailTemperature) {
  rig.write(kB + "USE_DEG_F.IN", false);
  start({3});
  std::int32_t* sensor = nullptr;
  BindHiddenWord(sensor, "ZN3_RTD.RTD_1.DEV", kTypeInt);
  ASSERT_NE(sensor, nullptr);
  EXPECT_EQ(*sensor, 0x101);
  EXPECT_EQ(peer(3).node.object(0x2269, 1), std::vector<std::uint8_t>{0x01}) << "the word's low byte, the object's size";
  peer(3).words(cob(0x280, 3), 0x0190, 0x0190, 0x0190, 0x0190);
  ASSERT_GE(passesUntil(500, [&] { return rig.getReal("ZN3_RTD.RTD_1.ZN_RTD") == 25.0f; }), 0);
  EXPECT_EQ(rig.svcReal("ZN3_RTD.RTD1.A_SW"), 25.0f);
  EXPECT_FALSE(rig.svcFlag("ZN3_RTD.RTD_1.FAULT"));

  peer(3).talking = false;
  peer(3).node.setSdoSilent(true);
  const auto& lost = *static_cast<const BoolWord*>(HiddenWordOf("ZN_NODE3_RTD_8C.COMM_LOST", kTypeBool));
  ASSERT_GE(passesUntil(100, [&] { return lost == 1; }), 0);
  ASSERT_GE(passesUntil(500, [&] { return rig.getReal("ZN3_RTD.RTD_1.ZN_RTD") == 850.0f; }), 0);
  EXPECT_EQ(rig.svcReal("ZN3_RTD.RTD1.A_SW"), 850.0f);
  EXPECT_TRUE(rig.svcFlag("ZN3_RTD.RTD_1.FAULT"));
  EXPECT_FALSE(rig.svcFlag(node(3) + "ACTIVE"));
}

// RTD channel 1 in degrees F (the default) with a range of 150 C and level 2 set to trip, enabled at
// standstill: the set point in force is the level, capped by the range in degrees F (302 F), so a
// bearing at 70 C (158 F) under a 230 F trip runs on, and one at 155 C (311 F) trips under a level
// of 400 F.
TEST_F(RemoteNodes, AnRtdEventIsCappedByItsRangeInDegreesF) {
  start({3});
  const std::string ch = "ZN3_RTD.CNFG_RTD_1.", ev = "ZN3_RTD.RTD_1_EVENT.";
  rig.write(ch + "RANGE_HI.IN", 150.0f);
  rig.write(ev + "SPEED_ENA_IN", svc::Value::integer(-1));
  rig.write(ev + "SPDENA_HYSTER", 0.0f);
  rig.write(ev + "USE_SP2_IN", true);
  rig.write(ev + "TRIP_SP2_IN", true);
  rig.write(ev + "ALM_SP2_IN", 230.0f);
  peer(3).words(cob(0x280, 3), 0x0460);
  // A control reset clears what the event latched before the node was active.
  rig.setBool("RESET.DEBUG_RST.TRIGGER", true);
  passes(80);
  rig.setBool("RESET.DEBUG_RST.TRIGGER", false);
  passes(40);
  ASSERT_EQ(rig.svcReal("ZN3_RTD.RTD1.A_SW"), 158.0f);
  passes(250);  // past the 2 s delay
  EXPECT_EQ(rig.svcReal(ev + "ALM_SP2_OUT"), 230.0f);
  EXPECT_FALSE(rig.svcFlag(ev + "TRIP_LVL2_OUT"));

  rig.write(ev + "ALM_SP2_IN", 400.0f);
  peer(3).words(cob(0x280, 3), 0x09B0);
  ASSERT_GE(passesUntil(500, [&] { return rig.svcFlag(ev + "TRIP_LVL2_OUT"); }), 0);
  EXPECT_EQ(rig.svcReal("ZN3_RTD.RTD1.A_SW"), 311.0f);
  EXPECT_EQ(rig.svcReal(ev + "ALM_SP2_OUT"), 302.0f);
}

// RTD channel 1 in degrees C as a bearing temperature with a 10 s filter and a level-2 trip at
// 140 C after 2 s, the bearing steady at 100 C, through the channel faults that end with the
// sensor reading well again: a reading of 400 C above its 150 C range for 15 s, then 100 C again and
// a control reset that clears the latched range fault; or the node's fault bit on words of 400 C for
// 15 s, then healthy words, when the fault drops by itself. While faulted the filtered value climbs
// and the event is held off; in the pass the fault clears the value reads the sensor again, so the
// event never counts its delay on what the filter kept of the fault: no trip, no remote trip
// shutdown. A real reading above the trip level still trips.
TEST_F(RemoteNodes, AnRtdChannelReadsItsSensorOnceItsFaultClears) {
  rig.write(kB + "USE_DEG_F.IN", false);
  start({3});
  const std::string ch = "ZN3_RTD.CNFG_RTD_1.", ev = "ZN3_RTD.RTD_1_EVENT.", value = "ZN3_RTD.RTD1.A_SW";
  constexpr std::uint16_t kHealthy = 0x0640, kWild = 0x1900;  // 100 C, 400 C
  rig.write(ch + "FUNCT.IN", svc::Value::integer(9));  // bearing temperature 1
  rig.write(kB + "CNFG_LIVE.IN", true);
  ASSERT_GE(passesUntil(100, [&] { return rig.svcInt(ch + "FUNCT_OUT") == 9; }), 0);
  rig.write(kB + "CNFG_LIVE.IN", false);
  rig.write(ev + "SPEED_ENA_IN", svc::Value::integer(-1));
  rig.write(ev + "SPDENA_HYSTER", 0.0f);
  rig.write(ev + "USE_SP2_IN", true);
  rig.write(ev + "TRIP_SP2_IN", true);
  rig.write(ev + "ALM_SP2_IN", 140.0f);
  rig.write(ev + "ALM_DLY_IN", 2.0f);
  peer(3).words(cob(0x280, 3), kHealthy);
  const auto reset = [&](int from, int k) {
    if (k == from) rig.setBool("RESET.DEBUG_RST.TRIGGER", true);
    if (k == from + 80) rig.setBool("RESET.DEBUG_RST.TRIGGER", false);
  };
  const struct {
    const char* what;
    float rangeHi;
    std::uint16_t faulted;  // the word while faulted
    bool latched;           // the fault is a range latch that takes the reset
  } rows[] = {
      {"above the range, then reset", 150.0f, kWild, true},
      {"the node's fault bit, then healthy", 1500.0f, static_cast<std::uint16_t>(0x8000 | kWild), false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    rig.write(ch + "RANGE_HI.IN", r.rangeHi);
    rig.write(ch + "CH_FILTR.IN", 0.0f);
    passes(100);
    for (int k = 0; k < 120; ++k) reset(0, k), passes(1);
    rig.write(ch + "CH_FILTR.IN", 10.0f);
    passes(20);
    ASSERT_FALSE(rig.svcFlag(ch + "CHN_FLT_OUT"));
    ASSERT_EQ(rig.svcReal(value), 100.0f);
    ASSERT_FALSE(rig.svcFlag(ev + "TRIP_LVL2_OUT"));
    ASSERT_FALSE(rig.getBool("SHUTDOWNS.SD_36.B_ALARM"));

    peer(3).words(cob(0x280, 3), r.faulted);
    passes(750);
    ASSERT_TRUE(rig.svcFlag(ch + "CHN_FLT_OUT"));
    ASSERT_GT(rig.svcReal(value), 300.0f);
    ASSERT_FALSE(rig.svcFlag(ev + "TRIP_LVL2_OUT"));

    peer(3).words(cob(0x280, 3), kHealthy);
    int cleared = -1;
    for (int k = 0; k < 200 && cleared < 0; ++k) {
      if (r.latched) reset(50, k);
      passes(1);
      if (!rig.svcFlag(ch + "CHN_FLT_OUT")) cleared = k;
    }
    ASSERT_GE(cleared, 0) << "the fault never cleared";
    EXPECT_EQ(rig.svcReal(value), 100.0f);
    for (int k = cleared + 1; k < 500; ++k) {
      if (r.latched) reset(50, k);
      passes(1);
    }
    EXPECT_EQ(rig.svcReal(value), 100.0f);
    EXPECT_FALSE(rig.svcFlag(ev + "TRIP_LVL2_OUT"));
    rig.passes(kR80, 1);
    EXPECT_FALSE(rig.getBool("SHUTDOWNS.SD_36.B_ALARM"));
  }

  // 145 C is a real high reading: the trip latches after the 2 s delay and shuts the unit down.
  rig.write(ch + "CH_FILTR.IN", 0.0f);
  peer(3).words(cob(0x280, 3), 0x0910);
  EXPECT_GE(passesUntil(200, [&] { return rig.svcFlag(ev + "TRIP_LVL2_OUT"); }), 100);
  EXPECT_GE(passesUntil(20, [&] { return rig.getBool("SHUTDOWNS.SD_36.B_ALARM"); }), 0);
}

// A message after some 25 days of silence, its age one pass short of the mark for none at all,
// still joins the node's mean interval with all of its age.
TEST_F(RemoteNodes, AMessageAfterWeeksOfSilenceJoinsTheMeanInterval) {
  start({1});
  auto* const ageWord = static_cast<std::int32_t*>(HiddenWordOf("ZN_NODE1_AIO.AGE_1", kTypeInt));
  const auto* const rateWord = static_cast<const float*>(HiddenWordOf("ZN_NODE1_AIO.RATE_1", kTypeReal));
  ASSERT_NE(ageWord, nullptr);
  ASSERT_NE(rateWord, nullptr);
  std::int32_t& age = *ageWord;
  const float& rate = *rateWord;
  constexpr std::int32_t kLongest = 2147483640;  // the oldest age passes of 20 ms reach before the mark
  int tries = 0;
  do {
    age = kLongest;
    passes(1);
  } while (age != 0 && ++tries < 10);
  ASSERT_EQ(age, 0) << "no message taken";
  EXPECT_GT(rate, 2.0e8f);
}

// Node 1's first input as a generic input with its event set to trip, enabled at standstill: the
// node's word going from 12 to 20 mA (50 to 100 on the range, above both set points of 60 and 70)
// trips level 2 on the 102nd 20 ms pass of the condition, the remote trip summary latches entry 2
// in the next 80 ms frame, and the event log takes its line once.
TEST_F(RemoteNodes, ARemoteInputsTripReachesTheTripSummaryAndTheEventLog) {
  start({1});
  const std::string ch = "ZN1_AIO.CNFG_AI_1.", ev = "ZN1_AIO.AI_1_EVENT.";
  rig.write(ch + "GENERIC_INPUT_IN", true);
  rig.write(ev + "SPEED_ENA_IN", svc::Value::integer(-1));
  rig.write(ev + "SPDENA_HYSTER", 0.0f);
  rig.write(ev + "USE_SP2_IN", true);
  rig.write(ev + "TRIP_SP2_IN", true);
  peer(1).words(cob(0x280, 1), 0x3000);
  // A control reset clears what the input latched before the node was active.
  rig.setBool("RESET.DEBUG_RST.TRIGGER", true);
  passes(80);
  rig.setBool("RESET.DEBUG_RST.TRIGGER", false);
  passes(40);
  ASSERT_EQ(rig.svcReal(ch + "VALUE_OUT"), 50.0f);
  ASSERT_FALSE(rig.svcFlag(ch + "CHN_FLT_OUT"));
  ASSERT_FALSE(rig.getBool("_ub70.ALM_LVL2.A_COMPARE"));
  const std::string line = "CLVN_ALMS.TRIP_SUM.SEL_2,Node 1 AI_1 Level 2 Trip,,500";
  ASSERT_TRUE(logLines(line).empty());

  peer(1).words(cob(0x280, 1), 0x5000);
  ASSERT_GE(passesUntil(20, [&] { return rig.getBool("_ub70.ALM_LVL2.A_COMPARE"); }), 0);
  int condition = 1;  // the pass that compared above the set point
  while (!rig.getBool("_ub70.TRIP_LVL2.B_NAME") && condition < 200) {
    passes(1);
    ++condition;
    ASSERT_FALSE(rig.getBool("CLVN_ALMS.TRIP_SUM.SEL_2"));
  }
  EXPECT_EQ(condition, 102);
  EXPECT_TRUE(rig.svcFlag(ev + "TRIP_LVL2_OUT"));
  rig.passes(kR80, 1);
  EXPECT_TRUE(rig.svcFlag("CLVN_ALMS.TRIP_SUM.SEL_2"));
  EXPECT_EQ(logLines(line).size(), 1u);
}

// Node 1's first input steady at 12 mA (50 on its range) with a low trip at 45, through the ways its
// data can stop and come back: lost for 5 s and restarted by a control reset, or a gap of some
// 320 ms that only makes the node not active. While the node is silent the channel is faulted and
// its current reads 0 mA; in the pass the fault clears its value reads the input again, so the
// event block, no longer held off, never counts its delay on what the filter kept of the 0 mA: no
// trip, no remote trip shutdown, no event line. A real low value still trips.
TEST_F(RemoteNodes, ARemoteInputBackFromSilenceReadsItsInputOnceItsFaultClears) {
  start({1});
  const std::string ch = "ZN1_AIO.CNFG_AI_1.", ev = "ZN1_AIO.AI_1_EVENT.";
  const std::string line = "CLVN_ALMS.TRIP_SUM.SEL_2,Node 1 AI_1 Level 2 Trip,,500";
  rig.write(ch + "GENERIC_INPUT_IN", true);
  rig.write(ev + "SPEED_ENA_IN", svc::Value::integer(-1));
  rig.write(ev + "SPDENA_HYSTER", 0.0f);
  rig.write(ev + "USE_SP2_IN", true);
  rig.write(ev + "TRIP_SP2_IN", true);
  rig.write(ev + "INVERT_LVL2_IN", true);
  rig.write(ev + "ALM_SP2_IN", 45.0f);  // a 2 s filter keeps some 39 of a 320 ms gap's 0 mA
  peer(1).words(cob(0x280, 1), 0x3000);
  std::size_t trips = 0;
  const auto reset = [&](int from, int k) {
    if (k == from) rig.setBool("RESET.DEBUG_RST.TRIGGER", true);
    if (k == from + 80) rig.setBool("RESET.DEBUG_RST.TRIGGER", false);
  };
  const struct {
    const char* what;
    float filter, delay, latchMs;
    bool mask;
    int silent;  // passes without a message
    bool lost;   // so long that the node is lost and needs the reset
  } rows[] = {
      {"lost, 2 s filter, 2 s delay", 2.0f, 2.0f, 0.0f, false, 250, true},
      {"lost, no filter, no delay", 0.0f, 0.0f, 0.0f, false, 250, true},
      {"lost, spike mask, no delay", 0.0f, 0.0f, 0.0f, true, 250, true},
      {"320 ms gap, 2 s filter, no delay", 2.0f, 0.0f, 100.0f, false, 15, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    rig.write(ch + "CH_FILTR_C", r.filter);
    rig.write(ch + "HW_FLTR_MASK_IN", r.mask);
    rig.write(ev + "ALM_DLY_IN", r.delay);
    rig.write("ZN1_AIO.AI_1.LATCH_DLY", r.latchMs);
    passes(600);
    for (int k = 0; k < 120; ++k) reset(0, k), passes(1);
    ASSERT_FALSE(rig.svcFlag(ch + "CHN_FLT_OUT"));
    ASSERT_NEAR(rig.svcReal(ch + "VALUE_OUT"), 50.0f, 0.01f);
    ASSERT_FALSE(rig.svcFlag(ev + "TRIP_LVL2_OUT"));
    ASSERT_FALSE(rig.getBool("SHUTDOWNS.SD_36.B_ALARM"));

    // Silent from just after a message, so that a short gap leaves the node not active only.
    while (pass % 5 != 1) passes(1);
    trips = logLines(line).size();
    peer(1).talking = false;
    bool faulted = false;
    for (int k = 0; k < r.silent; ++k) {
      passes(1);
      faulted = faulted || rig.svcFlag(ch + "CHN_FLT_OUT");
    }
    for (std::uint16_t c : peer(1).messages) peer(1).node.sendPdo(c);
    peer(1).talking = true;
    int cleared = -1;
    for (int k = 0; k < 200 && cleared < 0; ++k) {
      if (r.lost) reset(50, k);
      passes(1);
      const bool fault = rig.svcFlag(ch + "CHN_FLT_OUT");
      if (faulted && !fault) cleared = k;
      faulted = faulted || fault;
    }
    ASSERT_GE(cleared, 0) << "the channel never faulted, or its fault never cleared";
    EXPECT_NEAR(rig.svcReal(ch + "VALUE_OUT"), 50.0f, 0.01f);
    for (int k = cleared + 1; k < 600; ++k) {
      if (r.lost) reset(50, k);
      passes(1);
    }
    EXPECT_NEAR(rig.svcReal(ch + "VALUE_OUT"), 50.0f, 0.01f);
    EXPECT_FALSE(rig.svcFlag(ev + "TRIP_LVL2_OUT"));
    rig.passes(kR80, 1);
    EXPECT_FALSE(rig.getBool("SHUTDOWNS.SD_36.B_ALARM"));
    EXPECT_EQ(logLines(line).size(), trips);
  }

  // 6 mA (12.5 on the range) is a low value: the trip latches after the 2 s delay.
  rig.write(ch + "CH_FILTR_C", 0.0f);
  rig.write(ev + "ALM_DLY_IN", 2.0f);
  peer(1).words(cob(0x280, 1), 0x1800);
  EXPECT_GE(passesUntil(200, [&] { return rig.svcFlag(ev + "TRIP_LVL2_OUT"); }), 100);
  EXPECT_GE(passesUntil(20, [&] { return rig.getBool("SHUTDOWNS.SD_36.B_ALARM"); }), 0);
  EXPECT_EQ(logLines(line).size(), trips + 1);
}

// The first input of a remote analog node serving a function, ranged 0 .. 300 and read at 12 mA
// (150), with a level-2 trip of that function's event at 280, enabled at standstill: the inlet
// pressure's fixed event (node 1) and a process-value event chosen by function number (node 2).
// The event caps its level at the channel's range, not at 0: 150 runs on, 290 trips the unit. With
// a low trip at 100 instead, the node falling silent faults the channel and holds the event off,
// though the value reads the 0 mA far below the range.
TEST_F(RemoteNodes, AnEventOnARemoteInputsFunctionTakesTheInputsRangeAndFault) {
  start({1, 2});
  const struct {
    int node;
    int function;
    const char* event;
    const char* shutdown;
  } rows[] = {
      {1, 12, "AI_EVENT.INLET_PRESS.", "SHUTDOWNS.SD_29.B_ALARM"},
      {2, 24, "AI_EVENT.PV1.", "SHUTDOWNS.SD_31.B_ALARM"},
  };
  rig.writeInt("AI_EVENT.PV1_SEL.IN", 24);
  for (const auto& r : rows) {
    const std::string ch = "ZN" + std::to_string(r.node) + "_AIO.CNFG_AI_1.", ev = r.event;
    rig.writeInt(ch + "FUNCT_C", r.function);
    rig.write(ch + "RANGE_HI_C", 300.0f);
  }
  rig.write(kB + "CNFG_LIVE.IN", true);
  rig.passes(kR160, 4);
  rig.write(kB + "CNFG_LIVE.IN", false);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.event);
    const std::string ch = "ZN" + std::to_string(r.node) + "_AIO.CNFG_AI_1.", ev = r.event;
    const auto trip = [&] { return rig.svcFlag(ev + "TRIP_LVL2_OUT"); };
    const auto shutdown = [&] {
      rig.passes(kR80, 1);
      return rig.getBool(r.shutdown);
    };
    const auto reset = [&] {
      rig.setBool("RESET.DEBUG_RST.TRIGGER", true);
      passes(80);
      rig.setBool("RESET.DEBUG_RST.TRIGGER", false);
      passes(40);
    };
    ASSERT_EQ(rig.svcInt(ch + "FUNCT_INT_OUT"), r.function);
    rig.write(ev + "SPEED_ENA_IN", svc::Value::integer(-1));
    rig.write(ev + "SPDENA_HYSTER", 0.0f);
    rig.write(ev + "USE_SP2_IN", true);
    rig.write(ev + "TRIP_SP2_IN", true);
    rig.write(ev + "ALM_SP2_IN", 280.0f);
    peer(r.node).words(cob(0x280, r.node), 0x3000);
    reset();  // what the event latched before the node was active
    ASSERT_NEAR(rig.svcReal(ch + "VALUE_OUT"), 150.0f, 0.01f);
    passes(250);  // past the 2 s delay
    EXPECT_EQ(rig.svcReal(ev + "ALM_SP2_OUT"), 280.0f);
    EXPECT_FALSE(trip());
    EXPECT_FALSE(shutdown());

    peer(r.node).words(cob(0x280, r.node), 0x4E00);  // 19.5 mA: 290.6
    EXPECT_GE(passesUntil(300, trip), 0);
    EXPECT_TRUE(shutdown());

    rig.write(ev + "INVERT_LVL2_IN", true);
    rig.write(ev + "ALM_SP2_IN", 100.0f);
    peer(r.node).words(cob(0x280, r.node), 0x3000);
    passes(50);
    reset();
    ASSERT_FALSE(trip());
    ASSERT_FALSE(shutdown());
    peer(r.node).talking = false;
    peer(r.node).node.setSdoSilent(true);
    ASSERT_GE(passesUntil(300, [&] { return rig.svcFlag(ch + "CHN_FLT_OUT"); }), 0);
    passes(250);
    EXPECT_LT(rig.svcReal(ch + "VALUE_OUT"), 0.0f);
    EXPECT_FALSE(trip());
    EXPECT_FALSE(shutdown());
  }
}

// Node 2's channels take the wizard's enable and function from their own tunables, by the names
// WIZ_ENA_IN and WIZ_FUNCT_C, in the configuration window; node 1's channels, whose wizard inputs
// come from the vibration wizard, have no such names.
TEST(RemoteAnalogNames, NodeTwosChannelsTakeTheWizardFunctionByTheirOwnNames) {
  BoardRig rig;
  const std::string ch = "ZN2_AIO.CNFG_AI_1.";
  rig.write(ch + "FUNCT_C", svc::Value::integer(6));
  rig.write(ch + "WIZ_FUNCT_C", svc::Value::integer(12));
  rig.write(kB + "CNFG_LIVE.IN", true);
  ASSERT_GE(rig.passesUntil(kR160, 4, [&] { return rig.getInt(appclock::pinVariable(ch + "FUNCT_INT_OUT")) == 6; }), 0);
  rig.write(ch + "WIZ_ENA_IN", true);
  EXPECT_GE(rig.passesUntil(kR160, 4, [&] { return rig.getInt(appclock::pinVariable(ch + "FUNCT_INT_OUT")) == 12; }), 0);
  EXPECT_EQ(rig.svcInt(ch + "FUNCT_INT_OUT"), 12);
  EXPECT_EQ(rig.svcInt("CLVN_OUTS.ZN_AI_FUNCT.LIST_9"), 12);
  EXPECT_EQ(rig.svcInt(ch + "WIZ_FUNCT_C"), 12);
  EXPECT_TRUE(rig.svcFlag(ch + "WIZ_ENA_IN"));
  rig.write(kB + "CNFG_LIVE.IN", false);
  svc::Value v;
  for (const char* name : {"ZN1_AIO.CNFG_AI_1.WIZ_ENA_IN", "ZN1_AIO.CNFG_AI_1.WIZ_FUNCT_C", "CNFG_AI.AI_01.WIZ_ENA_IN"})
    EXPECT_NE(rig.client().readByName(name, &v), 0) << name;
}

}  // namespace
