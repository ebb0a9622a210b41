// The enables of the process controllers: the newest enable wins among competing controllers, the
// extraction controller's speed permissive, a limiter in use without an enable, and the sizes of
// the disable and inhibit lists.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "tests/application/analog_inputs.h"
#include "tests/application/app_clock.h"
#include "tests/application/cascade_enable.h"
#include "tests/application/contacts.h"
#include "tests/application/held_values.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

TEST(ControllerEnableTables, TwentyInletDisableTermsAndSevenInhibitReasonsPerController) {
  EXPECT_TRUE(variableExists("INL_ENBL.OR_DISABLE.IN_20"));
  EXPECT_FALSE(variableExists("INL_ENBL.OR_DISABLE.IN_21"));
  EXPECT_TRUE(variableExists("EXH_ENBL.OR_DISABLE.IN_20"));
  EXPECT_FALSE(variableExists("EXH_ENBL.OR_DISABLE.IN_21"));
  for (const char* sheet : {"INL_ENBL", "EXH_ENBL", "AUX_ENBL", "EXT_ENBL", "CASC_ENBL"}) {
    EXPECT_TRUE(variableExists(std::string(sheet) + ".INHIBITED.SEL_7")) << sheet;
    EXPECT_FALSE(variableExists(std::string(sheet) + ".INHIBITED.SEL_8")) << sheet;
    EXPECT_TRUE(variableExists(std::string(sheet) + ".WHY_INHIBIT.I_TO_STR")) << sheet;
  }
}

// The extraction enable's fifteen settings as delivered, each a tunable with its limits.
TEST(ControllerEnableTables, ExtractionEnableSettingsAsDelivered) {
  AppHarness app;
  const struct {
    const char* name;
    float value, lo, hi;
  } reals[] = {
      {"EXT_ENBL.BI_OFF_DELAY.NEG_DTIME", 0.16f, 0, 1},           {"EXT_ENBL.LP_IN_MANUAL.DLY_TIME", 3.0f, 0, 5},
      {"EXT_ENBL.LP_LIM_RAISE.NEG_DTIME", 3.0f, 0, 5},            {"EXT_ENBL.USER_CMD_DELAY.NEG_DTIME", 0.32f, 0.16f, 1},
      {"EXT_ENBL.LP_AUTO_ABORT.DLY_TIME", 1.0f, 0.16f, 5},        {"EXT_ACTIVE.LP_RL_CNTRL_DELAY.DLY_TIME", 0.5f, 0, 5},
      {"EXT_ACTIVE.LOW_SPD_DLY.NEG_DTIME", 30.0f, 0, 300},        {"EXT_ACTIVE.SPD_FALL_DSBL.DLY_TIME", 0.32f, 0.08f, 1},
      {"EXT_ACTIVE.PCT_OF_MINGOV.IN_2", -4.0f, -10, 5},           {"IFACE_IN_EXT.MIN_SPD_ENBL.IN", 1000.0f, 0, 1e38f},
  };
  const struct {
    const char* name;
    bool value;
  } booleans[] = {{"EXT_ENBL.OR_ENABLE.IN_4", false}, {"EXT_ENBL.OR_DISABLE.IN_6", false},
                  {"EXT_ENBL.INHIBITED.IN_7", false}, {"EXT_ENBL.LOAD_RJCT.IN_2", false},
                  {"IFACE_IN_EXT.GEN_OPEN_EXT_INH.IN", true}};
  std::map<std::string, const DbugVarEntry*> tunables;
  for (const char* name : {"EXT_ENBL", "EXT_ACTIVE", "IFACE_IN_EXT"}) {
    const DbugHdrEntry* sheet = sheetHeader(name);
    ASSERT_NE(sheet, nullptr);
    for (int r = sheet->first; r <= sheet->last; ++r)
      if (_dbug_var[r].kind != kKindPlain) tunables[std::string(name) + "." + _dbug_var[r].name] = &_dbug_var[r];
  }
  for (const auto& r : reals) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(app.getReal(r.name), r.value);
    ASSERT_TRUE(tunables.count(r.name));
    ASSERT_EQ(tunables[r.name]->type, kTypeReal);
    const auto* range = static_cast<const RealTunableRange*>(tunables[r.name]->address);
    EXPECT_FLOAT_EQ(range->minimum, r.lo);
    EXPECT_FLOAT_EQ(range->maximum, r.hi);
  }
  for (const auto& b : booleans) {
    EXPECT_EQ(app.getBool(b.name), b.value) << b.name;
    EXPECT_TRUE(tunables.count(b.name)) << b.name;
  }
  EXPECT_TRUE(tunables.count("EXT_ENBL.INHIBITED.RST"));
}

// The inlet's and the extraction's inhibit lists: seven entries each, and the text each gives as
// the first present; none, or a number past the list, reads "Not Inhibited".
TEST(ControllerEnableTables, InhibitTextsByEntry) {
  const struct {
    const char* sheet;
    const char* texts[7];
  } lists[] = {
      {"INL_ENBL",
       {"No INL Configured", "Unit is TRIPPED", "INLET PV is Failed", "Unit in Freq/Speed Control",
        "Initial Load Step Active", "Normal SD in Progress", "PFC Active reverting to Speed Control"}},
      {"EXT_ENBL",
       {"No EXT Configured", "Unit is TRIPPED", "EXT PV is Failed", "Initial Load Step Active",
        "Normal SD in Progress", "Not ONLINE or Gen Breaker Open", "Spare_7"}},
  };
  AppHarness app;
  HeldValues first(app);
  for (const auto& list : lists) {
    const std::string sheet = list.sheet;
    for (std::int32_t entry = 0; entry <= 8; ++entry) {
      first.hold(sheet + ".INHIBITED.FIRST_ALM", entry);
      runPasses(app, kR80, 1);
      const std::string expected = entry >= 1 && entry <= 7 ? list.texts[entry - 1] : "Not Inhibited";
      EXPECT_EQ(app.getText(sheet + ".WHY_INHIBIT.I_TO_STR"), expected) << sheet << " entry " << entry;
    }
  }
}

constexpr int kAuxInput = 8;     // the analog input functions of the auxiliary
constexpr int kInletInput = 12;  // and the inlet process values
constexpr int kExhaustInput = 18;  // and the exhaust's

// A started unit with the cascade configured on its input (channel 2), a remote speed set point on
// channel 1, and the auxiliary function configured as a controller on an analog input of its own
// (channel 3); none enabled yet.
struct Competitors : ::testing::Test {
  InCharge inCharge;
  AppHarness app;
  HeldValues held{app};
  void SetUp() override {
    app.setInt("CNFG_SETPT.CONFIG_I.IN_1", 2); app.setInt("CNFG_SETPT.CONFIG_I.LIST_1", 2);
    configureCascade(app, {{1, 2}});
    ASSERT_TRUE(startCommissionedToMinimumGovernor(app));
    ASSERT_TRUE(app.getBool("IFACE_IN_CASC.USE_CASC.B_NAME"));
    setOption(app, "CNFG_AUX.CONFIG_B", 1, true);  // the auxiliary function in use
    setOption(app, "CNFG_AUX.CONFIG_B", 4, true);  // as a controller
    analogin::channelFunctions(app, {{3, kAuxInput}});
    // A newly configured controller first sees its open contact and open breakers as disables.
    runPasses(app, kR160, 3);
    ASSERT_FALSE(app.getBool("AUX_ENBL.ENABLED.LATCH_R"));
    ASSERT_FALSE(app.getBool("CASC_ENBL.ENABLED.LATCH_R"));
    ASSERT_FALSE(app.getBool("RMT_ENBL.ENABLED.LATCH_R"));
    ASSERT_FALSE(app.getBool("SHUTDOWNS.ANY_SD.B_NAME"));
  }
  bool aux() { return app.getBool("AUX_ENBL.ENABLED.LATCH_R"); }
  bool cascade() { return app.getBool("CASC_ENBL.ENABLED.LATCH_R"); }
  // A service command held until `latched` says it took (or 4 frames of 160 ms), then withdrawn.
  void command(const std::string& name, bool (Competitors::*latched)()) {
    app.setBool(name, true);
    for (int n = 0; n < 8 && !(this->*latched)(); ++n) runPasses(app, kR80, 1);
    app.setBool(name, false);
  }
};

constexpr const char* kAuxEnable = "IFACE_IN_AUX.AUX_ENB.IN";
constexpr const char* kCascadeEnable = "CASC_ENBL.OR_ENABLE.IN_5";

// Enabling the cascade drops the enabled auxiliary controller one 80 ms frame after the cascade's
// latch rose, and the cascade stays enabled.
TEST_F(Competitors, TheCascadeEnabledLastDropsTheAuxiliaryOneFrameLater) {
  command(kAuxEnable, &Competitors::aux);
  ASSERT_TRUE(aux());
  runPasses(app, kR80, 1);
  EXPECT_TRUE(app.getBool("BO_MUX.AUX_ENBLD.B_NAME"));
  EXPECT_TRUE(app.getBool("AUX_ENBL.AUX_EN.B_SW"));

  command(kCascadeEnable, &Competitors::cascade);
  ASSERT_TRUE(cascade());
  EXPECT_TRUE(aux()) << "in the frame the cascade latched";
  runPasses(app, kR80, 1);
  EXPECT_FALSE(aux());
  EXPECT_FALSE(app.getBool("BO_MUX.AUX_ENBLD.B_NAME"));
  runPasses(app, kR160, 2);
  EXPECT_TRUE(cascade());
  EXPECT_TRUE(app.getBool("BO_MUX.CASC_ENBLD.B_NAME"));
}

// Among the auxiliary controller, the cascade and the remote speed set point the newest enable
// wins, whichever was enabled first: the older one drops one 80 ms frame after the
// newer one's latch rose.
TEST_F(Competitors, TheNewestOfTheAuxiliaryCascadeAndRemoteSpeedEnablesWins) {
  const struct {
    const char* name;
    const char* enable;   // its service enable
    const char* disable;  // its spare disable
    const char* latch;
  } sources[] = {
      {"auxiliary", kAuxEnable, "AUX_ENBL.OR_DISABLE.IN_8", "AUX_ENBL.ENABLED.LATCH_R"},
      {"cascade", kCascadeEnable, kCascadeDisable, "CASC_ENBL.ENABLED.LATCH_R"},
      {"remote speed", "RMT_ENBL.OR_ENABLE.IN_4", "RMT_ENBL.OR_DISABLE.IN_6", "RMT_ENBL.ENABLED.LATCH_R"},
  };
  const auto enable = [&](const auto& s) {
    app.setBool(s.enable, true);
    for (int n = 0; n < 8 && !app.getBool(s.latch); ++n) runPasses(app, kR80, 1);
    app.setBool(s.enable, false);
  };
  for (const auto& first : sources) {
    for (const auto& second : sources) {
      if (&first == &second) continue;
      SCOPED_TRACE(testing::Message() << first.name << ", then " << second.name);
      for (const auto& s : sources) app.setBool(s.disable, true);
      runPasses(app, kR160, 2);
      for (const auto& s : sources) app.setBool(s.disable, false);
      runPasses(app, kR160, 2);
      enable(first);
      ASSERT_TRUE(app.getBool(first.latch));
      runPasses(app, kR160, 2);
      ASSERT_TRUE(app.getBool(first.latch));
      enable(second);
      ASSERT_TRUE(app.getBool(second.latch));
      EXPECT_TRUE(app.getBool(first.latch)) << "in the frame the newer latch rose";
      runPasses(app, kR80, 1);
      EXPECT_FALSE(app.getBool(first.latch));
      runPasses(app, kR160, 2);
      EXPECT_TRUE(app.getBool(second.latch));
      EXPECT_FALSE(app.getBool(first.latch));
    }
  }
}

// Both enabled in the same frame: each one's pulse disables the other, and both end disabled.
TEST_F(Competitors, EnabledInTheSameFrameBothEndDisabled) {
  app.setBool(kAuxEnable, true);
  app.setBool(kCascadeEnable, true);
  for (int n = 0; n < 8 && !(aux() || cascade()); ++n) runPasses(app, kR80, 1);
  EXPECT_TRUE(aux());
  EXPECT_TRUE(cascade());
  runPasses(app, kR160, 3);
  EXPECT_FALSE(aux());
  EXPECT_FALSE(cascade());
}

// A disable reason present when the enable command comes wins, and the command held on enables
// nothing once the reason has gone: it must drop and come again.
TEST_F(Competitors, DisableWinsOverAnEnableInTheSamePass) {
  app.setBool("AUX_ENBL.OR_DISABLE.IN_8", true);
  app.setBool(kAuxEnable, true);
  runPasses(app, kR160, 4);
  EXPECT_FALSE(aux());
  app.setBool("AUX_ENBL.OR_DISABLE.IN_8", false);
  runPasses(app, kR160, 2);
  EXPECT_FALSE(aux()) << "the held command gives no second enable";
  app.setBool(kAuxEnable, false);
  runPasses(app, kR160, 1);
  command(kAuxEnable, &Competitors::aux);
  EXPECT_TRUE(aux());
}

// On a single-valve turbine the cascade's enable pulse disables the inlet controller too. Only a
// steam map makes the inlet function a controller, and a steam map means two valves: the inlet's
// controller flag is forced here.
TEST_F(Competitors, TheCascadeDropsTheInletControllerOnASingleValveTurbine) {
  ASSERT_TRUE(app.getBool("IFACE_IN_INL.SINGLE_VLV.B_NAME"));
  setOption(app, "CNFG_INLET.CONFIG_B", 1, true);
  analogin::channelFunctions(app, {{3, kAuxInput}, {4, kInletInput}});
  held.hold("IFACE_IN_INL.INL_CTRL_EN.B_NAME", true);
  runPasses(app, kR160, 3);
  app.setBool("INL_ENBL.OR_ENABLE.IN_5", true);
  runPasses(app, kR160, 2);
  app.setBool("INL_ENBL.OR_ENABLE.IN_5", false);
  ASSERT_TRUE(app.getBool("INL_ENBL.ENABLED.LATCH_R"));
  EXPECT_TRUE(app.getBool("BO_MUX.INL_PRES_CTRL_ENBLD.B_NAME"));
  command(kCascadeEnable, &Competitors::cascade);
  ASSERT_TRUE(cascade());
  EXPECT_TRUE(app.getBool("INL_ENBL.ENABLED.LATCH_R")) << "in the frame the cascade latched";
  runPasses(app, kR80, 1);
  EXPECT_FALSE(app.getBool("INL_ENBL.ENABLED.LATCH_R"));
  EXPECT_TRUE(cascade());
}

// The controller enabled last drops an enabled competitor one 80 ms frame after its own latch rose
// and stays enabled: the auxiliary drops the cascade on any turbine, the inlet drops the exhaust
// on a single-valve turbine (both controller flags forced, as a steam-map turbine would give them).
TEST_F(Competitors, TheControllerEnabledLastDropsItsCompetitorOneFrameLater) {
  ASSERT_TRUE(app.getBool("IFACE_IN_INL.SINGLE_VLV.B_NAME"));
  setOption(app, "CNFG_INLET.CONFIG_B", 1, true);
  setOption(app, "CNFG_EXHAUST.CONFIG_B", 1, true);
  analogin::channelFunctions(app, {{3, kAuxInput}, {4, kInletInput}, {5, kExhaustInput}});
  held.hold("CNFG_INLET.INL_CTRL_EN.B_NAME", true);
  held.hold("CNFG_EXHAUST.EXH_CTRL_EN.B_NAME", true);
  runPasses(app, kR160, 3);
  const struct {
    const char *first, *firstCommand, *last, *lastCommand;
  } pairs[] = {
      {"CASC_ENBL.ENABLED.LATCH_R", kCascadeEnable, "AUX_ENBL.ENABLED.LATCH_R", kAuxEnable},
      {"EXH_ENBL.ENABLED.LATCH_R", "EXH_ENBL.OR_ENABLE.IN_5", "INL_ENBL.ENABLED.LATCH_R", "INL_ENBL.OR_ENABLE.IN_5"},
  };
  // A command held until its latch takes it (at most 4 frames of 160 ms), then withdrawn.
  const auto enable = [&](const char* command, const char* latch) {
    app.setBool(command, true);
    for (int n = 0; n < 8 && !app.getBool(latch); ++n) runPasses(app, kR80, 1);
    app.setBool(command, false);
    return app.getBool(latch);
  };
  for (const auto& p : pairs) {
    SCOPED_TRACE(p.last);
    ASSERT_TRUE(enable(p.firstCommand, p.first));
    runPasses(app, kR160, 2);
    ASSERT_TRUE(app.getBool(p.first));
    ASSERT_TRUE(enable(p.lastCommand, p.last));
    EXPECT_TRUE(app.getBool(p.first)) << "in the frame the last one latched";
    runPasses(app, kR80, 1);
    EXPECT_FALSE(app.getBool(p.first));
    runPasses(app, kR160, 2);
    EXPECT_TRUE(app.getBool(p.last));
  }
}

// The competitors' started unit made a generator set, its breakers on contact inputs (both closed)
// and contact commands accepted.
struct GeneratorSetEnables : Competitors {
  void SetUp() override {
    Competitors::SetUp();
    setGeneratorSet(app, true);
    contacts::acceptContacts(app);
    breakers(true, true);
    runPasses(app, kR160, 3);
    ASSERT_FALSE(app.getBool("SHUTDOWNS.ANY_SD.B_NAME"));
  }
  void breakers(bool generator, bool tie) {
    contacts::setContact(app, 5, generator);
    contacts::setContact(app, 6, tie);
  }
};

// Where so configured the generator breaker's opening disables the auxiliary controller, and the
// breaker closing again does not enable it; otherwise the opening leaves it enabled.
TEST_F(GeneratorSetEnables, AnOpeningGeneratorBreakerDisablesTheAuxiliaryWhereConfigured) {
  for (const bool drops : {false, true}) {
    SCOPED_TRACE(drops);
    setOption(app, "CNFG_AUX.CONFIG_B", 6, drops);
    runPasses(app, kR160, 2);
    command(kAuxEnable, &Competitors::aux);
    ASSERT_TRUE(aux());
    breakers(false, true);
    runPasses(app, kR160, 2);
    EXPECT_EQ(aux(), !drops);
    breakers(true, true);
    runPasses(app, kR160, 2);
    EXPECT_EQ(aux(), !drops);
  }
}

// With breaker enable control the cascade's enable contact (held as its input function would give
// it), closed while the generator breaker is open, enables nothing; the generator breaker closing
// (the tie already closed) enables the cascade, and the opening of either breaker disables it.
TEST_F(GeneratorSetEnables, BreakerEnableControlEnablesTheCascadeAsTheLastBreakerCloses) {
  app.setBool("IFACE_IN_CASC.BRKR_EN_CTRL.IN", true);
  for (const bool generatorOpens : {true, false}) {
    SCOPED_TRACE(generatorOpens ? "generator opens" : "tie opens");
    breakers(false, true);
    held.hold("BI_MUX.CASC_ENBL_CONT.B_NAME", true);
    runPasses(app, kR160, 3);
    EXPECT_FALSE(cascade());
    breakers(true, true);
    runPasses(app, kR160, 2);
    EXPECT_TRUE(cascade());
    breakers(!generatorOpens, generatorOpens);
    runPasses(app, kR160, 2);
    EXPECT_FALSE(cascade());
    held.hold("BI_MUX.CASC_ENBL_CONT.B_NAME", false);
    runPasses(app, kR160, 2);
  }
}

// A started unit (minimum governor 3000 rpm) with extraction configured, its process input sound
// and the controller enabled at 3000 rpm.
struct ExtractionSpeed : ::testing::Test {
  InCharge inCharge;
  AppHarness app;
  void SetUp() override {
    ASSERT_TRUE(startCommissionedToMinimumGovernor(app));
    ASSERT_TRUE(analogin::enableConfiguredExtraction(app, 3000.0f));
    ASSERT_TRUE(app.getBool("IFACE_IN_EXT.STARTED.B_NAME"));
  }
  void setSpeed(float rpm) { setCommissionedTurbineSpeed(app, rpm); }
  bool active() { return app.getBool("EXT_ACTIVE.USE_EXT.AND"); }
};

// Active at the larger of 1000 rpm and minimum governor; inside the band down to 4 % of minimum
// governor below it nothing changes.
TEST_F(ExtractionSpeed, ActiveAtMinimumGovernorAndThroughTheHysteresisBand) {
  EXPECT_EQ(app.getReal("EXT_ACTIVE.MIN_SPD_LVL.A_MAX"), 3000.0f);
  EXPECT_TRUE(active());
  EXPECT_TRUE(app.getBool("BO_MUX.EXT_ADM_CTRL_ACTIVE.B_NAME"));
  setSpeed(2881.0f);
  runPasses(app, kR80, 10);
  EXPECT_TRUE(app.getBool("EXT_ACTIVE.SPD_GT_MIN.A_COMPARE"));
  EXPECT_TRUE(active());
}

// A speed setting above minimum governor takes the level over, while the band below it stays 4 %
// of minimum governor.
TEST_F(ExtractionSpeed, TheSettingTakesTheLevelOverWhenAboveMinimumGovernor) {
  const auto above = [&](float rpm) {
    setSpeed(rpm);
    runPasses(app, kR80, 2);
    return app.getBool("EXT_ACTIVE.SPD_GT_MIN.A_COMPARE");
  };
  ASSERT_TRUE(above(3201.0f));
  app.setReal("IFACE_IN_EXT.MIN_SPD_ENBL.IN", 3200.0f);
  runPasses(app, kR160, 2);
  EXPECT_EQ(app.getReal("EXT_ACTIVE.MIN_SPD_LVL.A_MAX"), 3200.0f);
  EXPECT_TRUE(above(3081.0f)) << "inside the band";
  EXPECT_FALSE(above(3079.0f)) << "below the band";
  EXPECT_FALSE(above(3199.0f)) << "back up to just under the level";
  EXPECT_TRUE(above(3201.0f));
}

// Below the band the speed permissive holds 30 s; then a 0.32 s pulse disables the controller in
// the next 80 ms frame, and extraction is no longer active.
TEST_F(ExtractionSpeed, BelowTheBandThePermissiveHoldsThirtySecondsThenDisables) {
  setSpeed(2879.0f);
  runPasses(app, kR80, 1);
  ASSERT_FALSE(app.getBool("EXT_ACTIVE.SPD_GT_MIN.A_COMPARE"));
  const int hold = timerPasses(30.0f, 0.08f);
  EXPECT_EQ(passesWith(app, kR80, hold - 2, "EXT_ACTIVE.LOW_SPD_DLY.DELAY"), hold - 2);
  EXPECT_TRUE(active());
  EXPECT_TRUE(app.getBool("EXT_ENBL.ENABLED.LATCH_R"));
  int n = 0;
  while (!app.getBool("EXT_ACTIVE.SPD_FALL_DSBL.ONE_SHOT") && n < 6) runPasses(app, kR80, 1), ++n;
  ASSERT_TRUE(app.getBool("EXT_ACTIVE.SPD_FALL_DSBL.ONE_SHOT"));
  EXPECT_FALSE(app.getBool("EXT_ACTIVE.LOW_SPD_DLY.DELAY"));
  EXPECT_TRUE(app.getBool("EXT_ACTIVE.EXT_SPD_DSBL.AND"));
  EXPECT_TRUE(app.getBool("EXT_ENBL.ENABLED.LATCH_R")) << "in the pulse's first frame";
  runPasses(app, kR80, 1);
  EXPECT_FALSE(app.getBool("EXT_ENBL.ENABLED.LATCH_R"));
  EXPECT_EQ(2 + passesWith(app, kR80, 8, "EXT_ACTIVE.SPD_FALL_DSBL.ONE_SHOT"), timerPasses(0.32f, 0.08f));
  runPasses(app, kR10, 2);
  EXPECT_FALSE(active());
  EXPECT_EQ(app.getText("EXT_ENBL.WHY_INHIBIT.I_TO_STR"), "Not ONLINE or Gen Breaker Open");
}

// On an extraction-only turbine the LP limiter reaching its minimum enables the extraction
// controller without a command, once, while its input is sound and no shutdown is present; not
// while the limiter makes its automatic open stroke, nor on another turbine. The limiter's flags
// and the turbine type are held as the valve and ratio sheets would give them.
TEST(ExtractionAutoEnable, TheLpLimiterAtItsMinimumEnablesOnceOnAnExtractionOnlyTurbine) {
  const struct {
    bool extractionOnly, openStroke, enables;
  } cases[] = {{true, false, true}, {false, false, false}, {true, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "extraction only " << c.extractionOnly << ", open stroke " << c.openStroke);
    InCharge inCharge;
    AppHarness app;
    ASSERT_TRUE(startCommissionedToMinimumGovernor(app));
    HeldValues held(app);
    held.hold("IFACE_IN_EXT.EXTRACTION_ONLY.B_NAME", c.extractionOnly);
    held.hold("LPLM.A02_STEP.SFC_STEP", c.openStroke);
    held.hold("LP_LIMTER.LP_RAMP.P_LIM_1", false);
    held.hold("LP_LIMTER.LP_RAMP.P_LIM_3", false);
    held.hold("LP_LIMTER.EXT_DSBL_OR_LST_SPD.OR", false);
    analogin::configureExtraction(app);
    runPasses(app, kR160, 12);  // past the pulse of the limiter leaving its maximum
    ASSERT_FALSE(app.getBool("EXT_ENBL.ENABLED.LATCH_R"));
    ASSERT_FALSE(app.getBool("EXT_ENBL.OR_DISABLE.OR"));
    held.hold("LP_LIMTER.LP_RAMP.P_LIM_1", true);
    runPasses(app, kR80, 2);
    EXPECT_EQ(app.getBool("EXT_ENBL.ENABLED.LATCH_R"), c.enables);
    if (!c.enables) continue;
    app.setBool("EXT_ENBL.OR_DISABLE.IN_6", true);
    runPasses(app, kR80, 1);
    app.setBool("EXT_ENBL.OR_DISABLE.IN_6", false);
    runPasses(app, kR160, 4);
    EXPECT_FALSE(app.getBool("EXT_ENBL.ENABLED.LATCH_R")) << "the limiter resting at its minimum enables once";
  }
}

// The inlet function configured as a limiter on a single-valve turbine: in use without an enable
// command while its input is sound, never active as a controller; a failed input takes it out of
// use and names itself as the reason.
TEST(InletLimiter, InUseWithoutACommandUntilItsInputFails) {
  InCharge inCharge;
  AppHarness app;
  ASSERT_TRUE(startCommissionedToMinimumGovernor(app));
  setOption(app, "CNFG_INLET.CONFIG_B", 1, true);
  analogin::channelFunctions(app, {{4, kInletInput}});
  runPasses(app, kR160, 3);
  EXPECT_TRUE(app.getBool("INL_ENBL.INL_EN.B_SW"));
  EXPECT_FALSE(app.getBool("INL_ENBL.ENABLED.LATCH_R"));
  EXPECT_TRUE(app.getBool("INL_ACTIVE.USE_INL.AND"));
  EXPECT_FALSE(app.getBool("INL_ACTIVE.INL_EN_CTL.AND"));
  EXPECT_EQ(app.getText("INL_ENBL.WHY_INHIBIT.I_TO_STR"), "Not Inhibited");

  analogin::channelFault(app, 4, true);
  runPasses(app, kR80, 2);  // the permissive, then the 10 ms group at the frame boundary
  runPasses(app, kR10, 1);
  EXPECT_FALSE(app.getBool("INL_ACTIVE.USE_INL.AND"));
  EXPECT_TRUE(app.getBool("INL_ENBL.INHIBITED.LATCH1"));
  EXPECT_EQ(app.getText("INL_ENBL.WHY_INHIBIT.I_TO_STR"), "INLET PV is Failed");
  // The inhibit list names the lowest-numbered reason present and clears in the pass it goes.
  analogin::channelFault(app, 4, false);
  runPasses(app, kR80, 2);
  EXPECT_EQ(app.getText("INL_ENBL.WHY_INHIBIT.I_TO_STR"), "Not Inhibited");
  EXPECT_TRUE(app.getBool("INL_ACTIVE.USE_INL.AND"));
}

// Frequency control armed by an edge of the arm command, a disarm command present in the same pass
// winning; without the arm/disarm function it is always armed, whatever its latch.
TEST(FrequencyArming, DisarmWinsAndWithoutTheFunctionItIsAlwaysArmed) {
  AppHarness app;
  HeldValues configured(app);
  configured.hold("CNFG_CHECK.ARM_DISARM.AND", true);
  runPasses(app, kR160, 2);
  const auto armed = [&] { return app.getBool("FREQ.FREQ_ARMD.B_SW"); };
  ASSERT_FALSE(armed());
  app.setBool("IFACE_IN_LOAD.FREQ_EN.IN", true);
  app.setBool("IFACE_IN_LOAD.FREQ_DIS.IN", true);
  runPasses(app, kR80, 2);
  EXPECT_FALSE(armed());
  app.setBool("IFACE_IN_LOAD.FREQ_DIS.IN", false);
  runPasses(app, kR80, 2);
  EXPECT_FALSE(armed()) << "a held arm command arms only on its edge";
  app.setBool("IFACE_IN_LOAD.FREQ_EN.IN", false);
  runPasses(app, kR80, 1);
  app.setBool("IFACE_IN_LOAD.FREQ_EN.IN", true);
  runPasses(app, kR80, 1);
  app.setBool("IFACE_IN_LOAD.FREQ_EN.IN", false);
  EXPECT_TRUE(armed());
  runPasses(app, kR80, 1);
  EXPECT_TRUE(app.getBool("BO_MUX.FREQ_ARMD.B_NAME"));
  EXPECT_TRUE(app.getBool("IFACE_OUT_LOAD.FREQ_ARMD.B_NAME"));

  app.setBool("IFACE_IN_LOAD.FREQ_DIS.IN", true);
  runPasses(app, kR80, 1);
  EXPECT_FALSE(armed());
  configured.hold("CNFG_CHECK.ARM_DISARM.AND", false);
  runPasses(app, kR160, 2);
  EXPECT_TRUE(armed());
  EXPECT_FALSE(app.getBool("FREQ.AND_CF.AND")) << "no disarm without the function";
  EXPECT_FALSE(app.getBool("FREQ.ENABLED.LATCH_R"));
}

}  // namespace
