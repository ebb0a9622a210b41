// Sheets CNFG_LATCH, PWR_UP_MSG and CNFG_CHK_TTV: the configuration-error list, the start enable
// it withholds and the valve interface check that feeds it, run in virtual time.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>
#include <string>

#include "data/appcode.h"
#include "data/latchlists.h"
#include "data/listtexts.h"
#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

const std::string kErrorList = "CNFG_LATCH.ANY.";
const std::string kMinMax = "CNFG_CHECK_SPEED.MIN_MAX_ERR.AND";  // entry 93
const std::string kEnable = "PWR_UP_MSG.ENBL_STRT.AND";
const std::string kChecked = "PWR_UP_MSG.N_ERR_DLY.DELAY";
const std::string kSources = "PWR_UP_MSG.DLY_EN_SRC.DELAY";
const std::string kListReset = "CNFG_LATCH.CFG_SAMPL_OK_OR.IN_3";

bool entry(AppHarness& app, int n) { return app.getBool(kErrorList + "SEL_" + std::to_string(n)); }

// 160 ms passes until `name` is 1, at most `limit`; limit + 1 when it never came.
int passesUntil(AppHarness& app, const std::string& name, int limit = 200) {
  int n = 0;
  while (!app.getBool(name) && n <= limit) {
    runPasses(app, kR160, 1);
    ++n;
  }
  return n;
}

// The remote speed set point selected (2) or not (1), as a configuration window leaves it.
void remoteSpeedSetpoint(AppHarness& app, bool on) {
  app.setInt("CNFG_SETPT.CONFIG_I.IN_1", on ? 2 : 1);
  app.setInt("CNFG_SETPT.CONFIG_I.LIST_1", on ? 2 : 1);
}

// A commissioned unit: consistent speeds and a start mode (automatic) in place of the delivered
// "no start sequence", which the list reports as well.
void commission(AppHarness& app) {
  commissionSpeeds(app);
  setOption(app, "CNFG_START.CONFIG_B", 2, true);
  setOption(app, "CNFG_START.CONFIG_B", 4, false);
}

// The list reset of the tunable, held for one pass.
void resetList(AppHarness& app) {
  app.setBool(kListReset, true);
  runPasses(app, kR160, 1);
  app.setBool(kListReset, false);
}

// From the start enable on: the checks pass 2.5 s later (the first whole pass at or beyond it),
// the entered sources a second after that, with the run pulse of 0.5 s in between.
void expectReleaseAfterEnable(AppHarness& app) {
  ASSERT_TRUE(app.getBool(kEnable));
  EXPECT_EQ(passesUntil(app, kChecked), 16);  // 2.56 s
  EXPECT_TRUE(app.getBool("PWR_UP_MSG.RUN_PRGM.ONE_SHOT"));
  EXPECT_TRUE(app.getBool("DROOP_CMD.BY_PASS.NOT"));
  int pulse = 0;
  for (int n = 0; n < 7; ++n) {
    pulse += app.getBool("PWR_UP_MSG.RUN_PRGM.ONE_SHOT") ? 1 : 0;
    EXPECT_FALSE(app.getBool(kSources)) << n;
    runPasses(app, kR160, 1);
  }
  EXPECT_EQ(pulse, 4);  // 0.64 s: the pass that reaches 0.5 still counts
  EXPECT_TRUE(app.getBool(kSources)) << "1.12 s after the checks passed";
  EXPECT_FALSE(app.getBool("DROOP_CMD.BY_PASS.NOT"));
}

TEST(ConfigErrorList, HoldsOneHundredThirtyFiveEntriesWithTheirTexts) {
  const char* list = "CNFG_LATCH.ANY";
  const LatchListTexts* texts = nullptr;
  for (int k = 0; k < numLatchListTexts; ++k)
    if (std::strcmp(_latch_list_texts[k].list, list) == 0) texts = &_latch_list_texts[k];
  ASSERT_NE(texts, nullptr);
  EXPECT_EQ(texts->entries, 135);
  std::vector<int> bare;
  for (int n = 1; n <= 135; ++n) {
    const std::string d = latchListDescriptor(list, n);
    if (d.size() < 5 || d.compare(d.size() - 5, 5, ",,500") != 0) bare.push_back(n);
  }
  EXPECT_EQ(bare, (std::vector<int>{63, 116, 135})) << "the spares carry their names alone";
  struct Case {
    int n;
    const char* descriptor;
  } cases[] = {
      {1, "CNFG_LATCH.ANY.SEL_1,Duplicate Contact Input Channel,,500"},
      {55, "CNFG_LATCH.ANY.SEL_55,KW AUX Configured, AUX AI Configured,,500"},
      {63, "CNFG_LATCH.ANY.SEL_63"},
      {78, "CNFG_LATCH.ANY.SEL_78,Idle 3 in Critrical Band,,500"},
      {116, "CNFG_LATCH.ANY.SEL_116"},
      {132, "CNFG_LATCH.ANY.SEL_132,TTV Interface IO Mismatch,,500"},
      {134, "CNFG_LATCH.ANY.SEL_134,LP QX-7 used req DI healthy status,,500"},
      {135, "CNFG_LATCH.ANY.SEL_135"},
  };
  for (const Case& c : cases) EXPECT_STREQ(latchListDescriptor(list, c.n), c.descriptor) << c.n;
}

// Each entry's condition by its full name, through the variable table and the pending signals; a
// condition read from another group's exchange slot has none.
std::map<const void*, std::string> conditionNames() {
  std::map<const void*, std::string> names;
  for (int k = 1; k < numDbugHdr - 1; ++k)
    for (int r = _dbug_hdr[k].first; r <= _dbug_hdr[k].last; ++r)
      names.emplace(_dbug_var[r].address, std::string(_dbug_hdr[k].name) + "." + _dbug_var[r].name);
  for (int k = 0; k < numPendingVar; ++k) names.emplace(_pending_var[k].address, _pending_var[k].name);
  return names;
}

TEST(ConfigErrorList, EveryCheckHasAnEntryOfItsOwnAndTheSparesNone) {
  const LatchList* list = _latch_lists[5];
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->entries, 135);
  const auto names = conditionNames();
  // The checks' families by their entries: channel and duplicate checks, analog channels, valve
  // functions, the options, the speed settings, the maps and nodes, the rest.
  const struct {
    const char* family;
    std::vector<std::pair<int, int>> entries;
    int count;
  } families[] = {
      {"duplicate functions", {{1, 1}, {22, 22}}, 2},
      {"contact inputs and relays", {{2, 21}, {31, 38}}, 28},
      {"analog inputs and outputs", {{23, 30}, {39, 44}}, 14},
      {"valve functions and readouts", {{45, 49}, {57, 57}}, 6},
      {"options", {{64, 75}, {104, 105}, {108, 108}, {110, 115}, {117, 119}, {121, 129}}, 33},
      {"speed settings", {{76, 102}, {106, 107}, {109, 109}}, 30},
      {"maps and nodes", {{59, 62}, {120, 120}, {130, 130}}, 6},
      {"kW, auxiliary, LP valve and model", {{50, 56}, {58, 58}}, 8},
      {"start mode and interface checks", {{103, 103}, {131, 134}}, 5},
  };
  std::set<int> covered;
  for (const auto& f : families) {
    int n = 0;
    for (const auto& [first, last] : f.entries)
      for (int e = first; e <= last; ++e, ++n) EXPECT_TRUE(covered.insert(e).second) << f.family << " " << e;
    EXPECT_EQ(n, f.count) << f.family;
  }
  EXPECT_EQ(covered.size(), 132u);
  std::set<const void*> conditions;
  for (int e = 1; e <= 135; ++e) {
    SCOPED_TRACE(e);
    const void* in = list->lPtr[e - 1].pIn;
    if (e == 63 || e == 116 || e == 135) {
      EXPECT_EQ(covered.count(e), 0u);
      EXPECT_EQ(names.find(in), names.end()) << "a spare reads an unnamed word of the list";
      EXPECT_TRUE(conditions.insert(in).second) << "a word of its own";
      EXPECT_EQ(*list->lPtr[e - 1].pIn, 0);
      continue;
    }
    EXPECT_TRUE(conditions.insert(in).second) << "a condition of its own";
    const auto named = names.find(in);
    if (e == 103) {
      EXPECT_EQ(named, names.end()) << "from the 80 ms group's slot";
      continue;
    }
    ASSERT_NE(named, names.end());
    const std::string sheet = named->second.substr(0, named->second.find('.'));
    if (e == 1 || e == 22) {
      EXPECT_TRUE(sheet == "CNFG_CHECK_BI" || sheet == "CNFG_CHECK_AI") << named->second;
    } else if ((e >= 2 && e <= 21) || (e >= 31 && e <= 38)) {
      EXPECT_TRUE(sheet == "CNFG_CHECK_BI" || sheet == "CNFG_CHECK_BO") << named->second;
    }
  }
}

TEST(ConfigErrorList, AnErrorAtStartLatchesAtOnceAndWithholdsTheStartUntilReset) {
  AppHarness app;
  commission(app);
  HeldValues held(app);
  held.hold(kMinMax, true);
  runPasses(app, kR160, 1);
  EXPECT_TRUE(app.getBool(kErrorList + "LATCH_AE")) << "in the first pass, power-up reset or not";
  EXPECT_TRUE(entry(app, 93));
  EXPECT_EQ(app.getInt(kErrorList + "ALM_NO_93"), 1);
  EXPECT_EQ(app.getInt(kErrorList + "FIRST_ALM"), 93);
  EXPECT_TRUE(app.getBool(kErrorList + "HORN"));

  // Power-up completes (80 ms delay of 1 s, then 1 s more here); the error then counts.
  const int complete = passesUntil(app, "PWR_UP_MSG.COMPLT_DLY.DELAY");
  EXPECT_LT(complete, 20);
  EXPECT_TRUE(app.getBool("PWR_UP_MSG.CONFIG_ERR.AND"));
  EXPECT_FALSE(app.getBool("PWR_UP_MSG.N_CONF_ERR.NOT"));
  held.release(kMinMax, false);
  for (int n = 0; n < 100; ++n) {
    runPasses(app, kR160, 1);
    ASSERT_FALSE(app.getBool(kEnable)) << n;
    ASSERT_FALSE(app.getBool(kChecked)) << n;
    ASSERT_TRUE(app.getBool("DROOP_CMD.BY_PASS.NOT")) << n;
  }
  EXPECT_TRUE(entry(app, 93)) << "the cause went away, the entry stays until a reset";

  resetList(app);
  EXPECT_FALSE(app.getBool(kErrorList + "LATCH_AE"));
  EXPECT_FALSE(app.getBool(kErrorList + "HORN"));
  EXPECT_FALSE(entry(app, 93));
  EXPECT_EQ(app.getInt(kErrorList + "ALM_NO_93"), 0);
  EXPECT_EQ(app.getInt(kErrorList + "FIRST_ALM"), 0);
  expectReleaseAfterEnable(app);
}

TEST(ConfigErrorList, WithoutErrorsThePowerUpReleasesTheStartOnItsDelays) {
  AppHarness app;
  commission(app);
  const int enabled = passesUntil(app, kEnable);
  EXPECT_LT(enabled, 20);
  EXPECT_FALSE(app.getBool(kErrorList + "LATCH_AE"));
  EXPECT_FALSE(app.getBool("PWR_UP_MSG.CONFIG_ERR.AND"));
  expectReleaseAfterEnable(app);
  EXPECT_TRUE(app.getBool(kEnable));
}

TEST(ConfigErrorList, AnErrorAfterPowerUpDropsTheEnableInItsPassAndOnlyTheOverrideClearsItWhileTrue) {
  AppHarness app;
  commission(app);
  HeldValues held(app);
  app.setInt("_MASTER._SYS_INFO.M_TOT_LOAD", 35);  // a controller in service: its load is measured
  app.setText("VORNTARN_IO.CHASS_STATUS.PRODUCT_MODEL", "RERIZO");
  runPasses(app, kR160, 60);
  ASSERT_TRUE(app.getBool(kChecked));
  remoteSpeedSetpoint(app, true);  // entry 70: no analog input for it
  held.hold(kMinMax, true);        // entry 93, same pass: table order
  runPasses(app, kR160, 1);
  EXPECT_EQ(app.getInt(kErrorList + "ALM_NO_70"), 1);
  EXPECT_EQ(app.getInt(kErrorList + "ALM_NO_93"), 2);
  EXPECT_FALSE(app.getBool(kEnable));
  EXPECT_FALSE(app.getBool(kChecked));

  // A reset keeps the entry whose check is still true, renumbered.
  remoteSpeedSetpoint(app, false);
  resetList(app);
  EXPECT_FALSE(entry(app, 70));
  EXPECT_TRUE(entry(app, 93));
  EXPECT_EQ(app.getInt(kErrorList + "ALM_NO_93"), 1);
  EXPECT_EQ(app.getInt(kErrorList + "FIRST_ALM"), 0) << "the first-out entry was cleared: none is named";

  // The override needs its tunable and network simulation together.
  app.setBool("CNFG_LATCH.OVRD_PERM.IN_1", true);
  resetList(app);
  EXPECT_TRUE(entry(app, 93)) << "not in simulation: no override";
  app.setInt("_MASTER._SYS_INFO.M_TOT_LOAD", 0);  // a simulation: no load is measured
  resetList(app);
  EXPECT_FALSE(app.getBool(kErrorList + "LATCH_AE")) << "overridden, the reset clears a true check too";
  remoteSpeedSetpoint(app, true);
  runPasses(app, kR160, 3);
  EXPECT_FALSE(app.getBool(kErrorList + "LATCH_AE")) << "nothing latches while overridden";
  EXPECT_TRUE(app.getBool(kErrorList + "LOGICAL_OR"));
  EXPECT_TRUE(app.getBool(kEnable));
}

TEST(ConfigErrorList, AnotherProductModelIsStoredAfterThePowerUpPulseUntilItsReset) {
  AppHarness app;
  runPasses(app, kR160, 20);  // the power-up list reset is over
  const std::string stored = "CNFG_LATCH.XT_HW_CHECK.B_ACTION";
  // A new power-up pulse: its trigger falls and rises again.
  app.setBool("RMT_LOCAL.PWRUP_OS.TRIGGER", false);
  runPasses(app, kR160, 1);
  app.setInt("_MASTER._SYS_INFO.M_TOT_LOAD", 35);  // not a network simulation
  app.setText("VORNTARN_IO.CHASS_STATUS.PRODUCT_MODEL", "RERIZO-XT");
  app.setBool("RMT_LOCAL.PWRUP_OS.TRIGGER", true);
  runPasses(app, kR160, 3);
  ASSERT_TRUE(app.getBool("RMT_LOCAL.PWRUP_OS.ONE_SHOT"));
  EXPECT_FALSE(app.getBool(stored)) << "held at 0 through the power-up pulse";
  for (int n = 0; n < 40 && app.getBool("RMT_LOCAL.PWRUP_OS.ONE_SHOT"); ++n) {
    EXPECT_FALSE(app.getBool(stored)) << "held at 0 through the power-up pulse";
    runPasses(app, kR160, 1);
  }
  runPasses(app, kR160, 1);
  EXPECT_TRUE(app.getBool(stored));
  EXPECT_TRUE(entry(app, 58));
  app.setText("VORNTARN_IO.CHASS_STATUS.PRODUCT_MODEL", "RERIZO");
  runPasses(app, kR160, 2);
  EXPECT_TRUE(app.getBool(stored)) << "stored";
  app.setBool("CNFG_LATCH.XT_HW_CHECK.RST_2", true);
  runPasses(app, kR160, 1);
  app.setBool("CNFG_LATCH.XT_HW_CHECK.RST_2", false);
  EXPECT_FALSE(app.getBool(stored));
  EXPECT_TRUE(entry(app, 58)) << "until the list is reset";
  resetList(app);
  EXPECT_FALSE(entry(app, 58));
}

// A relay's function as the last configuration window sampled it: outside the window it stands.
std::string relayFunction(int relay) {
  return instanceSheet("CNFG_BO.RELAY_0" + std::to_string(relay)) + ".RLY_FUNCTION.SAMP_ITUNE";
}

TEST(ConfigErrorList, TheValveInterfaceMustMatchItsChannelsOrBeUnused) {
  struct Case {
    const char* what;
    bool valveUsed;
    std::vector<std::pair<std::string, int>> set;  // booleans 0/1, function codes and selectors
    bool error;
  } cases[] = {
      {"nothing configured", false, {}, false},
      {"valve used, no interface signal expected", true, {}, false},
      {"relay 3 drives the valve, which is not used", false, {{relayFunction(3), 76}}, true},
      {"relay 8 drives the valve as expected", true,
       {{relayFunction(8), 76}, {"CNFG_TTV.TTV_DO_USED.IN", 1}}, false},
      {"relay expected, none drives it", true, {{"CNFG_TTV.TTV_DO_USED.IN", 1}}, true},
      {"function 77 alone is no interface relay", false, {{relayFunction(2), 77}}, false},
      {"second demand output without the valve", false, {{"AO_MUX.AO_FUNC_USED.SEL_1", 48}}, true},
      {"second demand configured, no output", true, {{"CNFG_TTV.TTV_DMD2_USED.IN", 1}}, true},
      {"limit switches as configured", true,
       {{instanceSheet("CNFG_BI.BI_02") + ".BI_FUNCTION.SAMP_ITUNE", 88}, {"CNFG_TTV.TTV_LIM_USED.IN", 1}}, false},
      {"feedback input without its setting", true, {{instanceSheet("CNFG_AI.AI_01") + ".FUN_NUM.SAMP_ITUNE", 40}}, true},
  };
  for (const Case& c : cases) {
    AppHarness app;
    runPasses(app, kR160, 20);
    app.setBool("CNFG_TTV.TTV_USED.IN", c.valveUsed);
    for (const auto& [name, value] : c.set) {
      if (name.find("SAMP_ITUNE") != std::string::npos || name.find("SEL_") != std::string::npos)
        app.setInt(name, value);
      else
        app.setBool(name, value != 0);
    }
    runPasses(app, kR160, 1);
    EXPECT_EQ(app.getBool("CNFG_CHK_TTV.IO_ERR.OR"), c.error) << c.what;
    EXPECT_EQ(entry(app, 132), c.error) << c.what << ": latched in the same pass";
  }
}

}  // namespace
