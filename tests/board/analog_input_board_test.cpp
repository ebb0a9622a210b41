// An analog input on the emulated board, configured by the service tool inside the configuration
// window: the current the board gives reaches the signal of the input's function, and an open
// loop latches the channel's low fault after its delay.
#include "tests/support/board_rig.h"

namespace {

using namespace board;

// The window as the configuration sheets will open it: the I/O locked, the sample pulse rising
// every second 160 ms pass.
void sampleInWindow(BoardRig& rig) {
  rig.setBool("MASTER.IO_LOCK_OR_PWR.B_NAME", true);
  for (int k = 0; k < 6; ++k) {
    rig.setBool("CALMODE.CFG_SAMPL_OK.B_NAME", k % 2 == 0);
    rig.passes(kR160, 1);
  }
  rig.setBool("MASTER.IO_LOCK_OR_PWR.B_NAME", false);
  rig.setBool("CALMODE.CFG_SAMPL_OK.B_NAME", false);
  rig.passes(kR160, 2);
}

TEST(AnalogInputOnBoard, TwelveMilliampsOnInput3ServeTheInletPressureAndAnOpenLoopLatches) {
  BoardRig rig;
  for (int n = 1; n <= 8; ++n) BoardRig::setAnalogInMa(n, 12.0);
  rig.writeInt("CNFG_AI.AI_03.FUNCT_C", 12);
  rig.write("CNFG_AI.AI_03.RANGE_HI_C", 300.0f);
  sampleInWindow(rig);
  rig.passes(kR20, 25);
  EXPECT_NEAR(rig.svcReal("AI_MUX.INLET_PRES.A_NAME"), 150.0f, 0.03f);
  EXPECT_NEAR(rig.svcReal("AI_MUX.INLET_PRES_PCT.A_NAME"), 50.0f, 0.01f);
  EXPECT_FALSE(rig.svcFlag("AI_MUX.INLET_PRESS_FLT.B_NAME"));

  rig.write("CNFG_AI.AI_03_VORN.LATCH_DLY", 100.0f);
  rig.passes(kR20, 2);
  BoardRig::setAnalogInMa(3, 1.0);
  EXPECT_EQ(rig.passesUntil(kR20, 20, [&] { return rig.getBool("CNFG_AI.AI_03_VORN.LO_LATCH"); }), 6);
  EXPECT_TRUE(rig.svcFlag("CNFG_AI.AI_03.CHN_FLT_OUT"));
}

}  // namespace
