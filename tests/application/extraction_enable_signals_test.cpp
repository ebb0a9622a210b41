// The extraction controller's 10 ms signals: the enable pulses when the ratio limiter switches the
// extraction control mode on, the hold of the enable, the feedback and the map-limit message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/application/analog_inputs.h"
#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

// The passes, out of n, in which the boolean was 1, as a pattern of 0 and 1.
std::string trace(const std::vector<bool>& on) {
  std::string s;
  for (bool b : on) s += b ? '1' : '0';
  return s;
}

// Ones from pass `from` (counted from 0) up to, not including, `to`, in a trace of n passes.
std::string ones(int from, int to, int n) {
  std::string s(n, '0');
  for (int k = from; k < to && k < n; ++k) s[k] = '1';
  return s;
}

TEST(ExtractionEnableSignals, ModeComingOnGivesThePulseItsDelayedCopyAndTheEnablePulse) {
  AppHarness app;
  HeldValues mode(app);
  constexpr int n = 80;
  // Mode 0, in force from start, has extraction control: take it off until the start's pulses end.
  mode.hold("RATIO_MODE.EXT_CTRL_MODE.B_MUX_N_1", false);
  runPasses(app, kR10, n);
  mode.hold("RATIO_MODE.EXT_CTRL_MODE.B_MUX_N_1", true);  // comes on and stays on
  std::vector<bool> modePulse, delayed, enable;
  for (int k = 0; k < n; ++k) {
    runPasses(app, kR10, 1);
    modePulse.push_back(app.getBool("IFACE_OUT_RATIO.EXT_CTRL_EN.B_NAME"));
    delayed.push_back(app.getBool("EXT_ENBL.EXT_CTRL_DMD_DLY.DELAY"));
    enable.push_back(app.getBool("EXT_ENBL.EXT_CTRL_EN_OS.ONE_SHOT"));
  }
  const int pulse = timerPasses(0.32f, 0.01f);
  const int delay = timerPasses(0.16f, 0.01f);
  EXPECT_EQ(trace(modePulse), ones(0, pulse, n));
  EXPECT_EQ(trace(delayed), ones(delay, pulse, n));
  EXPECT_EQ(trace(enable), ones(delay, delay + pulse, n));
}

TEST(ExtractionEnableSignals, ContactDisableEndsTheEnablePulseForGood) {
  AppHarness app;
  app.setBool("RATIO_MODE.EXT_CTRL_MODE.B_MUX_N_1", true);
  while (!app.getBool("EXT_ENBL.EXT_CTRL_EN_OS.ONE_SHOT")) runPasses(app, kR10, 1);
  app.setBool("EXT_ENBL.BI_OFF_DELAY.DELAY", true);
  int passes = 0;
  while (app.getBool("EXT_ENBL.EXT_CTRL_EN_OS.ONE_SHOT") && passes < 40) {
    runPasses(app, kR10, 1);
    ++passes;
  }
  EXPECT_LT(passes, timerPasses(0.32f, 0.01f)) << "cut short at the next 160 ms frame";
  app.setBool("EXT_ENBL.BI_OFF_DELAY.DELAY", false);
  EXPECT_EQ(passesWith(app, kR10, 60, "EXT_ENBL.EXT_CTRL_EN_OS.ONE_SHOT"), 0) << "no restart";
}

// A started unit with extraction configured on its analog input and the controller enabled and
// active; then a disable reason takes it out of control, and the hold counts from the pass it went.
TEST(ExtractionEnableSignals, EnableIsHeldForTheOffDelay) {
  InCharge inCharge;
  AppHarness app;
  ASSERT_TRUE(startCommissionedToMinimumGovernor(app));
  ASSERT_TRUE(analogin::enableConfiguredExtraction(app, 3000.0f));
  ASSERT_TRUE(app.getBool("EXT_ACTIVE.EXT_EN_CTL.AND"));
  EXPECT_TRUE(app.getBool("IFACE_IN_EXT_DMD.EXT_ACTIVE.B_NAME"));
  app.setBool("EXT_ENBL.OR_DISABLE.IN_6", true);
  for (int n = 0; n < 40 && app.getBool("EXT_ACTIVE.EXT_EN_CTL.AND"); ++n) runPasses(app, kR10, 1);
  ASSERT_FALSE(app.getBool("EXT_ACTIVE.EXT_EN_CTL.AND"));
  const int held = (app.getBool("EXT_DMD_ENBL.ACTIVE_HOLD.DELAY") ? 1 : 0) +
                   passesWith(app, kR10, 40, "EXT_DMD_ENBL.ACTIVE_HOLD.DELAY");
  EXPECT_EQ(held, timerPasses(0.16f, 0.01f));
}

TEST(ExtractionEnableSignals, FeedbackIsTheRatioLimitersPInvertedWhenConfigured) {
  AppHarness app;
  HeldValues feedback(app);
  feedback.hold(instanceSheet("RATIO_LIM.FDBK_CALC") + "._C_FUNC.A_OUT_2", 30.0f);  // the ratio limiter's P
  runPasses(app, kR10, 1);
  EXPECT_FLOAT_EQ(app.getReal("IFACE_IN_EXT.FEEDBACK.A_NAME"), 30.0f);
  EXPECT_FLOAT_EQ(app.getReal("EXT_CTRL.RMP_FBCK.A_SW"), 30.0f);
  setOption(app, "CNFG_EXTRACT.CONFIG_B", 3, true);  // the feedback inverted
  runPasses(app, kR160, 2);
  EXPECT_FLOAT_EQ(app.getReal("EXT_CTRL.RMP_FBCK.A_SW"), 70.0f);
}

TEST(ExtractionEnableSignals, AnyValveLimitOfTheMapRaisesTheMessage) {
  const char* const limits[] = {"MAX_LP_LMT", "MIN_LP_LMT", "MAX_HP_LMT", "MIN_HP_LMT"};
  for (const char* limit : limits) {
    AppHarness app;
    HeldValues limiter(app);
    runPasses(app, kR10, 1);
    ASSERT_FALSE(app.getBool("EXT_MESS.MAP_VLV_LIM.OR"));
    limiter.hold(std::string("RATIO_LIM.RATIO_LIM2.") + limit, true);
    runPasses(app, kR10, 1);
    EXPECT_TRUE(app.getBool("EXT_MESS.MAP_VLV_LIM.OR")) << limit;
  }
}

}  // namespace
