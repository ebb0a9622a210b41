// The relay outputs' choices on sheet BO_MUX: the list of application states by relay function and
// the list of level-switch sources, each state reaching its own entry, the constant and hand-set
// entries, the two-second reset pulse and the auxiliary-PID-in-control delay.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "data/varlookup.h"
#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

std::string state(int f) { return "BO_MUX.SEL_STATES.LIST_" + std::to_string(f); }

// Past the start-up: the power-up reset pulse and the first passes of the speed chart.
void settle(AppHarness& app) { runPasses(app, kR160, 60); }

std::set<int> statesOn(AppHarness& app) {
  std::set<int> on;
  for (int f = 1; f <= 80; ++f)
    if (app.getBool(state(f))) on.insert(f);
  return on;
}

TEST(RelayOutputSelection, EightyStatesAndThirtyFiveLevelSources) {
  EXPECT_TRUE(variableExists(state(80)));
  EXPECT_FALSE(variableExists(state(81)));
  EXPECT_TRUE(variableExists("BO_MUX.SEL_LSW.LIST_35"));
  EXPECT_FALSE(variableExists("BO_MUX.SEL_LSW.LIST_36"));
}

// Each source, raised alone, raises the entry of its relay function and no other: the list's
// order as the relay channels count it. Sources of the slower groups arrive through the exchange.
// The isolated loop is in auto from the start, so its entry is taken away by the service tool's
// manual-demand write instead.
TEST(RelayOutputSelection, EachStateReachesItsOwnFunctionNumber) {
  const struct {
    const char* source;
    int function;
    int alsoSelected = 0;  // the remote set point is selected at once when its controller is not configured
    bool drops = false;    // the source is a tunable whose write takes the entry away
  } cases[] = {
      {"BO_MUX.AUX_ENBLD.B_NAME", 25},  // the enable is computed in the same piece as its tag
      {"AUX_ACTIVE.USE_AUX.AND", 26},
      {"BO_MUX.SEL_STATES.IN_33", 33},
      {"BO_MUX.SEL_STATES.IN_34", 34},
      {"MOD.MOD1.BW_V_41", 36},
      {"BO_MUX.SEL_STATES.IN_48", 48},
      {"ISOL_SP.MAN_DMD_EN.IN_1", 49, 0, true},
      {"BO_MUX.EXT_ADM_CTRL_ENBLD.B_NAME", 51},
      {"EXT_ACTIVE.EXT_EN_CTL.AND", 52},
      {"RMT_EXT_EN.ENABLED.LATCH_R", 54},
      {"IFACE_IN_INL.USE_INL.B_NAME", 56},  // in use without an enable of its own
      {"BO_MUX.INL_PRES_CTRL_ACTIVE.B_NAME", 57},
      {"RMT_INL_EN.ENABLED.LATCH_R", 59, 60},
      {"EXH_ENBL.EXH_EN.B_SW", 61},
      {"RMT_EXH_EN.ENABLED.LATCH_R", 64, 65},
      {"RATIO_LIM.RATIO_LIM2.ALT_MODE_ACT", 67},
      {"IFACE_OUT_EXT_DMD.DMD_IN_CONTROL.B_NAME", 74},
      {"IFACE_OUT_EXT_DMD.RMT_DMD_IN_CONTROL.B_NAME", 75},
      {"CNFG_TTV.HP_INLET_TTV.OPEN_TTV_CMD", 76},
      {"CNFG_TTV.HP_INLET_TTV.CLOSE_TTV_CMD", 77},
  };
  AppHarness app;
  HeldValues sources(app);  // a source computed by its own block, as the ratio limiter's mode
  settle(app);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const std::set<int> before = statesOn(app);
    ASSERT_EQ(before.count(c.function), c.drops ? 1u : 0u);
    const std::string source = pinVariable(c.source);  // a user block's pin by the variable behind it
    if (c.drops)
      app.setBool(source, true);
    else
      sources.hold(source, true);
    runPasses(app, kR160, 2);
    std::set<int> expected = before;
    if (c.drops)
      expected.erase(c.function);
    else
      expected.insert(c.function);
    if (c.alsoSelected != 0) expected.insert(c.alsoSelected);
    EXPECT_EQ(statesOn(app), expected);
    if (c.drops)
      app.setBool(source, false);
    else
      sources.release(source, false);
    runPasses(app, kR160, 2);
    EXPECT_EQ(statesOn(app), before);
  }
}

// "Not used" and the spares read 0 and "Control Status OK" reads 1 from the first 10 ms pass; the
// level-switch source 1 is the value set by hand, and the spare sources read 0.
TEST(RelayOutputSelection, ConstantEntriesFromTheFirstPass) {
  AppHarness app;
  runPasses(app, kR10, 1);
  for (int f : {1, 43, 44, 78, 79, 80}) EXPECT_FALSE(app.getBool(state(f))) << f;
  EXPECT_TRUE(app.getBool(state(6)));
  app.setReal("BO_MUX.SEL_LSW.IN_1", -42.5f);
  runPasses(app, kR80, 1);
  EXPECT_EQ(app.getReal("BO_MUX.SEL_LSW.LIST_1"), -42.5f);
  for (int g : {10, 11, 31, 35}) EXPECT_EQ(app.getReal("BO_MUX.SEL_LSW.LIST_" + std::to_string(g)), 0.0f) << g;
}

// A reset gives function 37 for 25 passes of 80 ms (2 s); a second reset while it runs does not
// lengthen it.
TEST(RelayOutputSelection, TheResetPulseLastsTwoSecondsWhateverFollows) {
  for (bool second : {false, true}) {
    SCOPED_TRACE(second);
    AppHarness app;
    settle(app);
    ASSERT_FALSE(app.getBool("BO_MUX.RST_PLS.B_NAME"));
    app.setBool("RESET.DEBUG_RST.TRIGGER", true);  // the operator's reset, a 1 s pulse
    runPasses(app, kR80, 1);
    app.setBool("RESET.DEBUG_RST.TRIGGER", false);
    int on = app.getBool("BO_MUX.RST_PLS.B_NAME") ? 1 : 0;
    for (int n = 1; n < 40; ++n) {
      if (second && n == 16) app.setBool("RESET.DEBUG_RST.TRIGGER", true);
      if (second && n == 17) app.setBool("RESET.DEBUG_RST.TRIGGER", false);
      runPasses(app, kR80, 1);
      on += app.getBool("BO_MUX.RST_PLS.B_NAME") ? 1 : 0;
    }
    EXPECT_EQ(on, 25);
  }
}

}  // namespace
