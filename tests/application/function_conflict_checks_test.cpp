// The function-conflict checks of the configuration: configured control functions against each
// other and against the analog and contact inputs that are really assigned, each ending in one
// entry of the configuration-error list (CNFG_LATCH.ANY), and the option flags computed with them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/listtexts.h"
#include "tests/application/analog_inputs.h"
#include "tests/application/app_clock.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

const char* const kList = "CNFG_LATCH.ANY";

// An integer configuration list entry as a configuration window leaves it: the entry and its copy.
void setListInt(AppHarness& app, const std::string& list, int k, int value) {
  app.setInt(list + ".IN_" + std::to_string(k), value);
  app.setInt(list + ".LIST_" + std::to_string(k), value);
}

void setListReal(AppHarness& app, const std::string& list, int k, float value) {
  app.setReal(list + ".IN_" + std::to_string(k), value);
  app.setReal(list + ".LIST_" + std::to_string(k), value);
}

void useCascade(AppHarness& app, int input) {
  setOption(app, "CNFG_CASC.CONFIG_B", 1, true);
  setListInt(app, "CNFG_CASC.CONFIG_I", 1, input);
}

void remoteSetpoint(AppHarness& app, int selection) { setListInt(app, "CNFG_SETPT.CONFIG_I", 1, selection); }

void syncSource(AppHarness& app, int source) { setListInt(app, "CNFG_OPERATE.CONFIG_I", 4, source); }

struct Case {
  const char* what;
  std::function<void(AppHarness&)> setup;
  int entry;              // the list entry that must latch, 0 for none
  const char* result;     // the check's result by full name
  bool set;               // what the result must be
  std::vector<int> quiet;  // entries that must stay clear
};

void expectCase(const Case& c) {
  SCOPED_TRACE(c.what);
  AppHarness app;
  c.setup(app);
  runPasses(app, kR160, 3);
  EXPECT_EQ(app.getBool(c.result), c.set) << c.result;
  if (c.entry != 0) {
    const std::string sel = std::string(kList) + ".SEL_" + std::to_string(c.entry);
    EXPECT_TRUE(app.getBool(sel)) << sel;
    // The list names the entry by its full name, the event log writes it as it stands.
    EXPECT_EQ(std::string(latchListDescriptor(kList, c.entry)).rfind(sel + ",", 0), 0u) << c.entry;
    EXPECT_TRUE(app.getBool(std::string(kList) + ".LATCH_AE"));
  }
  for (int n : c.quiet) EXPECT_FALSE(app.getBool(std::string(kList) + ".SEL_" + std::to_string(n))) << n;
}

TEST(FunctionConflictChecks, EachConflictLatchesItsEntry) {
  const std::vector<Case> cases = {
      {"cascade on its analog input, none configured", [](AppHarness& a) { useCascade(a, 1); }, 64,
       "CNFG_CHECK_CASC.CASC_NO_AI.AND", true, {65}},
      {"cascade on generator load with a cascade analog input",
       [](AppHarness& a) {
         setGeneratorSet(a, true);
         useCascade(a, 2);
         analogin::channelFunction(a, 1, 6);
       },
       65, "CNFG_CHECK_CASC.KW_CASC_ERR.AND", true, {64, 118}},
      {"cascade on exhaust pressure without an exhaust pressure input", [](AppHarness& a) { useCascade(a, 4); }, 69,
       "CNFG_CHECK_CASC.CASC_EXH_PRES_NO_AI.AND", true, {64, 68}},
      {"cascade on inlet pressure with a cascade analog input",
       [](AppHarness& a) {
         useCascade(a, 3);
         analogin::channelFunction(a, 1, 6);
       },
       67, "CNFG_CHECK_CASC.INL_PRES_CASC_ERR.AND", true, {64, 65, 68}},
      {"cascade on exhaust pressure with a cascade analog input",
       [](AppHarness& a) {
         useCascade(a, 4);
         analogin::channelFunction(a, 1, 6);
         analogin::channelFunction(a, 2, 18);
       },
       68, "CNFG_CHECK_CASC.EXH_PRES_CASC_ERR.AND", true, {64, 65, 67, 69}},
      {"cascade on generator load on a mechanical drive", [](AppHarness& a) { useCascade(a, 2); }, 118,
       "CNFG_CHECK_CASC.LOAD_CASC_ERR.AND", true, {65, 110}},
      {"auxiliary control on generator load on a mechanical drive",
       [](AppHarness& a) {
         setListInt(a, "CNFG_AUX.CONFIG_I", 1, 2);
         setOption(a, "CNFG_AUX.CONFIG_B", 1, true);
       },
       119, "CNFG_CHECK_AUX.LOAD_AUX1_ERR.AND", true, {110}},
      {"remote cascade set point without its input",
       [](AppHarness& a) {
         useCascade(a, 1);
         setOption(a, "CNFG_CASC.CONFIG_B", 4, true);
       },
       66, "CNFG_CHECK.USE_RMTCAS.B_NAME", true, {}},
      {"inlet pressure for inlet control and for cascade",
       [](AppHarness& a) {
         setOption(a, "CNFG_INLET.CONFIG_B", 1, true);
         analogin::channelFunction(a, 2, 12);
         useCascade(a, 3);
       },
       121, "CNFG_CHK_INL_EXH.INL_AI_BOTH.AND", true, {124}},
      {"remote speed set point without its input", [](AppHarness& a) { remoteSetpoint(a, 2); }, 70,
       "CNFG_CHECK_RMT.REMSPD_CFG.B_NAME", true, {104, 117}},
      {"remote kW set point on a mechanical drive", [](AppHarness& a) { remoteSetpoint(a, 3); }, 117,
       "CNFG_CHECK.RMT_KW_N_GEN.AND", true, {70}},
      {"generator without breaker contacts", [](AppHarness& a) { setGeneratorSet(a, true); }, 75,
       "CNFG_CHECK.GEN_ERROR.AND", true, {}},
      {"synchroniser input used, no source selected",
       [](AppHarness& a) {
         setGeneratorSet(a, true);
         analogin::channelFunction(a, 1, 3);
       },
       111, "CNFG_CHECK.SYNC_USED_NO_SRC.B_NAME", true, {114}},
      {"synchroniser source on the PXLR2 link, which is not used",
       [](AppHarness& a) {
         setGeneratorSet(a, true);
         syncSource(a, 3);
       },
       114, "CNFG_CHECK.SYNC_1_OR_2_NOT_CNFG.OR", true, {111}},
      {"synchroniser and synchroniser/load-share inputs together",
       [](AppHarness& a) {
         analogin::channelFunction(a, 1, 3);
         analogin::channelFunction(a, 2, 4);
       },
       72, "CNFG_CHECK.SYNC_LS.AND", true, {}},
      {"turbine temperature used without its input",
       [](AppHarness& a) {
         setStartMode(a, 2);  // the turbine temperature counts with a start sequence only
         setOption(a, "CNFG_START.CONFIG_B", 10, true);
       }, 108,
       "CNFG_CHECK_TEMP.TEMP_CFG.OR", true, {}},
      {"idle/rated sequence with a second idle",
       [](AppHarness& a) {
         setOption(a, "CNFG_START.CONFIG_B", 5, true);
         setOption(a, "CNFG_START.CONFIG_B", 7, true);  // a second idle
       },
       129, "CNFG_CHECK.NUM_IDL_CHK.AND", true, {}},
      {"extraction without its input", [](AppHarness& a) { setOption(a, "CNFG_EXTRACT.CONFIG_B", 1, true); }, 123,
       "CNFG_CHECK_XT.EXT_USED_NO_AI.AND", true, {}},
      {"isolated control without its analog input and output",
       [](AppHarness& a) { setOption(a, "IFACE_IN_ISOL.CONFIG_B", 1, true); }, 113, "CNFG_CHECK.ISO_ER.B_SW", true,
       {}},
  };
  for (const Case& c : cases) expectCase(c);
}

TEST(FunctionConflictChecks, ConfigurationsThatMustNotLatch) {
  const std::vector<Case> cases = {
      {"mechanical drive: no breaker, synchroniser or kW source entries",
       [](AppHarness& a) {
         analogin::channelFunction(a, 1, 3);
         syncSource(a, 3);
         setOption(a, "CNFG_OPERATE.CONFIG_B", 4, true);  // kW droop
       },
       0, "CNFG_CHECK.SYNC_1_OR_2_NOT_CNFG.OR", false, {74, 75, 110, 111, 112, 114, 115}},
      {"cascade on its analog input, which is configured",
       [](AppHarness& a) {
         useCascade(a, 1);
         analogin::channelFunction(a, 1, 6);
       },
       0, "CNFG_CHECK_CASC.CASC_NO_AI.AND", false, {64, 65, 67, 68, 69}},
      {"remote cascade set point configured while cascade is not used",
       [](AppHarness& a) { setOption(a, "CNFG_CASC.CONFIG_B", 4, true); }, 0, "IFACE_IN_CASC.CAS_RMT.B_NAME", false,
       {66}},
      {"feed forward on a generator application",
       [](AppHarness& a) {
         setGeneratorSet(a, true);
         setOption(a, "CNFG_OPERATE.CONFIG_B", 9, true);  // feed forward
       },
       0, "CNFG_CHECK.USE_FW.B_NAME", false, {71}},
      {"idle/rated sequence with its one idle", [](AppHarness& a) { setOption(a, "CNFG_START.CONFIG_B", 5, true); },
       0, "CNFG_CHECK.NUM_IDL_CHK.AND", false, {129}},
  };
  for (const Case& c : cases) expectCase(c);
}

TEST(FunctionConflictChecks, FeedForwardOnAMechanicalDriveNeedsItsInput) {
  AppHarness app;
  setOption(app, "CNFG_OPERATE.CONFIG_B", 9, true);  // feed forward
  runPasses(app, kR160, 3);
  EXPECT_TRUE(app.getBool("CNFG_CHECK.USE_FW.B_NAME"));
  EXPECT_TRUE(app.getBool("CNFG_LATCH.ANY.SEL_71"));
}

// The cascade's speed set-point minimum is a setting of its own: below minimum governor it is an
// error, at minimum governor and below the maximum it is none.
TEST(FunctionConflictChecks, CascadeSpeedMinimumIsTakenFromItsSetting) {
  AppHarness app;
  setMinGov(app, 3000.0f);
  setMaxGov(app, 3780.0f);
  useCascade(app, 1);
  analogin::channelFunction(app, 1, 6);
  setListReal(app, "CNFG_CASC.CONFIG_A", 5, 3780.0f);
  setListReal(app, "CNFG_CASC.CONFIG_A", 4, 2900.0f);
  runPasses(app, kR160, 3);
  EXPECT_FLOAT_EQ(app.getReal("CNFG_CASC.SPD_SP_MIN.A_NAME"), 2900.0f);
  EXPECT_TRUE(app.getBool("CNFG_CHECK_CASC.SPD_MIN_ER.AND"));
  EXPECT_TRUE(app.getBool("CNFG_LATCH.ANY.SEL_109"));

  setListReal(app, "CNFG_CASC.CONFIG_A", 4, 3000.0f);
  runPasses(app, kR160, 1);
  EXPECT_FLOAT_EQ(app.getReal("CNFG_CASC.SPD_SP_MIN.A_NAME"), 3000.0f);
  EXPECT_FALSE(app.getBool("CNFG_CHECK_CASC.SPD_LIM_ERR.OR"));
}

// A synchroniser source outside 1 .. 4 leaves the previous "configured" answer in place.
TEST(FunctionConflictChecks, ASourceOutsideTheSelectionKeepsTheLastAnswer) {
  AppHarness app;
  setGeneratorSet(app, true);
  syncSource(app, 3);  // the PXLR2 link, not used
  runPasses(app, kR160, 2);
  ASSERT_TRUE(app.getBool("CNFG_CHECK.SYNC1_NOT_CNFG.AND"));
  syncSource(app, 5);
  runPasses(app, kR160, 2);
  EXPECT_TRUE(app.getBool("CNFG_CHECK.SYNC1_NOT_CNFG.AND"));
  syncSource(app, 1);
  runPasses(app, kR160, 2);
  EXPECT_FALSE(app.getBool("CNFG_CHECK.SYNC1_NOT_CNFG.AND"));
}

// The remote set-point selection is taken only in a configuration window: a change while the turbine
// runs waits for the next one.
TEST(OptionFlags, RemoteSpeedSetpointFollowsTheSelectionOnlyThroughAWindow) {
  AppHarness app;
  holdConfigWindow(app, false);
  app.setInt("CNFG_SETPT.CONFIG_I.IN_1", 2);
  runPasses(app, kR160, 5);
  EXPECT_FALSE(app.getBool("CNFG_CHECK.USE_RMTSPD.B_NAME"));
  sampleConfiguration(app);
  EXPECT_TRUE(app.getBool("CNFG_CHECK.USE_RMTSPD.B_NAME"));
  EXPECT_FALSE(app.getBool("CNFG_SETPT.USE_RMT_KW_SP.B_NAME"));
}

// The automatic sequence counts only without the idle/rated sequence.
TEST(OptionFlags, AutomaticSequenceYieldsToIdleRated) {
  AppHarness app;
  setOption(app, "CNFG_START.CONFIG_B", 6, true);
  runPasses(app, kR160, 2);
  EXPECT_TRUE(app.getBool("CNFG_CHECK.USE_AUTOST.B_NAME"));
  EXPECT_TRUE(app.getBool("CNFG_CHECK.OTHR_STRT.OR"));
  setOption(app, "CNFG_START.CONFIG_B", 5, true);
  runPasses(app, kR160, 2);
  EXPECT_FALSE(app.getBool("CNFG_CHECK.AUTO_SEQX.AND"));
  EXPECT_TRUE(app.getBool("CNFG_CHECK.OTHR_STRT.OR"));
}

// The exhaust pressure option has a setting of its own besides the cascade's exhaust pressure input.
TEST(OptionFlags, ExhaustPressureSettingWithoutItsInput) {
  AppHarness app;
  runPasses(app, kR160, 2);
  EXPECT_FALSE(app.getBool("CNFG_CHECK.EXH_PRES_NO_AI.AND"));
  app.setBool("CNFG_CHECK.USE_EXH_PRES.IN_2", true);
  runPasses(app, kR160, 1);
  EXPECT_TRUE(app.getBool("CNFG_CHECK.EXH_PRES_NO_AI.AND"));
}

// An entered droop is accepted on a generator application by one pulse of one pass.
TEST(OptionFlags, EnteredDroopAcceptancePulsesOncePerEdgeOnAGenerator) {
  for (const bool generator : {true, false}) {
    SCOPED_TRACE(generator ? "generator" : "mechanical drive");
    AppHarness app;
    setGeneratorSet(app, generator);
    runPasses(app, kR160, 2);
    app.setBool("IFACE_IN_SPEED.DROOP_CMD_TUNE_OK.IN", true);
    EXPECT_EQ(passesWith(app, kR160, 5, "DROOP_CMD.FR_SH_ON.B_ACTION"), generator ? 1 : 0);
    EXPECT_TRUE(app.getBool("DROOP_CMD.CMD_OK.AND"));
  }
}

// The maximum load against the scale of the generator load input: a kW input scaled to 4000 kW
// cannot show a maximum load of 5000 kW, which kW droop on a generator reports.
TEST(OptionFlags, MaximumLoadAboveTheKwInputsScale) {
  AppHarness app;
  setGeneratorSet(app, true);
  setOption(app, "CNFG_OPERATE.CONFIG_B", 4, true);  // kW droop
  analogin::channelFunction(app, 1, 5);
  const std::string scale = instanceSheet(analogin::channel(1)) + ".MAX.";
  for (const float kw : {4000.0f, 5000.0f}) {
    SCOPED_TRACE(kw);
    app.setReal(pinVariable(analogin::channel(1) + ".RANGE_HI_C"), kw);
    app.setReal(scale + "TUNE", kw);
    app.setReal(scale + "SAMP_TUNE", kw);
    runPasses(app, kR160, 2);
    ASSERT_FLOAT_EQ(app.getReal("AI_MUX.KW_UNIT_LOAD_MAX.A_NAME"), kw);
    EXPECT_FLOAT_EQ(app.getReal("IFACE_IN_SPEED.MAX_LOAD.A_NAME"), 5000.0f);
    EXPECT_EQ(app.getBool("CONF_CHECK.KW_SCL_CHK.A_COMPARE"), kw >= 5000.0f);
    EXPECT_EQ(app.getBool("CONF_CHECK.KW_TOO_HI.AND"), kw < 5000.0f);
  }
}

// The cascade deadband: the wider of the two while cascade-only feed forward is active.
TEST(OptionFlags, CascadeDeadbandTakesTheWiderOneWithCascadeOnlyFeedForward) {
  AppHarness app;
  useCascade(app, 1);
  app.setReal("IFACE_IN_CASC.CASC_DB.IN", 0.1f);
  app.setReal("CNFG_OPERATE.FF_CASC_DB.IN", 0.5f);
  runPasses(app, kR160, 2);
  EXPECT_FLOAT_EQ(app.getReal("CASC_CTRL.CASC_DB_SW.A_SW"), 0.1f);
  EXPECT_FLOAT_EQ(app.getReal("CASC_CTRL.CASC_DB_CALC.MULTIPLY"), 0.1f);
  EXPECT_FLOAT_EQ(app.getReal("CASC_CTRL.DB_FW.A_MAX"), 0.5f);
}

}  // namespace
