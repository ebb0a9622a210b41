// The relay outputs of sheet CNFG_BO run through the harness in virtual time: the generated
// tables, the function and level texts, the level switch, inversion inside the configuration
// window, and forcing with manual relay control. The states come from their sources: "Control
// Status OK" (6) is always on, "Spare 33" follows its tunable; the level switch runs on the turbine
// speed. The calibration-mode flag is driven directly.
#include <gtest/gtest.h>

#include <string>

#include "data/vartables.h"
#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

int variableCount(const std::string& sheet) {
  const DbugHdrEntry* s = sheetHeader(sheet);
  return s == nullptr ? 0 : s->last - s->first + 1;
}

std::string relayName(int n) { return "CNFG_BO.RELAY_0" + std::to_string(n); }

struct RelayChannel : ::testing::Test {
  AppHarness app;
  std::string ub = instanceSheet(relayName(4));
  std::string var(const std::string& blockField) { return ub + "." + blockField; }

  // Past the power-up period, whose configuration window takes any entry.
  void SetUp() override { holdConfigWindow(app, false); }
  // The relay's function, or a level switch on signal `level`, as commissioning enters them.
  void configure(int function, bool levelSwitch = false, int level = 1) {
    app.setInt(var("RLY_FUNCT.IN"), function);
    app.setBool(var("USE_LVL_SW.IN"), levelSwitch);
    app.setInt(var("LVL_SW_FUNCT.IN"), level);
    sampleConfiguration(app);
  }
  // The state of function 33, the one a user sets by hand.
  void setSpare(bool on) { app.setBool("BO_MUX.SEL_STATES.IN_33", on); }
  // The energize command once the 10 ms half has seen the next 160 ms frame's results (they
  // reach it at the boundary after that frame).
  bool energised() {
    runPasses(app, kR160, 2);
    runPasses(app, kR10, 1);
    return app.getBool(var("ENERGIZE_CMD.B_NAME"));
  }
};

TEST(RelayTables, SevenChannelsNumbered43To49Of97VariablesWithTheirTagsAndDefaults) {
  AppHarness app;
  holdConfigWindow(app, false);
  for (int n = 2; n <= 8; ++n) {
    const std::string ub = instanceSheet(relayName(n));
    EXPECT_EQ(ub, "_ub" + std::to_string(41 + n)) << "relays 2 to 8 are instances 43 to 49";
    EXPECT_EQ(variableCount(ub), 97) << n;
    EXPECT_EQ(app.getText(ub + ".RLY_TAG.S_NAME"), "Relay 0" + std::to_string(n));
    // Relay 2 reports the summary alarm from the first power-up window on.
    EXPECT_EQ(app.getInt(pinVariable(relayName(n) + ".FUNCT_INT_OUT")), n == 2 ? 4 : 1) << n;
    EXPECT_EQ(app.getText(ub + ".STATUS_STRNG.S_NAME"), " De-energized ") << n;
  }
  EXPECT_EQ(app.getText("CNFG_BO.BO01_TAG.S_NAME"), "Relay 01");
  EXPECT_EQ(app.getInt("CNFG_BO.RLY_FUNCTION.SAMP_ITUNE"), 2);
  EXPECT_EQ(app.getReal("CNFG_BO.RELAY_02_FUNCT.OUT_1"), 4.0f);
}

// The three lists answer every number: their own entries, and "Not Used" outside them (0 and
// negative numbers included), with the in-use flags of relays 2 to 8 from the same number.
TEST_F(RelayChannel, FunctionAndLevelNumbersShowTheirTextsAndUse) {
  struct Case {
    const char* sampled;  // the sampled number the text follows
    const char* text;     // and the text shown
    int number;
    const char* expected;
    const char* used;  // RLY_USED output that is 1, or null
  } cases[] = {
      {"RLY_FUNCTION", "FUNCT_STRNG", 0, "Not Used", "LT"},
      {"RLY_FUNCTION", "FUNCT_STRNG", -1, "Not Used", "LT"},
      {"RLY_FUNCTION", "FUNCT_STRNG", 1, "--- Not Used ---", "EQ"},
      {"RLY_FUNCTION", "FUNCT_STRNG", 36, "Command from Modbus BW addresses", "GT"},
      {"RLY_FUNCTION", "FUNCT_STRNG", 48, "Manual Relay Control", "GT"},
      {"RLY_FUNCTION", "FUNCT_STRNG", 80, "Spare_80", "GT"},
      {"RLY_FUNCTION", "FUNCT_STRNG", 81, "Not Used", "GT"},
      {"RLY_LVL_FUNCT", "LVL_FUNCT_STRNG", 1, "--- Not Used ---", nullptr},
      {"RLY_LVL_FUNCT", "LVL_FUNCT_STRNG", 23, "Speed/Load Demand (S Demand)", nullptr},
      {"RLY_LVL_FUNCT", "LVL_FUNCT_STRNG", 35, "Spare_35", nullptr},
      {"RLY_LVL_FUNCT", "LVL_FUNCT_STRNG", 36, "Not Used", nullptr},
  };
  for (const Case& c : cases) {
    // Outside the configuration window the sampling blocks hold what they are given.
    app.setInt(var(std::string(c.sampled) + ".SAMP_ITUNE"), c.number);
    runPasses(app, kR160, 1);
    EXPECT_EQ(app.getText(var(std::string(c.text) + ".S_NAME")), c.expected) << c.sampled << " " << c.number;
    if (c.used != nullptr) {
      EXPECT_TRUE(app.getBool(var(std::string("RLY_USED.") + c.used))) << c.number;
    }
  }
  // Relay 1's list of 70: only 1 and 2 can be chosen, every number has its text.
  const struct {
    int number;
    const char* expected;
  } relay1[] = {{1, "--- Not Used ---"}, {2, "Summary Shutdown"}, {53, "Stage 2 in Full Manual"},
                {70, "spare70"},         {71, "Not Used"},         {0, "Not Used"}};
  for (const auto& c : relay1) {
    app.setInt("CNFG_BO.RLY_FUNCTION.SAMP_ITUNE", c.number);
    runPasses(app, kR160, 1);
    EXPECT_EQ(app.getText("CNFG_BO.RLY_FUN_STRG1.I_TO_STR"), c.expected) << c.number;
  }
}

TEST_F(RelayChannel, FunctionStatePicksTheRelayAndShowsItsState) {
  configure(6);
  EXPECT_EQ(app.getText(var("FUNCT_STRNG.S_NAME")), "Control Status OK");
  EXPECT_TRUE(energised());
  runPasses(app, kR160, 2);
  EXPECT_EQ(app.getText(var("STATUS_STRNG.S_NAME")), " Energized ");
  EXPECT_EQ(app.getInt(var("FDBK.MSG_SEL")), 1);
  configure(33);
  EXPECT_FALSE(energised());
  setSpare(true);
  EXPECT_TRUE(energised());
  setSpare(false);
  EXPECT_FALSE(energised());
  // Function 36 is the relay's own Modbus command.
  configure(36);
  EXPECT_FALSE(energised());
  app.setBool("MOD_RELAY.RELAY4_ON.IN_2", true);
  EXPECT_TRUE(energised());
  app.setBool("MOD_RELAY.RELAY5_ON.IN_2", true);
  app.setBool("MOD_RELAY.RELAY4_ON.IN_2", false);
  EXPECT_FALSE(energised());
}

// The level switch on actual speed, through its on and off levels in both directions.
TEST_F(RelayChannel, LevelSwitchHoldsBetweenItsLevels) {
  configure(1, true, 2);
  struct Step {
    float on, off, value;
    bool energised;
  } steps[] = {
      {60, 40, 50, false}, {60, 40, 60, true},  {60, 40, 50, true},  {60, 40, 40.5f, true},
      {60, 40, 40, false}, {60, 40, 59, false}, {40, 60, 50, false}, {40, 60, 40, true},
      {40, 60, 59, true},  {40, 60, 60, false}, {50, 50, 50, false}, {50, 50, 51, true},
      {50, 50, 50, false},
  };
  for (const Step& s : steps) {
    // New levels first, so that the value never meets the old ones.
    app.setReal(var("LVL_ON.IN"), s.on);
    app.setReal(var("LVL_OFF.IN"), s.off);
    runPasses(app, kR160, 2);
    setTurbineSpeed(app, s.value);
    EXPECT_EQ(energised(), s.energised) << s.on << "/" << s.off << " at " << s.value;
    EXPECT_EQ(app.getBool(var("LSW_CALC.B_OUT_2")), s.on < s.off) << s.on << "/" << s.off;
  }
  // No level signal chosen: the switch stays off, whatever the value.
  configure(1, true, 1);
  app.setReal("BO_MUX.SEL_LSW.IN_1", 100.0f);
  runPasses(app, kR80, 1);
  EXPECT_FALSE(energised());
}

// Relays 2 to 8 take a new inversion in the short configuration window only; relay 1 in the
// power-up period of 20 s as well.
TEST_F(RelayChannel, InversionIsTakenOverOnlyInsideItsWindow) {
  configure(33);
  setSpare(true);
  app.setBool(var("INVERT.IN"), true);
  app.setBool("CNFG_BO.INVERT_RELAY.IN", true);
  EXPECT_TRUE(energised());
  EXPECT_TRUE(app.getBool(var("INVERT.B_NAME")));
  EXPECT_FALSE(app.getBool(var("INVERTED.LATCH")));
  EXPECT_TRUE(app.getBool("CNFG_BO.INVERTED.LATCH"));

  // After the power-up period relay 1 keeps what it has until the I/O is locked.
  while (app.getBool("VORNTARN_IO.IOLOCK_PWRUP.OR")) runPasses(app, kR160, 1);
  app.setBool("CNFG_BO.INVERT_RELAY.IN", false);
  runPasses(app, kR160, 2);
  EXPECT_TRUE(app.getBool("CNFG_BO.INVERTED.LATCH"));

  holdConfigWindow(app, true);
  EXPECT_FALSE(energised());
  EXPECT_TRUE(app.getBool(var("INVERTED.LATCH")));
  EXPECT_FALSE(app.getBool("CNFG_BO.INVERTED.LATCH"));
  holdConfigWindow(app, false);
}

// Forcing needs calibration mode, except under manual relay control, which holds it on; the end
// of forcing returns the forced state to de-energised while the off-delay still runs.
TEST_F(RelayChannel, ForcingAndManualRelayControl) {
  configure(33);
  app.setBool(var("INVERT.IN"), true);
  holdConfigWindow(app, true);
  holdConfigWindow(app, false);
  ASSERT_TRUE(energised());  // inverted

  app.setBool(var("ENA_FORCING.IN"), true);
  EXPECT_TRUE(energised());
  EXPECT_FALSE(app.getBool(var("FRC_ENBLD.LATCH_R"))) << "outside calibration mode";
  ASSERT_TRUE(setCalibrationMode(app, true));
  EXPECT_FALSE(energised()) << "the forced state is not inverted";
  EXPECT_TRUE(app.getBool(var("FRC_ENBLD.LATCH_R")));
  app.setInt(var("FORCE_PROTECT.TUNE"), 1);
  EXPECT_TRUE(energised());
  app.setBool(var("ENA_FORCING.IN"), false);
  app.setBool(var("DIS_FORCING.IN"), true);
  EXPECT_TRUE(energised()) << "unforced, inverted";
  EXPECT_FALSE(app.getBool(var("FRC_ENBLD.LATCH_R")));
  EXPECT_EQ(app.getInt(var("FORCE_PROTECT.TUNE")), 0) << "cleared as forcing ended";
  app.setBool(var("DIS_FORCING.IN"), false);
  ASSERT_TRUE(setCalibrationMode(app, false));

  // Manual relay control: forcing on at once, outside calibration mode and against a disable.
  app.setBool(var("DIS_FORCING.IN"), true);
  configure(48);
  EXPECT_TRUE(app.getBool(var("FRC_ENBLD.LATCH_R")));
  app.setInt(var("FORCE_PROTECT.TUNE"), 1);
  EXPECT_TRUE(energised());
  app.setInt(var("FORCE_PROTECT.TUNE"), 0);
  EXPECT_FALSE(energised());
  app.setInt(var("FORCE_PROTECT.TUNE"), 1);
  // Another function ends forcing in the pass that samples it, and clears the forced state.
  configure(33);
  EXPECT_FALSE(app.getBool(var("FRC_ENBLD.LATCH_R")));
  EXPECT_EQ(app.getInt(var("FORCE_PROTECT.SAMP_ITUNE")), 0);
  app.setBool(var("DIS_FORCING.IN"), false);
}

}  // namespace
