// The application's speed probes on the simulated board, read and set through the service tool's
// protocol in virtual time: the tooth frequency scaled to rpm and limited, the turbine speed held
// at 0 after the start and limited to the maximum speed, the latch delay, and a broken pickup wire
// found by the probe's supervision task.
#include <string>

#include "drivers/VornTurbineSpeed.h"
#include "tests/support/board_rig.h"

namespace {

using namespace board;

struct SpeedProbes : ::testing::Test {
  BoardRig rig;
};

// 60 teeth, gear 1, maximum 1000 rpm (the settings' defaults): 1 Hz per rpm.
TEST_F(SpeedProbes, AProbeAboveTheMaximumReadsTenPercentOverAndTheTurbineSpeedStopsAtTheMaximum) {
  vx::board::setToothFrequency(0, 1200.0);
  for (int pass = 1; pass <= 199; ++pass) {
    rig.passes10(1);
    ASSERT_EQ(rig.app().getReal("MPU.TURB_SPD.A_NAME"), 0.0f) << "pass " << pass << " of the power-up delay";
    ASSERT_TRUE(rig.app().getBool("MPU.TURB_SPEED.LO_LIM_I"));
    ASSERT_TRUE(rig.app().getBool("MPU.TURB_SPEED.HI_LIM_I"));
  }
  rig.passes10(20);
  EXPECT_EQ(rig.svcReal("VORNTARN_IO.TSS_01.TSS_VORN"), 1100.0f);
  EXPECT_EQ(rig.svcReal("VORNTARN_IO.TSS_01.MONITOR"), 1100.0f);
  EXPECT_FALSE(rig.svcFlag("VORNTARN_IO.TSS_01.MIN_SPEED"));
  EXPECT_TRUE(rig.svcFlag("VORNTARN_IO.TSS_01.HI_LATCH"));
  EXPECT_TRUE(rig.svcFlag("VORNTARN_IO.TSS_01.LATCH_OR"));
  EXPECT_EQ(rig.svcReal("MPU.TURB_SPD.A_NAME"), 1000.0f);
  EXPECT_TRUE(rig.svcFlag("MPU.TURB_SPEED.HI_LIM_I"));
  EXPECT_FALSE(rig.svcFlag("MPU.TURB_SPEED.LO_LIM_I"));
  EXPECT_TRUE(rig.svcFlag("MPU.TURB_SPEED.SEL_1"));
  EXPECT_EQ(stVornTssData[0].MaxSpeed, 1000.0f);
  EXPECT_EQ(stVornTssData[0].TeethPerPeriod, 1);

  // Probe 2 sees nothing: control gets the driver's minimum speed (1000 Hz / 50); as input 2 is
  // not in use its override holds its low latch and its failure off.
  EXPECT_TRUE(rig.svcFlag("VORNTARN_IO.TSS_02.MIN_SPEED"));
  EXPECT_EQ(rig.svcReal("VORNTARN_IO.TSS_02.TSS_VORN"), 20.0f);
  EXPECT_LT(rig.svcReal("MPU.TSS_02.A_SW"), 1.0f) << "at minimum speed the smaller reading counts";
  EXPECT_TRUE(rig.svcFlag("MPU_OVRD.OVRD_MPU2.OR"));
  EXPECT_FALSE(rig.svcFlag("VORNTARN_IO.TSS_02.LO_LATCH"));
  EXPECT_FALSE(rig.svcFlag("MPU_OVRD.SS2_FLD.B_SW"));
  EXPECT_FALSE(rig.svcFlag("MPU_OVRD.SS1_FLD.B_SW"));
}

// The latch delay counts 10 ms a pass from the first pass of its condition: 25 ms sets the latch
// in the 4th; the latch holds until a reset finds the condition gone.
TEST_F(SpeedProbes, TheHighLatchWaitsItsDelayAndHoldsUntilAResetWithoutItsCondition) {
  vx::board::setToothFrequency(0, 900.0);
  rig.passes10(300);
  rig.write("VORNTARN_IO.TSS_01.LATCH_DLY", svc::Value::real(25.0f));
  ASSERT_FALSE(rig.svcFlag("VORNTARN_IO.TSS_01.HI_LATCH"));

  vx::board::setToothFrequency(0, 1200.0);
  int over = 0;
  while (over < 10) {
    rig.passes10(1);
    if (rig.app().getReal("VORNTARN_IO.TSS_01.TSS_VORN") >= 1000.0f) ++over;
    ASSERT_EQ(rig.app().getBool("VORNTARN_IO.TSS_01.HI_LATCH"), over >= 4) << "pass " << over << " over the maximum";
  }

  // The reset comes from the 80 ms group: the control's reset, given once the shutdown pulse that
  // would cut it has ended, reaches the probe while its pulse lasts.
  while (rig.getBool("SHUTDOWNS.SD_SHOOT.ONE_SHOT")) rig.passes10(1);
  rig.setBool("RESET.DEBUG_RST.TRIGGER", true);
  for (int pass = 0; pass < 50 && !rig.getBool("CNFG_SPEED.RST1_OR.OR"); ++pass) rig.passes10(1);
  ASSERT_TRUE(rig.getBool("CNFG_SPEED.RST1_OR.OR"));
  rig.passes10(10);
  EXPECT_TRUE(rig.svcFlag("VORNTARN_IO.TSS_01.HI_LATCH")) << "the condition is still there";
  vx::board::setToothFrequency(0, 900.0);
  rig.passes10(30);
  EXPECT_FALSE(rig.svcFlag("VORNTARN_IO.TSS_01.HI_LATCH"));
  rig.setBool("RESET.DEBUG_RST.TRIGGER", false);
}

// A pickup without signal is armed by its block; the supervision task, asked by the configuration
// checks, switches the test current on, measures, and the block reports the broken wire until the
// reset's rising edge. A sound wire measures without a fault.
TEST_F(SpeedProbes, ABrokenPickupWireIsFoundByTheSupervisionTaskAndClearedByTheResetEdge) {
  vx::board::setOpenWire(0, true);
  auto waitFor = [&](std::int32_t state) {
    for (int pass = 0; pass < 8000 && rig.app().getInt("VORNTARN_IO.TSS_01.MPU_OPENW_STATUS") != state; ++pass)
      rig.passes10(1);
    return rig.app().getInt("VORNTARN_IO.TSS_01.MPU_OPENW_STATUS");
  };
  // No pulses: armed once the input reads no signal at all (the board's edge at its power-up
  // still shows for a while after the start).
  ASSERT_EQ(waitFor(1), 1);
  EXPECT_FALSE(rig.svcFlag("VORNTARN_IO.TSS_01.MPU_OPENW_FAULT"));
  // The operator's open-wire test command of input 1 sets the test action, which asks the task
  // once it has stood for 1 s: tested once the task runs.
  rig.write("CNFG_SPEED.OPENWIRE1.IN_1", true);
  ASSERT_EQ(waitFor(3), 3);
  rig.passes10(1);
  EXPECT_TRUE(rig.svcFlag("VORNTARN_IO.TSS_01.MPU_OPENW_FAULT"));
  EXPECT_EQ(rig.svcInt("VORNTARN_IO.TSS_01.MPU_OPENW_STATUS"), 3);
  EXPECT_EQ(rig.svcInt("VORNTARN_IO.TSS_02.MPU_OPENW_STATUS"), 1) << "input 2 was not asked for its test";

  // The repaired wire: the control reset's edge clears the fault, and the operator's next test
  // finds nothing.
  vx::board::setOpenWire(0, false);
  while (rig.getBool("SHUTDOWNS.SD_SHOOT.ONE_SHOT")) rig.passes10(1);
  rig.setBool("RESET.DEBUG_RST.TRIGGER", true);
  for (int pass = 0; pass < 50 && !rig.getBool("CNFG_SPEED.OW1_FLT_RST.OR"); ++pass) rig.passes10(1);
  ASSERT_TRUE(rig.getBool("CNFG_SPEED.OW1_FLT_RST.OR"));
  rig.passes10(10);
  EXPECT_FALSE(rig.svcFlag("VORNTARN_IO.TSS_01.MPU_OPENW_FAULT"));
  rig.setBool("RESET.DEBUG_RST.TRIGGER", false);
  rig.write("CNFG_SPEED.OPENWIRE1.IN_1", true);
  ASSERT_EQ(waitFor(3), 3);
  rig.passes10(1);
  EXPECT_FALSE(rig.svcFlag("VORNTARN_IO.TSS_01.MPU_OPENW_FAULT"));

  // A proximity probe takes no open-wire test.
  rig.write("CNFG_SPEED.SPD1_PROX.IN", svc::Value::boolean(true));
  rig.passes10(1);
  EXPECT_EQ(rig.svcInt("CNFG_SPEED.SPD1_TYPE.I_SW"), 2);
  EXPECT_EQ(rig.svcInt("VORNTARN_IO.TSS_01.MPU_OPENW_STATUS"), 0);
}

}  // namespace
