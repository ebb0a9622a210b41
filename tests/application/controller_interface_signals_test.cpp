// The 10 ms interface tags of the auxiliary and exhaust controllers: the shutdown pulse and the
// exhaust controller's in-control flag.
#include <gtest/gtest.h>

#include "tests/application/app_clock.h"
#include "tests/application/extraction_control.h"
#include "tests/application/held_values.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

// From start-up the power-up trip latches and stays latched: one pulse of 1 s, however long the
// shutdown stands.
TEST(ControllerInterfaceSignals, ShutdownGivesTheAuxiliaryControllerOnePulse) {
  AppHarness app;
  int on = 0;
  for (int k = 0; k < 300; ++k) {
    runPasses(app, kR10, 1);
    ASSERT_EQ(app.getBool("IFACE_IN_AUX.SD_PULSE.B_NAME"), app.getBool("SHUTDOWNS.SD_SHOOT.ONE_SHOT")) << k;
    on += app.getBool("IFACE_IN_AUX.SD_PULSE.B_NAME") ? 1 : 0;
  }
  EXPECT_TRUE(app.getBool("SHUTDOWNS.ANY.LATCH_AE"));
  EXPECT_EQ(on, timerPasses(1.0f, 0.01f));
}

TEST(ControllerInterfaceSignals, ExhaustInControlFollowsItsPidWithTheSteamMap) {
  const struct {
    bool steamMap, pidInControl;
  } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
  for (const auto& c : cases) {
    InCharge inCharge;
    AppHarness app;
    commissionUnit(app);
    // On the ratio limiter (only a steam-map unit gets there) the exhaust PID is in control when
    // its mode has it and the map does not limit, after the delay.
    setTurbineType(app, c.steamMap ? 1 : 0);
    HeldValues mode(app);
    mode.hold("RATIO_LIM.RATIO_LIM2.MAP_LIMITD", false);
    if (c.steamMap) {
      ASSERT_TRUE(bringOnRatio(app));
    }
    mode.hold("RATIO_MODE.EXH_CTRL_MODE.B_MUX_N_1", c.pidInControl);
    runPasses(app, kR160, 2 + timerPasses(0.5f, 0.16f));
    ASSERT_EQ(app.getBool("IN_CNTL_PID.EXH_PID_CTRL.B_NAME"), c.steamMap && c.pidInControl);
    const bool expected = c.steamMap ? c.pidInControl : app.getBool("IFACE_OUT_VLV.ACT_LSS_SEL_4.B_NAME");
    EXPECT_EQ(app.getBool("IFACE_IN_EXH.EXH_INCTRL.B_NAME"), expected) << c.steamMap << c.pidInControl;
  }
}

}  // namespace
