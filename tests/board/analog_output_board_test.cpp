// Analog output 1 on the simulated board in virtual time, configured and read by full name through
// the service tool: the speed scaled on the channel's range and driven one frame later, 4 mA for
// an output not used, the readback fault of an open loop while the output keeps driving, and the
// shutdown input that drives no current.
#include <string>

#include "drivers/VornHwDepend.h"
#include "drivers/driverlink.h"
#include "tests/support/board_rig.h"

namespace {

using namespace board;

constexpr double kOneCount = 1.0 / 568.89;  // mA: the converter truncates to whole counts

bool near(float a, float b) { return a > b - 0.01f && a < b + 0.01f; }

struct AnalogOutputBoard : ::testing::Test {
  BoardRig rig;
  float speed() { return rig.getReal("AO_MUX.SPEED.A_NAME"); }
  // The probe's reading on 0 .. 1000 rpm, as the channel scales it.
  float expectedMa() { return speed() / 1000.0f * 16.0f + 4.0f; }

  // Function 2 (the turbine speed) on 0 .. 1000 rpm, written by the service tool and taken inside
  // the configuration window at a rising sample pulse; the speed probe at 750 rpm (60 teeth: 1 Hz
  // per rpm).
  void SetUp() override {
    QMIO_UnAssertIOLock();  // the outputs released, as the service tool releases them
    vx::board::setToothFrequency(0, 750.0);
    rig.passes(kR160, 2);
    rig.writeInt("CNFG_AO.AO_01.FUNCT_C", 2);
    rig.write("CNFG_AO.AO_01.RANGE_HI_C", 1000.0f);
    rig.setBool("MASTER.IO_LOCK_OR_PWR.B_NAME", true);
    rig.passes(kR160, 1);
    rig.setBool("CALMODE.CFG_SAMPL_OK.B_NAME", true);
    rig.passes(kR160, 1);
    rig.setBool("CALMODE.CFG_SAMPL_OK.B_NAME", false);
    rig.setBool("MASTER.IO_LOCK_OR_PWR.B_NAME", false);
    rig.passes(kR160, 2);
    ASSERT_GE(rig.passesUntil(kR10, 400, [&] { return near(speed(), 750.0f); }), 0);
  }
  void TearDown() override { QMIO_AssertIOLock(); }
};

TEST_F(AnalogOutputBoard, TheSpeedOnItsRangeDrivesItsCurrentOneFrameLater) {
  rig.passes10(5);
  EXPECT_EQ(rig.svcReal("CNFG_AO.AO_01.MA_SIGNAL_OUT"), expectedMa());
  EXPECT_EQ(stVornActData[0].MaDemand, expectedMa());
  EXPECT_NEAR(BoardRig::analogOutMa(1), 16.0, 2 * kOneCount);
  EXPECT_NEAR(rig.svcReal("CNFG_AO.AO_01_VORN.RDBK_SRC"), 16.0, 0.05);
  EXPECT_FALSE(rig.svcFlag("CNFG_AO.AO_01_RDBK_FLT.AND"));

  // While the speed falls, each frame's current reaches the board at the next frame's start.
  const std::string ma = appclock::instanceSheet("CNFG_AO.AO_01") + ".MA_SIGNAL.A_NAME";
  vx::board::setToothFrequency(0, 250.0);
  for (int pass = 0; pass < 30; ++pass) {
    const float computed = rig.getReal(ma);
    rig.passes10(1);
    ASSERT_NEAR(BoardRig::analogOutMa(1), computed, kOneCount) << "pass " << pass;
  }
  rig.passesUntil(kR10, 400, [&] { return near(speed(), 250.0f); });
  rig.passes10(1);
  EXPECT_NEAR(BoardRig::analogOutMa(1), 8.0, 2 * kOneCount);
}

TEST_F(AnalogOutputBoard, AnOutputNotUsedDrivesFourMilliamperes) {
  rig.passes10(2);
  EXPECT_NEAR(BoardRig::analogOutMa(2), 4.0, kOneCount);
}

// The driver finds the open loop after six passes; the fault counts (the channel is used and
// supervised) and the output goes on driving its current.
TEST_F(AnalogOutputBoard, AnOpenLoopRaisesTheReadbackFaultWhileTheOutputKeepsDriving) {
  rig.passes10(5);
  BoardRig::setAnalogOutLoopFault(1, LoopFault::Open);
  const int passes = rig.passesUntil(kR10, 20, [&] { return rig.getBool("CNFG_AO.AO_01_RDBK_FLT.AND"); });
  EXPECT_GE(passes, 6);
  EXPECT_LE(passes, 7);
  EXPECT_TRUE(rig.svcFlag("CNFG_AO.AO_01.RDBKFLT_ENA_OUT"));
  EXPECT_FALSE(rig.svcFlag("CNFG_AO.AO1_SD.OR"));
  EXPECT_EQ(stVornActData[0].MaDemand, expectedMa());
  EXPECT_EQ(stVornActData[0].Shutdown, 0u);
}

TEST_F(AnalogOutputBoard, TheShutdownInputDrivesNoCurrent) {
  rig.write("CNFG_AO.AO1_SD.IN_2", true);
  rig.passes10(2);
  EXPECT_EQ(stVornActData[0].Shutdown, 1u);
  EXPECT_EQ(stVornActData[0].MaDemand, 0.0f);
  EXPECT_EQ(BoardRig::analogOutMa(1), 0.0);
  EXPECT_EQ(rig.svcReal("CNFG_AO.AO_01.MA_SIGNAL_OUT"), expectedMa()) << "the channel itself goes on";
  rig.write("CNFG_AO.AO1_SD.IN_2", false);
  rig.passes10(2);
  EXPECT_NEAR(BoardRig::analogOutMa(1), 16.0, 2 * kOneCount);
}

}  // namespace
