// Sheet INL_CTRL: what it offers other sheets, its tunables, the inputs of its PID, the
// optimiser's learn window and the substitute for a failed pressure input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "blocks/catalogue.h"
#include "blocks/recordblock.h"
#include "tests/application/analog_inputs.h"
#include "tests/application/app_clock.h"
#include "tests/application/contacts.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

std::string S(const std::string& blockField) { return "INL_CTRL." + blockField; }

const DbugVarEntry* inletRecord(const std::string& blockField) {
  const DbugHdrEntry* sheet = sheetHeader("INL_CTRL");
  if (sheet == nullptr) return nullptr;
  for (int r = sheet->first; r <= sheet->last; ++r)
    if (blockField == _dbug_var[r].name) return &_dbug_var[r];
  return nullptr;
}

// The variables other sheets read, with their types.
TEST(InletControllerTables, EveryVariableOtherSheetsReadExistsWithItsType) {
  const struct {
    const char* name;
    char type;
  } rows[] = {
      {"INL_PID.PID_OPTI", kTypeReal},       {"INL_PID.PROC_ERR", kTypeReal},       {"INL_PID.CALC_P", kTypeReal},
      {"INL_PID.CALC_I", kTypeReal},         {"INL_PID.CALC_SDR", kTypeReal},       {"INL_PID.OPTI_STATUS", kTypeInt},
      {"INL_PID.OPTI_ALARM", kTypeInt},      {"INL_PID.OPTI_FAULT", kTypeInt},      {"INL_PID.OPTI_MON", kTypeReal},
      {"INVRT_PROC.A_SW", kTypeReal},        {"INL_MINLIM.A_MAX", kTypeReal},       {"INL_TO_SPDLSS.A_SW", kTypeReal},
      {"PROC_MULT.MULTIPLY", kTypeReal},     {"SP.A_SW", kTypeReal},                {"SP_MULT.MULTIPLY", kTypeReal},
      {"DROOP_MULT.MULTIPLY", kTypeReal},    {"INL_ACTIV.AND", kTypeBool},          {"INL_DLY.DELAY", kTypeBool},
      {"ENA_SPDLSS.OR", kTypeBool},          {"ENA_OPTI.B_ACTION", kTypeBool},      {"ENA_OPTI_DELAY.DELAY", kTypeBool},
      {"ACPT_OPTI.AND", kTypeBool},          {"OPTI_FLT.AND", kTypeBool},           {"OPTI_FLT_RST.OR", kTypeBool},
      {"SP_MV.OR", kTypeBool},               {"INL_FLD_SP.A_SW", kTypeReal},        {"INV_MX_INL.DIVIDE", kTypeReal},
      {"INL_MAX.SUBTRACT", kTypeReal},       {"MINSP_DIV2.DIVIDE", kTypeReal},      {"RTD_SETPT.SAMP_TUNE", kTypeReal},
      {"FAST_SLOW.A_NAME", kTypeReal},       {"PID_PCT.MULTIPLY", kTypeReal},
  };
  EXPECT_EQ(std::size(rows), 32u);
  for (const auto& row : rows) {
    const DbugVarEntry* v = inletRecord(row.name);
    ASSERT_NE(v, nullptr) << row.name;
    EXPECT_EQ(v->type, row.type) << row.name;
  }
}

// Exactly these 25 tunables, with their initial values and limits (booleans have none).
TEST(InletControllerTables, TheSheetKeepsItsTwentyFiveTunablesWithTheirValuesAndLimits) {
  const struct {
    const char* name;
    char type;
    float initial, lo, hi;
  } rows[] = {
      {"INL_LAG.LAG_TAU", kTypeReal, 0.5f, 0, 100},        {"INL_LAG_LAG.LAG_TAU", kTypeReal, 0.5f, 0, 100},
      {"INL__DROOP.CTRL", kTypeBool, 0, 0, 0},             {"PID_RST_OS.TRIGGER", kTypeBool, 0, 0, 0},
      {"PID_RST.IN_2", kTypeBool, 0, 0, 0},                {"RST_DLY.DLY_TIME", kTypeReal, 0, 0, 0.04f},
      {"INL_PID.P_PI_PID", kTypeInt, 3, 1, 3},             {"P_GAIN.TUNE", kTypeReal, 1, 0, 100},
      {"I_GAIN.TUNE", kTypeReal, 0.3f, 0.001f, 50},        {"D_GAIN.TUNE", kTypeReal, 100, 0.01f, 100},
      {"RTD_SETPT.TUNE", kTypeReal, 0, -1e38f, 1e38f},     {"INVRT_THRES.NC", kTypeInt, 1, 0, 2},
      {"INVRT_THRES.NO", kTypeInt, 2, 0, 2},               {"NFLD_DLY.DLY_TIME", kTypeReal, 2, 0, 10},
      {"INL_DLY.DLY_TIME", kTypeReal, 0, 0, 10},           {"DSBL_TIME.NC", kTypeReal, 0.5f, 0, 10},
      {"DSBL_TIME.NO", kTypeReal, 1.25f, 0, 10},           {"FAST_SLOW_RAMP.P_SP_2", kTypeReal, 100, 100, 200},
      {"FAST_SLOW_RAMP.P_SP_3", kTypeReal, 25, 1, 200},    {"FAST_SLOW_RAMP.P_SEL_3", kTypeBool, 1, 0, 0},
      {"FAST_SLOW_RAMP.R_SP_1", kTypeReal, 2, 0.1f, 20},   {"LEARN.IN_1", kTypeBool, 0, 0, 0},
      {"ENA_OPTI.ACT_Q", kTypeInt, 8, 1, 8},               {"ENA_OPTI.D_TIME", kTypeReal, 300, 10, 600},
      {"ENA_OPTI.RST_3", kTypeBool, 1, 0, 0},
  };
  AppHarness app;
  std::set<std::string> expected;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    expected.insert(row.name);
    const DbugVarEntry* v = inletRecord(row.name);
    ASSERT_NE(v, nullptr);
    EXPECT_NE(v->kind, kKindPlain);
    ASSERT_EQ(v->type, row.type);
    if (row.type == kTypeReal) {
      const auto* range = static_cast<const RealTunableRange*>(v->address);
      EXPECT_FLOAT_EQ(app.getReal(S(row.name)), row.initial);
      EXPECT_FLOAT_EQ(range->minimum, row.lo);
      EXPECT_FLOAT_EQ(range->maximum, row.hi);
    } else if (row.type == kTypeInt) {
      const auto* range = static_cast<const IntTunableRange*>(v->address);
      EXPECT_EQ(app.getInt(S(row.name)), static_cast<int>(row.initial));
      EXPECT_EQ(range->minimum, static_cast<int>(row.lo));
      EXPECT_EQ(range->maximum, static_cast<int>(row.hi));
    } else {
      EXPECT_EQ(app.getBool(S(row.name)), row.initial != 0);
    }
  }
  std::set<std::string> tunables;
  const DbugHdrEntry* sheet = sheetHeader("INL_CTRL");
  ASSERT_NE(sheet, nullptr);
  for (int r = sheet->first; r <= sheet->last; ++r)
    if (_dbug_var[r].kind != kKindPlain) tunables.insert(_dbug_var[r].name);
  EXPECT_EQ(tunables, expected);
}

// The pieces of the process controllers, each in its group, with the controller sheets among what
// they compute: every piece is there, and each controller sheet has values in the groups of the
// pieces that compute it.
TEST(ControllerPieces, EveryPieceExistsAndTheControllerSheetsRunInTheirGroups) {
  const struct {
    int group, piece;
    const char* controllerSheet;  // "" where the piece computes none of the controller sheets
  } pieces[] = {
      {kR10, 9, "EXT_CTRL"},   {kR10, 10, "EXT_CTRL"},  {kR10, 13, "INL_CTRL"},   {kR10, 13, "EXH_CTRL"},
      {kR10, 34, ""},          {kR10, 42, ""},          {kR10, 69, ""},           {kR10, 70, ""},
      {kR20, 10, "AUX_CTRL"},  {kR40, 12, "EXH_CTRL"},  {kR40, 12, "EXT_CTRL"},   {kR40, 20, ""},
      {kR40, 21, ""},          {kR40, 22, ""},          {kR80, 2, ""},            {kR80, 3, ""},
      {kR80, 4, ""},           {kR80, 5, ""},           {kR80, 6, ""},            {kR80, 7, ""},
      {kR80, 8, ""},           {kR80, 13, ""},          {kR80, 15, ""},           {kR80, 18, ""},
      {kR80, 21, "EXH_CTRL"},  {kR80, 22, "EXT_CTRL"},  {kR80, 23, ""},           {kR80, 30, ""},
      {kR80, 31, ""},          {kR80, 33, "INL_CTRL"},  {kR80, 47, ""},           {kR80, 66, ""},
      {kR80, 67, ""},          {kR80, 68, ""},          {kR80, 69, ""},           {kR160, 16, "AUX_CTRL"},
      {kR160, 21, ""},         {kR160, 22, ""},         {kR160, 61, "CASC_CTRL"}, {kR160, 62, ""},
      {kR160, 63, ""},         {kR160, 87, "EXH_CTRL"}, {kR160, 88, ""},          {kR160, 89, ""},
      {kR160, 90, "EXT_CTRL"}, {kR160, 91, ""},         {kR160, 92, ""},          {kR160, 93, ""},
      {kR160, 99, ""},         {kR160, 100, ""},        {kR160, 101, ""},         {kR160, 102, ""},
      {kR160, 107, ""},        {kR160, 108, ""},        {kR160, 116, "INL_CTRL"}, {kR160, 117, "INL_CTRL"},
      {kR160, 118, ""},        {kR160, 136, ""},
  };
  const char* const groupNames[] = {"_R10", "_R20", "_R40", "_R80", "_R160"};
  std::set<std::pair<int, int>> distinct;
  for (const auto& p : pieces) {
    SCOPED_TRACE(testing::Message() << groupNames[p.group] << " piece " << p.piece);
    distinct.insert({p.group, p.piece});
    EXPECT_LE(p.piece, _rg_piece_count[p.group]);
    if (!*p.controllerSheet) continue;
    const DbugHdrEntry* sheet = sheetHeader(p.controllerSheet);
    ASSERT_NE(sheet, nullptr);
    bool inGroup = false;
    for (int r = sheet->first; r <= sheet->last && !inGroup; ++r)
      inGroup = std::strcmp(_dbug_var[r].rateGroup, groupNames[p.group]) == 0;
    EXPECT_TRUE(inGroup) << p.controllerSheet;
  }
  EXPECT_EQ(distinct.size(), 56u);
}

// The optimising PID's record takes its 21 inputs in this order, each held to its range on the way
// in.
TEST(InletControllerTables, ThePidRecordTakesItsInputsInOrderWithTheirClamps) {
  const struct {
    const char* field;
    bool clamped;
    double lo, hi;
  } rows[] = {
      {"PV", false, 0, 0},          {"SP", false, 0, 0},          {"INT_GN", true, 1e-5, 50},
      {"PROP_GN", true, 0, 9e20},   {"S_D_R", true, 0.01, 100},   {"DROOP", false, 0, 0},
      {"THRESH", true, 0, 9e20},    {"FDBK", false, 0, 0},        {"SEL", false, 0, 0},
      {"CLR_STATE", false, 0, 0},   {"OPTI_EN", false, 0, 0},     {"PRC_MV_LMT", false, 0, 0},
      {"OUT_MV_LMT", true, 0, 100}, {"DRP_MV_LMT", false, 0, 0},  {"RESP_TM_LMT", true, 0.005, 10000},
      {"P_PI_PID", false, 0, 0},    {"FAST_SLOW", true, 0, 200},  {"PROC_TYPE", true, 1, 4},
      {"LSS_HSS", true, 0, 2},      {"RESTART", false, 0, 0},     {"DRP_REF", false, 0, 0},
  };
  const BlockTypeDef* type = findBlockType("PID_OPTI");
  ASSERT_NE(type, nullptr);
  ASSERT_NE(type->record, nullptr);
  std::size_t k = 0;
  for (const RecordMember& m : type->record->members) {
    if (m.fill != MemberFill::EachPass) continue;
    ASSERT_LT(k, std::size(rows));
    SCOPED_TRACE(rows[k].field);
    EXPECT_STREQ(m.field, rows[k].field);
    EXPECT_EQ(m.clamped, rows[k].clamped);
    if (rows[k].clamped) {
      EXPECT_EQ(m.lo, rows[k].lo);
      EXPECT_EQ(m.hi, rows[k].hi);
    }
    ++k;
  }
  EXPECT_EQ(k, 21u);
}

// A scaled inlet loop on a single-valve turbine: span 0 .. 100 (half span 50, so percent equals
// pressure), the loop configured with its transmitter on channel 1 and its PID the one the select
// applies.
constexpr int kInletChannel = 1, kInletPressure = 12;
void inletPressure(AppHarness& app, float percent) { analogin::channelPercent(app, kInletChannel, percent); }
void configureInletLoop(AppHarness& app, bool reverse) {
  commissionUnit(app);
  setOption(app, "CNFG_INLET.CONFIG_B", 1, true);
  setOption(app, "CNFG_INLET.CONFIG_B", 3, reverse);
  analogin::channelFunctions(app, {{kInletChannel, kInletPressure}});
  inletPressure(app, 50.0f);
  ASSERT_TRUE(analogin::enterInletSetPoint(app, 50.0f));
}

// The PID's inputs as the 10 ms piece gives them: the error is set point less process value less
// droop, all in percent of the span.
TEST(InletControllerLoop, TheErrorIsSetPointLessProcessValueInPercentOfTheSpan) {
  AppHarness app;
  InCharge inCharge;
  configureInletLoop(app, false);
  inletPressure(app, 40.0f);
  runPasses(app, kR160, 2);
  // The 10 ms group sees the 80 ms set point from the 80 ms frame after the span is known.
  runPasses(app, kR160, 3);
  EXPECT_FLOAT_EQ(app.getReal(S("INL_MAX.SUBTRACT")), 50.0f);
  EXPECT_FLOAT_EQ(app.getReal(S("INV_MX_INL.DIVIDE")), 1.0f);
  EXPECT_FLOAT_EQ(app.getReal(S("PROC_MULT.MULTIPLY")), 40.0f);
  EXPECT_FLOAT_EQ(app.getReal(S("SP.A_SW")), 50.0f);
  EXPECT_FLOAT_EQ(app.getReal(S("INL_PID.PROC_ERR")), 10.0f);
}

// The droop router: as delivered the droop goes to the PID's droop input; switched over, it is added
// to the process value and the droop input is 0. Droop 10 % at half feedback on a rated 100: 5. The
// loop in control settles where the droop takes up the 5 % between set point and process value,
// with the valve, its feedback, at half.
TEST(InletControllerLoop, TheDroopRouterMovesTheDroopIntoTheProcessValue) {
  for (bool intoProcess : {false, true}) {
    SCOPED_TRACE(intoProcess);
    AppHarness app;
    InCharge inCharge;
    app.setBool("IFACE_IN_INL.USE_DROOP.IN", true);
    app.setReal("CNFG_INLET.DROOP.IN", 10.0f);
    app.setReal(S("RTD_SETPT.TUNE"), 100.0f);
    app.setBool(S("INL__DROOP.CTRL"), intoProcess);
    ASSERT_TRUE(analogin::inletLoopInControl(app, kInletChannel, false, 50.0f, 55.0f));
    // The loop and the lags settle at the integral gain as delivered: minutes.
    const auto feedback = [&] { return app.getReal("IFACE_IN_INL.FEEDBACK.A_NAME"); };
    for (int k = 0; k < 40 && std::fabs(feedback() - 50.0f) > 2e-3f; ++k) runPasses(app, kR160, 100);
    ASSERT_TRUE(app.getBool("HP_DRIVER.S_LSS.SEL_3"));
    EXPECT_NEAR(app.getReal("IFACE_IN_INL.FEEDBACK.A_NAME"), 50.0f, 1e-2f);
    EXPECT_NEAR(app.getReal(S("INL_DROOP.MULTIPLY")), 5.0f, 1e-3f);
    EXPECT_NEAR(app.getReal(S("DROOP_MULT.MULTIPLY")), intoProcess ? 0.0f : 5.0f, 1e-3f);
    EXPECT_NEAR(app.getReal(S("PROC_MULT.MULTIPLY")), intoProcess ? 55.0f : 50.0f, 1e-3f);
  }
}

// A failed input must never close the valve: the substitute drives the demand of a direct-acting
// and of a reverse-acting loop up while the loop still offers it to the select, and once the loop
// has dropped out the PID stands beyond the top of the select's range.
TEST(InletControllerLoop, AFailedInputDrivesTheDemandUpWhicheverWayTheLoopActs) {
  for (bool reverse : {false, true}) {
    SCOPED_TRACE(reverse ? "reverse acting" : "direct acting");
    AppHarness app;
    InCharge inCharge;
    // The process on the side that takes the demand down to its minimum; the valve follows it.
    ASSERT_TRUE(analogin::inletLoopInControl(app, kInletChannel, reverse, reverse ? 20.0f : 80.0f, 50.0f));
    runPasses(app, kR10, 1000);
    EXPECT_LT(app.getReal(S("INL_MINLIM.A_MAX")), 1.0f);
    ASSERT_TRUE(app.getBool("HP_DRIVER.S_LSS.SEL_3"));

    analogin::channelFault(app, kInletChannel, true);
    float offered = 0.0f;  // the highest demand while the loop still offers it
    for (int k = 0; k < 200; ++k) {
      runPasses(app, kR10, 1);
      if (!app.getBool(S("INL_DLY.DELAY"))) break;
      offered = std::max(offered, app.getReal(S("INL_MINLIM.A_MAX")));
    }
    EXPECT_GT(offered, 50.0f);
    runPasses(app, kR10, 1000);
    EXPECT_FLOAT_EQ(app.getReal(S("INL_FLD_SP.A_SW")), reverse ? 100.0f : -100.0f);
    EXPECT_FLOAT_EQ(app.getReal(S("INL_MINLIM.A_MAX")), 101.0f);
  }
}

// A reverse-acting transmitter: the pressure range 0 .. 100 given as 100 at 4 mA and 0 at 20 mA.
// The loop's span is the range whichever way it runs, so with the pressure a hair either side of
// the set point the loop acts as it does on the range given the usual way, in proportion, not as
// a switch between its stops.
TEST(InletControllerLoop, TheSpanIsTheRangeWhicheverWayTheTransmitterRuns) {
  float normalScale = 0.0f;
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed range" : "normal range");
    AppHarness app;
    InCharge inCharge;
    const std::string sheet = instanceSheet(analogin::channel(kInletChannel));
    const float lo = reversed ? 100.0f : 0.0f, hi = reversed ? 0.0f : 100.0f;
    for (const auto& [end, value] : {std::pair{"LO", lo}, std::pair{"HI", hi}}) {
      const std::string block = std::string(end) == "LO" ? ".MIN" : ".MAX";
      app.setReal(pinVariable(analogin::channel(kInletChannel) + ".RANGE_" + end + "_C"), value);
      app.setReal(sheet + block + ".TUNE", value);
      app.setReal(sheet + block + ".SAMP_TUNE", value);
    }
    const auto percentAt = [&](float pressure) { return reversed ? 100.0f - pressure : pressure; };
    ASSERT_TRUE(analogin::inletLoopInControl(app, kInletChannel, false, percentAt(50.0f), 50.0f));
    const float scale = app.getReal(S("INV_MX_INL.DIVIDE"));
    if (!reversed) normalScale = scale;
    EXPECT_FLOAT_EQ(scale, normalScale);
    float lowest = 1e9f, highest = -1e9f;
    for (float pressure : {50.05f, 49.95f, 50.05f, 49.95f}) {
      analogin::channelPercent(app, kInletChannel, percentAt(pressure));
      runPasses(app, kR10, 20);
      EXPECT_NEAR(app.getReal("AI_MUX.INLET_PRES.A_NAME"), pressure, 1e-3f);
      const float demand = app.getReal(S("INL_PID.PID_OPTI"));
      lowest = std::min(lowest, demand);
      highest = std::max(highest, demand);
    }
    EXPECT_LT(highest - lowest, 5.0f);
  }
}

// The inlet function as a limiter on a single-valve turbine, reverse acting as delivered and in
// control: in use without an enable command, never active as a controller. A failed input names
// itself and takes the loop out of the select after the disable time (0.5 s, 1.25 s on a generator
// set); 2 s after the input is healthy again the loop offers its demand once more. Each delay is
// counted in the 80 ms passes that see its input; the 10 ms select input follows in the next frame.
TEST(InletLimiter, LeavesTheSelectAfterItsDisableTimeAndReturnsTwoSecondsAfterTheInputRecovers) {
  for (bool generatorSet : {false, true}) {
    SCOPED_TRACE(generatorSet ? "generator set" : "mechanical drive");
    AppHarness app;
    InCharge inCharge;
    if (generatorSet) {
      setGeneratorSet(app, true);
      contacts::setContact(app, 5, false);  // the generator breaker, open: off line
      contacts::setContact(app, 6, true);   // the utility tie breaker, closed
      setOption(app, "CNFG_INLET.CONFIG_B", 6, false);  // an open generator breaker disables nothing
    }
    ASSERT_TRUE(analogin::inletLoopInControl(app, kInletChannel, true, 20.0f, 50.0f));
    ASSERT_FALSE(app.getBool("SHUTDOWNS.ANY_SD.B_NAME"));
    EXPECT_EQ(app.getBool("IFACE_IN_INL.GEN_SET.B_NAME"), generatorSet);
    EXPECT_TRUE(app.getBool("INL_ENBL.INL_EN.B_SW"));
    EXPECT_FALSE(app.getBool("INL_ENBL.ENABLED.LATCH_R"));
    EXPECT_FALSE(app.getBool("INL_ACTIVE.INL_EN_CTL.AND"));
    EXPECT_EQ(app.getText("INL_ENBL.WHY_INHIBIT.I_TO_STR"), "Not Inhibited");
    const std::string offered = "IFACE_OUT_INL.INL_PID_LSS.A_NAME";
    EXPECT_EQ(app.getReal(offered), app.getReal(S("INL_MINLIM.A_MAX")));

    analogin::channelFault(app, kInletChannel, true);
    int seen = 0;  // 80 ms passes that saw the delay's input changed and its output not yet
    for (int k = 0; k < 10 && app.getBool(S("INL_ACTIV.AND")); ++k) runPasses(app, kR80, 1);
    ASSERT_FALSE(app.getBool(S("INL_ACTIV.AND")));
    EXPECT_EQ(app.getText("INL_ENBL.WHY_INHIBIT.I_TO_STR"), "INLET PV is Failed");
    for (seen = 0; seen < 40 && app.getBool(S("INL_DLY.DELAY")); ++seen) runPasses(app, kR80, 1);
    EXPECT_EQ(seen, timerPasses(generatorSet ? 1.25f : 0.5f, 0.08f));
    runPasses(app, kR80, 1);
    EXPECT_EQ(app.getReal(offered), 101.0f);

    analogin::channelFault(app, kInletChannel, false);
    for (int k = 0; k < 10 && !app.getBool("INL_ACTIVE.INL_PERM.AND"); ++k) runPasses(app, kR80, 1);
    ASSERT_TRUE(app.getBool("INL_ACTIVE.INL_PERM.AND"));
    for (seen = 0; seen < 60 && !app.getBool(S("INL_DLY.DELAY")); ++seen) {
      EXPECT_EQ(app.getReal(offered), 101.0f) << seen;
      runPasses(app, kR80, 1);
    }
    EXPECT_EQ(seen, timerPasses(2.0f, 0.08f));
    runPasses(app, kR80, 1);
    EXPECT_LT(app.getReal(offered), 101.0f);
    EXPECT_EQ(app.getReal(offered), app.getReal(S("INL_MINLIM.A_MAX")));
  }
}

// Every loop of the family substitutes the end of the span that takes its demand up: the lower end
// while direct acting, the upper end while reverse acting (span 0 .. 100, half span 50).
TEST(ControllerFamily, TheFailedInputSubstituteFollowsTheActionOfEachLoop) {
  const struct {
    const char *sheet, *prefix, *options;
    int input;  // the analog input function of its process value
  } loops[] = {{"INL_CTRL", "INL", "CNFG_INLET.CONFIG_B", 12},
               {"EXH_CTRL", "EXH", "CNFG_EXHAUST.CONFIG_B", 18},
               {"EXT_CTRL", "EXT", "CNFG_EXTRACT.CONFIG_B", 29},
               {"AUX_CTRL", "AUX", "CNFG_AUX.CONFIG_B", 8}};
  for (const auto& loop : loops) {
    for (bool reverse : {false, true}) {
      SCOPED_TRACE(testing::Message() << loop.sheet << (reverse ? " reverse" : " direct"));
      AppHarness app;
      commissionUnit(app);
      setOption(app, loop.options, 1, true);  // in use
      setOption(app, loop.options, 3, reverse);  // the action inverted
      analogin::channelFunctions(app, {{2, loop.input}});  // its input ranged 0 .. 100
      runPasses(app, kR160, 2);
      const std::string sheet = std::string(loop.sheet) + ".";
      EXPECT_FLOAT_EQ(app.getReal(sheet + loop.prefix + "_MAX.SUBTRACT"), 50.0f);
      EXPECT_FLOAT_EQ(app.getReal(sheet + loop.prefix + "_FLD_SP.A_SW"), reverse ? 100.0f : -100.0f);
    }
  }
}

// The inlet loop in control on a started unit, its process at the set point; or, not selected, the
// same loop configured while the speed PID keeps the select.
void learningUnit(AppHarness& app, bool selected) {
  if (selected) {
    ASSERT_TRUE(analogin::inletLoopInControl(app, kInletChannel, false, 50.0f, 50.0f));
    return;
  }
  ASSERT_TRUE(startCommissionedToMinimumGovernor(app));
  setOption(app, "CNFG_INLET.CONFIG_B", 1, true);
  setOption(app, "CNFG_INLET.CONFIG_B", 3, false);
  analogin::channelFunctions(app, {{kInletChannel, kInletPressure}});
  ASSERT_TRUE(analogin::enterInletSetPoint(app, 50.0f));
  runPasses(app, kR160, 10);
  ASSERT_FALSE(app.getBool("IFACE_IN_INL.FEEDBACK1.B_NAME"));
}

// The analyse command as the service tool gives it, then the second it holds itself for.
void analyse(AppHarness& app) {
  serviceWrite(app, "IFACE_IN_INL", "ANLYZ.IN_1");
  runPasses(app, kR40, timerPasses(1.0f, 0.04f) + 1);
}

// Open only with the window's reset off, learning allowed and the PID selected.
TEST(InletControllerLearnWindow, OpensOnlyWithItsResetOffLearningAllowedAndThePidSelected) {
  const struct {
    bool resetOff, learn, selected, opens;
  } cases[] = {
      {false, true, true, false},  // as delivered
      {true, false, true, false},
      {true, true, false, false},
      {true, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.resetOff << c.learn << c.selected);
    AppHarness app;
    InCharge inCharge;
    learningUnit(app, c.selected);
    if (c.resetOff) app.setBool(S("ENA_OPTI.RST_3"), false);
    app.setBool(S("LEARN.IN_1"), c.learn);
    runPasses(app, kR40, 5);
    analyse(app);
    EXPECT_EQ(app.getBool("IFACE_IN_INL.FEEDBACK1.B_NAME"), c.selected);
    EXPECT_EQ(app.getBool(S("ENA_OPTI.B_ACTION")), c.opens);
    EXPECT_EQ(app.getBool(S("ENA_OPTI_DELAY.DELAY")), c.opens);
  }
}

// Open for exactly its 300 s of counting, the command withdrawn by itself after 1 s; then one 1 s
// reset pulse closes it, and it stays closed.
TEST(InletControllerLearnWindow, ClosesAfterItsTimeWithOneOneSecondResetPulse) {
  AppHarness app;
  InCharge inCharge;
  learningUnit(app, true);
  app.setBool(S("ENA_OPTI.RST_3"), false);
  app.setBool(S("LEARN.IN_1"), true);
  runPasses(app, kR40, 5);

  const int open = timerPasses(300.0f, 0.04f);
  serviceWrite(app, "IFACE_IN_INL", "ANLYZ.IN_1");
  int openPasses = 0, commandPasses = 0;
  for (int k = 0; k < open - 1; ++k) {
    runPasses(app, kR40, 1);
    openPasses += app.getBool(S("ENA_OPTI.B_ACTION")) ? 1 : 0;
    commandPasses += app.getBool("IFACE_IN_INL.ANLYZ.OUT_1") ? 1 : 0;
  }
  EXPECT_EQ(commandPasses, timerPasses(1.0f, 0.04f));
  EXPECT_FALSE(app.getBool("IFACE_IN_INL.ANLYZ.IN_1"));
  EXPECT_EQ(openPasses, open - 1);
  EXPECT_EQ(passesWith(app, kR40, 1, S("ENA_OPTI.B_ACTION")), 1);
  EXPECT_FLOAT_EQ(app.getReal(S("ENA_OPTI.R_TIME")), 0.0f);
  EXPECT_EQ(app.getBool(S("ONE_SHOT.ONE_SHOT")), false);

  EXPECT_EQ(passesWith(app, kR40, 1, S("ENA_OPTI.B_ACTION")), 0);
  // The reset pulse: raised within one 80 ms frame of the window running out, held 1 s.
  EXPECT_EQ(passesWith(app, kR80, 1, S("ONE_SHOT.ONE_SHOT")), 1);
  const int pulse = 1 + passesWith(app, kR80, 100, S("ONE_SHOT.ONE_SHOT"));
  EXPECT_EQ(pulse, timerPasses(1.0f, 0.08f));
  EXPECT_FLOAT_EQ(app.getReal(S("ENA_OPTI.R_TIME")), 300.0f);
  EXPECT_EQ(passesWith(app, kR40, 500, S("ENA_OPTI.B_ACTION")), 0);
  EXPECT_TRUE(app.getBool("IFACE_IN_INL.FEEDBACK1.B_NAME")) << "the loop kept the select throughout";
}

}  // namespace
