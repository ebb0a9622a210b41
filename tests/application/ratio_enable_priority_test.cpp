// Sheets RATIO_ENBL and RATIO_LIM_PRIORITY: the delayed enable of the limiter's pressure side and
// its latch, and the priority flags the limiter takes per mode.
#include <gtest/gtest.h>

#include <string>

#include "tests/application/app_clock.h"
#include "tests/application/extraction_control.h"
#include "tests/application/held_values.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

std::string EN(const std::string& blockField) { return "RATIO_ENBL." + blockField; }
std::string PR(const std::string& blockField) { return "RATIO_LIM_PRIORITY." + blockField; }

// Past the power-up reset pulse, which loads the mode-0 priority from the configuration.
void pastPowerUp(AppHarness& app) {
  bool seen = false;
  for (int n = 0; n < 200; ++n) {
    runPasses(app, kR80, 1);
    const bool on = app.getBool("RESET.PWR_UP_RST.ONE_SHOT");
    if (seen && !on) break;
    seen = seen || on;
  }
  runPasses(app, kR160, 2);
}

// With extraction enabled and not disabled by an open generator breaker the enable waits 0.42 s: the
// seventh 80 ms pass after it rises is the first to start at or above it (0.48 s); otherwise the
// first. A drop shorter than the 1 s off-delay keeps it. Extraction in control comes and goes, its
// enable kept, with the speed level it needs (which the 160 ms group hands on: both edges come
// five 80 ms passes after the level changes); without extraction enabled the extraction demand's
// enable is the one that comes and goes.
TEST(RatioEnable, TheEnableRisesAfterItsDelayAndRidesOutShortDrops) {
  for (bool extEnabled : {true, false}) {
    SCOPED_TRACE(extEnabled);
    InCharge inCharge;
    AppHarness app;
    HeldValues demand(app);  // the extraction demand's enable, whose sheet is not written
    commissionUnit(app);
    setOption(app, "CNFG_EXTRACT.CONFIG_B", 6, false);  // an open generator breaker disables nothing
    const auto setEnable = [&](bool on) {
      if (extEnabled) {
        app.setReal("IFACE_IN_EXT.MIN_SPD_ENBL.IN", on ? 1000.0f : 1e6f);
      } else {
        demand.hold("EXT_DMD_ACTIVE.DMD_EN_CTL.AND", on);
      }
    };
    if (extEnabled) setExtractionControl(app, true);
    setEnable(false);
    for (int n = 0; n < 40 && (app.getBool(EN("P_ENABLED.OR")) || app.getBool(EN("P_ENABLED_DELAY.DELAY"))); ++n)
      runPasses(app, kR80, 1);
    ASSERT_FALSE(app.getBool(EN("P_ENABLED_DELAY.DELAY")));
    ASSERT_EQ(app.getBool("EXT_ENBL.EXT_EN.B_SW"), extEnabled);
    setEnable(true);
    int pass = 0;
    while (!app.getBool(EN("P_ENABLED.OR")) && pass < 10) runPasses(app, kR80, 1), ++pass;
    ASSERT_TRUE(app.getBool(EN("P_ENABLED.OR")));
    int passes = 1;
    while (!app.getBool(EN("P_ENABLED_DELAY.DELAY")) && passes < 20) runPasses(app, kR80, 1), ++passes;
    EXPECT_EQ(passes, extEnabled ? 7 : 1) << extEnabled;
    setEnable(false);
    EXPECT_EQ(passesWith(app, kR80, 12, EN("P_ENABLED_DELAY.DELAY")), 12) << "0.96 s without the enable";
    setEnable(true);
    EXPECT_EQ(passesWith(app, kR80, 4, EN("P_ENABLED_DELAY.DELAY")), 4);
    for (int n = 0; n < 4 && !app.getBool(EN("P_ENABLED.OR")); ++n) {
      runPasses(app, kR80, 1);
      EXPECT_TRUE(app.getBool(EN("P_ENABLED_DELAY.DELAY"))) << "until the enable is back";
    }
    EXPECT_TRUE(app.getBool(EN("P_ENABLED.OR")));
  }
}

// The latch is set only by the enable's rising edge: after a shutdown pulse the enable must fall
// and rise again. On a steam map the latch makes the limiter active. The extraction demand's enable,
// whose contact and commands are not driven here, holds the pressure side.
TEST(RatioEnable, AShutdownPulseDisablesUntilTheEnableComesAgain) {
  AppHarness app;
  HeldValues inputs(app);
  setTurbineType(app, 1);  // an extraction turbine: on a steam map
  runPasses(app, kR160, 2);
  while (app.getBool("SHUTDOWNS.SD_SHOOT.ONE_SHOT")) runPasses(app, kR80, 1);  // the start's shutdown pulse
  ASSERT_TRUE(app.getBool("IFACE_OUT_RATIO.STEAM_MAP_USED.B_NAME"));
  ASSERT_FALSE(app.getBool(EN("ENABLED.LATCH_R")));
  const char* const kDemandEnabled = "EXT_DMD_ACTIVE.DMD_EN_CTL.AND";
  inputs.hold(kDemandEnabled, true);
  runPasses(app, kR80, 2);
  EXPECT_TRUE(app.getBool(EN("ENABLED.LATCH_R")));
  EXPECT_TRUE(app.getBool(EN("RATIO_LIM_ACTIVE.AND")));
  inputs.hold("IFACE_IN_RATIO.SD_PULSE.B_NAME", true);
  runPasses(app, kR80, 2);
  inputs.release("IFACE_IN_RATIO.SD_PULSE.B_NAME", false);
  EXPECT_EQ(passesWith(app, kR80, 8, EN("ENABLED.LATCH_R")), 0) << "the enable stays on";
  EXPECT_FALSE(app.getBool(EN("RATIO_LIM_ACTIVE.AND")));
  inputs.hold(kDemandEnabled, false);
  for (int n = 0; n < 20 && app.getBool(EN("ENBL_RATIO.AND")); ++n) runPasses(app, kR80, 1);
  ASSERT_FALSE(app.getBool(EN("ENBL_RATIO.AND")));
  inputs.hold(kDemandEnabled, true);
  runPasses(app, kR80, 2);
  EXPECT_TRUE(app.getBool(EN("ENABLED.LATCH_R")));
}

// In mode 0 the pressure side is extraction control or the extraction demand: with neither
// enabled it has fallen back to manual, and the limiter is disabled at once, its enable's 1 s
// off-delay not waited out; the service tool's spare enable alone does not latch it.
TEST(RatioEnable, WithNeitherExtractionNorTheDemandEnabledModeZeroDisables) {
  AppHarness app;
  HeldValues inputs(app);
  setTurbineType(app, 1);
  runPasses(app, kR160, 2);
  while (app.getBool("SHUTDOWNS.SD_SHOOT.ONE_SHOT")) runPasses(app, kR80, 1);
  ASSERT_TRUE(app.getBool(EN("MODE_0_ACTIVE.NOT")));
  app.setBool(EN("OR_ENABLE.IN_2"), true);
  EXPECT_EQ(passesWith(app, kR80, 8, EN("ENABLED.LATCH_R")), 0) << "the spare enable alone";
  EXPECT_TRUE(app.getBool(EN("NO_EXT_MAN_P.AND")));
  app.setBool(EN("OR_ENABLE.IN_2"), false);
  runPasses(app, kR80, 1);

  for (const char* side : {"IFACE_OUT_EXT.EXT_EN_CTL.B_NAME", "IFACE_OUT_EXT_DMD.DMD_EN_CTL.B_NAME"}) {
    SCOPED_TRACE(side);
    inputs.hold(side, true);
    for (int n = 0; n < 10 && !app.getBool(EN("ENABLED.LATCH_R")); ++n) runPasses(app, kR80, 1);
    ASSERT_TRUE(app.getBool(EN("ENABLED.LATCH_R")));
    EXPECT_FALSE(app.getBool(EN("NO_EXT_MAN_P.AND")));
    inputs.hold(side, false);
    runPasses(app, kR80, 2);
    EXPECT_FALSE(app.getBool(EN("ENABLED.LATCH_R")));
    EXPECT_TRUE(app.getBool(EN("P_ENABLED_DELAY.DELAY"))) << "within the enable's off-delay";
    runPasses(app, kR160, 10);  // the enable's off-delay run out
  }
}

// Priority of the mode in force (mode 0 here): forced to speed off a generator set, else the mode-0
// latch that the priority commands switch; per-limit forcing wins; the LP maximum takes the
// extraction side when so configured off a generator set.
TEST(RatioPriorities, ModeZeroPriorityReachesTheLimitersFlags) {
  const struct {
    bool notGeneratorSet, extractionCommand, lpMaxExtraction, forceSpeedAtMax;
    bool latch, selected, lpMax, sMax;
  } cases[] = {
      {true, false, false, false, true, true, true, true},
      {false, true, false, false, false, false, false, false},
      {false, true, false, true, false, false, false, true},
      {true, false, true, false, true, true, false, true},
  };
  for (const auto& c : cases) {
    AppHarness app;
    HeldValues limiter(app);
    limiter.hold("RATIO_LIM.RATIO_LIM2.MAP_LIMITD", false);
    limiter.hold("CNFG_CHECK.N_GEN_SET.NOT", c.notGeneratorSet);  // the drive alone, without its breakers
    app.setBool("IFACE_IN_RATIO.CONFIG_B.IN_3", c.lpMaxExtraction);  // taken in the power-up window
    app.setBool(PR("S_MAX_PRIO_FRC.CTRL"), c.forceSpeedAtMax);
    pastPowerUp(app);
    if (c.extractionCommand) serviceWrite(app, "IFACE_IN_RATIO", "MODE_0_PRIO_CMD.IN_2");
    runPasses(app, kR160, 3);
    const int row = static_cast<int>(&c - cases);
    EXPECT_EQ(app.getBool(PR("MODE_0_PRIO.LATCH_R")), c.latch) << row;
    EXPECT_EQ(app.getBool(PR("MODE_PRIO_SEL.B_MUX_N_1")), c.selected) << row;
    EXPECT_EQ(app.getBool(PR("LP_MAX_PRIO.B_NAME")), c.lpMax) << row;
    EXPECT_EQ(app.getBool(PR("S_MAX_PRIO.B_NAME")), c.sMax) << row;
    EXPECT_EQ(app.getBool(PR("HP_MAX_PRIO.B_NAME")), c.selected) << row;
  }
}

// While the map limits the demands a priority command moves the latch but not the priority in
// force; it follows once the limit clears. Off the limiter (transfer factor at 0) the priority is
// free, so the limiter is on here.
TEST(RatioPriorities, APriorityNeverChangesUnderAMapLimit) {
  AppHarness app;
  HeldValues limiter(app);
  limiter.hold("CNFG_CHECK.N_GEN_SET.NOT", false);  // the drive alone, without its breakers
  limiter.hold("IFACE_OUT_RATIO.OFF_RATIO.B_NAME", false);
  limiter.hold("RATIO_LIM.RATIO_LIM2.MAP_LIMITD", false);
  pastPowerUp(app);
  ASSERT_TRUE(app.getBool(PR("MODE_PRIO_SEL.B_MUX_N_1")));
  limiter.hold("RATIO_LIM.RATIO_LIM2.MAP_LIMITD", true);
  runPasses(app, kR10, 2);
  serviceWrite(app, "IFACE_IN_RATIO", "MODE_0_PRIO_CMD.IN_2");
  runPasses(app, kR160, 3);
  EXPECT_FALSE(app.getBool(PR("MODE_0_PRIO.LATCH_R")));
  EXPECT_TRUE(app.getBool(PR("MODE_PRIO_SEL.B_MUX_N_1")));
  limiter.hold("RATIO_LIM.RATIO_LIM2.MAP_LIMITD", false);
  runPasses(app, kR10, 3);
  EXPECT_FALSE(app.getBool(PR("MODE_PRIO_SEL.B_MUX_N_1")));
}

}  // namespace
