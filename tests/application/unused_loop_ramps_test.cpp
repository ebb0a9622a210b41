// A loop taken out of use shows 0 on its set-point and demand ramps but keeps the ramp's position:
// the inlet set point resumes from where it stood, and the isolated loop's set point and valve
// demand read 0 until the loop is configured again.
#include <gtest/gtest.h>

#include <string>

#include "tests/application/analog_inputs.h"
#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

TEST(UnusedLoopRamps, TheInletSetPointShowsZeroAndResumesFromItsPosition) {
  InCharge inCharge;
  AppHarness app;
  ASSERT_TRUE(analogin::processLoopInUse(app, "CNFG_INLET.CONFIG_B", 12));  // the inlet process value
  ASSERT_TRUE(app.getBool("IFACE_IN_INL.USE_INL.B_NAME"));
  serviceWrite(app, "IFACE_IN_INL", "RSE_LWR.IN_1");
  runPasses(app, kR80, 20);
  serviceWrite(app, "IFACE_IN_INL", "RSE_LWR.IN_1", false);
  runPasses(app, kR160, 3);
  const float raised = app.getReal("INL_SETPT.SETPT.RAMP");
  ASSERT_GT(raised, 5.0f);
  const int position = app.getInt("INL_SETPT.SETPT.POS_SEL");

  setOption(app, "CNFG_INLET.CONFIG_B", 1, false);
  runPasses(app, kR160, 3);
  ASSERT_FALSE(app.getBool("IFACE_IN_INL.USE_INL.B_NAME"));
  EXPECT_EQ(app.getReal("INL_SETPT.SETPT.RAMP"), 0.0f);
  EXPECT_EQ(app.getReal("IFACE_OUT_INL.INL_SP.A_NAME"), 0.0f);
  EXPECT_EQ(app.getInt("INL_SETPT.SETPT.POS_SEL"), position) << "the flags keep their last values";

  setOption(app, "CNFG_INLET.CONFIG_B", 1, true);
  runPasses(app, kR160, 3);
  EXPECT_EQ(app.getReal("INL_SETPT.SETPT.RAMP"), raised);
  EXPECT_EQ(app.getReal("IFACE_OUT_INL.INL_SP.A_NAME"), raised);
}

TEST(UnusedLoopRamps, TheIsolatedLoopShowsZeroUntilConfiguredAgain) {
  AppHarness app;
  app.setReal("IFACE_IN_ISOL.VLV_INIT.IN", 30.0f);
  setOption(app, "IFACE_IN_ISOL.CONFIG_B", 1, true);
  runPasses(app, kR160, 3);
  const float initialSetPoint = app.getReal("IFACE_IN_ISOL.SP_INIT.A_NAME");
  ASSERT_NE(initialSetPoint, 0.0f);
  ASSERT_EQ(app.getReal("ISOL_SP.PID_SP.RAMP"), initialSetPoint);
  ASSERT_NE(app.getReal("ISOL_CNTRL.PID_VP.RAMP"), 0.0f);

  setOption(app, "IFACE_IN_ISOL.CONFIG_B", 1, false);
  runPasses(app, kR160, 3);
  for (const char* name : {"ISOL_SP.PID_SP.RAMP", "IFACE_OUT_ISOL.SP.A_NAME", "ISOL_CNTRL.PID_VP.RAMP",
                           "IFACE_OUT_ISOL.ISOL_VLV_DMD.A_NAME", "AO_MUX.ISO_VLV_DMD.A_NAME"})
    EXPECT_EQ(app.getReal(name), 0.0f) << name;

  setOption(app, "IFACE_IN_ISOL.CONFIG_B", 1, true);
  runPasses(app, kR160, 3);
  EXPECT_EQ(app.getReal("ISOL_SP.PID_SP.RAMP"), initialSetPoint);
  EXPECT_NE(app.getReal("ISOL_CNTRL.PID_VP.RAMP"), 0.0f);
}

}  // namespace
