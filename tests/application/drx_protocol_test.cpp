// The exchange with a DRX servo position controller on network A: the CAN_DRVR block of sheet
// DRX11 and the DRX tasks against a simulated DRX on bus 0, with network A opened directly and set
// up for DRX11 as the network set-up does it (node 11: messages 0x18B .., demand 0x20B, client SDO
// 0x60B / 0x58B).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "blocks/drxfields.h"
#include "canopen/canopen.h"
#include "canopen/canopen_networks.h"
#include "canopen/canopen_obj_dctn.h"
#include "canopen/drxblock.h"
#include "canopen/network_block_words.h"
#include "executive/runwords.h"
#include "image/canboard.h"
#include "image/canbus.h"
#include "image/emulator.h"
#include "image/kernel.h"
#include "sim/drx/drx_node.h"
#include "tests/application/app_clock.h"
#include "tests/application/contacts.h"
#include "tests/application/held_values.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;
using Bytes = std::vector<std::uint8_t>;

const std::string D = "DRX11.CAN_DRVR.";
constexpr std::uint8_t kNode = 11;
constexpr std::uint16_t kMsg1 = 0x180 + kNode, kDemand = 0x200 + kNode, kGains = 0x300 + kNode;
constexpr std::uint16_t kFixed2 = 0x500 + kNode, kFixed3 = 0x260 + kNode, kSdoRequest = 0x600 + kNode;

// Network A's dictionary for DRX11 as the set-up leaves it: its client SDO, its seven receive and
// five transmit PDOs; the rest of the table terminators.
struct DrxNetwork {
  SdoParameter client;
  SdoResponseData response{};
  PdoCommParameter rx[7], tx[5];

  void setUp() {
    constexpr std::uint16_t kRxBase[] = {0x180, 0x280, 0x380, 0x480, 0x1E0, 0x2E0, 0x3E0};
    constexpr std::uint16_t kTxBase[] = {0x200, 0x300, 0x400, 0x500, 0x260};
    OdEntry* od = CANOpenACommProfileArea;
    for (int k = 0; k < kOdCount[0]; ++k) od[k] = {0xFFFF, 0xFF, 0xFF, 0xFF, kOdAbsentObject};
    int at = 0;
    client.highestSubIndex = 3;
    client.cobIdClientToServer = kSdoRequest;
    client.cobIdServerToClient = 0x580 + kNode;
    client.nodeId = kNode;
    client.response = &response;
    od[at++] = {0x1280, 9, kOdTypeSdoParameter, 0, &client};
    int ids = 0;
    IdTableA[ids++] = {0x580u + kNode, 0, 0};
    std::int32_t shown[12];
    for (int m = 0; m < 7; ++m) {
      rx[m] = PdoCommParameter{};
      rx[m].cobId = kRxBase[m] + kNode;
      rx[m].configured = 1;
      IdTableA[ids++] = {rx[m].cobId, static_cast<std::uint16_t>(at), 1};
      shown[m] = static_cast<std::int32_t>(rx[m].cobId);
      od[at++] = {static_cast<std::uint16_t>(0x1400 + m), 9, kOdTypePdoComm, 0, &rx[m]};
    }
    for (int m = 0; m < 5; ++m) {
      tx[m] = PdoCommParameter{};
      tx[m].cobId = kTxBase[m] + kNode;
      tx[m].configured = 1;
      shown[7 + m] = static_cast<std::int32_t>(tx[m].cobId);
      od[at++] = {static_cast<std::uint16_t>(0x1800 + m), 9, kOdTypePdoComm, 0, &tx[m]};
    }
    IdTableA[ids++] = {0xFFFFFFFFu, 0xFF, 0xFF};
    can_sort(ids, IdTableA);
    CanOpenImage& r = COImagesApp[0];
    r.ControllerId = 0;
    r.NodeId = 101;
    r.BaudRate = 250;
    r.TimerTick = 10000;
    r.PdoIdCount = static_cast<std::uint16_t>(ids);
    DrxShowCobIds(0, shown);
    DrxAskIdentity(0);
  }
};

void serveNetworkA(const bool* released) {
  if (released[kR10]) static_cast<void>(CanOpen(0, 10));
}

class DrxProtocol : public ::testing::Test {
 protected:
  void SetUp() override {
    // The type's code before the blocks start, as the controller installs it.
    ASSERT_TRUE(RegisterDrxBlocks());
    app.reset();
    vx::can::resetBoard();
    VmeMasterController = 1;
    BindCanNetworkBlockWords();
    ASSERT_EQ(BindDrxWords(), 0);
    *CanNetworkBlock.networkAEnable = 1;
    COImagesApp[0] = CanOpenImage{};
    init_can_protocols();
    ASSERT_TRUE(DrxBlockPlaced(0));
    network.setUp();
    ASSERT_EQ(CanOpenOpen(0), 0);
    *DrxNetworkState = 2;
    drx.setIdentity(0x0000029C, 0x00D12E00, 0x00010004, 0x8000BEEF);
    drx.start();
    static_cast<void>(CanOpenGoOperational(0));
    held.hold("CNFG_DRX.DRX11_USED.B_NAME", true);
    // DRX11 healthy and the turbine's shutdown kept from it, so that once the power-up reset has
    // cleared the latch of the contact's first, unrouted passes only what a test sets commands it.
    app.setBool("CNFG_CAN1.ANY_SD.CTRL", true);
    contacts::setContact(app, 83, true);
    app.setTickHook(serveNetworkA);
    run(10);
    bool reset = false;
    for (int n = 0; n < 400; ++n) {
      reset = reset || app.getBool("DRX11.DRVR_RST.OR");
      if (reset && !app.getBool("DRX11.DRVR_RST.OR") && !app.getBool("_ub57.DRVR_SD.OR")) break;
      run(1);
    }
    run(16);  // the 10 ms group sees the reset gone at the 160 ms group's next frame
    vx::can::clearLog(0);
  }
  void TearDown() override {
    app.setTickHook(nullptr);
    *DrxNetworkState = 0;
    static_cast<void>(CanOpenClose(0));
    *CanNetworkBlock.networkAEnable = 0;
    *CanNetworkBlock.inUse[0] = 0;
    VmeMasterController = 0;
    vx::can::resetAll();
  }

  // Passes of the 10 ms group, the bus and the DRX moving in the same time.
  void run(int passes) {
    const int target = app.passes(kR10) + passes;
    while (app.passes(kR10) < target) {
      vx::taskDelay(vx::sysClkRateGet() / 200);  // the harness's tick of 5 ms
      app.runTicks(1);
    }
  }
  void runMs(int ms) { run(ms / 10); }
  void startTasks() {
    emu.spawn("_DRX_Tx_Rcv_Identity", 39, [] { DRX_Tx_Rcv_Identity0(0); });
    emu.spawn("_CANOPEN_DRXSlowMsg", 39, [] { CANOPEN_DRXSlowMsg0(0); });
  }
  std::vector<vx::can::LoggedFrame> sent(std::uint16_t cob) const {
    std::vector<vx::can::LoggedFrame> out;
    for (const vx::can::LoggedFrame& f : vx::can::frameLog(0))
      if (f.from == nullptr && f.frame.cobId == cob) out.push_back(f);
    return out;
  }
  static Bytes bytesOf(const vx::can::Frame& f) { return {f.data, f.data + f.length}; }
  // DRX11's demand as its configuration block selects it: function 2, the HP valve demand. The
  // function comes from the 160 ms group, so the first demand waits for its frame.
  void demand(float percent) {
    held.hold("CNFG_DRX.CNFG_FUNC.LIST_1", std::int32_t{2});
    held.hold("ACT_MUX.DRVR_SEL.LIST_1", percent);
    for (int n = 0; n < 40 && app.getReal("CNFG_DRX.FUNCT_DRX11.A_MUX_N_1") != percent; ++n) run(1);
  }

  vx::Emulator emu;
  AppHarness app;
  HeldValues held{app};
  DrxNetwork network;
  sim::DrxNode drx{0, kNode};
};

// The demand of every pass on 0x20B: its code, the command bits and the fixed word 0x8000, five
// bytes. The demand comes from the configuration block, here the HP valve demand it selects.
TEST_F(DrxProtocol, DemandFrameCarriesCodeCommandBitsAndFixedWord) {
  const struct {
    float percent;
    Bytes code;
  } cases[] = {{50.0f, {0x00, 0x80}}, {0.0f, {0x55, 0x15}}, {100.0f, {0xAA, 0xEA}}, {110.0f, {0xFF, 0xFF}},
               {-10.0f, {0x00, 0x00}}, {250.0f, {0xFF, 0xFF}}, {-40.0f, {0x00, 0x00}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.percent);
    demand(c.percent);
    vx::can::clearLog(0);
    run(3);
    const auto frames = sent(kDemand);
    ASSERT_EQ(frames.size(), 3u) << "one demand a pass";
    EXPECT_EQ(bytesOf(frames.back().frame), (Bytes{c.code[0], c.code[1], 0x00, 0x00, 0x80}));
    EXPECT_FLOAT_EQ(app.getReal(D + "DRX"), c.percent);
  }
  // The DRX follows: at 200 %/s it stands on a demand of 40 % within a quarter second.
  demand(40.0f);
  runMs(300);
  EXPECT_NEAR(drx.demand(), 40.0, 0.01);
  EXPECT_NEAR(drx.position(), 40.0, 0.01);
  EXPECT_NEAR(app.getReal(D + "POS_RDBK"), 40.0f, 0.002f);

  // The reset (the sheet's DRVR_RST, 160 ms) and the two sensor-failed settings.
  app.setBool("DRX11.DRVR_RST.IN_2", true);
  app.setBool(D + "FB_2_FAIL", true);
  runMs(400);
  EXPECT_EQ(drx.command(), 0x42);
  app.setBool("DRX11.DRVR_RST.IN_2", false);
  app.setBool(D + "FB_2_FAIL", false);
}

// The configuration block's shutdown request and override flags and the sheet's reset reach the
// command byte: the manual shutdown with the reset gives 0x03, each flag its own bit.
TEST_F(DrxProtocol, ShutdownResetAndFlagsOfTheSheetsReachTheCommandByte) {
  const struct {
    const char* setting;  // the configuration block's, or the driver sheet's reset
    std::uint8_t bits;
  } cases[] = {{"", 0x00}, {"CNFG_DRX.DRX11.DRVR_SD_IN_2", 0x01}, {"CNFG_DRX.DRX11.FBDIFF_OVR_IN", 0x04},
               {"CNFG_DRX.DRX11.POSERR_OVR_IN", 0x08}, {"CNFG_DRX.DRX11.CT_ENA_IN", 0x10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    if (*c.setting != 0) app.setBool(pinVariable(c.setting), true);
    runMs(100);
    EXPECT_EQ(drx.command(), c.bits);
    if (*c.setting != 0) app.setBool(pinVariable(c.setting), false);
  }
  app.setBool(pinVariable("CNFG_DRX.DRX11.DRVR_SD_IN_2"), true);
  app.setBool("DRX11.DRVR_RST.IN_2", true);
  runMs(400);
  EXPECT_EQ(drx.command(), 0x03);
  app.setBool("DRX11.DRVR_RST.IN_2", false);
}

// The command bits of every source, encoded by the block's step on a block of its own.
TEST(DrxDemand, CommandBitsAndCodesOfTheStep) {
  using namespace drxfields;
  struct Store {
    std::int32_t ints[kFields.size()] = {};
    float reals[kFields.size()] = {};
    void* fields[kFields.size()];
    Store() {
      for (std::size_t k = 0; k < kFields.size(); ++k)
        fields[k] = kFields[k].type == ValueType::Real ? static_cast<void*>(&reals[k]) : static_cast<void*>(&ints[k]);
    }
  };
  vx::Emulator emu;
  vx::can::resetBoard();
  BindCanNetworkBlockWords();
  *CanNetworkBlock.networkAEnable = 1;
  init_can_protocols();
  Store s;
  const BlockFrame f{s.fields, 0, 0.01f};
  f[kUsedIn] = 1;
  f[kIndex] = 2;  // DRX13: demand in TPDO 11
  const std::uint8_t* slot = COAFifoTx + 10 * kTxPdoSlotBytes;
  const struct {
    Field<Bool> source;
    std::uint8_t bit;
  } bits[] = {{kShutdownIn, 0x01}, {kResetIn, 0x02},  {kFbDiffOvrIn, 0x04}, {kPosErrOvrIn, 0x08},
              {kCtEnaIn, 0x10},    {kFb1Fail, 0x20}, {kFb2Fail, 0x40}};
  for (const auto& b : bits) {
    f[b.source] = 1;
    drx::step(f);
    EXPECT_EQ(slot[2], b.bit);
    f[b.source] = 0;
  }
  f[kShutdownIn] = f[kResetIn] = 1;
  f[kDemandIn] = 50.0f;
  drx::step(f);
  EXPECT_EQ(Bytes(slot, slot + 8), (Bytes{0x00, 0x80, 0x03, 0x00, 0x80, 0, 0, 0})) << "shutdown and reset";
  EXPECT_EQ(drx::demandCode(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(drx::demandCode(110.0f), 0xFFFF);
  EXPECT_EQ(drx::demandCode(-10.0f), 0);
  *CanNetworkBlock.networkAEnable = 0;
  *CanNetworkBlock.inUse[0] = 0;
}

TEST_F(DrxProtocol, FeedbackDecodedAndTimedOut) {
  demand(110.0f);
  drx.setStatusBits(0x1FBE);  // every status bit; 0 and 6 ignored
  drx.setSensorBits(0x0050);  // open wire of sensor 1, bit 6 ignored
  drx.setFaultBits(0x3FF3);
  runMs(1200);
  EXPECT_FLOAT_EQ(app.getReal(D + "POS_RDBK"), 65535.0f * 0.001831055f - 10.0f);
  EXPECT_NEAR(app.getReal(D + "POS_RDBK"), 109.998f, 0.0005f);
  EXPECT_FLOAT_EQ(app.getReal(D + "FDBK_V_1A"), 5.0f);
  EXPECT_FLOAT_EQ(app.getReal(D + "FDBK_V_2B"), 5.0f);
  for (const char* b : drxfields::kMsg1Bools) {
    const std::string name = b;
    const bool expected = name.rfind("FB_RNG", 0) != 0 && name.rfind("POS_RNG", 0) != 0 && name != "FB_OPEN_2" &&
                          name != "FB_FAIL_2";
    EXPECT_EQ(app.getBool(D + name), expected) << name;
  }
  for (const char* b : drxfields::kMsg7Bools) EXPECT_TRUE(app.getBool(D + b)) << b;
  EXPECT_FLOAT_EQ(app.getReal(D + "COPEN_DMD"), static_cast<float>(0xFFFF / 546.125 - 10.0));
  EXPECT_EQ(app.getInt(D + "OP_STATUS"), 2);
  EXPECT_EQ(app.getInt(D + "ACT_OHMS"), 40);
  EXPECT_TRUE(app.getBool(D + "CAL_CMPLT"));
  EXPECT_TRUE(app.getBool(D + "ACTIVE_DMD"));
  EXPECT_EQ(app.getText(pinVariable("DRX11.DRVR_OUTS.ACTIVEDMD_STR")), "DRX using CANOpen Demand");
  EXPECT_FLOAT_EQ(app.getReal(D + "FB_WEIGHT_1"), 0.5f);
  EXPECT_NEAR(app.getReal(D + "MSG1DRATE"), 20.0f, 0.5f);
  EXPECT_FALSE(app.getBool(D + "MSG_TO1"));
  EXPECT_FALSE(app.getBool(D + "MSG_TO2"));

  // MSG1 stops: the fourth pass without it (age 40 ms) times it out and zeroes its values.
  drx.stopMessage(1, true);
  for (int n = 0; n < 10 && app.getBool(D + "NEW_MSG1") == false; ++n) run(1);  // the last frame
  int silent = 0;
  while (!app.getBool(D + "MSG_TO1") && silent < 10) {
    run(1);
    ++silent;
    if (!app.getBool(D + "MSG_TO1")) {
      EXPECT_NEAR(app.getReal(D + "POS_RDBK"), 109.998f, 0.0005f);
    }
  }
  EXPECT_EQ(silent, 4);
  EXPECT_EQ(app.getInt(D + "MSG1ODATA"), 40);
  EXPECT_EQ(app.getReal(D + "POS_RDBK"), 0.0f);
  EXPECT_EQ(app.getReal(D + "CURENT_DMD"), 0.0f);
  EXPECT_FALSE(app.getBool(D + "DRX_SD"));
  EXPECT_FALSE(app.getBool(D + "FB_FAIL_1"));
  EXPECT_FALSE(app.getBool(D + "MSG_TO2"));
  // Back: cleared in the pass its frame is seen.
  drx.stopMessage(1, false);
  while (!app.getBool(D + "NEW_MSG1")) run(1);
  EXPECT_FALSE(app.getBool(D + "MSG_TO1"));
  EXPECT_NEAR(app.getReal(D + "POS_RDBK"), 109.998f, 0.0005f);

  // An active-demand word other than 1 is kept as it comes and shown as the analog demand.
  const auto* active = static_cast<const BoolWord*>(variableAddress(D + "ACTIVE_DMD"));
  drx.setActiveDemand(2);
  for (int n = 0; n < 120 && *active != 2; ++n) run(1);
  run(1);
  EXPECT_EQ(*active, 2);
  EXPECT_EQ(app.getText(pinVariable("DRX11.DRVR_OUTS.ACTIVEDMD_STR")), "DRX using Analog Demand");

  // MSG6 stops: after 1 s its values read 0, but the calibration flag keeps its value.
  drx.stopMessage(6, true);
  runMs(1600);
  EXPECT_TRUE(app.getBool(D + "MSG_TO2"));
  EXPECT_EQ(app.getInt(D + "DRX_CAL_ST"), 0);
  EXPECT_EQ(app.getInt(D + "OP_STATUS"), 0);
  EXPECT_TRUE(app.getBool(D + "CAL_CMPLT"));

  // A silence of weeks: the age stops at the top of its range instead of wrapping negative.
  const std::int32_t top = std::numeric_limits<std::int32_t>::max() - 5;
  app.setInt(D + "MSG6ODATA", top);
  run(2);
  EXPECT_EQ(app.getInt(D + "MSG6ODATA"), top);
  EXPECT_TRUE(app.getBool(D + "MSG_TO2"));

  // The DRX out of use: nothing is sent, nothing is taken, everything stays.
  held.hold("CNFG_DRX.DRX11_USED.B_NAME", false);
  run(1);  // the demand of the pass before is still on the bus
  const std::int32_t age = app.getInt(D + "MSG1ODATA");
  vx::can::clearLog(0);
  runMs(200);
  EXPECT_TRUE(sent(kDemand).empty());
  EXPECT_EQ(app.getInt(D + "MSG1ODATA"), age);
  EXPECT_EQ(RxPdoBufferA[0].newData, 1) << "the flag is left for the next reader";
}

// The identity: four expedited uploads of 0x1018, the values and a digit per value; a bad or
// missing reply reads 0 with digit 2 or 3. Each case asks again as a network open does.
TEST_F(DrxProtocol, IdentityReadAfterEveryRequest) {
  startTasks();
  const struct {
    const char* what;
    void (*fault)(sim::DrxNode&);
    int waitMs;
    std::int32_t status;
    bool values;
  } cases[] = {
      {"answered", [](sim::DrxNode&) {}, 3000, 0x1111, true},
      {"aborted", [](sim::DrxNode& n) { n.abortIdentity(0x06020000); }, 1000, 0x2222, false},
      {"one-byte reply", [](sim::DrxNode& n) { n.setShortIdentityReply(true); }, 1000, 0x2222, false},
      {"silent", [](sim::DrxNode& n) { n.setSilent(true); }, 9000, 0x3333, false},
  };
  bool first = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.fault(drx);
    // The first case runs on the set-up's request; each later one on a fresh request, after the
    // latch of the read before has been let go.
    if (!first) {
      runMs(600);
      DrxAskIdentity(0);
    }
    first = false;
    vx::can::clearLog(0);
    runMs(c.waitMs);
    const auto requests = sent(kSdoRequest);
    ASSERT_EQ(requests.size(), 4u);
    for (int s = 0; s < 4; ++s)
      EXPECT_EQ(bytesOf(requests[static_cast<std::size_t>(s)].frame),
                (Bytes{0x40, 0x18, 0x10, static_cast<std::uint8_t>(s + 1)}));
    EXPECT_EQ(app.getInt(D + "RD_ID_STAT"), c.status);
    EXPECT_EQ(app.getInt(D + "VENDOR_ID"), c.values ? 0x29C : 0);
    EXPECT_EQ(app.getInt(D + "PRODUCT_ID"), c.values ? 0xD12E00 : 0);
    EXPECT_EQ(app.getInt(D + "REV_NUM"), c.values ? 0x10004 : 0);
    EXPECT_EQ(app.getInt(D + "SER_NUM"), c.values ? static_cast<std::int32_t>(0x8000BEEFu) : 0) << "bit 31: negative";
    drx.abortIdentity(0);
    drx.setShortIdentityReply(false);
    drx.setSilent(false);
  }
  // Read once per request: no further uploads while nothing asks.
  vx::can::clearLog(0);
  runMs(2000);
  EXPECT_TRUE(sent(kSdoRequest).empty());
}

// With one DRX used, the slow task serves it every 187 ms plus 10 ms for each of the three others:
// the gains and the three fixed messages every 217 ms.
TEST_F(DrxProtocol, SlowMessagesEvery217Ms) {
  app.setInt(D + "CAL_STAT_R", 3);
  startTasks();
  runMs(4000);
  const auto gains = sent(kGains);
  ASSERT_GE(gains.size(), 8u);
  for (std::size_t k = 1; k < gains.size(); ++k) {
    const std::int64_t gapUs = (gains[k].atNs - gains[k - 1].atNs) / 1000;
    EXPECT_NEAR(gapUs, 217000, 2500) << k;  // the waits end on the 5 ms clock
  }
  EXPECT_EQ(gains.back().frame.length, 8);
  EXPECT_EQ(bytesOf(gains.back().frame), (Bytes{0, 0, 0x80, 0x3F, 0, 0, 0, 0})) << "the default gains 1.0 and 0.0";
  const auto fixed2 = sent(kFixed2);
  ASSERT_FALSE(fixed2.empty());
  EXPECT_EQ(bytesOf(fixed2.back().frame), (Bytes{0, 0, 0, 0, 0x00, 0x00, 0x48, 0x43}));
  const auto fixed3 = sent(kFixed3);
  ASSERT_FALSE(fixed3.empty());
  EXPECT_EQ(bytesOf(fixed3.back().frame), (Bytes{0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(app.getInt(D + "CAL_STAT_R"), 0);
  EXPECT_EQ(drx.receivedCount(kFixed2), fixed2.size());
}

}  // namespace
