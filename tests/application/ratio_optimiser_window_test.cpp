// The ratio optimiser's learn window and the operator's commands that open and close it (40 ms).
#include <gtest/gtest.h>

#include <string>

#include "tests/application/app_clock.h"
#include "tests/application/extraction_control.h"
#include "tests/application/held_values.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

const char* const kWindow = "OPTI_RATIO.ENA_OPTI.B_ACTION";

const char* const kPressureSide = "EXT_CTRL.ENA_OPTI.B_ACTION";

// A commissioned unit, the limiter on ratio, neither side's own window open (the speed loop's is
// held shut: not tunable here, it would open and drop with every pulse); the window starts closed.
// The window sees the sides' enables a 40 ms frame late.
void readyToLearn(AppHarness& app, HeldValues& sides) {
  commissionSpeeds(app);
  setStartMode(app, 2);
  sides.hold("SPD_CTRL.ENA_OPTI.B_ACTION", false);
  sides.hold(kPressureSide, false);
  ASSERT_TRUE(bringOnRatio(app));
  runPasses(app, kR40, 2);
  ASSERT_FALSE(app.getBool(kWindow));
}

TEST(RatioOptimiserWindow, StartCommandOpensTheWindowAndEndsByItself) {
  InCharge inCharge;
  AppHarness app;
  HeldValues sides(app);
  readyToLearn(app, sides);
  serviceWrite(app, "IFACE_IN_RATIO", "ANLYZ.IN_1");
  int commandPasses = 0, pulsePasses = 0;
  for (int n = 0; n < 60; ++n) {
    runPasses(app, kR40, 1);
    commandPasses += app.getBool("IFACE_IN_RATIO.ANLYZ.OUT_1") ? 1 : 0;
    pulsePasses += app.getBool("OPTI_RATIO.TUNE_BOTH_OS.ONE_SHOT") ? 1 : 0;
    EXPECT_TRUE(app.getBool(kWindow)) << "pass " << n;
    EXPECT_FALSE(app.getBool("OPTI_RATIO.ENBL_BOTH_NOT.NOT"));
  }
  // The tool never wrote 0: the command still ends after one second, input and output.
  EXPECT_EQ(commandPasses, timerPasses(1.0f, 0.04f));
  EXPECT_FALSE(app.getBool("IFACE_IN_RATIO.ANLYZ.IN_1"));
  // The extraction PID's window opens with the one-second pulse.
  EXPECT_EQ(pulsePasses, timerPasses(1.0f, 0.04f));
}

TEST(RatioOptimiserWindow, AnyResetClosesTheWindowAtOnce) {
  struct Case {
    const char* reason;
    const char* name;
  } cases[] = {
      {"off ratio", "IFACE_OUT_RATIO.OFF_RATIO.B_NAME"},
      {"learned", "OPTI_RATIO.SUCCESS.AND"},
      {"window run out", "OPTI_RATIO.ENA_TO.A_EQUAL"},
      {"speed side alone", "OPTI_RATIO.TUNE_S_ONLY_Z.ZMINUS1_B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    InCharge inCharge;
    AppHarness app;
    HeldValues sides(app);
    readyToLearn(app, sides);
    app.setBool("OPTI_RATIO.ENBL_OPTI_CMD.IN_2", true);
    runPasses(app, kR40, 3);
    ASSERT_TRUE(app.getBool(kWindow));
    if (std::string(c.name) == "IFACE_OUT_RATIO.OFF_RATIO.B_NAME") {
      takeOffRatio(app);
    } else {
      app.setBool(c.name, true);
    }
    runPasses(app, kR40, 1);
    EXPECT_FALSE(app.getBool(kWindow));
    EXPECT_TRUE(app.getBool("OPTI_RATIO.ENBL_BOTH_NOT.NOT"));
  }
}

TEST(RatioOptimiserWindow, NeverOpensOffRatioAndClosesWhenASideIsDisabled) {
  InCharge inCharge;
  AppHarness app;
  HeldValues sides(app);
  readyToLearn(app, sides);
  takeOffRatio(app);
  app.setBool("OPTI_RATIO.ENBL_OPTI_CMD.IN_2", true);
  runPasses(app, kR40, 3);
  EXPECT_FALSE(app.getBool(kWindow));
  ASSERT_TRUE(bringOnRatio(app));
  runPasses(app, kR40, 1);
  ASSERT_TRUE(app.getBool(kWindow));
  // The pressure side, enabled with the window, drops out: the window sees it a frame later and
  // gets one reset pass.
  sides.hold(kPressureSide, true);
  runPasses(app, kR40, 2);
  ASSERT_TRUE(app.getBool(kWindow));
  sides.hold(kPressureSide, false);
  runPasses(app, kR40, 1);
  EXPECT_TRUE(app.getBool(kWindow)) << "the previous frame's enable";
  EXPECT_FALSE(app.getBool("OPTI_RATIO.P_ENBL_Z.ZMINUS1_B"));
  runPasses(app, kR40, 1);
  EXPECT_TRUE(app.getBool("OPTI_RATIO.RST_OPTI_RATIO_P.B_ACTION"));
  EXPECT_FALSE(app.getBool(kWindow));
  runPasses(app, kR40, 1);
  EXPECT_FALSE(app.getBool("OPTI_RATIO.RST_OPTI_RATIO_P.B_ACTION")) << "one pass only";
}

}  // namespace
