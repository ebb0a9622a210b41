// The actuator current outputs on the emulated board: the HP valve demand through channel 1 to the
// board's current and the simulated valve, and the dual-coil fault chain from an open coil loop to
// the partner coil carrying the valve alone. The driver configuration is entered in the
// configuration window; the HP driver's output stands in for the valve-demand module through a
// hook after the piece that computes it.
#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/board_rig.h"

namespace {

using namespace board;

// The HP driver's output as the valve-demand module would give it, each 10 ms pass.
float hpDemand = 0.0f;
AppHarness* driven = nullptr;
bool simulating = false;  // the speed simulator's enable, after the 80 ms piece that computes it
void standInForTheHpDriver(int group, int piece) {
  if (driven != nullptr && simulating && group == kR80 && piece == 1)
    driven->setBool("SPEED_SIM.ENA_SIM.B_ACTION", true);
  if (driven == nullptr || group != kR10 || piece != 15) return;
  driven->setReal("HP_DRIVER.HP_ACT.A_NAME", hpDemand);
  driven->setReal("DRVR_SCALE.SELF_PWR.A_SW", hpDemand);
}

struct ActuatorOutputs : ::testing::Test {
  BoardRig rig{{.turbine = true}};
  void SetUp() override {
    IoLockOutputs(kIoLockRelease);  // as the start releases the outputs of the unit in charge
    driven = &rig.app();
    simulating = false;
    rig.app().setPieceHook(standInForTheHpDriver);
  }
  void TearDown() override {
    rig.app().setPieceHook(nullptr);
    driven = nullptr;
  }
  // Valve driver entries (CNFG_DRIVER.TYPE_DRVR_SEL.IN_k, k and value; by default the HP valve on
  // output 1) entered in the configuration window the I/O lock opens; the channels take them, then
  // the lock is released and its 2 s hold waited out. The trip option leaves the drivers running
  // on a trip: the turbine stands tripped here. Channel entries go in the same window.
  void configure(const std::vector<std::pair<int, int>>& entries = {},
                 const std::function<void()>& channelEntries = {}) {
    appclock::setOption(rig.app(), "CNFG_OPERATE.CONFIG_B", 18, false);
    rig.setBool("_MASTER._SYS_INFO.C_PWD", true);
    for (const auto& [entry, value] : entries) rig.setInt("CNFG_DRIVER.TYPE_DRVR_SEL.IN_" + std::to_string(entry), value);
    if (channelEntries) channelEntries();
    rig.passes(kR160, 4);
    rig.setBool("_MASTER._SYS_INFO.C_PWD", false);
    rig.passesUntil(kR160, 30, [&] { return !rig.getBool("MASTER.IO_LOCK_OR_PWR.B_NAME"); });
    rig.passes(kR160, 2);
  }
  static std::string ch(int n, const std::string& pin) {
    return appclock::pinVariable("CNFG_ACT.ACT_0" + std::to_string(n) + "." + pin);
  }
};

TEST_F(ActuatorOutputs, TheHpDemandDrivesItsCurrentOneFrameLaterAndMovesTheValve) {
  configure();
  EXPECT_EQ(rig.app().getText(ch(1, "FUNCT_STRG_OUT")), "HP Valve Demand");
  EXPECT_EQ(rig.getInt(ch(1, "RANGE_OUT")), 0);
  EXPECT_EQ(rig.getReal(ch(1, "MA_0_OUT")), 4.0f);
  EXPECT_EQ(rig.getReal(ch(1, "MA_100_OUT")), 20.0f);
  ASSERT_FALSE(rig.getBool(ch(1, "SD_OUT")));

  hpDemand = 50.0f;
  rig.passes10(1);
  EXPECT_EQ(rig.getReal("IFACE_OUT_VLV.HP_DMD.A_NAME"), 50.0f);
  EXPECT_EQ(rig.getReal(ch(1, "DEMAND_OUT")), 50.0f);
  EXPECT_NEAR(BoardRig::actuatorMa(1), 4.0, 0.01) << "the command reaches the output at the next gather";
  rig.passes10(1);
  EXPECT_NEAR(BoardRig::actuatorMa(1), 12.0, 0.01);
  rig.passes10(300);
  EXPECT_NEAR(rig.svcReal("VORNTARN_IO.ACT_01.RDBK_SRC"), 12.0f, 0.1f);
  EXPECT_FALSE(rig.getBool("CNFG_ACT.ACT_01_FLT.AND"));
  EXPECT_NEAR(rig.turbine()->hpValve(), 0.5, 0.01);

  hpDemand = 120.0f;
  rig.passes10(2);
  EXPECT_EQ(rig.getReal("VORNTARN_IO.ACT_01.ACT_VORN"), 110.0f);

  // Simulated actuators: the output drives its 0 % current while the channel keeps its demand.
  hpDemand = 50.0f;
  simulating = true;
  rig.passes(kR80, 2);
  rig.passes10(2);
  EXPECT_EQ(rig.getReal(ch(1, "DEMAND_OUT")), 50.0f);
  EXPECT_EQ(rig.getReal("VORNTARN_IO.ACT_01.ACT_VORN"), 0.0f);
  EXPECT_NEAR(BoardRig::actuatorMa(1), 4.0, 0.01);
}

// Not a number from the demand list: the output drives its 0 % current, stays enabled and
// supervised, and a broken loop is still found.
TEST_F(ActuatorOutputs, ADemandThatIsNoNumberDrivesTheZeroPercentCurrentUnderSupervision) {
  configure();
  hpDemand = std::numeric_limits<float>::quiet_NaN();
  rig.passes10(50);
  EXPECT_EQ(rig.getReal("VORNTARN_IO.ACT_01.ACT_VORN"), 0.0f);
  EXPECT_NEAR(BoardRig::actuatorMa(1), 4.0, 0.01);
  EXPECT_FALSE(rig.getBool("CNFG_ACT.ACT_01_FLT.AND"));
  BoardRig::setActuatorLoopFault(1, LoopFault::Open);
  rig.passes10(10);
  EXPECT_TRUE(rig.getBool("CNFG_ACT.ACT_01_FLT.AND"));
}

// HP coil A on output 1, coil B on output 2, both healthy at 50 %: each coil runs on 2 .. 18 mA
// with half the demand and half the backup current.
TEST_F(ActuatorOutputs, AnOpenCoilShutsItsOutputDownAndThePartnerCarriesTheValveOnTheFullSpan) {
  configure({{1, 3}, {2, 2}, {3, 3}});
  hpDemand = 50.0f;
  rig.passes10(100);
  ASSERT_EQ(rig.getReal(ch(2, "MA_0_OUT")), 2.0f);
  ASSERT_EQ(rig.getReal(ch(2, "MA_100_OUT")), 18.0f);
  ASSERT_EQ(rig.getReal(ch(2, "MA_BACKUP_OUT")), 1.0f);
  ASSERT_EQ(rig.getReal(ch(2, "DEMAND_OUT")), 25.0f);
  ASSERT_FALSE(rig.getBool("CNFG_ACT.ACT_01_FLT.AND"));

  BoardRig::setActuatorLoopFault(1, LoopFault::Open);
  const int passes = rig.passesUntil(kR10, 20, [&] { return rig.getBool("CNFG_ACT.ACT_01_FLT.AND"); });
  EXPECT_EQ(passes, 6) << "6 consecutive passes out of the band";
  EXPECT_TRUE(rig.getBool("ACT_MUX.HP_A_FLT.B_NAME"));
  EXPECT_TRUE(rig.getBool("ALARMS.ALM_130.B_ALARM"));
  EXPECT_FALSE(rig.getBool(ch(1, "SD_OUT")));
  EXPECT_EQ(rig.getReal(ch(2, "MA_BACKUP_OUT")), 1.0f);

  rig.passes10(1);
  EXPECT_TRUE(rig.getBool(ch(1, "SD_OUT"))) << "coil A shuts down the pass after";
  EXPECT_EQ(rig.getReal(ch(2, "MA_BACKUP_OUT")), 2.0f);
  rig.passes10(1);
  EXPECT_EQ(rig.getReal(ch(2, "DEMAND_OUT")), 50.0f) << "coil B carries the whole demand";
  const int widened = rig.passesUntil(kR10, 32, [&] { return rig.getReal(ch(2, "MA_0_OUT")) == 4.0f; });
  EXPECT_GE(widened, 0) << "within two 160 ms frames";
  EXPECT_EQ(rig.getReal(ch(2, "MA_100_OUT")), 20.0f);

  // The operator's reset from the service tool with the loop still open: coil A is released
  // while the reset pulse lasts and shuts down again in the first pass without it.
  const std::string channelReset = appclock::instanceSheet("CNFG_ACT.ACT_01") + ".RESET.B_NAME";
  rig.write("RESET.DEBUG_RST.TRIGGER", true);
  ASSERT_GE(rig.passesUntil(kR10, 20, [&] { return !rig.getBool(ch(1, "SD_OUT")); }), 0) << "the reset releases coil A";
  bool resetBefore = false;
  const int released = rig.passesUntil(kR10, 150, [&] {
    const bool down = rig.getBool(ch(1, "SD_OUT"));
    if (!down) resetBefore = rig.getBool(channelReset);
    return down;
  });
  EXPECT_GT(released, 50) << "for the 1 s reset pulse";
  EXPECT_TRUE(resetBefore);
  EXPECT_FALSE(rig.getBool(channelReset)) << "shut down again the pass after the reset";
  EXPECT_TRUE(rig.getBool("ALARMS.ALM_130.B_ALARM"));
}

// A falling span (20 mA at 0 %, 4 mA at 100 %) is a scaling fault only on a valve driver that
// checks its span. Output 2 as the shaft speed readout, whose number is the HP valve's among the
// drivers, may fall; the HP valve on output 1 may not, and trips the unit.
TEST_F(ActuatorOutputs, AFallingSpanTripsTheUnitOnlyOnAValveDriver) {
  configure({}, [&] {
    rig.writeInt("CNFG_ACT.ACT_02.FUNCT_C", 2);  // "Actual Shaft Speed"
    rig.write("CNFG_ACT.ACT_02.MA_0_RNG0_C", 20.0f);
    rig.write("CNFG_ACT.ACT_02.MA_100_RNG0_C", 4.0f);
  });
  ASSERT_FALSE(rig.getBool("_ub9.DRVR_ENA.B_NAME"));
  ASSERT_EQ(rig.getInt(ch(2, "FUNCT_INT_OUT")), 2);
  ASSERT_EQ(rig.getReal(ch(2, "MA_0_OUT")), 20.0f);
  ASSERT_EQ(rig.getReal(ch(2, "MA_100_OUT")), 4.0f);
  EXPECT_FALSE(rig.getBool("CNFG_ACT.ACT_SCALE_SD.OR"));
  EXPECT_FALSE(rig.getBool("SHUTDOWNS.SD_25.B_ALARM"));

  configure({}, [&] {
    rig.write("CNFG_ACT.ACT_01.MA_0_RNG0_C", 20.0f);
    rig.write("CNFG_ACT.ACT_01.MA_100_RNG0_C", 4.0f);
  });
  ASSERT_EQ(rig.getInt(ch(1, "FUNCT_INT_OUT")), 2);
  ASSERT_EQ(rig.getReal(ch(1, "MA_0_OUT")), 20.0f);
  EXPECT_TRUE(rig.getBool("CNFG_ACT.ACT1_SCALE_SD.AND"));
  EXPECT_FALSE(rig.getBool("CNFG_ACT.ACT2_SCALE_SD.AND"));
  EXPECT_TRUE(rig.getBool("SHUTDOWNS.SD_25.B_ALARM"));
}

// After a fresh power-up the HP output drives at most its 0 % current and the turbine stands: the
// offset's share of the span must not see a zero span before the channel has computed it.
TEST(PowerUp, TheHpOutputDrivesNoMoreThanItsZeroPercentCurrent) {
  BoardRig rig({.turbine = true});
  appclock::setOption(rig.app(), "CNFG_OPERATE.CONFIG_B", 18, false);  // no shutdown to hide it
  double most = 0.0;
  afterGather10 = [&] { most = std::max(most, BoardRig::actuatorMa(1)); };
  rig.passes(kR160, 10);
  afterGather10 = nullptr;
  EXPECT_LE(most, 4.01);
  EXPECT_EQ(rig.turbine()->speedRpm(), 0.0);
}

}  // namespace
