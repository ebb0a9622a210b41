// Sheets MOD_IO_AI/AO/BI/BO, MOD_IO, MOD_LNK_STAT and the Modbus status blocks of MESS_CONVERT and
// SHUTDOWNS: the channels' function codes in the three numberings, the control status and last-trip
// codes, the readings times 100 and the link alarm pulses.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/application/analog_inputs.h"
#include "tests/application/app_clock.h"
#include "tests/application/message_tables.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

// The piece that computes the status, the last trip and the first channels.
constexpr int kStatusPiece = 126;

const std::string kList = "MOD_IO_AI.MOD_LIST.IN";

// A channel function as a stored configuration leaves it: the entry, the sampled tunable and its
// output, so that it holds whether or not a configuration window samples again.
void storeFunction(AppHarness& app, const std::string& instance, const std::string& entry, const std::string& sampled,
                   int value) {
  const std::string ub = instanceSheet(instance);
  app.setInt(ub + "." + entry + ".IN", value);
  app.setInt(ub + "." + sampled + ".TUNE", value);
  app.setInt(ub + "." + sampled + ".SAMP_ITUNE", value);
}

enum class Kind { Ai, Ao, Bi, Relay };

struct Channel {
  Kind kind;
  int n;
  int function;
  int levelSwitch;  // relays: the level-switch function while used as a level switch, else 0
  float own, enhtarn, exttarne;
  std::string reported;  // the code the map reads
};

void configure(AppHarness& app, const Channel& c) {
  char nn[3];
  std::snprintf(nn, sizeof nn, "%02d", c.n);
  switch (c.kind) {
    case Kind::Ai:
      analogin::channelFunction(app, c.n, c.function);
      break;
    case Kind::Ao:
      storeFunction(app, std::string("CNFG_AO.AO_") + nn, "FUNCT", "FUNCTION", c.function);
      break;
    case Kind::Bi:
      storeFunction(app, std::string("CNFG_BI.BI_") + nn, "FUNCT", "BI_FUNCTION", c.function);
      break;
    case Kind::Relay: {
      const std::string relay = std::string("CNFG_BO.RELAY_") + nn;
      storeFunction(app, relay, "RLY_FUNCT", "RLY_FUNCTION", c.function);
      app.setBool(instanceSheet(relay) + ".USE_LVL_SW.IN", c.levelSwitch != 0);
      if (c.levelSwitch != 0) storeFunction(app, relay, "LVL_SW_FUNCT", "RLY_LVL_FUNCT", c.levelSwitch);
      break;
    }
  }
}

// The reported code in each list, one 160 ms pass after the list is chosen.
std::vector<float> reportedInEachList(AppHarness& app, const std::string& reported) {
  std::vector<float> codes;
  for (int list = 1; list <= 3; ++list) {
    app.setInt(kList, list);
    runPasses(app, kR160, 1);
    codes.push_back(app.getReal(reported));
  }
  app.setInt(kList, 1);
  return codes;
}

TEST(ModbusCodes, ChannelsReportTheirFunctionInTheChosenNumbering) {
  AppHarness app;
  runPasses(app, kR160, 2);
  const std::vector<Channel> cases = {
      {Kind::Ai, 1, 12, 0, 12, 9, 10, "MOD_IO_AI.AI_01_LIST_SEL.A_MUX_N_1"},
      {Kind::Ai, 3, 14, 0, 14, 16, 15, "MOD_IO_AI.AI_03_LIST_SEL.A_MUX_N_1"},
      {Kind::Ai, 5, 40, 0, 40, 40, 40, "MOD_IO_AI.AI_05_LIST_SEL.A_MUX_N_1"},
      {Kind::Ai, 8, 30, 0, 30, 30, 5, "MOD_IO_AI.AI_08_LIST_SEL.A_MUX_N_1"},
      {Kind::Ao, 1, 19, 0, 19, 15, 20, "MOD_IO_AO.AO_01_CNFG.A_MUX_N_1"},
      {Kind::Ao, 1, 1, 0, 1, 19, 23, "MOD_IO_AO.AO_01_CNFG.A_MUX_N_1"},
      {Kind::Ao, 2, 39, 0, 39, 39, 7, "MOD_IO_AO.AO_02_CNFG.A_MUX_N_1"},
      {Kind::Ao, 3, 1, 0, 1, 19, 19, "MOD_IO_AO.AO_03_CNFG.A_MUX_N_1"},
      {Kind::Ao, 6, 37, 0, 37, 37, 37, "MOD_IO_AO.AO_06_CNFG.A_MUX_N_1"},
      {Kind::Bi, 2, 1, 0, 1, 51, 38, "MOD_IO_BI.BI_02_CNFG.A_MUX_N_1"},
      {Kind::Bi, 6, 100, 0, 100, 103, 100, "MOD_IO_BI.BI_06_CNFG.A_MUX_N_1"},
      {Kind::Bi, 7, 32, 0, 32, 28, 37, "MOD_IO_BI.BI_07_CNFG.A_MUX_N_1"},
      {Kind::Bi, 20, 77, 0, 77, 80, 18, "MOD_IO_BI.BI_20_CNFG.A_MUX_N_1"},
      {Kind::Relay, 2, 5, 0, 5, 24, 62, "MOD_IO_BO.RELAY_02_CNFG_ENH_SW.A_MUX_N_1"},
      {Kind::Relay, 3, 2, 0, 2, 21, 21, "MOD_IO_BO.RELAY_03_CNFG_ENH_SW.A_MUX_N_1"},
      {Kind::Relay, 5, 67, 0, 67, 92, 91, "MOD_IO_BO.RELAY_05_CNFG_SW.A_MUX_N_1"},
      {Kind::Relay, 6, 9, 0, 9, 28, 27, "MOD_IO_BO.RELAY_06_CNFG_ENH_SW.A_MUX_N_1"},
      // As a level switch the other numberings give the level-switch function's code.
      {Kind::Relay, 7, 9, 2, 9, 1, 1, "MOD_IO_BO.RELAY_07_SW_SW.A_MUX_N_1"},
      {Kind::Relay, 8, 9, 13, 9, 9, 102, "MOD_IO_BO.RELAY_08_SW_SW.A_MUX_N_1"},
      {Kind::Relay, 4, 30, 23, 30, 108, 11, "MOD_IO_BO.RELAY_04_CNFG_ENH_SW.A_MUX_N_1"},
  };
  for (const Channel& c : cases) {
    configure(app, c);
    runPasses(app, kR160, 1);
    EXPECT_EQ(reportedInEachList(app, c.reported), (std::vector<float>{c.own, c.enhtarn, c.exttarne}))
        << c.reported << " function " << c.function << " level switch " << c.levelSwitch;
  }
}

TEST(ModbusCodes, SpecialChannelsAndIndicesOutsideTheTables) {
  AppHarness app;
  // Nothing has run: every code reads 0.
  EXPECT_EQ(app.getReal("MOD_IO_AI.AI_01_LIST_SEL.A_MUX_N_1"), 0.0f);
  EXPECT_EQ(app.getReal("MOD_IO_BO.RELAY_01_CNFG.A_MUX_N_1"), 0.0f);
  runPasses(app, kR160, 2);

  // Relay 1 knows two functions and no numbering.
  for (int function : {1, 2}) {
    app.setInt("CNFG_BO.RLY_FUNCTION.TUNE", function);
    app.setInt("CNFG_BO.RLY_FUNCTION.SAMP_ITUNE", function);
    EXPECT_EQ(reportedInEachList(app, "MOD_IO_BO.RELAY_01_CNFG.A_MUX_N_1"),
              (std::vector<float>(3, function == 1 ? 21.0f : 22.0f)));
  }

  // A generic analog input serves no function: function 1 in every numbering.
  analogin::channelFunction(app, 4, 12);
  app.setBool(pinVariable("CNFG_AI.AI_04.GENERIC_INPUT_IN"), true);
  runPasses(app, kR160, 2);
  EXPECT_EQ(reportedInEachList(app, "MOD_IO_AI.AI_04_LIST_SEL.A_MUX_N_1"), (std::vector<float>{1, 13, 11}));

  // A contact input's functions above 100 have no code in the other numberings: they keep the
  // code of the last function that had one, while the own numbering follows.
  const Channel bi{Kind::Bi, 9, 32, 0, 0, 0, 0, "MOD_IO_BI.BI_09_CNFG.A_MUX_N_1"};
  configure(app, bi);
  runPasses(app, kR160, 1);
  configure(app, {Kind::Bi, 9, 106, 0, 0, 0, 0, bi.reported});
  runPasses(app, kR160, 1);
  EXPECT_EQ(reportedInEachList(app, bi.reported), (std::vector<float>{106, 28, 37}));

  // A list number the tunable's limits keep out freezes every report.
  app.setInt(kList, 2);
  runPasses(app, kR160, 1);
  app.setInt(kList, 4);
  configure(app, {Kind::Bi, 9, 5, 0, 0, 0, 0, bi.reported});
  runPasses(app, kR160, 2);
  EXPECT_EQ(app.getReal(bi.reported), 28.0f);
  EXPECT_EQ(app.getReal("MOD_IO_BI.BI_09_CNFG_ENH.A_MUX_N_1"), 1.0f) << "the codes themselves go on";
}

// Every entry of every channel's tables. A table is written as its ranges: from function `from` on,
// code = f + add, or the fixed code where `fixed` is set; each range runs to the next one's start.
struct Range {
  int from;
  int add;
  int fixed = 0;
};
using Table = std::vector<Range>;

float codeOf(const Table& t, int f) {
  const Range* hit = &t.front();
  for (const Range& r : t)
    if (r.from <= f) hit = &r;
  return static_cast<float>(hit->fixed != 0 ? hit->fixed : f + hit->add);
}

const Table kAiEnh = {{1, 0, 13}, {2, -1}, {10, 4}, {12, -3}, {14, 0, 16}, {15, -4}, {17, 0}};
const Table kAiExt = {{1, 0, 11}, {2, -1}, {6, 0}, {10, 2}, {12, 0, 10}, {13, 1}, {30, 0, 5}, {31, 0}};
const Table kAoEnh = {{1, 0, 19}, {2, -1}, {14, 6}, {17, -4}, {23, 0}};
const Table kAo12Ext = {{1, 0, 23},  {2, -1},     {8, 2},  {14, 10},    {17, 0, 18}, {18, 0, 27}, {19, 0, 20},
                        {20, 0, 28}, {21, 0, 22}, {22, 7}, {37, 0, 21}, {38, 0, 19}, {39, -32}, {42, 2}};
const Table kBiEnh = {{1, 50},     {5, -4},  {26, 29},    {30, -8}, {32, 0, 28}, {33, -9},
                      {37, 0, 47}, {38, -9}, {51, 0, 59}, {52, -8}, {54, -6},    {57, 3}};
const Table kBiExt = {{1, 37},   {5, -4},   {18, 1}, {26, 16},    {30, -3},    {32, 0, 37}, {33, 0}, {37, 9},
                      {62, -33}, {64, -50}, {68, 3}, {77, 0, 18}, {78, 0, 80}, {79, -48},   {81, 0}};
const Table kRelayEnh = {{1, 0, 61}, {2, 19}, {30, 29}, {35, 0, 49}, {36, 0, 52}, {37, 0, 59}, {38, 0, 58}, {39, 25}};
const Table kRelayExt = {{1, 0, 61},  {2, 19},     {5, 0, 62},  {6, 18},     {21, 23},  {30, 33},
                         {35, 0, 53}, {36, 0, 60}, {37, 31},    {50, 0, 54}, {51, -12}, {56, 25},
                         {66, 0, 55}, {67, 0, 91}, {68, 0, 57}, {69, 0, 56}, {70, 22}};
const Table kLevelEnh = {{1, 0, 121}, {2, -1}, {10, 90}, {12, 0, 12}, {13, -4}, {16, 0, 13}, {17, 85}};
const Table kLevelExt = {{1, 0, 117}, {2, -1},      {6, 1},      {10, 90},  {12, 0, 13}, {13, 0, 102},
                         {14, 0, 15}, {15, 0, 103}, {16, 0, 17}, {17, 87},  {21, 0, 14}, {22, 0, 16},
                         {23, 0, 11}, {24, -19},    {26, 0, 12}, {27, 81}};

struct CodeTables {
  std::string input;  // the pin the tables are indexed by
  int size;
  std::string enh, ext;  // SHEET.BLOCK of the two selectors
  const Table *enhTable, *extTable;
  std::string reported;  // the code the map reads ("" for the level-switch tables, which report nothing alone)
};

std::string twoDigits(int n) {
  char s[3];
  std::snprintf(s, sizeof s, "%02d", n);
  return s;
}

std::vector<CodeTables> allCodeTables() {
  std::vector<CodeTables> all;
  for (int n = 1; n <= 8; ++n) {
    const std::string ai = "MOD_IO_AI.", k = twoDigits(n);
    all.push_back({"CNFG_AI.AI_" + k + ".FUNCT_INT_OUT", 50, ai + "ENHTARN_AI_" + k + "_CNFG",
                   ai + "EXT_TARNE_AI_" + k + "_CNFG", &kAiEnh, &kAiExt, ai + "AI_" + k + "_LIST_SEL.A_MUX_N_1"});
  }
  for (int n = 1; n <= 6; ++n) {
    const std::string ao = "MOD_IO_AO.AO_", k = twoDigits(n);
    all.push_back({"CNFG_AO.AO_" + k + ".FUNCT_INT_OUT", 55, ao + k + "_CNFG_ENH", ao + k + "_CNFG_E", &kAoEnh,
                   n <= 2 ? &kAo12Ext : &kAoEnh, ao + k + "_CNFG.A_MUX_N_1"});
  }
  for (int n = 2; n <= 20; ++n) {
    const std::string bi = "MOD_IO_BI.BI_", k = twoDigits(n);
    all.push_back({"CNFG_BI.BI_" + k + ".FUNCT_INT_OUT", 100, bi + k + "_CNFG_ENH", bi + k + "_CNFG_E", &kBiEnh,
                   &kBiExt, bi + k + "_CNFG.A_MUX_N_1"});
  }
  const char* relayReport[] = {"", "", "RELAY_02_CNFG_ENH_SW", "RELAY_03_CNFG_ENH_SW", "RELAY_04_CNFG_ENH_SW",
                               "RELAY_05_CNFG_SW", "RELAY_06_CNFG_ENH_SW", "RELAY_07_SW_SW", "RELAY_08_SW_SW"};
  for (int n = 2; n <= 8; ++n) {
    const std::string k = twoDigits(n), relay = "CNFG_BO.RELAY_" + k, bo = "MOD_IO_BO.";
    all.push_back({relay + ".FUNCT_INT_OUT", 80, bo + "RELAY_" + k + "_CNFG_ENH", bo + "RELAY_" + k + "_CNFG_E",
                   &kRelayEnh, &kRelayExt, bo + relayReport[n] + ".A_MUX_N_1"});
    all.push_back({relay + ".LVL_SW_FUNCT_OUT", 35, bo + "RLY_" + k + "_LSW_CNFG_ENH",
                   bo + "RELAY_" + k + "_LSW_CNFG_E", &kLevelEnh, &kLevelExt, ""});
  }
  return all;
}

// The translation pieces alone, with the function numbers set where the channels keep them.
TEST(ModbusCodes, EveryFunctionOfEveryChannelHasItsCode) {
  AppHarness app;
  app.setInt(kList, 1);
  for (const CodeTables& c : allCodeTables()) {
    const std::string input = pinVariable(c.input);
    for (int f = 1; f <= c.size; ++f) {
      app.setInt(input, f);
      for (int piece = 126; piece <= 129; ++piece) msgtables::runMessagePiece(app, piece);
      EXPECT_EQ(app.getReal(c.enh + ".A_MUX_N_1"), codeOf(*c.enhTable, f)) << c.enh << " function " << f;
      EXPECT_EQ(app.getReal(c.ext + ".A_MUX_N_1"), codeOf(*c.extTable, f)) << c.ext << " function " << f;
      if (!c.reported.empty()) {
        EXPECT_EQ(app.getReal(c.reported), static_cast<float>(f)) << c.reported;
      }
    }
    app.setInt(input, 1);
  }
}

// The control status for the map: text, number and code of the first condition that holds.
TEST(ModbusCodes, StatusCodeTakesTheFirstConditionThatHolds) {
  AppHarness app;
  using msgtables::Entry;
  const std::string mc = "MESS_CONVERT.", xt = "CONT_MESS_XT.", ratio = "IFACE_OUT_RATIO.", ext = "IFACE_OUT_EXT.";
  const msgtables::Table t{
      kStatusPiece, "MESS_CONVERT.EXT_TARNE_CNTRL_MESS2", "Ready to Start",
      {{{"SHUTDOWNS.ANY_SD.B_NAME"}, "Shutdown"},
       {{"SPDC.Z01_STEP.SFC_STEP"}, "Controlled Shutdown"},
       {{"CNFG_LATCH.ANY.LATCH_AE"}, "Configuration Error"},
       {{"IFACE_OUT_START.STRT_INH.B_NAME"}, "Start Perm Not Met"},
       {{"SPDC.A00_STEP.SFC_STEP"}, "Ready to Start"},
       {{mc + "MAN_EXT.AND"}, "Manual EXT Demand"},
       {{mc + "MAN_ADM.AND"}, "Manual ADM Demand"},
       {{xt + "MAXHP_MAXLP.AND"}, "Max HP & Max LP Limits"},
       {{xt + "MAXHP_MAXS.AND"}, "Max HP & Max Pwr Limits"},
       {{xt + "LPMIN_MAXHP.AND"}, "Max HP & Min LP Limits"},
       {{xt + "MAXLP_MAXS.AND"}, "Max Pwr & Max LP Limits"},
       {{xt + "LPMIN_MAXP.AND"}, "Min LP & Max Prs Limits"},
       {{xt + "MAXP_MAXHP.AND"}, "Max HP & Max Prs Limits"},
       {{xt + "MINP_MAXS.AND"}, "Max Pwr & Min Prs Limits"},
       {{xt + "LPMIN_MINHP.AND"}, "Min HP & Min LP Limits"},
       {{xt + "MAXLP_MINP.AND"}, "Max LP & Min Prs Limits"},
       {{xt + "LPMIN_MINP.AND"}, "Min LP & Min Prs Limits"},
       {{xt + "MINHP_MINP.AND"}, "Min HP & Min Prs Limits"},
       {{"IFACE_OUT_VLV.MAX_LP.B_NAME"}, "LP Max Actuator Control"},
       {{ratio + "LP_LMTR_CTRL.B_NAME"}, "LP Valve Limiter Control"},
       {{ratio + "MAX_S_LMT.B_NAME"}, "Max Power Limit Control"},
       {{ratio + "MAX_HP_LMT.B_NAME"}, "HP Max Limit Control"},
       {{ratio + "MAX_LP_LMT.B_NAME"}, "LP Max Limit Control"},
       {{ratio + "MIN_HP_LMT.B_NAME"}, "HP Min Limit Control"},
       {{ratio + "MIN_LP_LMT.B_NAME"}, "LP Min Limit Control"},
       {{mc + "MAX_EXT.AND"}, "Max Extr Limit Control"},
       {{mc + "MIN_ADM.AND"}, "Min Adm Limit Control"},
       {{}, ""},
       {{mc + "MIN_EXT.AND"}, "Min Extr Limit Control"},
       {{mc + "MAX_ADM.AND"}, "Max Adm Limit Control"},
       {{}, ""},
       {{mc + "RMT_EXT_ACTIVE.AND"}, "Extr Ctrl w/ Rmt Setpt"},
       {{mc + "RMT_ADM_ACTIVE.AND"}, "Adm Ctrl w/ Rmt Setpt"},
       {{ext + "RMT_EXT_ACTIVE.B_NAME", ratio + "ADMISS_EXTRACT.B_NAME"}, "E/A Ctrl w/ Rmt Setpt"},
       {{ext + "EXT_IN_CONTROL.B_NAME", ratio + "EXTRACTION_ONLY.B_NAME"}, "Extraction Control"},
       {{mc + "ADM_CTRL.AND"}, "Admission Control"},
       {{ext + "EXT_IN_CONTROL.B_NAME", ratio + "ADMISS_EXTRACT.B_NAME"}, "Extr/Adm Control"}}};
  // The code of each status number (28 and 31 are never produced).
  const std::vector<float> codes = {37, 36, 35, 34, 33, 2,  1,  32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21,
                                    20, 19, 18, 17, 16, 15, 14, 13, 0,  11, 10, 0,  8,  7,  6,  5,  4,  3};
  const std::string code = "MESS_CONVERT.EXTTARNE_LIST2.A_MUX_N_1";

  // None holds: the fallback text, number 0, and the code as it stood (0 after start).
  msgtables::lowerAll(app, t);
  msgtables::runMessagePiece(app, t.piece);
  msgtables::expectEntry(app, t, 0, t.fallback);
  EXPECT_EQ(app.getReal(code), 0.0f);

  for (int n = static_cast<int>(t.entries.size()); n >= 1; --n) {
    const Entry& e = t.entries[static_cast<std::size_t>(n - 1)];
    if (e.raise.empty()) continue;
    for (const std::string& name : e.raise) app.setBool(name, true);
    msgtables::runMessagePiece(app, t.piece);
    msgtables::expectEntry(app, t, n, e.text);
    EXPECT_EQ(app.getReal(code), codes[static_cast<std::size_t>(n - 1)]) << "status " << n;
  }

  // A shutdown wins over a configuration error; when everything clears the code stays at 37.
  msgtables::lowerAll(app, t);
  msgtables::runMessagePiece(app, t.piece);
  msgtables::expectEntry(app, t, 0, "Ready to Start");
  EXPECT_EQ(app.getReal(code), 37.0f);

  // Extraction in control on an extraction-and-admission turbine; out of control, no status holds
  // and the code stays.
  app.setBool(ext + "EXT_IN_CONTROL.B_NAME", true);
  app.setBool(ratio + "ADMISS_EXTRACT.B_NAME", true);
  msgtables::runMessagePiece(app, t.piece);
  msgtables::expectEntry(app, t, 37, "Extr/Adm Control");
  EXPECT_EQ(app.getReal(code), 3.0f);
  app.setBool(ext + "EXT_IN_CONTROL.B_NAME", false);
  msgtables::runMessagePiece(app, t.piece);
  msgtables::expectEntry(app, t, 0, "Ready to Start");
  EXPECT_EQ(app.getReal(code), 3.0f);
}

// The first-out shutdown taken at each new shutdown, and its code in the EXT_TARNE numbering.
TEST(ModbusCodes, LastTripIsTakenAtEachNewShutdown) {
  AppHarness app;
  const std::string anySd = "SHUTDOWNS.ANY_SD.B_NAME", firstOut = "SHUTDOWNS.SD_FRSTOUT.A_NAME";
  auto pass = [&](bool shutdown, float first) {
    app.setBool(anySd, shutdown);
    app.setReal(firstOut, first);
    msgtables::runMessagePiece(app, kStatusPiece);
  };
  struct Trip {
    float number;
    int integer;
    float code;
  };
  for (const Trip& t : std::vector<Trip>{
           {12, 12, 32}, {1, 1, 1}, {8, 8, 15}, {10, 10, 10}, {16, 16, 9}, {24, 24, 25}, {25, 25, 33}, {34, 34, 30}, {55, 55, 62}}) {
    pass(false, 0);
    pass(true, t.number);
    EXPECT_EQ(app.getReal("SHUTDOWNS.LAST_TRIP.OUT_1"), t.number);
    EXPECT_EQ(app.getInt("SHUTDOWNS.LAST_TRIP_INT.OUT_1"), t.integer);
    EXPECT_EQ(app.getReal("MESS_CONVERT.MOD_LAST_TRIP.A_MUX_N_1"), t.code) << "trip " << t.number;
  }
  // A first out that changes while the shutdown stands is not taken; the reset keeps the last trip.
  pass(true, 3);
  pass(false, 0);
  EXPECT_EQ(app.getReal("SHUTDOWNS.LAST_TRIP.OUT_1"), 55.0f);
  EXPECT_EQ(app.getReal("MESS_CONVERT.MOD_LAST_TRIP.A_MUX_N_1"), 62.0f);
  // No first out recorded, or a number past the 55 trips: the code as it was.
  for (float number : {0.0f, 56.0f}) {
    pass(false, 0);
    pass(true, number);
    EXPECT_EQ(app.getInt("SHUTDOWNS.LAST_TRIP_INT.OUT_1"), static_cast<int>(number));
    EXPECT_EQ(app.getReal("MESS_CONVERT.MOD_LAST_TRIP.A_MUX_N_1"), 62.0f) << number;
  }
}

TEST(ModbusCodes, ReadingsGoOutTimesOneHundred) {
  InCharge inCharge;  // the input filters advance only in the controller in charge
  AppHarness app;
  analogin::channelFunction(app, 7, 8);
  analogin::channelFunction(app, 8, 24);
  analogin::channelPercent(app, 7, 50.0f);
  analogin::channelPercent(app, 8, 50.0f);  // 12 mA
  runPasses(app, kR160, 25);
  EXPECT_NEAR(app.getReal("MOD_IO.IN7_100.MULTIPLY"), 5000.0f, 0.5f) << "input 7 in percent";
  EXPECT_NEAR(app.getReal("MOD_IO.IN8_100.MULTIPLY"), 1200.0f, 0.01f) << "input 8 in mA";
}

// The link supervision stood in for: the flags held as the test says after every 160 ms piece,
// whatever the map's own silence timer and the other ports' link sheet make of them.
AppHarness* linkApp = nullptr;
bool link1Failed = false, link2Pulse = false;

void holdLinks(int group, int) {
  if (group != kR160) return;
  linkApp->setBool("MOD.MOD1.LNK_ERR_1", link1Failed);
  linkApp->setBool("MODBUS1.LNK2_ALM.AND", link2Pulse);
}

// Runs with the link flags held.
struct HeldLinks {
  explicit HeldLinks(AppHarness& app) {
    linkApp = &app;
    link1Failed = link2Pulse = false;
    app.setPieceHook(holdLinks);
  }
  ~HeldLinks() {
    linkApp->setPieceHook(nullptr);
    linkApp = nullptr;
  }
  HeldLinks(const HeldLinks&) = delete;
  HeldLinks& operator=(const HeldLinks&) = delete;
};

TEST(ModbusCodes, LinkAlarmPulsesOnceEachTimeAUsedPortFails) {
  AppHarness app;
  HeldLinks held(app);
  const std::string pulse = "MOD_LNK_STAT.SIO_LNK1_ALM.B_NAME";

  // Failed from the start: no pulse until the link has been healthy once.
  app.setBool("C_COMM.C1.IN", true);
  app.setBool("C_COMM.C2.IN", true);
  link1Failed = true;
  EXPECT_EQ(passesWith(app, kR160, 20, pulse), 0);

  // Healthy, then failed for a minute: one pulse, latched into its alarm until reset.
  link1Failed = false;
  runPasses(app, kR160, 2);
  link1Failed = true;
  EXPECT_EQ(passesWith(app, kR160, 375, pulse), 1);
  EXPECT_TRUE(app.getBool("ALARMS.ALM_046.B_ALARM"));
  EXPECT_TRUE(app.getBool("ALARMS.ANY.SEL_46"));

  // Healthy for one pass and failed again: a second pulse.
  link1Failed = false;
  runPasses(app, kR160, 1);
  link1Failed = true;
  EXPECT_EQ(passesWith(app, kR160, 20, pulse), 1);

  // A port that is not used never alarms, whatever its link says.
  app.setBool("C_COMM.C2.IN", false);
  for (bool failed : {false, true, false, true}) {
    link1Failed = failed;
    EXPECT_EQ(passesWith(app, kR160, 3, pulse), 0) << failed;
  }
  EXPECT_FALSE(app.getBool("MOD_LNK_STAT.LNK_ERR.AND"));
}

// Port 2's pulse, which the link sheet of ports 2 and 3 gives, goes to its alarm through this sheet.
TEST(ModbusCodes, PortTwoPulseReachesItsAlarm) {
  AppHarness app;
  HeldLinks held(app);
  runPasses(app, kR160, 2);
  link2Pulse = true;
  runPasses(app, kR160, 1);
  EXPECT_TRUE(app.getBool("MOD_LNK_STAT.LNK2_ALM.B_NAME"));
  runPasses(app, kR160, 1);  // the alarm group sees it from the next 160 ms frame
  EXPECT_TRUE(app.getBool("ALARMS.ALM_047.B_ALARM"));
}

}  // namespace
