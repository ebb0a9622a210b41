// The peer-unit links: the controller polls the Tovrex generator-set control and the PXLR2
// load-control unit, simulated peers on the host, over Modbus TCP. The links connect to port 502
// of the configured addresses, which lead to the peers' own ports.
#include <string>
#include <vector>

#include "image/emulator.h"
#include "image/kernel.h"
#include "image/sockets.h"
#include "sim/modbus/tcppeer.h"
#include "tests/board/event_log_task.h"
#include "tests/support/board_rig.h"

namespace {

using namespace board;

constexpr int kFirst = 50000;
const std::string kTvrx = "IFACE_TVRX.";
const std::string kPxlr = "IFACE_PXLR2.";

// A peer unit serving from a task of the emulator until the test ends.
struct Peer {
  ModbusTcpPeer unit;
  vx::SEM_ID done = 0;
  Peer(int count, std::uint32_t address) : unit(kFirst, count) {
    vx::mapPeer({address, 502}, {0x7F000001, unit.port()});  // 127.0.0.1
  }
  void start(const char* name) {
    done = vx::semCCreate(vx::SEM_Q_FIFO, 0);
    vx::Emulator::instance()->spawn(name, 60, [this] {
      unit.run();
      vx::semGive(done);
    });
  }
  void stop() {
    unit.stop();
    if (done != 0) vx::semTake(done, vx::WAIT_FOREVER);
  }
  // Register k of the link's read.
  void set(int k, std::uint16_t value) { unit.setRegister(kFirst + k - 1, value); }
};

struct PeerLinks : ::testing::Test {
  BoardRig rig{RigOptions{.peerLinks = true}};
  Peer tovrex{135, 0x0A000005};  // 10.0.0.5
  Peer pxlr{76, 0x0A000006};     // 10.0.0.6
  EventLogTask log;

  // The link used, with unit id 1 at 10.0.0.last, as a configuration window leaves its lists:
  // the entries, the lists' copies and the names the link sheets read.
  void configure(const std::string& sheet, const std::string& use, int last) {
    const int entries[5] = {1, 10, 0, 0, last};
    for (int k = 1; k <= 5; ++k)
      for (const char* field : {"CONFIG_I.IN_", "CONFIG_I.LIST_"}) rig.setInt(sheet + field + std::to_string(k), entries[k - 1]);
    rig.setInt(sheet + "SLAV_ADDR.I_NAME", 1);
    for (int i = 0; i < 4; ++i) rig.setInt(sheet + "IP_" + std::to_string(i + 1) + ".I_NAME", entries[i + 1]);
    for (const char* field : {"CONFIG_B.IN_1", "CONFIG_B.LIST_1"}) rig.setBool(sheet + field, true);
    rig.setBool(sheet + use, true);
  }
  void SetUp() override {
    log.start();
    rig.setReal("CNFG_OPERATE.CONFIG_A.IN_1", 20000.0f); rig.setReal("CNFG_OPERATE.CONFIG_A.LIST_1", 20000.0f);
    configure("CNFG_COM_TVRX.", "USE_TVRX.B_NAME", 5);
    configure("CNFG_COM_PXLR.", "USE_PXLR2.B_NAME", 6);
    tovrex.set(2, 3);        // power scale 1
    tovrex.set(4, 0xFFFF);   // current scale 0.1
    tovrex.set(10, 5000);    // 50.00 Hz
    tovrex.set(11, 1500);    // kW
    tovrex.set(20, 0xFF9C);  // -100: a signed register
    tovrex.set(105, 0x0800); // status word 3: the generator breaker closed
    pxlr.set(2, 3);
    pxlr.set(12, 700);
    pxlr.set(58, 4);  // base load control
    tovrex.start("tovrex");
    pxlr.start("pxlr2");
    rig.passes(kR80, 50);  // the link tasks' settling time after the start, and a few polls
  }
  void TearDown() override {
    tovrex.stop();
    pxlr.stop();
    log.stop();
  }
  std::vector<std::string> logLines(const std::string& part) { return log.lines(part); }
};

TEST_F(PeerLinks, EachPollReadsTheInputRegistersAndWritesNothing) {
  const auto tv = tovrex.unit.requests();
  ASSERT_GE(tv.size(), 6u);
  for (std::size_t i = 0; i < tv.size(); ++i) {
    EXPECT_EQ(tv[i].function, 4) << i;
    EXPECT_EQ(tv[i].start, i % 2 == 0 ? 50000 : 50118) << i;
    EXPECT_EQ(tv[i].count, i % 2 == 0 ? 118 : 17) << i;
  }
  const auto px = pxlr.unit.requests();
  ASSERT_GE(px.size(), 3u);
  for (const auto& r : px) {
    EXPECT_EQ(r.function, 4);
    EXPECT_EQ(r.start, 50000);
    EXPECT_EQ(r.count, 76);
  }
  EXPECT_EQ(tovrex.unit.connections(), 1);
  EXPECT_EQ(pxlr.unit.connections(), 1);
}

TEST_F(PeerLinks, RegisterValuesReachTheNamedValues) {
  EXPECT_FLOAT_EQ(rig.getReal(kTvrx + "REAL_POWER.A_NAME"), 1500.0f);
  EXPECT_FLOAT_EQ(rig.getReal(kTvrx + "GEN_FREQ.A_NAME"), 50.0f);
  EXPECT_FLOAT_EQ(rig.getReal(kTvrx + "CURRENT_1.A_NAME"), -10.0f);
  EXPECT_TRUE(rig.getBool(kTvrx + "GEN_BRKR.B_NAME"));
  EXPECT_FALSE(rig.getBool(kTvrx + "UTIL_BRKR.B_NAME"));
  EXPECT_FALSE(rig.getBool(kTvrx + "COMM_FLT.B_NAME"));
  EXPECT_FALSE(rig.getBool(kTvrx + "KW_FAULT.OR"));
  EXPECT_FLOAT_EQ(rig.getReal(kPxlr + "REAL_POWER.A_NAME"), 700.0f);
  EXPECT_EQ(rig.getInt(kPxlr + "LOAD.OUT_1"), 4);
  EXPECT_EQ(rig.app().getText(kPxlr + "LOAD_STR.I_TO_STR"), "Base Load Control");
  for (int k = 1; k <= 11; ++k) EXPECT_EQ(rig.getBool(kPxlr + "LOAD_STATUS.OUT_" + std::to_string(k)), k == 4) << k;
  EXPECT_EQ(rig.app().getText(kPxlr + "SYNC_STR.I_TO_STR"), "No LINK");
}

// Bit 15 of an alarm word is an alarm like the others: it latches, and the word's other alarms
// latch beside it in entry order.
TEST_F(PeerLinks, AnAlarmWordWithBit15SetLatchesItsEntriesAndLogsThem) {
  tovrex.set(127, 0x8001);  // generator word 1: entries 12 (bit 15) and 27 (bit 0)
  rig.passes(kR160, 10);
  EXPECT_TRUE(rig.getBool(kTvrx + "SUM_ALMS.SEL_12"));
  EXPECT_TRUE(rig.getBool(kTvrx + "SUM_ALMS.SEL_27"));
  EXPECT_EQ(rig.getInt(kTvrx + "SUM_ALMS.ALM_NO_12"), 1);
  EXPECT_EQ(rig.getInt(kTvrx + "SUM_ALMS.ALM_NO_27"), 2);
  EXPECT_EQ(rig.getInt(kTvrx + "SUM_ALMS.FIRST_ALM"), 12);
  EXPECT_FALSE(rig.getBool(kTvrx + "SUM_ALMS.SEL_13"));
  EXPECT_EQ(logLines("IFACE_TVRX.SUM_ALMS.SEL_12,06.01 Generator over frequency 1,,500").size(), 1u);
  EXPECT_EQ(logLines("IFACE_TVRX.SUM_ALMS.SEL_27,06.34 Busbar phase rotation mismatch,,500").size(), 1u);
  // Gone at the peer, still latched until a reset.
  tovrex.set(127, 0);
  rig.passes(kR160, 10);
  EXPECT_TRUE(rig.getBool(kTvrx + "SUM_ALMS.SEL_12"));
}

// An exception the peer answers fails nothing: its code stays latched, while the values go on,
// until the link's reset.
TEST_F(PeerLinks, AnExceptionIsLatchedWithoutFailingTheLinkUntilTheReset) {
  pxlr.unit.setMode(ModbusTcpPeer::Mode::Exception, 2);
  rig.passes(kR80, 10);
  EXPECT_TRUE(rig.getBool(kPxlr + "TCP_LINK.E_ERR_1_1"));
  EXPECT_EQ(rig.getInt(kPxlr + "TCP_LINK.E_NUM_1_1"), 2);
  EXPECT_FALSE(rig.getBool(kPxlr + "TCP_LINK.L_ERR_1_1"));
  EXPECT_FALSE(rig.getBool(kPxlr + "COMM_FLT.B_NAME"));
  pxlr.unit.setMode(ModbusTcpPeer::Mode::Answer);
  rig.passes(kR80, 10);
  EXPECT_TRUE(rig.getBool(kPxlr + "TCP_LINK.E_ERR_1_1"));
  EXPECT_EQ(rig.getInt(kPxlr + "TCP_LINK.E_NUM_1_1"), 2);
  EXPECT_FLOAT_EQ(rig.getReal(kPxlr + "REAL_POWER.A_NAME"), 700.0f);
  rig.setBool(kPxlr + "RSET_LINK.IN", true);
  rig.passes(kR80, 1);
  EXPECT_FALSE(rig.getBool(kPxlr + "TCP_LINK.E_ERR_1_1"));
  EXPECT_EQ(rig.getInt(kPxlr + "TCP_LINK.E_NUM_1_1"), 0);
}

// A link fails once a request of its poll has run out its 2 s time-out with the peer silent: the
// PXLR2's one request, or the Tovrex's two, one after the other, when the peer fell silent before
// the first. The real power holds its last value for the
// link-fault delay of 5 s, then drops to 0 with the kW fault; the other link goes on.
TEST_F(PeerLinks, ASilentPeerFailsItsLinkAndThePowerDropsAfterTheDelay) {
  struct Case {
    Peer* silent;
    std::string sheet, other;
    double timeOuts;
    float power;
  } cases[] = {{&pxlr, kPxlr, kTvrx, 1, 700.0f}, {&tovrex, kTvrx, kPxlr, 2, 1500.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sheet);
    ASSERT_FLOAT_EQ(rig.getReal(c.sheet + "REAL_POWER.A_NAME"), c.power);
    c.silent->unit.setMode(ModbusTcpPeer::Mode::Silent);
    const double silent = rig.seconds();
    ASSERT_GE(rig.passesUntil(kR80, 200, [&] { return rig.getBool(c.sheet + "COMM_FLT.B_NAME"); }), 0);
    const double failedAfter = rig.seconds() - silent;
    EXPECT_GE(failedAfter, 2.0);
    EXPECT_LT(failedAfter, 2.0 * c.timeOuts + 0.3);
    EXPECT_TRUE(rig.getBool(c.sheet + "TCP_LINK.L_ERR_1_1"));
    EXPECT_FLOAT_EQ(rig.getReal(c.sheet + "REAL_POWER.A_NAME"), c.power);
    // The delay ends after 5 s of passes; the power follows in the next pass, when the link's
    // default takes the held value the delay has just set to 0.
    const int delay = rig.passesUntil(kR80, 200, [&] { return rig.getBool(c.sheet + "LNKFLT_DLY.DELAY"); });
    EXPECT_EQ(delay, appclock::timerPasses(5.0f, 0.08f));
    EXPECT_TRUE(rig.getBool(c.sheet + "KW_FAULT.OR"));
    EXPECT_FLOAT_EQ(rig.getReal(c.sheet + "REAL_POWER.A_NAME"), c.power);
    rig.passes(kR80, 1);
    EXPECT_FLOAT_EQ(rig.getReal(c.sheet + "REAL_POWER.A_NAME"), 0.0f);
    EXPECT_FLOAT_EQ(rig.getReal(c.sheet + "SPEED_BIAS.A_NAME"), 0.0f);
    EXPECT_FALSE(rig.getBool(c.other + "COMM_FLT.B_NAME"));
    c.silent->unit.setMode(ModbusTcpPeer::Mode::Answer);
    ASSERT_GE(rig.passesUntil(kR80, 200, [&] { return rig.getReal(c.sheet + "REAL_POWER.A_NAME") == c.power; }), 0);
    EXPECT_FALSE(rig.getBool(c.sheet + "COMM_FLT.B_NAME"));
    // The kW fault outlasts the delay by the link's 2 s time-out and two passes.
    const int hold = appclock::timerPasses(2.16f, 0.08f);
    EXPECT_GE(rig.passesUntil(kR80, hold, [&] { return !rig.getBool(c.sheet + "KW_FAULT.OR"); }), 0);
  }
}

// The link as the control's kW source. Over a failure shorter than the link-fault delay the kW
// holds its last value without a fault. After a failure past the delay the kW reads 0 with its
// fault; when the peer answers again the fault clears only with the peer's kW in place, never
// leaving a 0 kW taken as healthy for a pass, however long the peer takes to answer within the
// link's time-out: at once, after 0.7 s, or just short of a time-out raised to 4 s.
TEST_F(PeerLinks, TheKwSourceNeverReadsAHealthyZeroWhenItsLinkComesBack) {
  struct Case {
    Peer* peer;
    std::string sheet;
    int source;
    float power;
    int replyMs;
    float timeout;
  } cases[] = {{&pxlr, kPxlr, 3, 700.0f, 0, 2.0f},      {&pxlr, kPxlr, 3, 700.0f, 700, 2.0f},
               {&pxlr, kPxlr, 3, 700.0f, 3800, 4.0f},   {&tovrex, kTvrx, 5, 1500.0f, 0, 2.0f},
               {&tovrex, kTvrx, 5, 1500.0f, 700, 2.0f}, {&tovrex, kTvrx, 5, 1500.0f, 3800, 4.0f}};
  const std::string kw = "AI_MUX.KW_PV.A_NAME", fault = "AI_MUX.KWLOAD_PV_FLT.B_NAME";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sheet + " answering after " + std::to_string(c.replyMs) + " ms");
    rig.setReal(c.sheet + "TCP_LINK.TIMEOUT_1", c.timeout);
    c.peer->unit.setReplyDelay(c.replyMs);
    for (const char* f : {"CNFG_OPERATE.CONFIG_I.IN_2", "CNFG_OPERATE.CONFIG_I.LIST_2"}) rig.setInt(f, c.source);
    rig.passes(kR160, 3 + c.replyMs / 80);
    ASSERT_FLOAT_EQ(rig.getReal(kw), c.power);
    ASSERT_FALSE(rig.getBool(fault));
    // Each 20 ms pass until the kW is back, then a few more: a clear fault shows the peer's kW.
    const auto watchRecovery = [&] {
      int back = -1;
      for (int pass = 0; pass < 1000 && (back < 0 || pass < back + 8); ++pass) {
        const float value = rig.getReal(kw);
        const bool faulted = rig.getBool(fault);
        if (!faulted) {
          EXPECT_FLOAT_EQ(value, c.power) << "20 ms pass " << pass;
        }
        if (back < 0 && value == c.power && !faulted) back = pass;
        rig.passes(kR20, 1);
      }
      EXPECT_GE(back, 0);
    };
    c.peer->unit.setMode(ModbusTcpPeer::Mode::Silent);
    ASSERT_GE(rig.passesUntil(kR80, 200, [&] { return rig.getBool(c.sheet + "COMM_FLT.B_NAME"); }), 0);
    c.peer->unit.setMode(ModbusTcpPeer::Mode::Answer);
    watchRecovery();
    c.peer->unit.setMode(ModbusTcpPeer::Mode::Silent);
    ASSERT_GE(rig.passesUntil(kR80, 300, [&] { return rig.getBool(c.sheet + "KW_FAULT.OR"); }), 0);
    rig.passes(kR80, 3);
    EXPECT_FLOAT_EQ(rig.getReal(kw), 0.0f);
    EXPECT_TRUE(rig.getBool(fault));
    c.peer->unit.setMode(ModbusTcpPeer::Mode::Answer);
    watchRecovery();
    c.peer->unit.setReplyDelay(0);
    rig.setReal(c.sheet + "TCP_LINK.TIMEOUT_1", 2.0f);
  }
}

// The cascade or auxiliary loop on the generator load (its input 2) scales the kW by the kW
// signal's range. A peer link has no range of its own: the loop takes 0 .. the configured maximum
// load (20000 kW), as the load side does, so the process value reads the peer's kW in percent of
// that range, as the Modbus value-in-percent register does (hundredths of a percent). The kW on an
// analog input (0 .. 5000 kW, 12 mA) keeps the input's range.
TEST_F(PeerLinks, ALoopOnTheKwOfAPeerLinkScalesItByTheMaximumLoad) {
  struct Case {
    const char* loop;
    int source;
    float scale;    // percent per kW
    float percent;  // the process value
  } cases[] = {{"CASC", 3, 50.0f / 10000.0f, 3.5f},   // PXLR2, 700 kW
               {"AUX", 3, 50.0f / 10000.0f, 3.5f},    // PXLR2, 700 kW
               {"AUX", 5, 50.0f / 10000.0f, 7.5f},    // Tovrex, 1500 kW
               {"CASC", 2, 50.0f / 2500.0f, 50.0f}};  // the analog input, 2500 kW
  for (const Case& c : cases) {
    const bool casc = std::string(c.loop) == "CASC";
    SCOPED_TRACE(std::string(c.loop) + " on kW source " + std::to_string(c.source));
    if (c.source == 2) {
      for (int n = 1; n <= 8; ++n) BoardRig::setAnalogInMa(n, 12.0);
      rig.writeInt("CNFG_AI.AI_01.FUNCT_C", 5);
      rig.write("CNFG_AI.AI_01.RANGE_HI_C", 5000.0f);
    }
    rig.setBool("CNFG_OPERATE.CONFIG_B.IN_1", true);  // a generator set
    rig.setInt("CNFG_OPERATE.CONFIG_I.IN_2", c.source);
    rig.setBool("CNFG_CASC.CONFIG_B.IN_1", casc);
    rig.setBool("CNFG_AUX.CONFIG_B.IN_1", !casc);
    rig.setInt(casc ? "CNFG_CASC.CONFIG_I.IN_1" : "CNFG_AUX.CONFIG_I.IN_1", 2);  // the loop's input: the generator load
    // The I/O locked: the configuration window opens and samples the entries and the channel; shut
    // again 2 s after the release.
    for (bool open : {true, false}) {
      rig.setBool("_MASTER._SYS_INFO.C_PWD", open);
      ASSERT_GE(rig.passesUntil(kR160, 50, [&] { return rig.getBool("MASTER.IO_LOCK_OR_PWR.B_NAME") == open; }), 0);
      rig.passes(kR160, 4);
    }
    rig.passes(kR160, 10);
    const std::string ctrl = casc ? "CASC_CTRL." : "AUX_CTRL.";
    const float scale = rig.getReal(ctrl + (casc ? "INV_MX_CAS.DIVIDE" : "INV_MX_AUX.DIVIDE"));
    EXPECT_FLOAT_EQ(scale, c.scale);
    EXPECT_NEAR(rig.getReal(ctrl + "PROC_MULT.MULTIPLY"), c.percent, 0.01f);
    EXPECT_NEAR(rig.getReal(casc ? "MOD_SCALE.CAS_VL_PRC.MULTIPLY" : "MOD_SCALE.AUX_VL_PRC.MULTIPLY"), c.percent * 100.0f,
                1.0f);
  }
}

// A link back after a failure shows the values' defaults for the pass that finds it back, as a
// failed pass does; the reply that brought it back is decoded in the next pass. A peer slow to
// answer again (700 ms) must not leave its values at their defaults with the link reading good
// until its next reply: after a failure past the link-fault delay the load-share bias would read 0,
// its far end, as a good value.
TEST_F(PeerLinks, TheReplyThatBringsALinkBackIsDecodedInTheNextPass) {
  pxlr.set(49, 7500);  // 75.00 %
  pxlr.unit.setReplyDelay(700);
  rig.passes(kR80, 20);
  const std::string bias = kPxlr + "SPEED_BIAS.A_NAME", failed = kPxlr + "COMM_FLT.B_NAME";
  ASSERT_FLOAT_EQ(rig.getReal(bias), 75.0f);
  pxlr.unit.setMode(ModbusTcpPeer::Mode::Silent);
  ASSERT_GE(rig.passesUntil(kR80, 300, [&] { return rig.getBool(kPxlr + "LNKFLT_DLY.DELAY"); }), 0);
  rig.passes(kR80, 2);
  ASSERT_FLOAT_EQ(rig.getReal(bias), 0.0f);
  pxlr.unit.setMode(ModbusTcpPeer::Mode::Answer);
  ASSERT_GE(rig.passesUntil(kR80, 200, [&] { return !rig.getBool(failed); }), 0);
  EXPECT_FLOAT_EQ(rig.getReal(bias), 0.0f) << "the defaults in the pass that finds the link back";
  for (int pass = 1; pass <= 30; ++pass) {
    rig.passes(kR80, 1);
    ASSERT_FALSE(rig.getBool(failed)) << "80 ms pass " << pass;
    EXPECT_FLOAT_EQ(rig.getReal(bias), 75.0f) << "80 ms pass " << pass;
  }
}

// A reply whose byte count claims registers it does not carry answers nothing. Each one fails its
// request and latches its code; the link fails once the time-out after it has been waited out, and
// stands again while the next short reply's code is shown. Without a poll the stall limit, twice
// the time-out (about 8.1 s), holds the link failed, and the power drops once the link-fault delay
// of 5 s has run.
TEST_F(PeerLinks, RepliesShortOfTheirByteCountFailTheLinkAndThePowerDrops) {
  pxlr.unit.setMode(ModbusTcpPeer::Mode::ShortReply);
  const double shortened = rig.seconds();
  ASSERT_GE(rig.passesUntil(kR80, 200, [&] { return rig.getBool(kPxlr + "COMM_FLT.B_NAME"); }), 0);
  EXPECT_LT(rig.seconds() - shortened, 2.3);
  EXPECT_TRUE(rig.getBool(kPxlr + "TCP_LINK.L_ERR_1_1"));
  EXPECT_TRUE(rig.getBool(kPxlr + "TCP_LINK.E_ERR_1_1"));
  EXPECT_EQ(rig.getInt(kPxlr + "TCP_LINK.E_NUM_1_1"), 10);
  ASSERT_GE(rig.passesUntil(kR80, 200, [&] { return rig.getBool(kPxlr + "KW_FAULT.OR"); }), 0);
  EXPECT_LT(rig.seconds() - shortened, 8.1 + 5.0 + 0.3);
  EXPECT_FLOAT_EQ(rig.getReal(kPxlr + "REAL_POWER.A_NAME"), 700.0f);
  rig.passes(kR80, 1);
  EXPECT_FLOAT_EQ(rig.getReal(kPxlr + "REAL_POWER.A_NAME"), 0.0f);
  EXPECT_FALSE(rig.getBool(kTvrx + "COMM_FLT.B_NAME"));
  pxlr.unit.setMode(ModbusTcpPeer::Mode::Answer);
  ASSERT_GE(rig.passesUntil(kR80, 200, [&] { return rig.getReal(kPxlr + "REAL_POWER.A_NAME") == 700.0f; }), 0);
  EXPECT_FALSE(rig.getBool(kPxlr + "COMM_FLT.B_NAME"));
  // The kW fault outlasts the delay by the link's 2 s time-out and two passes.
  const int hold = appclock::timerPasses(2.16f, 0.08f);
  EXPECT_GE(rig.passesUntil(kR80, hold, [&] { return !rig.getBool(kPxlr + "KW_FAULT.OR"); }), 0);
}

}  // namespace
