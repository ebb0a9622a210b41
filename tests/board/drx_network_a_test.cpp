// Servo position controller DRX11 end to end: the whole controller on the emulated board, network A
// opened by the chassis supervisor, and a simulated DRX at node 11 on bus 0. The unit is set up as
// a commissioning engineer sets it up with the service tool in the power-up configuration window:
// the HP valve's actuator a DRX on CAN driven by DRX11, contact input 2 its healthy contact. Values
// are read and written by full name through the service protocol, frames taken from the bus's log.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "image/canbus.h"
#include "sim/drx/drx_node.h"
#include "tests/application/held_values.h"
#include "tests/board/can_frames.h"
#include "tests/support/board_rig.h"

namespace {

using namespace board;
using appclock::pinVariable;
using Bytes = std::vector<std::uint8_t>;

const std::string D = "DRX11.CAN_DRVR.";
constexpr std::uint8_t kNode = 11;
constexpr std::uint16_t kDemand = 0x200 + kNode, kGains = 0x300 + kNode;
constexpr std::uint16_t kSdoRequest = 0x600 + kNode;
constexpr std::int32_t kDrxWithCan = 8, kDriveDrx11 = 12, kDrx11Healthy = 83;

// The controller's frames on bus 0 with this COB-ID, oldest first.
Bytes bytesOf(const vx::can::Frame& f) { return {f.data, f.data + f.length}; }

class DrxOnNetworkA : public ::testing::Test {
 protected:
  void SetUp() override {
    drx.setIdentity(0x0000029C, 0x00D12E00, 0x00010004, 0x8000BEEF);
    drx.start();
    BoardRig::setContacts(BoardRig::kInput1 | 1u << 1);
    rig.writeInt("CNFG_DRIVER.TYPE_DRVR_SEL.IN_1", kDrxWithCan);
    rig.writeInt("CNFG_DRIVER.TYPE_DRVR_SEL.IN_2", kDriveDrx11);
    rig.writeInt("CNFG_BI.BI_02.FUNCT_C", kDrx11Healthy);
    // The turbine's own shutdown kept from the CAN drivers, so that only what a test asks for shuts
    // DRX11 down.
    rig.write("CNFG_CAN1.ANY_SD.CTRL", true);
    ASSERT_TRUE(rig.getBool("MASTER.IO_LOCK_OR_PWR.B_NAME")) << "written in the window";
    ASSERT_GE(rig.passesUntil(kR160, 100, [&] { return !rig.getBool("MASTER.IO_LOCK_OR_PWR.B_NAME"); }), 0);
    rig.passes(kR160, 2);
    ASSERT_TRUE(rig.svcFlag("CNFG_DRX.DRX11_USED.B_NAME"));
    ASSERT_EQ(rig.svcInt("CNFG_DRX.CNFG_FUNC.LIST_1"), 2) << "the HP valve demand";
    ASSERT_GE(rig.passesUntil(kR10, 1000, [&] { return rig.getInt("CNFG_CAN1.DRVRS_NTW.STATE") == 2; }), 0);
    reset();
  }

  // The operator's reset once the power-up's own pulses have ended: it clears the healthy
  // contact's latch of the passes before the contact was routed.
  void reset() {
    ASSERT_GE(rig.passesUntil(kR10, 2000, [&] {
      return !rig.getBool("SHUTDOWNS.SD_SHOOT.ONE_SHOT") && !rig.getBool("RESET.PWR_UP_RST.ONE_SHOT");
    }), 0);
    rig.write("RESET.DEBUG_RST.TRIGGER", true);
    ASSERT_GE(rig.passesUntil(kR10, 200, [&] { return !rig.getBool(shutdown); }), 0);
    rig.write("RESET.DEBUG_RST.TRIGGER", false);
    ASSERT_GE(rig.passesUntil(kR80, 50, [&] { return !rig.getBool("RESET.RESET.B_NAME"); }), 0);
    rig.passes(kR160, 2);  // the controllers' reset is formed at 160 ms
  }

  // The HP valve's demand as the valve sheets would give it, decided by the test.
  void hpDemand(float percent) {
    held.hold("IFACE_OUT_VLV.HP_DMD.A_NAME", percent);
    rig.passes10(2);
  }
  // The demand frame of the last pass.
  Bytes lastDemand() {
    vx::can::clearLog(0);
    rig.passes10(1);
    const auto frames = sentByController(kDemand);
    return frames.empty() ? Bytes{} : bytesOf(frames.back().frame);
  }

  BoardRig rig{withNetworks()};
  sim::DrxNode drx{0, kNode};
  HeldValues held{rig.app()};
  const std::string shutdown = pinVariable("CNFG_DRX.DRX11.DRVR_SD_OR");
};

// The HP valve's demand on 0x20B every pass as its code, the command byte and the fixed word; the
// DRX stands on the demand it is sent; a shutdown with the reset sets both command bits.
TEST_F(DrxOnNetworkA, TheHpDemandReachesTheDrxWhichFollowsIt) {
  const struct {
    float percent;
    std::uint8_t low, high;
  } cases[] = {{50.0f, 0x00, 0x80}, {0.0f, 0x55, 0x15}, {100.0f, 0xAA, 0xEA}, {110.0f, 0xFF, 0xFF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.percent);
    hpDemand(c.percent);
    EXPECT_EQ(lastDemand(), (Bytes{c.low, c.high, 0x00, 0x00, 0x80}));
    EXPECT_EQ(rig.svcReal(D + "DRX"), c.percent);
  }

  // At 200 %/s the DRX stands on a new demand within a quarter second, and reads it back.
  for (const float percent : {40.0f, 75.0f}) {
    hpDemand(percent);
    rig.passes10(30);
    EXPECT_NEAR(drx.position(), percent, 0.01);
    EXPECT_NEAR(rig.svcReal(D + "POS_RDBK"), percent, 0.002f);
  }

  rig.write("CNFG_DRX.DRX11.DRVR_SD_IN_2", true);
  rig.write("DRX11.DRVR_RST.IN_2", true);
  rig.passes(kR160, 2);
  EXPECT_EQ(lastDemand(), (Bytes{0x55, 0xB5, 0x03, 0x00, 0x80})) << "75 %, shut down and reset";
  rig.passes10(30);
  EXPECT_NEAR(rig.svcReal(D + "POS_RDBK"), 0.0f, 0.002f) << "a shut-down DRX drives its actuator closed";
}

// While the controller simulates the plant the DRX is sent 0 %, whatever the simulated loop's
// demand; when the simulation ends it takes the demand again.
TEST_F(DrxOnNetworkA, InSimulationTheDrxIsSentZeroPercent) {
  const auto simulating = [&] { return rig.getBool("SPEED_SIM.ENA_SIM.B_ACTION"); };
  BoardRig::setContacts(0);  // a bench: the stop loop open, the unit tripped
  rig.write("SPEED_SIM.INTERNAL_SIM.IN_1", true);
  ASSERT_GE(rig.passesUntil(kR80, 100, simulating), 0);
  hpDemand(50.0f);
  rig.passes(kR80, 2);
  // 0 %, with the trip's shut-down bit beside it
  EXPECT_EQ(lastDemand(), (Bytes{0x55, 0x15, 0x01, 0x00, 0x80}));
  rig.passes10(30);
  EXPECT_NEAR(drx.position(), 0.0, 0.01);

  BoardRig::setContacts(BoardRig::kInput1);  // the stop loop closed: the simulation is over
  ASSERT_GE(rig.passesUntil(kR80, 100, [&] { return !simulating(); }), 0);
  rig.passes(kR80, 2);
  EXPECT_EQ(lastDemand(), (Bytes{0x00, 0x80, 0x01, 0x00, 0x80})) << "50 %, the unit still tripped";
}

// MSG1 decoded and timed out; the demand alarm of its status word delayed to the 102nd pass.
TEST_F(DrxOnNetworkA, FeedbackIsDecodedAndTimedOut) {
  hpDemand(110.0f);
  rig.passes10(80);
  ASSERT_EQ(drx.position(), 110.0);
  EXPECT_NEAR(rig.svcReal(D + "POS_RDBK"), 109.998f, 0.0005f) << "MSG1 FF FF";

  // MSG1 stops: the fourth pass without it times it out and zeroes the readback; the mode reads
  // run mode while the link is not healthy.
  // A frame already on its way may still arrive after the stop: the silent passes count from the
  // last pass that took one.
  ASSERT_GE(rig.passesUntil(kR10, 10, [&] { return rig.getBool(D + "NEW_MSG1"); }), 0);
  drx.stopMessage(1, true);
  int silent = 0;
  for (int k = 0; k < 20 && !rig.getBool(D + "MSG_TO1"); ++k) {
    rig.passes10(1);
    silent = rig.getBool(D + "NEW_MSG1") ? 0 : silent + 1;
  }
  EXPECT_EQ(silent, 4);
  EXPECT_EQ(rig.svcReal(D + "POS_RDBK"), 0.0f);
  EXPECT_TRUE(rig.svcFlag(D + "MSG_TO1"));
  rig.passes(kR160, 2);
  EXPECT_EQ(rig.read("DRX11.DRVR_OUTS.MODE_STATUS.I_TO_STR").text, "Run Mode");
  drx.stopMessage(1, false);
  ASSERT_GE(rig.passesUntil(kR10, 10, [&] { return !rig.getBool(D + "MSG_TO1"); }), 0);

  // The demand alarm bit: the delayed alarm in the 102nd pass that sees it.
  drx.setStatusBits(1u << 4);
  ASSERT_GE(rig.passesUntil(kR10, 10, [&] { return rig.getBool(D + "DEMAND_AL"); }), 0);
  const int passes = rig.passesUntil(kR10, 200, [&] { return rig.getBool("_ub159.DMD_ALM.DELAY"); });
  EXPECT_EQ(passes + 1, 102);
  EXPECT_TRUE(rig.svcFlag("DRX11.DRVR_OUTS.DMD_ALM.DELAY"));
}

// Each open of the network (here the operator's reopen) reads the identity afresh: four uploads of
// 0x1018 on the DRX's client SDO; an abort or a one-byte reply reads digit 2 on a later check
// asked for from the sheet.
TEST_F(DrxOnNetworkA, TheIdentityIsReadAfterTheOpenAndOnACheck) {
  ASSERT_GE(rig.passesUntil(kR80, 50, [&] { return !rig.getBool("CNFG_CAN1.CAN_RST_OS.ONE_SHOT"); }), 0)
      << "the network's reset of the control reset has ended";
  rig.passes(kR80, 1);  // a pass with the pulse over re-arms it
  vx::can::clearLog(0);
  rig.write("CNFG_CAN1.RST_OR.IN_2", true);
  rig.passes10(300);
  rig.write("CNFG_CAN1.RST_OR.IN_2", false);
  rig.passes10(50);
  const auto heartbeats = sentByController(0x765);
  ASSERT_EQ(std::count_if(heartbeats.begin(), heartbeats.end(), [](const auto& f) { return f.frame.data[0] == 0; }), 1)
      << "the reopen's boot-up";
  const auto requests = sentByController(kSdoRequest);
  ASSERT_EQ(requests.size(), 4u);
  for (int s = 0; s < 4; ++s)
    EXPECT_EQ(bytesOf(requests[static_cast<std::size_t>(s)].frame),
              (Bytes{0x40, 0x18, 0x10, static_cast<std::uint8_t>(s + 1)}));
  EXPECT_EQ(rig.svcInt(D + "RD_ID_STAT"), 4369);
  EXPECT_EQ(rig.svcInt(D + "VENDOR_ID"), 0x29C);
  EXPECT_EQ(rig.svcInt(D + "SER_NUM"), static_cast<std::int32_t>(0x8000BEEFu));

  const struct {
    const char* what;
    void (*fault)(sim::DrxNode&);
  } cases[] = {{"aborted", [](sim::DrxNode& n) { n.abortIdentity(0x06020000); }},
               {"one-byte reply", [](sim::DrxNode& n) { n.setShortIdentityReply(true); }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.fault(drx);
    vx::can::clearLog(0);
    rig.write("DRX11.CHK_INFO.IN_2", true);
    rig.passes10(150);
    rig.write("DRX11.CHK_INFO.IN_2", false);
    rig.passes10(50);
    EXPECT_EQ(sentByController(kSdoRequest).size(), 4u) << "one read for the check";
    EXPECT_EQ(rig.svcInt(D + "RD_ID_STAT"), 0x2222);
    EXPECT_EQ(rig.svcInt(D + "VENDOR_ID"), 0);
    drx.abortIdentity(0);
    drx.setShortIdentityReply(false);
  }
}

// With DRX11 the only one used, its gains and fixed messages go every 187 ms plus 10 ms for each
// of the other three.
TEST_F(DrxOnNetworkA, SlowMessagesEvery217Ms) {
  vx::can::clearLog(0);
  rig.passes10(300);
  const auto gains = sentByController(kGains);
  ASSERT_GE(gains.size(), 12u);
  for (std::size_t k = 1; k < gains.size(); ++k)
    EXPECT_NEAR((gains[k].atNs - gains[k - 1].atNs) / 1000, 217000, 2500) << k;  // waits end on the 5 ms clock
}

}  // namespace
