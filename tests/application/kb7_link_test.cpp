// The KB-7 breaker-control unit's message on network C: its receive stage (the buffer entry's flag,
// the three fields, the interval and the 2 s time-out), its sorting by code into the breaker state
// and measurements of sheet IFACE_KB7, and the link against a simulated KB-7 on bus 2 with network
// C opened by hand as its set-up will open it. Network C's set-up and supervision are not built
// yet: the buffer tests fill the receive entry directly, and the network's in-use flag is set here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "canopen/canopen.h"
#include "canopen/canopen_networks.h"
#include "canopen/canopen_obj_dctn.h"
#include "canopen/network_block_words.h"
#include "canopen/rxcpdo.h"
#include "executive/runwords.h"
#include "image/canboard.h"
#include "image/canbus.h"
#include "image/emulator.h"
#include "image/kernel.h"
#include "sim/kb7/kb7_node.h"
#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

const std::string U = "_ub66.";
const std::string K = "IFACE_KB7.";
// The pins IN_AUTO and BKR_OPEN of IFACE_KB7.KB7_UB, by the variables that hold them.
const std::string kInAuto = U + "MUX27_BYTE12.OUT_1_1";
const std::string kBreakerOpen = U + "NOT.NOT";

// The unit used and its node id, both taken in the power-up window; network C set up.
class Kb7Link : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RegisterRxcPdoBlocks());
    app.reset();  // the blocks start with their code registered
    BindCanNetworkBlockWords();
    *CanNetworkBlock.inUse[2] = 1;
    for (auto& e : RxPdoBufferC) e = RxPdoBufferEntry{};
    app.setBool("CNFG_CAN3.CNFG_B_KB7.IN_1", true);
    app.setInt("CNFG_CAN3.CNFG_I_KB7.IN_1", 3);
    runPasses(app, kR160, 2);
    ASSERT_TRUE(app.getBool("CNFG_CAN3.USE_KB7.B_NAME"));
  }
  void TearDown() override { *CanNetworkBlock.inUse[2] = 0; }

  // A message in the buffer entry, as network C's receive pass leaves it.
  static void put(const std::uint8_t (&bytes)[8]) {
    RxPdoBufferEntry& e = RxPdoBufferC[0];
    for (int i = 0; i < 8; ++i) e.data[i] = bytes[i];
    e.newData = 1;
  }
  static void put(std::uint8_t code, std::uint16_t value1, std::int32_t value2) {
    const auto v2 = static_cast<std::uint32_t>(value2);
    put({code, static_cast<std::uint8_t>(value1), static_cast<std::uint8_t>(value1 >> 8),
         static_cast<std::uint8_t>(v2), static_cast<std::uint8_t>(v2 >> 8), static_cast<std::uint8_t>(v2 >> 16),
         static_cast<std::uint8_t>(v2 >> 24), 0x5A});
  }
  // One message taken, sorted, and published at the next 160 ms frames.
  void message(std::uint8_t code, std::uint16_t value1, std::int32_t value2) {
    put(code, value1, value2);
    runPasses(app, kR20, 1);
    runPasses(app, kR160, 2);
  }
  void pass(int n = 1) { runPasses(app, kR20, n); }

  vx::Emulator emu;
  AppHarness app;
};

TEST_F(Kb7Link, FieldsWithTheirReservedCodes) {
  const struct {
    std::uint8_t bytes[8];
    std::int32_t mux, data12, data3456;
    bool notSup[3], error[3];
  } cases[] = {
      {{3, 0x34, 0x12, 0x06, 0xFF, 0xFF, 0xFF, 0}, 3, 0x1234, -250, {false, false, true}, {false, false, false}},
      {{255, 0xFF, 0xFF, 0, 0, 0, 0x7F, 0}, 255, 65535, 0x7F000000, {true, true, false}, {false, false, false}},
      {{254, 0x34, 0xFE, 0, 0, 0, 0xFE, 0}, 254, 0xFE34, static_cast<std::int32_t>(0xFE000000u),
       {false, false, false}, {true, true, true}},
      // A not-supported code leaves the error flag as the last message left it.
      {{255, 0x00, 0xFF, 0, 0, 0, 0xFF, 0}, 255, 0xFF00, static_cast<std::int32_t>(0xFF000000u),
       {true, true, true}, {true, true, true}},
      {{27, 0x09, 0x00, 0x00, 0x80, 0, 0, 0}, 27, 9, 0x8000, {false, false, false}, {false, false, false}},
  };
  const char* fields[] = {"MUX_ID.", "DATA_BYTE12.", "DATA_BYTE3456."};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mux);
    put(c.bytes);
    pass();
    EXPECT_TRUE(app.getBool(U + "RD_00.NEW_DATA"));
    EXPECT_EQ(RxPdoBufferC[0].newData, 0) << "the flag is taken";
    EXPECT_EQ(app.getInt(U + "MUX_ID.IOUT"), c.mux);
    EXPECT_EQ(app.getInt(U + "DATA_BYTE12.IOUT"), c.data12);
    EXPECT_EQ(app.getInt(U + "DATA_BYTE3456.IOUT"), c.data3456);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(app.getBool(U + fields[k] + "NOT_SUP"), c.notSup[k]) << fields[k];
      EXPECT_EQ(app.getBool(U + fields[k] + "ERROR"), c.error[k]) << fields[k];
    }
  }
  pass();
  EXPECT_FALSE(app.getBool(U + "RD_00.NEW_DATA"));
  EXPECT_EQ(app.getInt(U + "MUX_ID.IOUT"), 27) << "held between messages";
}

// A message every pass keeps the age at 0 and the interval converging on 20 ms; 2000 ms of
// silence (the 100th silent pass) times the message out and puts the defaults in the fields once,
// and again after a reset of the network while the unit stays silent; the next message clears the
// time-out and takes the long interval into the mean.
TEST_F(Kb7Link, IntervalAndTimeOut) {
  app.setInt(U + "MUX_ID.DEF_IOUT", 7);
  app.setInt(U + "DATA_BYTE12.DEF_IOUT", 8);
  app.setInt(U + "DATA_BYTE3456.DEF_IOUT", 9);
  float rate = 0.0f;
  for (int k = 0; k < 50; ++k) {
    put(3, 1, 2);
    pass();
    rate = (9.0f * rate + 20.0f) / 10.0f;
  }
  EXPECT_EQ(app.getInt(U + "RD_00.OLD_DATA"), 0);
  EXPECT_FLOAT_EQ(app.getReal(U + "RD_00.DATA_RATE"), rate);
  EXPECT_NEAR(rate, 20.0f, 0.2f);

  pass(99);
  EXPECT_EQ(app.getInt(U + "RD_00.OLD_DATA"), 1980);
  EXPECT_FALSE(app.getBool(U + "RD_00.MSG_TO"));
  EXPECT_EQ(app.getInt(U + "MUX_ID.IOUT"), 3);
  pass();
  EXPECT_TRUE(app.getBool(U + "RD_00.MSG_TO"));
  EXPECT_EQ(app.getInt(U + "MUX_ID.IOUT"), 7);
  EXPECT_EQ(app.getInt(U + "DATA_BYTE12.IOUT"), 8);
  EXPECT_EQ(app.getInt(U + "DATA_BYTE3456.IOUT"), 9);
  app.setInt(U + "MUX_ID.IOUT", 42);
  pass();
  EXPECT_EQ(app.getInt(U + "MUX_ID.IOUT"), 42) << "the default is taken once";
  // A reset of network C restarts the time-out; the unit still silent, it comes again at the next
  // pass with the defaults as they now stand.
  app.setInt(U + "MUX_ID.DEF_IOUT", 11);
  RxcPdoSetUp(0, 0x183);
  EXPECT_FALSE(app.getBool(U + "RD_00.MSG_TO"));
  pass();
  EXPECT_TRUE(app.getBool(U + "RD_00.MSG_TO"));
  EXPECT_EQ(app.getInt(U + "MUX_ID.IOUT"), 11);
  EXPECT_EQ(app.getInt(U + "DATA_BYTE12.IOUT"), 8);

  put(16, 5000, 0);
  pass();
  EXPECT_FALSE(app.getBool(U + "RD_00.MSG_TO"));
  EXPECT_FLOAT_EQ(app.getReal(U + "RD_00.DATA_RATE"), (9.0f * rate + 2060.0f) / 10.0f);
  EXPECT_EQ(app.getInt(U + "MUX_ID.IOUT"), 16);
}

// Without network C set up, or with the unit not used, nothing is taken and nothing counts.
TEST_F(Kb7Link, StageHoldsWhileNetworkCIsNotSetUp) {
  *CanNetworkBlock.inUse[2] = 0;
  put(3, 1, 2);
  pass(120);
  EXPECT_EQ(RxPdoBufferC[0].newData, 1) << "the flag is left set";
  EXPECT_EQ(app.getInt(U + "RD_00.OLD_DATA"), 0);
  EXPECT_FALSE(app.getBool(U + "RD_00.MSG_TO"));
  EXPECT_EQ(app.getInt(U + "MUX_ID.IOUT"), 0);
  *CanNetworkBlock.inUse[2] = 1;
  pass();
  EXPECT_EQ(app.getInt(U + "MUX_ID.IOUT"), 3);
}

TEST_F(Kb7Link, PowerFactorSignAndMagnitude) {
  const struct {
    std::uint16_t raw;
    float factor, magnitude;
    bool leading;
  } cases[] = {
      {1000, 1000.0f, 1.0f, false},
      {64536, -1000.0f, 1.0f, true},
      {32768, -32768.0f, 32.768f, true},
      {32767, 32767.0f, 32.767f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    message(1, c.raw, 0);
    EXPECT_FLOAT_EQ(app.getReal(U + "PWR_FACTOR.A_SW"), c.factor);
    EXPECT_FLOAT_EQ(app.getReal(U + "ABS_PF.ABSOLUTE"), c.magnitude);
    EXPECT_EQ(app.getBool(U + "GT_EQ_PF.OR"), c.leading);
    EXPECT_FLOAT_EQ(app.getReal(K + "POWER_FACTOR.A_NAME"), c.magnitude);
  }
}

// Each code's values land in their tags, scaled; other codes and the other values of a code
// change nothing.
TEST_F(Kb7Link, CodesSortedIntoTheirTags) {
  message(0, 0, -1500);
  message(3, 0, -250);
  message(4, 0, 412345);
  message(2, 6001, 0);
  message(8, 0, 41601);
  message(10, 0, 41602);
  message(12, 0, 41603);
  message(16, 5999, 0);
  message(27, 0x0009, 0x8000);
  const struct {
    const char* tag;
    float value;
  } reals[] = {
      {"REACTIV_POWER", -1.5f},   {"REAL_POWER", -0.25f},     {"AVG_CURRENT", 412.345f},
      {"GEN_FREQ", 60.01f},       {"BUS_FREQ", 59.99f},       {"VOLTS_L1_L2", 4160.1f},
      {"VOLTS_L2_L3", 4160.2f},   {"VOLTS_L3_L1", 4160.3f},   {"CURRENT_1", 0.0f},
      {"CURRENT_2", 0.0f},        {"CURRENT_3", 0.0f},        {"VOLTS_L1_N", 0.0f},
      {"VOLTS_L2_N", 0.0f},       {"VOLTS_L3_N", 0.0f},
  };
  auto check = [&] {
    for (const auto& r : reals) EXPECT_FLOAT_EQ(app.getReal(K + r.tag + ".A_NAME"), r.value) << r.tag;
    EXPECT_TRUE(app.getBool(K + "GEN_BRKR.B_NAME"));
    EXPECT_TRUE(app.getBool(K + "DEAD_BUS_A.B_NAME"));
    EXPECT_FALSE(app.getBool(K + "DEAD_BUS_B.B_NAME"));
    EXPECT_TRUE(app.getBool(kInAuto));
    EXPECT_FALSE(app.getBool(U + "MUX27_BYTE12.OUT_2_1"));
    EXPECT_TRUE(app.getBool(U + "MUX27_BYTE12.OUT_4_1"));
    EXPECT_FALSE(app.getBool(kBreakerOpen));
  };
  check();
  message(5, 1, 1);
  message(200, 1, 1);
  check();
  EXPECT_EQ(app.getText(K + "SYSTEM_A_DESC.S_NAME"), "Generator");
  EXPECT_EQ(app.getText(K + "SYSTEM_B_DESC.S_NAME"), "Utility");
  EXPECT_TRUE(app.getBool(K + "SYS_A_DUMMY.B_NAME"));
  EXPECT_TRUE(app.getBool(K + "SYS_B_DUMMY.B_NAME"));
}

// The average voltage of each side is the one of its star or delta code, chosen at once when the
// connection setting changes.
TEST_F(Kb7Link, AverageVoltageFollowsTheConnection) {
  const struct {
    const char *control, *tag;
    std::uint8_t firstCode, secondCode;
    float star, delta;
  } sides[] = {{"SYS_A_SW.CTRL", "GEN_VOLTAGE", 2, 1, 2400.0f, 4100.0f},
               {"SYS_B_SW.CTRL", "BUS_VOLTAGE", 15, 16, 1380.0f, 2390.0f}};
  for (const auto& side : sides) {
    SCOPED_TRACE(side.tag);
    // System A: code 1 carries the star voltage, code 2 the delta one; system B: 15 and 16.
    const bool firstIsDelta = side.firstCode == 2;
    message(side.firstCode, 6000, static_cast<std::int32_t>(10.0f * (firstIsDelta ? side.delta : side.star)));
    message(side.secondCode, 6000, static_cast<std::int32_t>(10.0f * (firstIsDelta ? side.star : side.delta)));
    EXPECT_FLOAT_EQ(app.getReal(K + side.tag + ".A_NAME"), side.star);
    app.setBool(U + side.control, true);
    runPasses(app, kR160, 2);
    EXPECT_FLOAT_EQ(app.getReal(K + side.tag + ".A_NAME"), side.delta) << "without a new message";
  }
}

// Silence zeroes every value and opens the breaker; the first message after it restores only what
// its code carries.
TEST_F(Kb7Link, TimedOutValuesReadZeroUntilTheirCodesReturn) {
  app.setBool(U + "SYS_B_SW.CTRL", true);
  message(3, 0, 5000);
  message(27, 0x000B, 0xC000);
  message(16, 6000, 23900);
  ASSERT_TRUE(app.getBool(K + "GEN_BRKR.B_NAME"));
  pass(100);
  runPasses(app, kR160, 2);
  for (const char* tag : {"REAL_POWER", "BUS_FREQ", "BUS_VOLTAGE"})
    EXPECT_FLOAT_EQ(app.getReal(K + tag + ".A_NAME"), 0.0f) << tag;
  for (const char* tag : {"GEN_BRKR", "DEAD_BUS_A", "DEAD_BUS_B"}) EXPECT_FALSE(app.getBool(K + tag + ".B_NAME")) << tag;
  EXPECT_TRUE(app.getBool(kBreakerOpen));
  EXPECT_FALSE(app.getBool(kInAuto));
  EXPECT_TRUE(app.getBool(K + "COMM_FLT.B_NAME"));
  EXPECT_TRUE(app.getBool(K + "KW_FAULT.OR"));

  message(16, 6000, 23900);
  EXPECT_FLOAT_EQ(app.getReal(K + "BUS_FREQ.A_NAME"), 60.0f);
  EXPECT_FLOAT_EQ(app.getReal(K + "BUS_VOLTAGE.A_NAME"), 2390.0f);
  EXPECT_FLOAT_EQ(app.getReal(K + "REAL_POWER.A_NAME"), 0.0f);
  EXPECT_TRUE(app.getBool(kBreakerOpen));
  EXPECT_FALSE(app.getBool(K + "COMM_FLT.B_NAME"));
}

// Network C opened by hand as its set-up opens it for KB-7 node 3 (receive PDO 1 on 0x183,
// transmission type 254), served every 20 ms pass, and a simulated KB-7 on bus 2.
class Kb7OnNetworkC : public Kb7Link {
 protected:
  void SetUp() override {
    vx::can::resetBoard();
    VmeMasterController = 1;  // the controller in charge sends on the bus
    Kb7Link::SetUp();
    COImagesApp[2] = CanOpenImage{};
    init_can_protocols();
    const std::int32_t cob = 0x180 + app.getInt("CNFG_CAN3.KB7_NOD_ID.I_NAME");
    OdEntry* od = CANOpenCCommProfileArea;
    for (int k = 0; k < kOdCount[2]; ++k) od[k] = {0xFFFF, 0xFF, 0xFF, 0xFF, kOdAbsentObject};
    od[0] = {0x1000, 0, kOdTypeUnsigned32, 0, &deviceType};
    rpdo.cobId = static_cast<std::uint32_t>(cob);
    rpdo.transmissionType = 254;
    rpdo.configured = 1;
    od[1] = {0x1400, 9, kOdTypePdoComm, 0, &rpdo};
    IdTableC[0] = {rpdo.cobId, 1, kPdoIdKindRxPdo};
    IdTableC[1] = {0xFFFFFFFFu, 0xFF, 0xFF};
    CanOpenImage& r = COImagesApp[2];
    r.ControllerId = 2;
    r.NodeId = 100;
    r.BaudRate = 250;
    r.TimerTick = 20000;
    r.PdoIdCount = 2;
    RxcPdoSetUp(0, cob);
    ASSERT_EQ(CanOpenOpen(2), 0);
    kb7.start();
    static_cast<void>(CanOpenGoOperational(2));
    app.setTickHook(serveNetworkC);
  }
  void TearDown() override {
    app.setTickHook(nullptr);
    static_cast<void>(CanOpenClose(2));
    VmeMasterController = 0;
    Kb7Link::TearDown();
    vx::can::resetAll();
  }
  static void serveNetworkC(const bool* released) {
    if (released[kR20]) static_cast<void>(CanOpen(2, 20));
  }
  // The bus and the KB-7 moving in the same time as the groups.
  void runMs(int ms) {
    const int target = app.passes(kR20) + ms / 20;
    while (app.passes(kR20) < target) {
      vx::taskDelay(vx::sysClkRateGet() / 200);  // the harness's tick of 5 ms
      app.runTicks(1);
    }
  }

  std::uint32_t deviceType = 0;
  PdoCommParameter rpdo{};
  sim::Kb7Node kb7{2, 3};
};

TEST_F(Kb7OnNetworkC, MessagesDecodedAndLinkLossRaisesTheAlarm) {
  EXPECT_EQ(app.getInt(U + "RD_00.CAN_ID_OUT"), 0x183);
  kb7.setCode(3, 0, -250);
  kb7.setCode(27, 0x0009, 0);
  runMs(1000);
  EXPECT_FLOAT_EQ(app.getReal(K + "REAL_POWER.A_NAME"), -0.25f);
  EXPECT_TRUE(app.getBool(K + "GEN_BRKR.B_NAME"));
  EXPECT_FALSE(app.getBool(kBreakerOpen));
  EXPECT_NEAR(app.getReal(U + "RD_00.DATA_RATE"), 50.0f, 10.0f) << "one message every 50 ms";

  kb7.setSilent(true);
  runMs(1900);
  EXPECT_FALSE(app.getBool(U + "RD_00.MSG_TO"));
  runMs(500);
  EXPECT_TRUE(app.getBool(U + "RD_00.MSG_TO"));
  EXPECT_FLOAT_EQ(app.getReal(K + "REAL_POWER.A_NAME"), 0.0f);
  EXPECT_FALSE(app.getBool(K + "GEN_BRKR.B_NAME"));
  EXPECT_TRUE(app.getBool(kBreakerOpen));
  EXPECT_TRUE(app.getBool(K + "COMM_FLT.B_NAME"));
  EXPECT_TRUE(app.getBool("ALARMS.ANY.SEL_97"));

  kb7.setSilent(false);
  runMs(500);
  EXPECT_FALSE(app.getBool(K + "COMM_FLT.B_NAME"));
  EXPECT_FLOAT_EQ(app.getReal(K + "REAL_POWER.A_NAME"), -0.25f);
  EXPECT_TRUE(app.getBool("ALARMS.ANY.SEL_97")) << "latched until a reset";
}

// The unit as the control's kW source. After a silence past the time-out the kW reads 0 with its
// fault; when the unit talks again the fault clears only with the unit's kW in place, never leaving
// a 0 kW taken as healthy for a pass, whether the kW code comes first or a second after the others.
TEST_F(Kb7OnNetworkC, TheKwSourceNeverReadsAHealthyZeroWhenTheLinkComesBack) {
  const std::string kw = "AI_MUX.KW_PV.A_NAME", fault = "AI_MUX.KWLOAD_PV_FLT.B_NAME";
  for (const char* f : {"CNFG_OPERATE.CONFIG_I.IN_2", "CNFG_OPERATE.CONFIG_I.LIST_2"}) app.setInt(f, 4);
  const struct {
    const char* name;
    int kwCodeAfterMs;
  } cases[] = {{"kW code first", 0}, {"kW code 1 s after the others", 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kb7.clearCodes();
    kb7.setCode(3, 0, 700000);
    kb7.setCode(16, 6000, 23900);
    kb7.setCode(27, 0x0009, 0);
    runMs(500);
    ASSERT_FLOAT_EQ(app.getReal(kw), 700.0f);
    ASSERT_FALSE(app.getBool(fault));
    kb7.setSilent(true);
    runMs(2500);
    ASSERT_TRUE(app.getBool(U + "RD_00.MSG_TO"));
    EXPECT_FLOAT_EQ(app.getReal(kw), 0.0f);
    EXPECT_TRUE(app.getBool(fault));

    const int kwPass = c.kwCodeAfterMs / 20;
    if (kwPass == 0) {
      kb7.sendCode(3);
    } else {
      kb7.clearCodes();
      kb7.setCode(16, 6000, 23900);
      kb7.setCode(27, 0x0009, 0);
    }
    kb7.setSilent(false);
    int back = -1, kwBack = -1;
    for (int pass = 0; pass < 200 && (back < 0 || pass < back + 8); ++pass) {
      if (pass == kwPass && kwPass > 0) {
        EXPECT_FALSE(app.getBool(K + "COMM_FLT.B_NAME")) << "the link is back before the kW code";
        kb7.setCode(3, 0, 700000);
      }
      runMs(20);
      const float value = app.getReal(kw);
      const bool faulted = app.getBool(fault);
      if (!faulted) {
        EXPECT_FLOAT_EQ(value, 700.0f) << "20 ms pass " << pass;
      }
      if (back < 0 && !faulted) back = pass;
      if (kwBack < 0 && std::fabs(value - 700.0f) < 0.01f) kwBack = pass;
    }
    // The fault ends in the very pass the kW comes back, no later: the kW code within three of
    // the unit's 50 ms turns, then the next two 160 ms frames.
    EXPECT_EQ(back, kwBack);
    EXPECT_GE(back, kwPass);
    EXPECT_LT(back, kwPass + 25);
  }
}

// The unit's kW reaches the control in the unit the control works in: in MW when the service
// tool selects MW (the maximum load then in MW), as the other peers' kW do, so a healthy unit's
// load is neither misread nor taken for a fault by the range check against that maximum.
TEST_F(Kb7OnNetworkC, KwSourceFollowsTheMwSelection) {
  app.setInt("CNFG_OPERATE.CONFIG_I.IN_2", 4);
  const struct {
    const char* name;
    bool mw;
    float maxLoad, expected;
  } cases[] = {{"MW selected", true, 10.0f, 7.0f}, {"kW selected", false, 10000.0f, 7000.0f}};
  kb7.setCode(3, 0, 7000000);  // 7,000 kW
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app.setReal("CNFG_OPERATE.CONFIG_A.IN_1", c.maxLoad);
    sampleConfiguration(app);
    app.setBool("S_DROOP.S5.IN", c.mw);
    runMs(1000);
    ASSERT_EQ(app.getBool("GENERAL_MESS.SEL_MW.B_NAME"), c.mw);
    EXPECT_FLOAT_EQ(app.getReal(K + "REAL_POWER.A_NAME"), c.expected);
    EXPECT_FALSE(app.getBool(K + "RANGE_CHK.A_COMPARE"));
    EXPECT_FALSE(app.getBool(K + "KW_FAULT.OR"));
    EXPECT_FLOAT_EQ(app.getReal("AI_MUX.KW_PV.A_NAME"), c.expected);
    EXPECT_FALSE(app.getBool("AI_MUX.KWLOAD_PV_FLT.B_NAME"));
  }
}

}  // namespace
