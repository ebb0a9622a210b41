// The configurable discrete inputs 2 to 20: their instance numbers and variables, the function
// taken only inside the configuration window and clamped to the list, and the list's texts and
// flags for every kind of function number.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "data/vartables.h"
#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

std::string channel(int n) {
  char name[16];
  std::snprintf(name, sizeof name, "CNFG_BI.BI_%02d", n);
  return name;
}
std::string pin(int n, const std::string& name) { return pinVariable(channel(n) + "." + name); }

// The service tool and the data logs know the inputs by these numbers; each holds 42 variables
// and starts with its own tag, usage and function request.
TEST(DiscreteInputTables, NineteenChannelsNumbered24To42WithTheirOwnDefaults) {
  AppHarness app;
  for (int n = 2; n <= 20; ++n) {
    const std::string ub = instanceSheet(channel(n));
    EXPECT_EQ(ub, "_ub" + std::to_string(22 + n)) << n;
    const DbugHdrEntry* sheet = sheetHeader(ub);
    ASSERT_NE(sheet, nullptr) << ub;
    EXPECT_EQ(sheet->last - sheet->first + 1, 42) << ub;
    EXPECT_EQ(pin(n, "FUNCT_C"), ub + ".FUNCT.IN");

    char tag[16];
    std::snprintf(tag, sizeof tag, "Contact BI%02d", n);
    EXPECT_EQ(app.getText(pin(n, "TAG_C")), tag);
    const char* usage = n == 2 ? "Reset Command" : n == 3 ? "Raise Speed" : n == 4 ? "Lower Speed" : "Not Used";
    EXPECT_EQ(app.getText(pin(n, "USAGE_C")), usage) << n;
    EXPECT_EQ(app.getInt(pin(n, "FUNCT_C")), n <= 4 ? n : 1) << n;
    char wizard[40];
    std::snprintf(wizard, sizeof wizard, "CNFG_BI.WIZFUN_BI_CH%02d.IN", n);
    EXPECT_EQ(app.getInt(wizard), n <= 3 ? n : 1) << n;
    EXPECT_EQ(app.getInt(ub + ".BI_FUNCTION.TUNE"), 1) << "nothing configured yet";
  }
}

// A configured number as an EE file may hold it: the list has 110 texts, numbers 33 .. 41 (external
// trips 2 to 10) are time-stamped, and only 1 and below are "not used".
TEST(DiscreteInputTables, TheFunctionListNamesNumbersOneTo110AndFlagsTheTimeStampedTrips) {
  AppHarness app;
  holdConfigWindow(app, false);  // outside the window the configured number stays as written
  const struct {
    int function;
    const char* text;
    bool used, stamped;
  } cases[] = {
      {1, "---Not Used---", false, false},        {2, "Reset Command", true, false},
      {20, "Casc Control Enable", true, false},   {26, "Spare 26", true, false},
      {32, "Controlled Shutdown(STOP)", true, false}, {33, "External Trip 2", true, true},
      {41, "External Trip 10", true, true},       {42, "External Alarm 1", true, false},
      {72, "Inlet Pressure Remote Setpoint Enable", true, false}, {89, "External Trip 11", true, false},
      {107, "Spare_107", true, false},            {110, "Spare_110", true, false},
      {111, "Not Used", true, false},             {0, "Not Used", false, false},
      {-1, "Not Used", false, false},
  };
  const std::string ub = instanceSheet(channel(9));
  for (const auto& c : cases) {
    app.setInt(ub + ".BI_FUNCTION.SAMP_ITUNE", c.function);
    runPasses(app, kR160, 1);
    EXPECT_EQ(app.getText(pin(9, "FUNCT_STRING_OUT")), c.text) << c.function;
    EXPECT_EQ(app.getInt(pin(9, "FUNCT_INT_OUT")), c.function);
    EXPECT_EQ(app.getBool(pin(9, "IS_USED_OUT")), c.used) << c.function;
    EXPECT_EQ(app.getBool(pin(9, "DI_TS_FUNC_RANGE_AND")), c.stamped) << c.function;
  }
}

// Input 5 asked for cascade control outside the window keeps its function; the window's sample
// pulse takes the request, clamped to the list, or the wizard's entry while the wizard is in use.
TEST(DiscreteInputConfiguration, TheFunctionFollowsTheRequestOnlyInTheWindowClampedToTheList) {
  AppHarness app;
  holdConfigWindow(app, false);
  app.setInt(pin(5, "FUNCT_C"), 20);
  runPasses(app, kR160, 4);
  EXPECT_EQ(app.getInt(instanceSheet(channel(5)) + ".BI_SW.I_SW"), 20) << "the request shows";
  EXPECT_EQ(app.getInt(pin(5, "FUNCT_INT_OUT")), 1);
  EXPECT_EQ(app.getText(pin(5, "FUNCT_STRING_OUT")), "---Not Used---");
  EXPECT_FALSE(app.getBool(pin(5, "IS_USED_OUT")));

  sampleConfiguration(app);
  EXPECT_EQ(app.getInt(pin(5, "FUNCT_INT_OUT")), 20);
  EXPECT_EQ(app.getText(pin(5, "FUNCT_STRING_OUT")), "Casc Control Enable");
  EXPECT_TRUE(app.getBool(pin(5, "IS_USED_OUT")));

  // Requests beyond the list, as an EE file may hold them, and the wizard's entry over the request.
  const struct {
    int request, wizard;
    bool wizardOn;
    int configured;
  } cases[] = {{0, 1, false, 1}, {200, 1, false, 110}, {9, 5, true, 5}, {9, 5, false, 9}};
  for (const auto& c : cases) {
    app.setInt(pin(7, "FUNCT_C"), c.request);
    app.setInt("CNFG_BI.WIZFUN_BI_CH07.IN", c.wizard);
    app.setBool("CNFG_WIZ.WIZARD.IN", c.wizardOn);
    sampleConfiguration(app);
    EXPECT_EQ(app.getInt(pin(7, "FUNCT_INT_OUT")), c.configured) << c.request << " " << c.wizard;
  }
}

}  // namespace
