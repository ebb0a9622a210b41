// Small blocks beside the valve demand: the scale codes read from the PXLR2 and Tovrex links, the
// display's screen-saver delay in seconds, the request to save the tunables and the inlet
// controller's feedback.
#include <gtest/gtest.h>

#include <string>

#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

// The power code picks a factor of ten; a code outside 1 .. 5 leaves the factor as it was. The
// voltage code, offset by 2, does the same from 0.1.
TEST(LinkScaling, CodesAreTruncatedTowardZeroAndPickTheirFactors) {
  const struct {
    float power, voltage;
    int powerCode, voltageCode;
    float powerFactor, voltageFactor;
  } cases[] = {
      {3.9f, 0, 3, 2, 1, 1},     {1, -1.5f, 1, 1, 0.01f, 0.1f}, {7, 0, 7, 2, 0.01f, 1},
      {5, 2.9f, 5, 4, 100, 100},   {-3e9f, 9, -2147483647 - 1, 11, 100, 100},
  };
  AppHarness app;
  for (const char* sheet : {"IFACE_PXLR2", "IFACE_TVRX"}) {
    const std::string s = sheet;
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << s << " " << c.power << " " << c.voltage);
      app.setReal(s + ".TCP_LINK.AR_V_1_2", c.power);
      app.setReal(s + ".TCP_LINK.AR_V_1_3", c.voltage);
      runPasses(app, kR160, 1);
      EXPECT_EQ(app.getInt(s + ".SCAL_TO_INT.OUT_1"), c.powerCode);
      EXPECT_EQ(app.getInt(s + ".ADD2V.I_ADD"), c.voltageCode);
      if (s != "IFACE_PXLR2") continue;
      EXPECT_FLOAT_EQ(app.getReal(s + ".POWER_SCAL.A_NAME"), c.powerFactor);
      EXPECT_FLOAT_EQ(app.getReal(s + ".VOLT_SCAL.A_NAME"), c.voltageFactor);
    }
  }
}

TEST(MainSettings, ScreenSaverDelayInSecondsAndTheSaveRequest) {
  AppHarness app;
  EXPECT_EQ(app.getInt("MASTER.DLY_IN_SEC.OUT_1"), 14400) << "4 h from the start";
  EXPECT_FLOAT_EQ(app.getReal("MAIN.E_D_PLS.IN"), 0.3f);
  app.setReal("SYS_ID.SS_HOURS.IN", 48.0f);
  runPasses(app, kR160, 2);
  EXPECT_EQ(app.getInt("MASTER.DLY_IN_SEC.OUT_1"), 172800);
  // Unlocked from the start counts as configuration just left: the save request stands for the
  // exit pulse's 1 s, seven passes, after power-up.
  EXPECT_TRUE(app.getBool("MASTER.EE_UPDATE.B_NAME"));
  EXPECT_EQ(passesWith(app, kR160, 6, "MASTER.EE_UPDATE.B_NAME"), 5);
  EXPECT_FALSE(app.getBool("MASTER.EE_UPDATE.B_NAME"));
  app.setBool("MASTER.SAVETUNES.IN_1", true);
  runPasses(app, kR160, 1);
  EXPECT_TRUE(app.getBool("MASTER.EE_UPDATE.B_NAME"));
  app.setBool("MASTER.SAVETUNES.IN_1", false);
  // Configuration mode entered and left from the service tool, the unit stopped and shut down.
  serviceWrite(app, "MASTER", "COMMANDS.IN_2");
  for (int n = 0; n < 10 && !app.getBool("MASTER.LOCK_IO.LATCH"); ++n) runPasses(app, kR160, 1);
  ASSERT_TRUE(app.getBool("MASTER.LOCK_IO.LATCH"));
  EXPECT_FALSE(app.getBool("MASTER.EE_UPDATE.B_NAME"));
  serviceWrite(app, "MASTER", "COMMANDS.IN_2", false);
  serviceWrite(app, "MASTER", "COMMANDS.IN_3");
  for (int n = 0; n < 10 && app.getBool("MASTER.LOCK_IO.LATCH"); ++n) runPasses(app, kR160, 1);
  ASSERT_FALSE(app.getBool("MASTER.LOCK_IO.LATCH"));
  EXPECT_TRUE(app.getBool("MASTER.EE_UPDATE.B_NAME"));
}

// A reverse-acting inlet controller sees 100 less the valve position reference.
TEST(InletFeedback, TurnedRoundForAReverseActingController) {
  AppHarness app;
  HeldValues inputs(app);  // the valve reference and the configuration as the interface takes them
  inputs.hold("IFACE_IN_INL.FEEDBACK.A_NAME", 30.0f);
  for (bool invert : {false, true}) {
    inputs.hold("IFACE_IN_INL.INVERT_INL.B_NAME", invert);
    runPasses(app, kR160, 2);
    EXPECT_EQ(app.getReal("INL_CTRL.RMP_FBCK.A_SW"), invert ? 70.0f : 30.0f);
  }
}

}  // namespace
