// The front panel's no-key dimming timer and the controller's estimated operating temperature.
#include <gtest/gtest.h>

#include <string>

#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

const std::string kDim = "VORNTARN_IO.AUTO_DIM.AND", kKeys = "VORNTARN_IO.KEYPAD_TARN.";

// One minute without a key at 0.08 s a pass; the dimmed display stays dimmed when the minutes
// change, until a key is pressed; the emergency-stop key is no key for this.
TEST(PanelDimming, DimsAfterItsMinutesWithoutAKeyUntilTheNextKey) {
  AppHarness app;
  app.setReal("VORNTARN_IO.DIM_MINS.IN", 1.0f);
  runPasses(app, kR160, 20);  // past the start's reset
  app.setBool(kKeys + "ADJ_UP", true);
  runPasses(app, kR80, 1);
  app.setBool(kKeys + "ADJ_UP", false);
  const int minute = timerPasses(60.0f, 0.08f);
  EXPECT_EQ(passesWith(app, kR80, minute, kDim), 0);
  runPasses(app, kR80, 1);
  ASSERT_TRUE(app.getBool(kDim));

  app.setBool(kKeys + "ESTOP", true);
  app.setReal("VORNTARN_IO.DIM_MINS.IN", 10.0f);
  EXPECT_EQ(passesWith(app, kR80, 5, kDim), 5) << "a longer time while dimmed keeps it dimmed";
  app.setBool(kKeys + "ESTOP", false);

  app.setBool(kKeys + "ADJ_UP", true);
  runPasses(app, kR80, 1);
  EXPECT_FALSE(app.getBool(kDim)) << "in the pass that sees the key";
  EXPECT_EQ(app.getInt("VORNTARN_IO.DLY_NOKEYS.R_TIME"), 0) << "no count while a key is held";
  app.setBool(kKeys + "ADJ_UP", false);
  app.setReal("VORNTARN_IO.DIM_MINS.IN", 1.0f);
  runPasses(app, kR80, 1);
  EXPECT_EQ(app.getInt("VORNTARN_IO.DLY_NOKEYS.R_TIME"), 59) << "the timer starts again from 0";

  app.setBool("VORNTARN_IO.ENA_DIMMING.IN", false);
  runPasses(app, kR80, minute);
  EXPECT_TRUE(app.getBool("VORNTARN_IO.DLY_NOKEYS.DELAY"));
  EXPECT_FALSE(app.getBool(kDim)) << "dimming disabled";
}

TEST(PanelDimming, TheOperatingTemperatureIsTheBoardAverageLessTheOffset) {
  AppHarness app;
  app.setReal("VORNTARN_IO.CHASS_STATUS.CELSIUS", 45.0f);
  runPasses(app, kR80, 3);
  EXPECT_EQ(app.getReal("VORNTARN_IO.UNIT_TEMP.RUNNING_AVG"), 45.0f);
  EXPECT_EQ(app.getReal("VORNTARN_IO.EST_OP_TEMP.ADD"), 30.0f);
}

}  // namespace
