// The input interface sheets of the process controllers: the tags each sheet holds, the Modbus and
// service commands they pass on, the failed-input and simulation tags, the extraction loop's
// failed-input choice, the routed enable pulses, the gauge tick and the isolated loop's lists.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "data/vartables.h"
#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

// One row per tag: a block is one tag, except a configuration list, whose every entry is one; the
// inverted input of a drawn gate (a name with ':') is part of its tag, not a tag of its own.
std::set<std::string> tagRows(const std::string& sheet) {
  std::set<std::string> rows, lists;
  const DbugHdrEntry* s = sheetHeader(sheet);
  if (s == nullptr) return rows;
  for (int r = s->first; r <= s->last; ++r) {
    const std::string name = _dbug_var[r].name;
    const std::string block = name.substr(0, name.find('.'));
    const std::string field = name.substr(name.find('.') + 1);
    if (block.find(':') != std::string::npos) continue;
    if (field.rfind("LIST_", 0) == 0) {
      rows.insert(block + "." + field);
      lists.insert(block);
    } else {
      rows.insert(block);
    }
  }
  for (const std::string& l : lists) rows.erase(l);
  return rows;
}

TEST(ControllerInputTables, EachInterfaceSheetHoldsItsTagsAndTheFourControllersShareTheirCommonOnes) {
  const struct {
    const char* sheet;
    std::size_t rows;
  } sheets[] = {{"IFACE_IN_INL", 29 + 76}, {"IFACE_IN_EXH", 29 + 77}, {"IFACE_IN_EXT", 29 + 80},
                {"IFACE_IN_AUX", 29 + 61}, {"IFACE_IN_CASC", 35},      {"IFACE_IN_EXT_DMD", 62},
                {"IFACE_IN_ISOL", 43}};
  for (const auto& s : sheets) EXPECT_EQ(tagRows(s.sheet).size(), s.rows) << s.sheet;

  const char* common[] = {"ADJ_FAST_SLOW", "ANLYZ", "ANY_SD", "EM_MIN", "FAST_RATE_DLY", "GAUGE_TICK_CONFIG",
                          "GEN_BRKR", "HOLD_CHANGES", "HOLD_CHANGES_RMT", "INITIAL_LOAD_STEP", "IN_CRIT",
                          "ISOCH", "ISOCH_CTRL", "MOD_LINK_ALARM", "MOD_LK1_NT_PLS", "MSG_PWR_UP_RST",
                          "PID_MIN", "PWR_UP_RST", "RMT_DB", "RSE_LWR", "SD_CLEAR", "SD_PULSE", "SEL_CONT",
                          "STEP_NSD", "THRESH_CTRL", "THRESH_LIM", "TREND1_Y_MAX", "TREND1_Y_MIN", "UTIL_TIE"};
  for (const char* sheet : {"IFACE_IN_INL", "IFACE_IN_EXH", "IFACE_IN_EXT", "IFACE_IN_AUX"}) {
    const std::set<std::string> rows = tagRows(sheet);
    for (const char* tag : common) EXPECT_TRUE(rows.count(tag)) << sheet << "." << tag;
  }
  EXPECT_EQ(tagRows("IFACE_IN_ISOL").count("CONFIG_B.LIST_7"), 1u);
  EXPECT_EQ(tagRows("IFACE_IN_EXT").count("LP_RL_CNTRL"), 1u);
}

// The front panel's shift key, held, lets the service tool enter each process controller's gains
// by any step: on the auxiliary controller as on the others.
TEST(ControllerInputs, TheShiftKeyEnablesEnteringEveryControllersGains) {
  AppHarness app;
  for (bool held : {true, false}) {
    app.setBool("VORNTARN_IO.KEYPAD_TARN.SHIFT", held);
    runPasses(app, kR160, 1);
    for (const std::string loop : {"INL_CTRL", "EXH_CTRL", "EXT_CTRL", "AUX_CTRL"})
      for (const std::string gain : {"P_GAIN", "I_GAIN", "D_GAIN"})
        EXPECT_EQ(app.getBool(loop + "." + gain + ".EN_ENT_OUT"), held) << loop << "." << gain;
  }
}

std::string coil(int k) { return "MOD.MOD1.BW_V_" + std::to_string(k); }

// Each command coil of the slave map reaches its controller's tag and no other: a coil number
// shifted by one would light a neighbour's tag.
TEST(ControllerInputs, EachModbusCommandCoilReachesItsOwnTagOnly) {
  const struct {
    int coil;
    const char* tag;
  } commands[] = {
      {81, "IFACE_IN_INL.MOD_INL_ENBL.B_NAME"},        {82, "IFACE_IN_INL.MOD_INL_DIS.B_NAME"},
      {83, "IFACE_IN_INL.INL_LWR_MOD.B_NAME"},         {84, "IFACE_IN_INL.INL_RSE_MOD.B_NAME"},
      {85, "IFACE_IN_INL.BW_RMT_INL_EN.B_NAME"},       {86, "IFACE_IN_INL.BW_RMT_INL_DIS.B_NAME"},
      {87, "IFACE_IN_INL.MOD_INL_ENTRD_GO_TO.B_NAME"}, {97, "IFACE_IN_EXH.MOD_EXH_ENBL.B_NAME"},
      {98, "IFACE_IN_EXH.MOD_EXH_DIS.B_NAME"},         {99, "IFACE_IN_EXH.EXH_LWR_MOD.B_NAME"},
      {100, "IFACE_IN_EXH.EXH_RSE_MOD.B_NAME"},        {101, "IFACE_IN_EXH.BW_RMT_EXH_EN.B_NAME"},
      {102, "IFACE_IN_EXH.BW_RMT_EXH_DIS.B_NAME"},     {103, "IFACE_IN_EXH.MOD_EXH_ENTRD_GO_TO.B_NAME"},
      {57, "IFACE_IN_EXT.MOD_EXT_ENBL.B_NAME"},        {58, "IFACE_IN_EXT.MOD_EXT_DIS.B_NAME"},
      {59, "IFACE_IN_EXT.EXT_LWR_MOD.B_NAME"},         {60, "IFACE_IN_EXT.EXT_RSE_MOD.B_NAME"},
      {61, "IFACE_IN_EXT.BW_RMT_EXT_EN.B_NAME"},       {62, "IFACE_IN_EXT.BW_RMT_EXT_DIS.B_NAME"},
      {63, "IFACE_IN_EXT.MOD_EXT_ENTRD_GO_TO.B_NAME"}, {31, "IFACE_IN_AUX.MOD_AUX_ENBL.B_NAME"},
      {32, "IFACE_IN_AUX.MOD_AUX_DIS.B_NAME"},         {33, "IFACE_IN_AUX.AUX_LWR_MOD.B_NAME"},
      {34, "IFACE_IN_AUX.AUX_RSE_MOD.B_NAME"},         {35, "IFACE_IN_AUX.BW_RMT_AUX_EN.B_NAME"},
      {36, "IFACE_IN_AUX.BW_RMT_AUX_DIS.B_NAME"},      {37, "IFACE_IN_AUX.MOD_AUX_ENTRD_GO_TO.B_NAME"},
      {106, "IFACE_IN_EXT_DMD.MOD_EXT_ENBL.B_NAME"},   {107, "IFACE_IN_EXT_DMD.MOD_EXT_DIS.B_NAME"},
      {109, "IFACE_IN_EXT_DMD.LWR_MOD.B_NAME"},        {110, "IFACE_IN_EXT_DMD.RSE_MOD.B_NAME"},
      {111, "IFACE_IN_EXT_DMD.BW_RMT_EN.B_NAME"},      {112, "IFACE_IN_EXT_DMD.BW_RMT_DIS.B_NAME"},
      {113, "IFACE_IN_EXT_DMD.MOD_EXT_ENTRD_GO_TO.B_NAME"},
  };
  AppHarness app;
  commissionUnit(app);
  // Port 2 used, written to and selected for commands; the link's hold-off is waited out.
  app.setBool("C_COMM.C1.IN", true);
  app.setBool("CNFG_COMMS.LINK2_USED.IN", true);
  app.setBool("CNFG_COMMS.PORT2_WRT_ENBL.IN", true);
  app.setBool("RMT_LOCAL.MOD2_ENB.IN", true);
  runPasses(app, kR160, 20);
  ASSERT_TRUE(app.getBool("RMT_LOCAL.ANY_MOD_EN.OR"));
  ASSERT_FALSE(app.getBool("MOD_BW.DLY_ON.DELAY"));

  for (const auto& c : commands) {
    app.setBool(coil(c.coil), true);
    runPasses(app, kR80, 2);
    for (const auto& other : commands)
      EXPECT_EQ(app.getBool(other.tag), other.coil == c.coil) << "coil " << c.coil << ": " << other.tag;
    app.setBool(coil(c.coil), false);
    runPasses(app, kR80, 2);
    EXPECT_FALSE(app.getBool(c.tag)) << c.tag;
  }
}

// A service command lasts its block's limit and clears itself with its output; a second write
// while it stands re-arms the whole limit. The copies that the controllers read follow.
TEST(ControllerInputs, ServiceCommandsLastTheirLimitAndARewriteRearmsIt) {
  const struct {
    const char* sheet;
    const char* block;
    int entry;
    float limit;
    int group;
    float dt;
    const char* copy;
  } commands[] = {
      {"IFACE_IN_INL", "RSE_LWR", 1, 60.0f, kR160, 0.16f, "INL_RSE.B_NAME"},
      {"IFACE_IN_CASC", "RSE_LWR", 2, 60.0f, kR160, 0.16f, "CASC_LWR.B_NAME"},
      {"IFACE_IN_EXT_DMD", "RSE_LWR", 2, 60.0f, kR80, 0.08f, "LWR.B_NAME"},
      {"IFACE_IN_AUX", "ANLYZ", 3, 1.0f, kR40, 0.04f, nullptr},
      {"IFACE_IN_EXH", "ADJ_FAST_SLOW", 2, 100.0f, kR160, 0.16f, nullptr},
      {"IFACE_IN_ISOL", "DISPL_TOGCMD", 8, 1.0f, kR160, 0.16f, nullptr},
  };
  for (const auto& c : commands) {
    AppHarness app;
    commissionUnit(app);
    runPasses(app, kR160, 2);
    const std::string in = std::string(c.block) + ".IN_" + std::to_string(c.entry);
    const std::string out = std::string(c.sheet) + "." + c.block + ".OUT_" + std::to_string(c.entry);
    const int full = timerPasses(c.limit, c.dt);
    const int half = full / 2;

    serviceWrite(app, c.sheet, in);
    int on = 0;
    for (int k = 0; k < half; ++k) {
      runPasses(app, c.group, 1);
      on += app.getBool(out) ? 1 : 0;
    }
    if (c.copy != nullptr) {
      EXPECT_TRUE(app.getBool(std::string(c.sheet) + "." + c.copy)) << c.sheet << " " << c.copy;
    }
    serviceWrite(app, c.sheet, in);
    for (int k = 0; k < full + 5; ++k) {
      runPasses(app, c.group, 1);
      on += app.getBool(out) ? 1 : 0;
    }
    EXPECT_EQ(on, half + full) << out;
    EXPECT_FALSE(app.getBool(out)) << out;
    EXPECT_FALSE(app.getBool(std::string(c.sheet) + "." + in)) << c.sheet << "." << in;
    if (c.copy != nullptr) {
      EXPECT_FALSE(app.getBool(std::string(c.sheet) + "." + c.copy)) << c.sheet << " " << c.copy;
    }
  }
}

// The failed-input tags follow their analog inputs' faults in the 20 ms pass that sees them; with
// the speed simulator on, the process values come from the extraction-turbine simulator and the
// exhaust controller's remote-input fault is ignored.
TEST(ControllerInputs, FailedInputTagsFollowTheirInputsAndTheSimulatorReplacesTheProcessValues) {
  const struct {
    const char* source;
    const char* tag;
    bool ignoredWhileSimulating;
  } faults[] = {
      {"AI_MUX.SIM_INL_FLT_SW.B_SW", "IFACE_IN_INL.INL_PV_FLT.B_NAME", false},
      {"AI_MUX.RMT_INL_PRES_SP_FLT.B_NAME", "IFACE_IN_INL.RMT_INL_FLT.B_NAME", false},
      {"AI_MUX.SIM_EXH_FLT_SW.B_SW", "IFACE_IN_EXH.EXH_PV_FLT.B_NAME", false},
      {"AI_MUX.RMT_EXH_PRES_SP_FLT.B_NAME", "IFACE_IN_EXH.RMT_EXH_FLT.B_NAME", true},
      {"AI_MUX.SIM_EXT_FLT_SW.B_SW", "IFACE_IN_EXT.EXT_ADM_PV_FLT.B_NAME", false},
      {"AI_MUX.RMT_EXT_ADM_SP_FLT.B_NAME", "IFACE_IN_EXT.RMT_EXT_FLT.B_NAME", false},
      {"AI_MUX.AUX_PV_FLT.B_NAME", "IFACE_IN_AUX.AUX_PV_FLT.B_NAME", false},
      {"AI_MUX.RMT_AUX1_FLT.B_NAME", "IFACE_IN_AUX.RMT_AUX_FLT.B_NAME", false},
      {"AI_MUX.CASC_PV_FLT.B_NAME", "IFACE_IN_CASC.CASC_PV_FLT.B_NAME", false},
      {"AI_MUX.RMT_CASC_FLT.B_NAME", "IFACE_IN_CASC.RMT_CASC_FLT.B_NAME", false},
      {"AI_MUX.SIM_EXT_FLT_SW.B_SW", "IFACE_IN_EXT_DMD.EXT_ADM_PV_FLT.B_NAME", false},
      {"AI_MUX.RMT_MAN_P_DMD_FLT.B_NAME", "IFACE_IN_EXT_DMD.RMT_P_FLT.B_NAME", false},
  };
  const struct {
    const char* analog;
    const char* simulated;
    const char* tag;
  } values[] = {
      {"AI_MUX.INLET_PRES.A_NAME", "EXTRACT_SIM.SIM_INL.A_NAME", "IFACE_IN_INL.INL_INPUT.A_NAME"},
      {"AI_MUX.EXHAUST_PRES.A_NAME", "EXTRACT_SIM.SIM_EXH.A_NAME", "IFACE_IN_EXH.EXH_INPUT.A_NAME"},
      {"AI_MUX.EXT_ADM_IN.A_NAME", "EXTRACT_SIM.SIM_EXT.A_NAME", "IFACE_IN_EXT.EXT_INPUT.A_NAME"},
  };
  for (const bool simulating : {false, true}) {
    AppHarness app;
    commissionUnit(app);
    runPasses(app, kR160, 2);
    HeldValues held(app);
    held.hold("SPEED_SIM.ENA__SIM.B_NAME", simulating);
    for (const auto& v : values) {
      held.hold(v.analog, 40.0f);
      held.hold(v.simulated, 60.0f);
    }
    for (const auto& f : faults) held.hold(f.source, false);
    runPasses(app, kR160, 2);  // the simulator's switch reaches the 20 ms group at a 160 ms frame
    for (const auto& v : values) EXPECT_EQ(app.getReal(v.tag), simulating ? 60.0f : 40.0f) << v.tag;
    for (const auto& f : faults) {
      held.hold(f.source, true);
      runPasses(app, kR20, 1);
      EXPECT_EQ(app.getBool(f.tag), !(simulating && f.ignoredWhileSimulating)) << f.tag << " sim " << simulating;
      if (std::string(f.tag) == "IFACE_IN_EXT_DMD.EXT_ADM_PV_FLT.B_NAME") {
        EXPECT_FALSE(app.getBool("IFACE_IN_EXT_DMD.EXT_ADM_NO_FLT.NOT"));
      }
      held.hold(f.source, false);
      runPasses(app, kR20, 1);
      EXPECT_FALSE(app.getBool(f.tag)) << f.tag;
    }
    EXPECT_TRUE(app.getBool("IFACE_IN_EXT_DMD.EXT_ADM_NO_FLT.NOT"));
  }
}

// On a failed process value the extraction loop hands the LP valve to manual P by default; only
// without it do the open and close settings count, each on its own.
TEST(ControllerInputs, ExtractionFailedInputChoosesOpenOrCloseOnlyWithoutManualP) {
  const struct {
    bool manualP, open, close;
    bool toMax, toMin;
  } cases[] = {
      {true, false, false, false, false}, {true, true, true, false, false},  {false, false, false, false, false},
      {false, true, false, true, false},  {false, false, true, false, true}, {false, true, true, true, true},
  };
  AppHarness app;
  commissionUnit(app);
  runPasses(app, kR160, 2);
  EXPECT_TRUE(app.getBool("IFACE_IN_EXT.PV_FLD_MAN_P.B_NAME")) << "manual P as delivered";
  for (const auto& c : cases) {
    app.setBool("IFACE_IN_EXT.PV_FLD_MAN_P.IN", c.manualP);
    app.setBool("IFACE_IN_EXT.PV_FLD_LP_OPN.IN", c.open);
    app.setBool("IFACE_IN_EXT.PV_FLD_LP_CLOSE.IN", c.close);
    runPasses(app, kR160, 1);
    EXPECT_EQ(app.getBool("IFACE_IN_EXT.PV_FLD_LP_MAX.AND"), c.toMax) << c.manualP << c.open << c.close;
    EXPECT_EQ(app.getBool("IFACE_IN_EXT.PV_FLD_LP_MIN.AND"), c.toMin) << c.manualP << c.open << c.close;
  }
}

// The enable pulses of the other set-point sources reach the inlet and exhaust controllers only on
// a single-valve unit; the auxiliary controller takes the cascade's always.
TEST(ControllerInputs, EnablePulsesOfOtherSourcesAreRoutedOnlyOnASingleValveUnit) {
  const struct {
    const char* source;
    const char* tag;
    bool always;
  } routes[] = {
      {"RMT_ENBL.PLS_ENABL.B_ACTION", "IFACE_IN_INL.RMT_SPD_PLS_ENABL.B_NAME", false},
      {"CASC_ENBL.PLS_ENABL.B_ACTION", "IFACE_IN_INL.CASC_PLS_ENABL.B_NAME", false},
      {"EXH_ENBL.PLS_ENABL.B_ACTION", "IFACE_IN_INL.EXH_PLS_ENABL.B_NAME", false},
      {"AUX_ENBL.PLS_ENABL.B_ACTION", "IFACE_IN_INL.AUX_PLS_ENABL.B_NAME", false},
      {"RMT_ENBL.PLS_ENABL.B_ACTION", "IFACE_IN_EXH.RMT_SPD_PLS_ENABL.B_NAME", false},
      {"CASC_ENBL.PLS_ENABL.B_ACTION", "IFACE_IN_EXH.CASC_PLS_ENABL.B_NAME", false},
      {"INL_ENBL.PLS_ENABL.B_ACTION", "IFACE_IN_EXH.INL_PLS_ENABL.B_NAME", false},
      {"AUX_ENBL.PLS_ENABL.B_ACTION", "IFACE_IN_EXH.AUX_PLS_ENABL.B_NAME", false},
      {"CASC_ENBL.PLS_ENABL.B_ACTION", "IFACE_IN_AUX.CASC_PLS_ENABL.B_NAME", true},
  };
  for (const bool singleValve : {false, true}) {
    for (const auto& r : routes) {
      AppHarness app;
      commissionUnit(app);
      runPasses(app, kR160, 2);
      HeldValues held(app);
      held.hold("IFACE_OUT_RATIO.SINGLE_VALVE.B_NAME", singleValve);
      runPasses(app, kR160, 2);
      held.hold(r.source, true);
      runPasses(app, kR80, 2);
      EXPECT_EQ(app.getBool(r.tag), singleValve || r.always) << r.tag << " single valve " << singleValve;
    }
  }
}

// The controller's PID feedback and its "selected" flag: the valve-demand select on a single-valve
// unit, the ratio limiter's HP side otherwise (inlet); the speed-side select while the exhaust
// demand enters it, the LP shutdown select otherwise (exhaust).
TEST(ControllerInputs, FeedbackFollowsTheSelectTheControllerActsThrough) {
  const struct {
    const char* ctrl;
    const char* sheet;
    const char* whenOn;
    const char* whenOff;
    const char* selOn;
    const char* selOff;
  } loops[] = {
      {"IFACE_OUT_RATIO.SINGLE_VALVE.B_NAME", "IFACE_IN_INL", "IFACE_OUT_VLV.LSS_OUT.A_NAME",
       "IFACE_OUT_RATIO.HP_DMD.A_NAME", "IFACE_OUT_VLV.ACT_LSS_SEL_3.B_NAME", "IFACE_OUT_VLV.HP_LSS_SEL_1.B_NAME"},
      {"EXH_CTRL.ENA_SPDLSS.OR", "IFACE_IN_EXH", "IFACE_OUT_VLV.LSS_OUT.A_NAME", "IFACE_OUT_VLV.LP_SD_LSS.A_NAME",
       "IFACE_OUT_VLV.ACT_LSS_SEL_4.B_NAME", "IFACE_OUT_VLV.HP_LSS_SEL_1.B_NAME"},
  };
  for (const auto& l : loops) {
    for (const bool on : {false, true}) {
      AppHarness app;
      commissionUnit(app);
      runPasses(app, kR160, 2);
      HeldValues held(app);
      held.hold(l.ctrl, on);
      held.hold(l.whenOn, 33.0f);
      held.hold(l.whenOff, 66.0f);
      held.hold(l.selOn, true);
      held.hold(l.selOff, false);
      runPasses(app, kR160, 2);
      const std::string sheet = l.sheet;
      EXPECT_EQ(app.getReal(sheet + ".FEEDBACK.A_NAME"), on ? 33.0f : 66.0f) << sheet << on;
      EXPECT_EQ(app.getBool(sheet + ".FEEDBACK1.B_NAME"), on) << sheet << on;
    }
  }
}

// The gauge's tick from its configuration: 1 .. 6 give 0.01 .. 1000; as delivered (3) a tick of 1.
TEST(ControllerInputs, GaugeTickFollowsItsConfiguration) {
  AppHarness app;
  commissionUnit(app);
  runPasses(app, kR160, 2);
  for (const char* sheet : {"IFACE_IN_INL", "IFACE_IN_CASC", "IFACE_IN_ISOL"})
    EXPECT_EQ(app.getReal(std::string(sheet) + ".TICK_CONFIG.A_MUX_N_1"), 1.0f) << sheet;
  const float ticks[] = {0.01f, 0.1f, 1.0f, 10.0f, 100.0f, 1000.0f};
  for (int k = 1; k <= 6; ++k) {
    app.setInt("IFACE_IN_EXH.GAUGE_TICK_CONFIG.IN", k);
    runPasses(app, kR160, 1);
    EXPECT_EQ(app.getReal("IFACE_IN_EXH.TICK_CONFIG.A_MUX_N_1"), ticks[k - 1]) << k;
  }
}

// The isolated loop's configuration is taken only in the configuration window: an entry changed
// while the window is shut changes nothing until the window opens.
TEST(ControllerInputs, IsolatedLoopConfigurationIsTakenOnlyInTheConfigurationWindow) {
  AppHarness app;
  commissionUnit(app);
  holdConfigWindow(app, false);
  EXPECT_EQ(app.getReal("IFACE_IN_ISOL.SP_MAX.A_NAME"), 100.0f);
  EXPECT_TRUE(app.getBool("IFACE_IN_ISOL.FORC_TOMAN.B_NAME"));
  EXPECT_FALSE(app.getBool("IFACE_IN_ISOL.NO_MANUAL.NOT"));
  app.setReal("IFACE_IN_ISOL.CONFIG_A.IN_3", 80.0f);
  app.setBool("IFACE_IN_ISOL.CONFIG_B.IN_5", false);
  runPasses(app, kR160, 5);
  EXPECT_EQ(app.getReal("IFACE_IN_ISOL.SP_MAX.A_NAME"), 100.0f);
  EXPECT_TRUE(app.getBool("IFACE_IN_ISOL.USE_MANUL.B_NAME"));
  holdConfigWindow(app, true);
  runPasses(app, kR160, 2);
  EXPECT_EQ(app.getReal("IFACE_IN_ISOL.SP_MAX.A_NAME"), 80.0f);
  EXPECT_FALSE(app.getBool("IFACE_IN_ISOL.USE_MANUL.B_NAME"));
  EXPECT_TRUE(app.getBool("IFACE_IN_ISOL.NO_MANUAL.NOT"));
}

// The in-control flags the controllers read: with the steam map the ratio limiter's in-control
// logic decides, otherwise the controller's own flag of the speed-side select; the extraction
// loop always takes the in-control logic.
TEST(ControllerInputs, InControlFollowsTheInControlLogicWithTheSteamMapElseTheSelect) {
  const struct {
    const char* tag;
    const char* logic;
    const char* select;  // nullptr: the logic counts whatever the unit
  } loops[] = {
      {"IFACE_IN_INL.INL_INCTRL.B_NAME", "IN_CNTL_PID.INL_PID_CTRL.B_NAME", "IFACE_OUT_VLV.ACT_LSS_SEL_3.B_NAME"},
      {"IFACE_IN_EXH.EXH_INCTRL.B_NAME", "IN_CNTL_PID.EXH_PID_CTRL.B_NAME", "IFACE_OUT_VLV.ACT_LSS_SEL_4.B_NAME"},
      {"IFACE_IN_EXT.EXT_INCTRL.B_NAME", "IN_CNTL_PID.EXT_PID_CTRL.B_NAME", nullptr},
  };
  for (const bool steamMap : {false, true}) {
    for (const bool logicSaysInControl : {false, true}) {
      AppHarness app;
      commissionUnit(app);
      runPasses(app, kR160, 2);
      HeldValues held(app);
      held.hold("IFACE_OUT_RATIO.STEAM_MAP_USED.B_NAME", steamMap);
      for (const auto& l : loops) {
        held.hold(l.logic, logicSaysInControl);
        if (l.select != nullptr) held.hold(l.select, !logicSaysInControl);
      }
      runPasses(app, kR160, 2);
      for (const auto& l : loops) {
        const bool expected = (steamMap || l.select == nullptr) ? logicSaysInControl : !logicSaysInControl;
        EXPECT_EQ(app.getBool(l.tag), expected) << l.tag << " steam map " << steamMap;
      }
    }
  }
}

// The extraction set point tracks when tracking is configured, when the ratio limiter's mode has no
// extraction control, or while the extraction demand is enabled; each of them alone suffices.
TEST(ControllerInputs, ExtractionTrackingTakesAnyOfItsThreeReasons) {
  const char* reasons[] = {"CNFG_EXTRACT.USE_SP_TRACK.B_NAME", "IFACE_OUT_RATIO.NO_EXT_CTRL.B_NAME",
                           "IFACE_OUT_EXT_DMD.DMD_ENABLED.B_NAME"};
  for (int on = -1; on < 3; ++on) {
    AppHarness app;
    commissionUnit(app);
    HeldValues held(app);
    for (int k = 0; k < 3; ++k) held.hold(reasons[k], k == on);
    runPasses(app, kR160, 3);
    EXPECT_EQ(app.getBool("IFACE_IN_EXT.RATIO_MODE_TRACK.OR"), on >= 0) << (on >= 0 ? reasons[on] : "none");
    EXPECT_EQ(app.getBool("IFACE_IN_EXT.RATIO_SP_TRACKING.B_NAME"), on >= 0) << (on >= 0 ? reasons[on] : "none");
  }
}

}  // namespace
