// The PDOs of a CAN actuator unit on network A: the four it sends decoded into object words with
// their time-outs, and the two it is sent (demand count and command byte, the empty cyclic frame),
// with the unit's command, cycler and write-cycle logic that feeds them.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "canopen/canopen_networks.h"
#include "canopen/canopen_obj_dctn.h"
#include "canopen/canopen_pdo.h"
#include "canopen/network_block_words.h"
#include "canopen/rx4pdo.h"
#include "image/canboard.h"
#include "image/emulator.h"
#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

const std::string U1 = "_ub164.";
constexpr int kUnit1Rx = 28;  // RXPDO1 of unit 1; RXPDO2 .. 4 follow
constexpr int kUnit1Tx = 20;  // TXPDO1 of unit 1 at TPDO 21; TXPDO2 follows

// Network A set up at start and enabled; unit 1 in use.
class Rx4Pdo : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RegisterRx4PdoBlocks());
    vx::can::resetBoard();
    BindCanNetworkBlockWords();
    *CanNetworkBlock.networkAEnable = 1;
    COImagesApp[0] = CanOpenImage{};
    init_can_protocols();
    ASSERT_EQ(*CanNetworkBlock.inUse[0], 1);
    // The transmit PDOs' communication objects, as network A's set-up enters them.
    for (int k = 0; k < kTxPdoSynced[0]; ++k) {
      txComm[k] = PdoCommParameter{};
      txComm[k].transmissionType = 1;
      CANOpenACommProfileArea[kTxCommAt + k] = {static_cast<std::uint16_t>(0x1800 + k), 9, kOdTypePdoComm, 0, &txComm[k]};
    }
    COImagesApp[0].TxPdoCommPos = kTxCommAt;
    for (auto& e : RxPdoBufferA) e = RxPdoBufferEntry{};
    useUnit(true);
  }
  // The other tests of the program run without network A.
  void TearDown() override {
    *CanNetworkBlock.networkAEnable = 0;
    *CanNetworkBlock.inUse[0] = 0;
    for (int k = 0; k < kTxPdoSynced[0]; ++k) CANOpenACommProfileArea[kTxCommAt + k] = {};
  }

  // The slower groups' values reach the 10 ms pieces one 160 ms frame late.
  void settle() { runPasses(app, kR160, 2); }
  void useUnit(bool on) {
    held.hold("CNFG_RX4.SHOW_N1.OR", on);
    settle();
  }
  void receive(int pdo, std::initializer_list<int> bytes) {
    RxPdoBufferEntry& e = RxPdoBufferA[kUnit1Rx + pdo - 1];
    e.newData = 1;
    int i = 0;
    for (int b : bytes) e.data[i++] = static_cast<std::uint8_t>(b);
  }
  void pass(int n = 1) { runPasses(app, kR10, n); }
  std::int32_t iout(const std::string& object) { return app.getInt(U1 + object + ".IOUT"); }
  std::uint8_t txType(int k) { return TxPdoCommParameter(&COImagesApp[0], k)->transmissionType; }
  const std::uint8_t* txData(int k) { return COAFifoTx + k * kTxPdoSlotBytes; }

  static constexpr int kTxCommAt = 100;
  PdoCommParameter txComm[kTxPdoSynced[0]];
  vx::Emulator emu;
  AppHarness app;
  HeldValues held{app};
};

TEST_F(Rx4Pdo, ObjectsDecodedInByteOrderWithTheirReservedValues) {
  receive(1, {0x01, 0x40, 0x00, 0x20, 0x05, 0x81, 0xFF, 0x7F});
  receive(3, {0x34, 0x12, 0x07, 0x15, 0x02, 0x03, 0xA5, 0xEE});
  pass();
  EXPECT_EQ(RxPdoBufferA[kUnit1Rx].newData, 0) << "the flag is taken";
  EXPECT_TRUE(app.getBool(U1 + "RXPDO1.NEW_DATA"));
  EXPECT_EQ(iout("ID2414"), 16385);
  EXPECT_EQ(iout("ID2415"), 8192);
  EXPECT_EQ(iout("ID2416"), 5);
  EXPECT_EQ(iout("ID2417"), 129);
  EXPECT_EQ(iout("ID2418"), 32767);
  EXPECT_EQ(iout("ID241C"), 0x1234);
  EXPECT_EQ(iout("ID2421"), 0xA5);
  // Status byte 2 and the CAN-status byte unpacked the same pass.
  EXPECT_TRUE(app.getBool(U1 + "STATUS2.B_OUT_5"));  // 0x15: bits 0, 2, 4
  EXPECT_TRUE(app.getBool(U1 + "SAVING.B_NAME"));
  EXPECT_TRUE(app.getBool(U1 + "USING_SECDMD.B_NAME"));
  EXPECT_FALSE(app.getBool(U1 + "STATUS2.B_OUT_2"));
  EXPECT_TRUE(app.getBool(U1 + "CAN_STAT.B_OUT_8"));  // 0xA5
  EXPECT_FALSE(app.getBool(U1 + "CAN_STAT.B_OUT_2"));
  for (const char* o : {"ID2414", "ID2415", "ID2416", "ID2417", "ID2418"}) {
    EXPECT_FALSE(app.getBool(U1 + o + ".NOT_SUP")) << o;
    EXPECT_FALSE(app.getBool(U1 + o + ".ERROR")) << o;
  }

  // Not supported leaves the error flag as it was; an error value clears not-supported.
  const struct {
    int high, byte;
    std::int32_t wide, narrow;
    bool notSup, error;
  } cases[] = {
      {0xFE, 254, 65024, 254, false, true},
      {0xFF, 255, 65280, 255, true, true},  // error kept from the row before
      {0xFD, 253, 64768, 253, false, false},
      {0xFF, 255, 65280, 255, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.high);
    receive(1, {0x00, c.high, 0, 0, c.byte, 0, 0, 0});
    pass();
    EXPECT_EQ(iout("ID2414"), c.wide);
    EXPECT_EQ(app.getBool(U1 + "ID2414.NOT_SUP"), c.notSup);
    EXPECT_EQ(app.getBool(U1 + "ID2414.ERROR"), c.error);
    EXPECT_EQ(iout("ID2416"), c.narrow);
    EXPECT_EQ(app.getBool(U1 + "ID2416.NOT_SUP"), c.notSup);
    EXPECT_EQ(app.getBool(U1 + "ID2416.ERROR"), c.error);
  }
}

TEST_F(Rx4Pdo, IntervalFilterAndTimeOut) {
  // RXPDO1 keeps coming every pass while RXPDO2 falls silent.
  const auto passes = [&](int n, bool second) {
    for (int k = 0; k < n; ++k) {
      receive(1, {0x00, 0x20, 0, 0, 0, 0, 0, 0});
      if (second) receive(2, {0x10, 0x27, 0, 0, 0, 0, 0, 0});
      pass();
    }
  };
  passes(1, true);
  EXPECT_EQ(iout("ID2419"), 10000);
  app.setReal(U1 + "RXPDO2.DATA_RATE", 0.0f);
  // The tenth silent pass raises the time-out and zeroes that PDO's objects only.
  passes(9, false);
  EXPECT_FALSE(app.getBool(U1 + "RXPDO2.MSG_TO"));
  EXPECT_EQ(iout("ID2419"), 10000);
  passes(1, false);
  EXPECT_TRUE(app.getBool(U1 + "RXPDO2.MSG_TO"));
  EXPECT_EQ(iout("ID2419"), 0);
  EXPECT_EQ(iout("ID2414"), 8192);
  EXPECT_FALSE(app.getBool(U1 + "RXPDO1.MSG_TO"));
  EXPECT_EQ(app.getInt(U1 + "RXPDO1.OLD_DATA"), 0);
  // The first message after ten silent passes: an interval of 110 ms, a tenth of it filtered in.
  passes(1, true);
  EXPECT_FALSE(app.getBool(U1 + "RXPDO2.MSG_TO"));
  EXPECT_FLOAT_EQ(app.getReal(U1 + "RXPDO2.DATA_RATE"), 11.0f);
  EXPECT_EQ(app.getInt(U1 + "RXPDO2.OLD_DATA"), 0);
  EXPECT_EQ(iout("ID2419"), 10000);
  // Every pass the filter goes toward 10 ms, every second pass toward 20 ms.
  passes(60, true);
  EXPECT_NEAR(app.getReal(U1 + "RXPDO2.DATA_RATE"), 10.0f, 0.05f);
  for (int k = 0; k < 60; ++k) {
    passes(1, false);
    passes(1, true);
  }
  EXPECT_NEAR(app.getReal(U1 + "RXPDO2.DATA_RATE"), 20.0f, 0.05f);
}

TEST_F(Rx4Pdo, NetworkOffOrUnitOffFreezesTheReceiveSide) {
  receive(1, {0x00, 0x10, 0, 0, 0, 0, 0, 0});
  pass();
  pass(4);
  ASSERT_EQ(app.getInt(U1 + "RXPDO1.OLD_DATA"), 40);

  *CanNetworkBlock.networkAEnable = 0;
  receive(1, {0x00, 0x30, 0, 0, 0, 0, 0, 0});
  pass(20);
  EXPECT_EQ(RxPdoBufferA[kUnit1Rx].newData, 1) << "the flag is not taken";
  EXPECT_EQ(app.getInt(U1 + "RXPDO1.OLD_DATA"), 40);
  EXPECT_FALSE(app.getBool(U1 + "RXPDO1.MSG_TO"));
  EXPECT_EQ(iout("ID2414"), 0x1000);
  EXPECT_EQ(app.getInt("_ub165.RXPDO1.OLD_DATA"), 0) << "an unused unit never counts";

  // Out of use: its time-out, counters and words stay, the buffer is left alone.
  *CanNetworkBlock.networkAEnable = 1;
  useUnit(false);
  const std::int32_t silence = app.getInt(U1 + "RXPDO1.OLD_DATA");
  const bool timedOut = app.getBool(U1 + "RXPDO1.MSG_TO");
  EXPECT_TRUE(timedOut);
  receive(1, {0x00, 0x20, 0, 0, 0, 0, 0, 0});
  pass(20);
  EXPECT_EQ(app.getInt(U1 + "RXPDO1.OLD_DATA"), silence);
  EXPECT_EQ(app.getBool(U1 + "RXPDO1.MSG_TO"), timedOut);
  EXPECT_EQ(iout("ID2414"), 0);
  EXPECT_EQ(RxPdoBufferA[kUnit1Rx].newData, 1);
}

TEST_F(Rx4Pdo, DemandCountAndCommandByteSentToAnEnabledUnit) {
  held.hold(U1 + "RX4_NODE.I_NAME", std::int32_t{3});
  held.hold(U1 + "DMD.A_NAME", 50.0f);
  held.hold("RX4_DATA_N1.SD_CMD.OR", true);
  held.hold(U1 + "ALM_RST_PASS.AND", true);
  // The controller starts I/O-locked, which puts the unit in configuration mode (bit 1).
  held.hold(U1 + "CNFG_OR_ACAL.OR", false);
  settle();
  EXPECT_EQ(app.getInt(U1 + "POSDMD.I_OUT_1"), 8192);
  EXPECT_EQ(app.getInt(U1 + "CMD_BIT1.I_OUT"), 0x21);
  const std::uint8_t* d = txData(kUnit1Tx);
  EXPECT_EQ(d[0], 0x00);
  EXPECT_EQ(d[1], 0x20);
  EXPECT_EQ(d[2], 0x21);
  EXPECT_EQ(TxPdoTimerA[kUnit1Tx].dataLength, 3);
  EXPECT_EQ(txType(kUnit1Tx), 1);
  // Bit 2 is the unit's master setting, written under the instance's own name.
  auto* master = static_cast<BoolWord*>(variableAddress("RX4_DATA.UNIT1.DX_MASTER"));
  ASSERT_NE(master, nullptr);
  *master = 1;
  pass();
  EXPECT_EQ(d[2], 0x25);
  *master = 0;
  pass();
  EXPECT_EQ(d[2], 0x21);
  // The identifiers the set-up takes.
  EXPECT_EQ(app.getInt(U1 + "RXPDO1_ID.I_ADD"), 0x183);
  EXPECT_EQ(app.getInt(U1 + "RXPDO4_ID.I_ADD"), 0x483);
  EXPECT_EQ(app.getInt(U1 + "TXPDO1_ID.I_ADD"), 0x203);
  EXPECT_EQ(app.getInt(U1 + "TXPDO2_ID.I_ADD"), 0x303);

  const struct {
    float demand;
    bool fixed;
    std::int32_t fixedCount;
    std::uint8_t low, high;
  } cases[] = {
      {100.0f, false, 0, 0x00, 0x40},
      {-1.0f, false, 0, 0x5D, 0xFF},  // -163: its 16-bit two's complement
      {30.0f, true, 1000, 0xE8, 0x03},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.demand);
    held.hold(U1 + "DMD.A_NAME", c.demand);
    app.setBool(U1 + "SCAL_CHK.CTRL", c.fixed);
    app.setInt(U1 + "SCAL_CHK.NO", c.fixedCount);
    pass();
    EXPECT_EQ(d[0], c.low);
    EXPECT_EQ(d[1], c.high);
  }
  app.setBool(U1 + "SCAL_CHK.CTRL", false);

  // Out of use: type 254, the count and the data kept; back in use, refreshed the same pass.
  useUnit(false);
  const std::int32_t kept = app.getInt(U1 + "POSDMD.I_OUT_1");
  const std::uint8_t keptLow = d[0];
  held.hold(U1 + "DMD.A_NAME", 25.0f);
  pass();
  EXPECT_EQ(txType(kUnit1Tx), 254);
  EXPECT_EQ(txType(kUnit1Tx + 1), 254);
  EXPECT_EQ(app.getInt(U1 + "POSDMD.I_OUT_1"), kept);
  EXPECT_EQ(d[0], keptLow);
  EXPECT_EQ(TxPdoTimerA[kUnit1Tx].dataLength, 3);
  useUnit(true);
  EXPECT_EQ(txType(kUnit1Tx), 1);
  EXPECT_EQ(d[0], 0x00);
  EXPECT_EQ(d[1], 0x10);

  // Network switched off: both PDOs out of the SYNC transmission.
  *CanNetworkBlock.networkAEnable = 0;
  pass();
  EXPECT_EQ(txType(kUnit1Tx), 254);
  EXPECT_EQ(txType(kUnit1Tx + 1), 254);
}

TEST_F(Rx4Pdo, EmptyFrameFollowsTheCyclerAndNoSetUpLeavesTypesAlone) {
  // The cycler pulse: one pass in four with its default on-delay.
  std::vector<int> pulses;
  for (int k = 1; k <= 12; ++k) {
    pass();
    if (app.getBool(U1 + "CYCLR_DLY.DELAY")) pulses.push_back(k);
  }
  ASSERT_EQ(pulses.size(), 3u);
  EXPECT_EQ(pulses[1] - pulses[0], 4);
  EXPECT_EQ(pulses[2] - pulses[1], 4);
  EXPECT_EQ(app.getBool(U1 + "CHOICE.B_SW"), app.getBool(U1 + "CYCLR_DLY.DELAY"));
  const bool toggled = app.getBool(U1 + "CYCLE10.NOT");
  pass();
  EXPECT_NE(app.getBool(U1 + "CYCLE10.NOT"), toggled);

  for (bool cyclic : {true, false, true}) {
    held.hold(U1 + "ENA_CYCL.AND", cyclic);
    pass();
    EXPECT_EQ(txType(kUnit1Tx + 1), cyclic ? 1 : 254);
    EXPECT_EQ(TxPdoTimerA[kUnit1Tx + 1].dataLength, 0);
  }

  // Network A not set up at start: the types stay what they are.
  *CanNetworkBlock.inUse[0] = 0;
  held.hold(U1 + "ENA_CYCL.AND", false);
  useUnit(false);
  EXPECT_EQ(txType(kUnit1Tx), 1);
  EXPECT_EQ(txType(kUnit1Tx + 1), 1);
}

// A change of the unit's values arms one write of its whole list at the next end of a group-2
// read; the counter's flag, two passes late, ends the arming and resets the counter.
TEST_F(Rx4Pdo, OneWriteCyclePerArming) {
  held.hold(U1 + "DISABL_WR.NOT", true);
  held.hold(U1 + "CAN1DMD_USED.B_NAME", true);
  held.hold(U1 + "APPLY_CMD.AND", true);  // held on: arms once
  settle();
  ASSERT_TRUE(app.getBool(U1 + "CNFGAPPLY_OS.ONE_SHOT"));
  const auto groupTwoEnds = [&] {
    held.hold(U1 + "GRP2_CLR_GATHR.ONE_SHOT", true);
    pass();
    held.release(U1 + "GRP2_CLR_GATHR.ONE_SHOT", false);
  };
  groupTwoEnds();
  // Per pass, read after it: the counter's flag, its two delays (already showing this pass's input
  // and the one before, as the next pass reads them), the write phase.
  std::string trace;
  for (int k = 0; k < 4; ++k) {
    pass();
    for (const char* f : {"WRITE_1CYCLE.CMP_OUT", "STOP_WR_Z.ZMINUS1_B", "STOP_WR_Z2.ZMINUS1_B", "CAN_WR_OS.ONE_SHOT"})
      trace += app.getBool(U1 + f) ? '1' : '0';
    trace += ' ';
  }
  EXPECT_EQ(trace, "1101 1111 0011 0001 ");
  EXPECT_FLOAT_EQ(app.getReal(U1 + "WRITE_1CYCLE.COUNTER"), 0.0f);
  EXPECT_FALSE(app.getBool(U1 + "CNFGAPPLY_OS.ONE_SHOT"));
  // Still held: the next end of a group-2 read starts nothing.
  pass(5);
  groupTwoEnds();
  pass(2);
  EXPECT_FLOAT_EQ(app.getReal(U1 + "WRITE_1CYCLE.COUNTER"), 0.0f);
  EXPECT_FALSE(app.getBool(U1 + "WRITE_1CYCLE.CMP_OUT"));
}

// Each unit on its own buffer entries and transmit PDOs.
TEST_F(Rx4Pdo, EveryUnitOnItsOwnEntriesAndSlots) {
  const struct {
    const char* unit;
    const char* enable;
    int firstEntry, firstTpdo;
  } units[] = {
      {"_ub164.", "CNFG_RX4.SHOW_N1.OR", 28, 21},        {"_ub165.", "CNFG_RX4.SHOW_N2.OR", 32, 23},
      {"_ub166.", "CNFG_RX4.SHOW_N3.OR", 36, 25},        {"_ub167.", "CNFG_RX4.SHOW_N4.OR", 40, 27},
      {"_ub168.", "CNFG_TTV.QX9_9_USED.B_NAME", 44, 29},
  };
  for (const auto& u : units) held.hold(u.enable, true);
  settle();
  std::int32_t n = 0;
  for (const auto& u : units) {
    ++n;
    RxPdoBufferA[u.firstEntry] = {1, {static_cast<std::uint8_t>(n), 0, 0, 0, 0, 0, 0, 0}};
    RxPdoBufferA[u.firstEntry + 3] = {1, {0, 0, static_cast<std::uint8_t>(n), 0, 0, 0, 0, 0}};
    app.setBool(std::string(u.unit) + "SCAL_CHK.CTRL", true);
    app.setInt(std::string(u.unit) + "SCAL_CHK.NO", 100 * n);
  }
  pass();
  n = 0;
  for (const auto& u : units) {
    SCOPED_TRACE(u.unit);
    ++n;
    const std::string name = u.unit;
    EXPECT_EQ(app.getInt(name + "ID2414.IOUT"), n);
    EXPECT_EQ(app.getInt(name + "ID2423.IOUT"), n);
    const int k = u.firstTpdo - 1;
    EXPECT_EQ(txData(k)[0] + 256 * txData(k)[1], 100 * n);
    EXPECT_EQ(TxPdoTimerA[k].dataLength, 3);
    EXPECT_EQ(txType(k), 1);
  }
}

}  // namespace
