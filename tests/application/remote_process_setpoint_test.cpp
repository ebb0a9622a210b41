// Remote set points of the process controllers, shown on the inlet-pressure member: the enable
// latch and what disables it, selection only with the controller in control, and the match that
// ends the not-matched rate.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/application/analog_inputs.h"
#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

const std::string kMember = "RMT_INL_EN.";
constexpr int kRemoteInletSetPoint = 33;  // the analog input function

// The inlet controller and its remote set point configured, the controller not in control.
struct RemoteInlet : ::testing::Test {
  InCharge inCharge;  // the remote lag advances only in the controller in charge
  AppHarness app;
  void SetUp() override {
    setOption(app, "CNFG_INLET.CONFIG_B", 1, true);  // the controller in use
    setOption(app, "CNFG_INLET.CONFIG_B", 7, true);  // with a remote set point
    setTurbineType(app, 1);  // a steam map makes the inlet loop a controller
    app.setReal("INL_SETPT.SETPT.RAMP", 80.0f);
    runPasses(app, kR160, 30);  // past the power-up pulse that narrows the remote band
    analogin::remoteValue(app, 1, kRemoteInletSetPoint, 100.0f);
    app.setReal("REMOTE_INL.RMT_INL_MX.TUNE", 20000.0f);  // the band opened as far as the limits allow
    app.setReal("REMOTE_INL.RMT_INL_MN.TUNE", -20000.0f);
    runPasses(app, kR160, 60);  // the remote target settles
  }
  bool get(const std::string& v) { return app.getBool(kMember + v); }
  // A command held for one 160 ms frame, then withdrawn.
  void pulse(const std::string& command) {
    app.setBool(command, true);
    runPasses(app, kR160, 1);
    app.setBool(command, false);
    runPasses(app, kR160, 1);
  }
  void enable() { pulse(kMember + "OR_ENABLE.IN_4"); }
};

TEST_F(RemoteInlet, EnabledItSelectsTheRemoteSetPointOnlyWithTheControllerInControl) {
  ASSERT_FALSE(get("ENABLED.LATCH_R")) << "disabled after start-up";
  enable();
  EXPECT_TRUE(get("ENABLED.LATCH_R"));
  EXPECT_TRUE(app.getBool("IFACE_OUT_INL.RMT_INL_ENABLED.B_NAME"));
  EXPECT_FALSE(get("REM_SEL.AND")) << "the controller is not in control";
  EXPECT_FALSE(get("N_MTCH_RTE.LATCH"));

  HeldValues inControl(app);  // the inlet controller in control, which its permissives decide
  inControl.hold("INL_ACTIVE.USE_INL.AND", true);
  runPasses(app, kR160, 1);
  EXPECT_TRUE(get("REM_SEL.AND"));
  EXPECT_TRUE(get("N_MTCH_RTE.LATCH")) << "80 against a remote 100: not matched";
  EXPECT_TRUE(get("ENABLED.LATCH_R")) << "the latch holds without the command";
}

// Each disable clears the latch at once; a failed remote input also shows in the inhibit list.
TEST_F(RemoteInlet, EveryDisableConditionClearsTheLatch) {
  const char* disables[] = {
      "RMT_INL_EN.OR_DISABLE.IN_9",              // the service disable
      "MOD_BW.BW_CMD.SEL_86",                    // Modbus
      "IFACE_IN_INL.RMT_INL_DIS.B_NAME",         // the interface
      "IFACE_IN_INL.RMT_INL_FLT.B_NAME",         // the remote input failed
      "IFACE_IN_INL.INL_PV_FLT.B_NAME",          // the process input failed
      "IFACE_IN_INL.FROM_SPD.NC",                // another set-point source just enabled
  };
  setTurbineType(app, 1);  // with a steam map the other sources count through their tunables
  for (const char* d : disables) {
    enable();
    ASSERT_TRUE(get("ENABLED.LATCH_R")) << d;
    HeldValues disable(app);  // the interface copies its inputs every pass
    disable.hold(d, true);
    runPasses(app, kR160, 1);
    EXPECT_FALSE(get("ENABLED.LATCH_R")) << d;
    if (std::string(d) == "IFACE_IN_INL.RMT_INL_FLT.B_NAME") {
      EXPECT_TRUE(get("RINL_IH.SEL_4")) << "entry 4: the remote input failed";
      EXPECT_TRUE(get("INHIBITED.OR"));
    }
    disable.release(d, false);
    runPasses(app, kR160, 1);
  }
  // Without a remote set point configured the member does not enable at all.
  setOption(app, "CNFG_INLET.CONFIG_B", 7, false);
  runPasses(app, kR160, 1);
  enable();
  EXPECT_FALSE(get("ENABLED.LATCH_R"));
  EXPECT_TRUE(get("RINL_IH.SEL_6"));
}

// Within plus or minus 0.05 % of the remote value the set point has matched: in remote control, and
// the not-matched latch released in the same pass (once the selection's 1 s pulse is over).
TEST_F(RemoteInlet, TheSetPointWithinTheWindowEndsTheNotMatchedRate) {
  HeldValues inControl(app);  // the inlet controller in control, which its permissives decide
  inControl.hold("INL_ACTIVE.USE_INL.AND", true);
  enable();
  runPasses(app, kR160, 8);
  ASSERT_TRUE(get("N_MTCH_RTE.LATCH"));
  struct Case {
    float setPoint;
    bool matched;
  };
  for (const Case& c : {Case{99.94f, false}, Case{99.96f, true}}) {
    app.setReal("INL_SETPT.SETPT.RAMP", c.setPoint);
    for (int k = 0; k < 3 && !get("IN_RMTCNTRL.AND"); ++k) runPasses(app, kR80, 1);
    EXPECT_EQ(get("IN_RMTCNTRL.AND"), c.matched) << c.setPoint;
    EXPECT_EQ(get("N_MTCH_RTE.LATCH"), !c.matched) << c.setPoint;
  }
}

// The remote target: the remote input held within the accepted band, then moved only as far as
// the deadband requires.
TEST_F(RemoteInlet, TheTargetIsTheRemoteValueClampedAndDeadbanded) {
  app.setReal("REMOTE_INL.RMT_INL_MX.TUNE", 90.0f);
  app.setReal("REMOTE_INL.RMT_INL_MN.TUNE", 20.0f);
  const struct {
    float remote, deadband, target;
  } cases[] = {
      {60.0f, 0.0f, 60.0f}, {180.0f, 0.0f, 90.0f}, {5.0f, 0.0f, 20.0f},  // clamped to the band
  };
  for (const auto& c : cases) {
    app.setReal("IFACE_IN_INL.RMT_DB.IN", c.deadband);
    analogin::remoteValue(app, 1, kRemoteInletSetPoint, c.remote);
    runPasses(app, kR160, 60);  // the lag settles
    EXPECT_NEAR(app.getReal("REMOTE_INL.RMT_INLET_D.A_DEADBAND"), c.target, 1e-2f) << c.remote;
  }
}

// Selection holds the not-matched rate for the whole 1 s pulse even when the set point already
// stands on the target, then releases it; negative targets match too. A failed remote input
// disables remote within the 80 ms pass that sees it.
TEST_F(RemoteInlet, HandOverMatchesAnyTargetAndAFaultDisablesAtOnce) {
  HeldValues inControl(app);  // the inlet controller in control, which its permissives decide
  inControl.hold("INL_ACTIVE.USE_INL.AND", true);
  for (const float target : {100.0f, -50.0f}) {
    analogin::remoteValue(app, 1, kRemoteInletSetPoint, target);
    runPasses(app, kR160, 60);
    ASSERT_FALSE(app.getBool("IFACE_IN_INL.RMT_INL_FLT.B_NAME")) << target;
    app.setReal("INL_SETPT.SETPT.RAMP", app.getReal("REMOTE_INL.RMT_INLET_D.A_DEADBAND"));
    app.setBool(kMember + "OR_ENABLE.IN_4", true);
    int notMatched = 0;
    for (int k = 0; k < 40; ++k) {
      runPasses(app, kR80, 1);
      if (get("N_MTCH_RTE.LATCH")) ++notMatched;
    }
    app.setBool(kMember + "OR_ENABLE.IN_4", false);
    EXPECT_TRUE(get("REM_SEL.AND")) << target;
    EXPECT_TRUE(app.getBool("IFACE_OUT_INL.RMT_INL_ACTIVE.B_NAME")) << target;
    EXPECT_GE(notMatched, 13) << target;
    EXPECT_LE(notMatched, 14) << target;
    EXPECT_TRUE(get("IN_RMTCNTRL.AND")) << target;

    inControl.hold("IFACE_IN_INL.RMT_INL_FLT.B_NAME", true);
    runPasses(app, kR80, 1);
    EXPECT_FALSE(get("ENABLED.LATCH_R")) << target;
    EXPECT_FALSE(get("REM_SEL.AND")) << target;
    inControl.release("IFACE_IN_INL.RMT_INL_FLT.B_NAME", false);
    runPasses(app, kR160, 2);
  }
}

// What the members read through the controllers' interface sheets: each tag shows its source,
// whichever way the source goes.
TEST(RemoteInterfaceTags, EachTagFollowsItsSource) {
  const struct {
    const char* tag;
    const char* source;
  } cases[] = {
      {"IFACE_IN_INL.BW_RMT_INL_DIS.B_NAME", "MOD_BW.BW_CMD.SEL_86"},
      {"IFACE_IN_EXH.BW_RMT_EXH_DIS.B_NAME", "MOD_BW.BW_CMD.SEL_102"},
      {"IFACE_IN_EXH.BW_RMT_EXH_EN.B_NAME", "MOD_BW.BW_CMD.SEL_101"},
      {"IFACE_IN_EXT.BW_RMT_EXT_DIS.B_NAME", "MOD_BW.BW_CMD.SEL_62"},
      {"IFACE_IN_EXT.BW_RMT_EXT_EN.B_NAME", "MOD_BW.BW_CMD.SEL_61"},
      {"IFACE_IN_EXT_DMD.BW_RMT_DIS.B_NAME", "MOD_BW.BW_CMD.SEL_112"},
      {"IFACE_IN_EXT_DMD.BW_RMT_EN.B_NAME", "MOD_BW.BW_CMD.SEL_111"},
      {"IFACE_IN_AUX.BW_RMT_AUX_DIS.B_NAME", "MOD_BW.BW_CMD.SEL_36"},
      {"IFACE_IN_AUX.BW_RMT_AUX_EN.B_NAME", "MOD_BW.BW_CMD.SEL_35"},
      {"IFACE_IN_AUX.CASC_PLS_ENABL.B_NAME", "CASC_ENBL.PLS_ENABL.B_ACTION"},
      {"IFACE_IN_AUX.RMT_AUX_FLT.B_NAME", "AI_MUX.RMT_AUX1_FLT.B_NAME"},
      {"IFACE_IN_EXT.ANY_SD.B_NAME", "SHUTDOWNS.ANY_SD.B_NAME"},
      {"IFACE_IN_EXT.SD_PULSE.B_NAME", "SHUTDOWNS.SD_SHOOT.ONE_SHOT"},
      {"IFACE_IN_EXT.STEP_NSD.B_NAME", "SPDC.Z01_STEP.SFC_STEP"},
      {"IFACE_IN_EXT.REMOTE.B_NAME", "REMOTE.REMOTE.B_NAME"},
      {"IFACE_IN_EXT.RMT_EXT_EN_DI.B_NAME", "BI_MUX.EXT_ADM_RMT_SP_ENBL.B_NAME"},
      {"IFACE_IN_EXT.RMT_EXT_FLT.B_NAME", "AI_MUX.RMT_EXT_ADM_SP_FLT.B_NAME"},
      {"IFACE_IN_EXT.EXT_ADM_PV_FLT.B_NAME", "AI_MUX.SIM_EXT_FLT_SW.B_SW"},
      {"IFACE_IN_EXT.EXT_CTRL_EN.B_NAME", "CNFG_EXTRACT.EXT_CTRL_EN.B_NAME"},
      {"IFACE_IN_INL.SINGLE_VLV.B_NAME", "IFACE_OUT_RATIO.SINGLE_VALVE.B_NAME"},
      {"IFACE_IN_EXH.SINGLE_VLV.B_NAME", "IFACE_OUT_RATIO.SINGLE_VALVE.B_NAME"},
  };
  for (const auto& c : cases) {
    AppHarness app;
    HeldValues source(app);
    for (const bool value : {true, false, true}) {
      source.hold(c.source, value);
      runPasses(app, kR160, 2);
      EXPECT_EQ(app.getBool(c.tag), value) << c.tag;
    }
  }
  {
    // The extraction's remote set point is taken in the piece that decides it, from the
    // configuration list: the list's entry is its source.
    AppHarness app;
    setOption(app, "CNFG_EXTRACT.CONFIG_B", 1, true);
    for (const bool value : {true, false, true}) {
      setOption(app, "CNFG_EXTRACT.CONFIG_B", 7, value);
      runPasses(app, kR160, 2);
      EXPECT_EQ(app.getBool("IFACE_IN_EXT.EXT_RMT.B_NAME"), value);
    }
  }
  const struct {
    const char* tag;
    const char* source;
  } values[] = {
      {"IFACE_IN_RATIO.EXT_INPUT.A_NAME", "IFACE_IN_EXT.EXT_INPUT.A_NAME"},  // the map's operating point
      {"IFACE_IN_AUX.RMT_AUX_SP.A_NAME", "AI_MUX.RMT_AUX_SP.A_NAME"},
      {"IFACE_IN_AUX.RMT_AUX_AI_MAX.A_NAME", "AI_MUX.RMT_AUX_SP_MAX.A_NAME"},
      {"IFACE_IN_AUX.RMT_AUX_AI_MIN.A_NAME", "AI_MUX.RMT_AUX_SP_MIN.A_NAME"},
  };
  for (const auto& v : values) {
    AppHarness app;
    HeldValues source(app);
    for (const float value : {42.5f, -3.0f}) {
      source.hold(v.source, value);
      runPasses(app, kR160, 2);
      EXPECT_FLOAT_EQ(app.getReal(v.tag), value) << v.tag;
    }
  }
}

// The extraction controller is configured on every unit from the start, so its remote set point,
// once enabled, is selected only while the controller is in control.
TEST(RemoteInterfaceTags, TheExtractionRemoteWaitsForItsControllerFromTheStart) {
  AppHarness app;
  setOption(app, "CNFG_EXTRACT.CONFIG_B", 1, true);  // the controller and its remote set point
  setOption(app, "CNFG_EXTRACT.CONFIG_B", 7, true);
  runPasses(app, kR160, 20);  // past the start-up's shutdown pulse
  ASSERT_TRUE(app.getBool("IFACE_IN_EXT.EXT_CTRL_EN.B_NAME"));
  app.setBool("RMT_EXT_EN.OR_ENABLE.IN_4", true);
  runPasses(app, kR160, 2);
  app.setBool("RMT_EXT_EN.OR_ENABLE.IN_4", false);
  runPasses(app, kR160, 1);
  ASSERT_TRUE(app.getBool("RMT_EXT_EN.ENABLED.LATCH_R"));
  EXPECT_FALSE(app.getBool("RMT_EXT_EN.REM_SEL.AND")) << "controller not in control";
  HeldValues inControl(app);
  inControl.hold("IFACE_OUT_EXT.EXT_IN_CONTROL.B_NAME", true);
  runPasses(app, kR160, 1);
  EXPECT_TRUE(app.getBool("RMT_EXT_EN.REM_SEL.AND"));
}

// Each member's Modbus disable reaches its own latch through its interface tag, and no other. The
// extraction demand's remote is not among them: without a steam map the demand itself is not
// configured, and its disable keeps its remote off.
TEST(RemoteInterfaceTags, EachModbusDisableClearsItsOwnMember) {
  const struct {
    const char* member;
    const char* command;
  } cases[] = {{"RMT_INL_EN", "MOD_BW.BW_CMD.SEL_86"},
               {"RMT_EXH_EN", "MOD_BW.BW_CMD.SEL_102"},
               {"RMT_EXT_EN", "MOD_BW.BW_CMD.SEL_62"}};
  AppHarness app;
  HeldValues configured(app);  // the remote set points as the configuration gives them
  for (const char* name : {"IFACE_IN_INL.INL_RMT.B_NAME", "IFACE_IN_EXH.EXH_RMT.B_NAME",
                           "IFACE_IN_EXT.EXT_RMT.B_NAME", "CNFG_EXT_DMD.EXT_RMT.B_NAME"})
    configured.hold(name, true);
  runPasses(app, kR160, 20);  // past the start-up's shutdown pulse
  for (const auto& c : cases) {
    for (const auto& m : cases) app.setBool(std::string(m.member) + ".OR_ENABLE.IN_4", true);
    runPasses(app, kR160, 2);
    for (const auto& m : cases) app.setBool(std::string(m.member) + ".OR_ENABLE.IN_4", false);
    runPasses(app, kR160, 1);
    app.setBool(c.command, true);
    runPasses(app, kR160, 1);
    app.setBool(c.command, false);
    for (const auto& m : cases) {
      EXPECT_EQ(app.getBool(std::string(m.member) + ".ENABLED.LATCH_R"), &m != &c)
          << c.command << " on " << m.member;
    }
  }
}

// The remote speed set point's and the cascade's enabling pulses disable the inlet and exhaust
// remotes only on a single-valve unit; with a steam map the interface's tunables stand in (0).
TEST(RemoteInterfaceTags, OtherSourcesDisableOnlyOnASingleValveUnit) {
  enum class Source { RemoteSpeed, Cascade };
  const struct {
    int type;
    Source source;
    bool disabled;
  } cases[] = {{0, Source::RemoteSpeed, true},
               {1, Source::RemoteSpeed, false},
               {0, Source::Cascade, true},
               {1, Source::Cascade, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << (c.source == Source::Cascade ? " cascade" : " speed"));
    AppHarness app;
    app.setInt("IFACE_IN_RATIO.CONFIG_I.IN_1", c.type);  // taken over at power-up
    app.setInt("CNFG_SETPT.CONFIG_I.IN_1", 2); app.setInt("CNFG_SETPT.CONFIG_I.LIST_1", 2);
    app.setReal("CNFG_SETPT.MIN_GOV.A_NAME", 3000.0f);  // stopped: below the on-line level
    HeldValues configured(app);  // the remotes and the controllers' enables as the configuration gives them
    for (const char* name : {"IFACE_IN_INL.INL_RMT.B_NAME", "IFACE_IN_INL.INL_CTRL_EN.B_NAME",
                             "IFACE_IN_EXH.EXH_RMT.B_NAME", "CNFG_EXHAUST.EXH_CTRL_EN.B_NAME"})
      configured.hold(name, true);
    runPasses(app, kR160, 20);
    ASSERT_EQ(app.getBool("IFACE_IN_INL.SINGLE_VLV.B_NAME"), c.type == 0);
    for (const char* member : {"RMT_INL_EN", "RMT_EXH_EN"}) app.setBool(std::string(member) + ".OR_ENABLE.IN_4", true);
    runPasses(app, kR160, 2);
    ASSERT_TRUE(app.getBool("RMT_INL_EN.ENABLED.LATCH_R"));
    ASSERT_TRUE(app.getBool("RMT_EXH_EN.ENABLED.LATCH_R"));
    const std::string pulse = c.source == Source::Cascade ? "CASC_PLS_ENABL" : "RMT_SPD_PLS_ENABL";
    bool seenInl = false, seenExh = false;
    if (c.source == Source::Cascade) {
      app.setBool("CASC_ENBL.PLS_ENABL.B_ACTION", true);  // one 80 ms frame
      runPasses(app, kR80, 1);
      seenInl = app.getBool("IFACE_IN_INL." + pulse + ".B_NAME");
      seenExh = app.getBool("IFACE_IN_EXH." + pulse + ".B_NAME");
      app.setBool("CASC_ENBL.PLS_ENABL.B_ACTION", false);
    } else {
      app.setBool("RMT_ENBL.OR_ENABLE.IN_4", true);
      for (int n = 0; n < 6; ++n) {
        runPasses(app, kR80, 1);
        seenInl |= app.getBool("IFACE_IN_INL." + pulse + ".B_NAME");
        seenExh |= app.getBool("IFACE_IN_EXH." + pulse + ".B_NAME");
      }
      ASSERT_TRUE(app.getBool("RMT_ENBL.ENABLED.LATCH_R"));
    }
    runPasses(app, kR160, 2);
    EXPECT_EQ(seenInl, c.disabled);
    EXPECT_EQ(seenExh, c.disabled);
    EXPECT_EQ(app.getBool("RMT_INL_EN.ENABLED.LATCH_R"), !c.disabled);
    EXPECT_EQ(app.getBool("RMT_EXH_EN.ENABLED.LATCH_R"), !c.disabled);
  }
}

}  // namespace

namespace {

// The family's stored parameters as delivered, each a tunable (reals with their limits), and the inhibit lists' sizes per member.
TEST(RemoteSetPointTables, StoredParametersAndInhibitLists) {
  AppHarness app;
  std::map<std::string, const DbugVarEntry*> tunables;
  for (const char* name : {"REMOTE_INL", "RMT_INL_EN", "IFACE_IN_INL"}) {
    const DbugHdrEntry* sheet = sheetHeader(name);
    ASSERT_NE(sheet, nullptr) << name;
    for (int r = sheet->first; r <= sheet->last; ++r)
      if (_dbug_var[r].kind != kKindPlain) tunables[std::string(name) + "." + _dbug_var[r].name] = &_dbug_var[r];
  }
  const struct {
    const char* name;
    float value, lo, hi;
  } reals[] = {
      {"REMOTE_INL.RMT_INL_MN.TUNE", 0.0f, -20000, 20000},
      {"REMOTE_INL.RMT_INL_MX.TUNE", 0.0f, -20000, 20000},
      {"REMOTE_INL.RMT_INL_L.LAG_TAU", 0.0f, 0, 10},
      {"RMT_INL_EN.MATCH_WINDOW.IN_2", 0.0005f, -0.01f, 0.01f},
      {"IFACE_IN_INL.RMT_DB.IN", 0.0f, 0, 500},
  };
  for (const auto& r : reals) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(tunables.count(r.name));
    EXPECT_FLOAT_EQ(app.getReal(r.name), r.value);
    ASSERT_EQ(tunables[r.name]->type, kTypeReal);
    const auto* range = static_cast<const RealTunableRange*>(tunables[r.name]->address);
    EXPECT_FLOAT_EQ(range->minimum, r.lo);
    EXPECT_FLOAT_EQ(range->maximum, r.hi);
  }
  const struct {
    const char* name;
    bool value;
  } booleans[] = {{"RMT_INL_EN.OR_DISABLE.IN_9", false},
                  {"RMT_INL_EN.OR_ENABLE.IN_4", false},
                  {"RMT_INL_EN.RINL_IH.RST", true},
                  {"IFACE_IN_INL.HOLD_CHANGES_RMT.IN", false}};
  for (const auto& b : booleans) {
    EXPECT_TRUE(tunables.count(b.name)) << b.name;
    EXPECT_EQ(app.getBool(b.name), b.value) << b.name;
  }

  const struct {
    const char* list;
    int entries;
  } lists[] = {{"RMT_INL_EN.RINL_IH", 6}, {"RMT_EXH_EN.REXH_IH", 6}, {"RMT_EXT_EN.REXT_IH", 6},
               {"RMT_AUX_EN.RAUX_IH", 6}, {"RMT_CAS_EN.RCASC_IH", 4}};
  for (const auto& l : lists) {
    const std::string base = std::string(l.list) + ".SEL_";
    EXPECT_TRUE(variableExists(base + std::to_string(l.entries))) << l.list;
    EXPECT_FALSE(variableExists(base + std::to_string(l.entries + 1))) << l.list;
  }
}

}  // namespace
