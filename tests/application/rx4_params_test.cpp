// A CAN actuator unit's parameter objects and operating mode: the values it reports turned into
// engineering values, the sampled tunables that mirror its settings, the raw values written back,
// and the operating-mode number and texts. The unit's read lists and the supervision flags of
// other parts are driven by name.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/application/app_clock.h"
#include "tests/application/rx4_units.h"
#include "tests/application/held_values.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;
using namespace rx4units;


// Enough 160 ms passes for a value set now to cross the frame boundary and meet a rising sample.
void settle(AppHarness& app) { runPasses(app, kR160, 3); }

// A controller in service: its load is measured, so network A is no simulation and each unit's
// demand input mode is the one the unit reports.
void inService(AppHarness& app) { app.setInt("_MASTER._SYS_INFO.M_TOT_LOAD", 35); }

// R1 as the unit's objects define it: the product in double precision, rounded once.
float scaled(double raw, double factor) { return static_cast<float>(raw * factor); }

TEST(Rx4Params, ReadBacksConvertAndReturnThroughTheTunables) {
  AppHarness app;
  HeldValues held(app);
  inService(app);
  held.hold(kEnables[0], true);
  held.hold(kEnables[4], true);
  for (const std::string u : {"_ub164", "_ub168"}) {
    SCOPED_TRACE(u);
    app.setInt(u + ".GRP1_16VALS.I_OUT_30", 409);
    app.setInt(u + ".ID2419.IOUT", 19200);
    app.setInt(u + ".GRP1_16VALS.I_OUT_17", 409);
    app.setInt(u + ".GRP1_32VALS.I_OUT_5", 8389261);
    app.setInt(u + ".GRP1_16VALS.I_OUT_16", 80);
    app.setReal(u + ".GRP2_32VALS.A_OUT_2", 188.5f);
    app.setInt(u + ".GRP1_16VALS.I_OUT_25", 1);
    app.setInt(u + ".GRP0_VALS.I_OUT_3", 16777217);
    app.setInt(u + ".GRP0_VALS.I_OUT_8", 16777217);
    app.setInt(u + ".GRP1_8VALS.I_OUT_13", 1);
    settle(app);
    // Formed in double precision: in float32 several of these would be one step off.
    EXPECT_EQ(app.getReal(u + ".ID2400_CALC.A_OUT_1"), scaled(409, 0.00610352));
    EXPECT_FLOAT_EQ(app.getReal(u + ".ID2400_CALC.A_OUT_1"), 2.4963398f);
    EXPECT_EQ(app.getReal(u + ".ID2419_CALC.A_OUT_1"), static_cast<float>(19200 * 0.015625 - 273.15));
    // Round trips: 409 counts come back as 409, 80 as 80, 188.5 as 188.5, and 0x2462's 8389261 as
    // read while its tunable holds its sample, not 12 counts low.
    EXPECT_EQ(app.getInt(u + ".ID24DB_VAL.I_OUT_1"), 409);
    EXPECT_EQ(app.getInt(u + ".ID2462_VAL.I_OUT_1"), 8389261);
    EXPECT_EQ(app.getReal(u + ".ID24D9_TUNE.TUNE"), 5.0f);
    EXPECT_EQ(app.getInt(u + ".ID24D9_VAL.I_OUT_1"), 80);
    EXPECT_FLOAT_EQ(app.getReal(u + ".ID24DA_CALC.A_OUT_1"), 12.98765f);
    EXPECT_EQ(app.getReal(u + ".ID24DA_VAL.A_OUT_1"), 188.5f);
    // The run enable reads inverted and is written inverted again.
    EXPECT_FALSE(app.getBool(u + ".ID24AE_CALC.B_OUT_1"));
    EXPECT_FALSE(app.getBool(u + ".ID24AE_TUNE.SAMP_BTUNE"));
    EXPECT_EQ(app.getInt(u + ".ID24AE_VAL.I_NAME"), 1);
    // A part number shows as a real, a revision number stays whole.
    EXPECT_EQ(app.getReal(u + ".ID2497_CALC.A_OUT_1"), 16777216.0f);
    EXPECT_EQ(app.getInt(u + ".ID2498_CALC.I_OUT_1"), 16777217);
    EXPECT_TRUE(app.getBool(u + ".ID2523_CALC.B_OUT_1"));
  }

  // A real read-back that is no number reads 0 and latches the alarm (the store would take it back
  // to 0 itself: it is held in its place).
  held.hold("_ub164.GRP2_32VALS.A_OUT_8", 1.0f / 0.0f);
  settle(app);
  EXPECT_EQ(app.getReal("_ub164.ID24D1_CALC.A_OUT_1"), 0.0f);
  EXPECT_TRUE(app.getBool("_ub164.ID24D1_CALC.ALM"));
  held.hold("_ub164.GRP2_32VALS.A_OUT_8", 3.0f);
  settle(app);
  EXPECT_EQ(app.getReal("_ub164.ID24D1_CALC.A_OUT_1"), 3.0f);
  EXPECT_TRUE(app.getBool("_ub164.ID24D1_CALC.ALM"));
}

TEST(Rx4Params, PositionsFeedbackAndTemperaturesPerUnit) {
  AppHarness app;
  HeldValues held(app);
  inService(app);
  for (const char* e : kEnables) held.hold(e, true);
  runPasses(app, kR160, 1);
  const struct {
    std::int32_t raw;
    float position;
    std::int32_t clamped, valid;
  } cases[] = {{16384, 100.00007f, 16384, 1}, {16400, 100.00007f, 16384, 1}, {16401, 0.0f, 16384, 0}, {-5, 0.0f, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    for (const char* u : {"_ub165", "_ub166", "_ub167"}) app.setInt(std::string(u) + ".ID2423.IOUT", c.raw);
    runPasses(app, kR160, 1);
    for (const char* unit : {"_ub165", "_ub166", "_ub167"}) {
      const std::string u = unit;
      EXPECT_FLOAT_EQ(app.getReal(u + ".ID2423_CALC.A_OUT_1"), c.position) << u;
      EXPECT_EQ(app.getInt(u + ".ID2423_CALC.I_OUT_1"), c.clamped) << u;
      EXPECT_EQ(app.getInt(u + ".ID2423_CALC.I_OUT_2"), c.valid) << u;
    }
  }
  // The outer pins are the inner variables.
  const struct {
    const char* outer;
    const char* inner;
  } pins[] = {{"RX4_DATA.UNIT3.POS_FDBK2", "_ub166.ID2423_CALC.A_OUT_1"},
              {"RX4_DATA.UNIT4.SERVO_TEMP", "_ub167.ID2419_CALC.A_OUT_1"},
              {"RX4_DATA.UNIT1.MAXSTOP_ADJ_IN", "_ub164.ID24D1_TUNE.TUNE"},
              {"RX4_DATA.UNIT2.RSTRT_SDO_IN", "_ub165.RSTRT_SDO.IN"},
              {"RX4_DATA.UNIT2.OP_MODE_STR", "_ub165.OPMODE_STR.I_TO_STR"},
              {"RX4_DATA.UNIT9.CAN_NODE_ID", "_ub168.RX4_NODE.I_NAME"}};
  for (const auto& p : pins) {
    ASSERT_NE(variableAddress(p.inner), nullptr) << p.inner;
    EXPECT_EQ(variableAddress(p.outer), variableAddress(p.inner)) << p.outer;
  }
}

TEST(Rx4Params, TheFirstSampleTakesZerosWithinTheEntryLimits) {
  AppHarness app;
  HeldValues held(app);
  inService(app);
  held.hold(kEnables[0], true);
  held.hold(kEnables[1], true);
  settle(app);
  EXPECT_EQ(app.getReal("_ub164.ID2462_TUNE.TUNE"), 30.0f);
  EXPECT_EQ(app.getReal("_ub164.ID24D9_TUNE.TUNE"), 2.0f);
  EXPECT_EQ(app.getReal("_ub164.ID24E1_TUNE.TUNE"), 10.0f);
  EXPECT_EQ(app.getInt("_ub164.ID245B_TUNE.TUNE"), 0);
  AllRgExecutedwMMM = 1;  // every group has run: the tunables are held to their limits
  runPasses(app, kR160, 1);
  EXPECT_TRUE(app.getBool("_ub164.ID24E0_TUNE.LIMITED"));  // on its lower limit
  EXPECT_EQ(app.getInt("_ub164.ID24E0_VAL.I_OUT_1"), 1638);
  EXPECT_EQ(app.getInt("_ub164.ID24DC_VAL.I_OUT_1"), static_cast<std::int32_t>(static_cast<double>(0.001f) / 2.77777e-08));

  // The feedback mode: every unit takes and holds 0 .. 3, each mode a unit may report, so that its
  // 0 (which I_COMPARE1 tests for) and its 3 are written back as they are; limited at either end.
  const struct {
    std::int32_t reported, held;
  } modes[] = {{3, 3}, {-1, 0}, {0, 0}, {2, 2}, {4, 3}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.reported);
    for (const std::string u : {"_ub164", "_ub165"}) app.setInt(u + ".GRP1_16VALS.I_OUT_20", m.reported);
    settle(app);
    for (const std::string u : {"_ub164", "_ub165"}) {
      EXPECT_EQ(app.getInt(u + ".ID2473_TUNE.SAMP_ITUNE"), m.held) << u;
      EXPECT_EQ(app.getInt(u + ".ID2473_VAL.I_NAME"), m.held) << u;
      EXPECT_EQ(app.getBool(u + ".ID2473_TUNE.LIMITED"), m.held == 0 || m.held == 3) << u;
    }
  }
  for (const std::string u : {"_ub164", "_ub165"}) {
    EXPECT_EQ(app.getInt(u + ".ID2473_TUNE.LO_LIM_OUT"), 0) << u;
    EXPECT_EQ(app.getInt(u + ".ID2473_TUNE.HI_LIM_OUT"), 3) << u;
  }
}

TEST(Rx4Params, WhileTuningIsPermittedTheEnteredValueStays) {
  AppHarness app;
  HeldValues held(app);
  inService(app);
  held.hold(kEnables[0], true);
  app.setInt("_ub164.GRP1_16VALS.I_OUT_22", 1000);
  settle(app);
  EXPECT_EQ(app.getInt("_ub164.ID24D3_VAL.I_OUT_1"), 1000);

  held.hold("_ub164.TUNING_PERM.B_NAME", true);
  settle(app);
  EXPECT_EQ(passesWith(app, kR160, 4, "_ub164.SAMP_TRIG.B_NAME"), 0);
  app.setReal("_ub164.ID24D3_TUNE.TUNE", 12.5f);
  app.setInt("_ub164.GRP1_16VALS.I_OUT_22", 500);
  settle(app);
  EXPECT_EQ(app.getInt("_ub164.ID24D3_VAL.I_OUT_1"), 2048);
  EXPECT_EQ(app.getReal("_ub164.ID24D3_CALC.A_OUT_1"), scaled(500, 0.00610352));
  EXPECT_EQ(app.getReal("_ub164.ID24D3_TUNE.TUNE"), 12.5f);

  // Tuning ends: the unit's value replaces the entry at the next sample.
  held.release("_ub164.TUNING_PERM.B_NAME", false);
  settle(app);
  EXPECT_EQ(app.getInt("_ub164.ID24D3_VAL.I_OUT_1"), 500);

  // The test switch holds the pulse at 1: one sample where it rises, none after.
  app.setBool("_ub164.TEST_OR.IN_1", true);
  settle(app);
  app.setInt("_ub164.GRP1_16VALS.I_OUT_22", 700);
  settle(app);
  EXPECT_EQ(passesWith(app, kR160, 4, "_ub164.SAMP_TRIG.B_NAME"), 4);
  EXPECT_EQ(app.getInt("_ub164.ID24D3_VAL.I_OUT_1"), 500);
}

// The conditions of the operating mode, set on unit 2 by name; the demand input mode arrives as
// the unit reports it and is sampled into its tunable.
struct ModeCase {
  const char* what;
  bool startup, spring, run, secondary, shutdown, calib, pdoFault;
  std::int32_t demandMode, mode;
  const char* text;
};

TEST(Rx4Params, TheHighestTrueConditionGivesTheOperatingMode) {
  AppHarness app;
  HeldValues held(app);
  inService(app);
  held.hold(kEnables[1], true);
  // Past the power-up period, in which a unit on a CAN demand has its tuning permitted.
  holdConfigWindow(app, false);
  const std::string u = "_ub165.";
  const ModeCase cases[] = {
      {"none", false, false, false, false, false, false, false, 9, 0, "Not Available"},
      {"startup only", true, false, false, false, false, false, false, 9, 1, "Startup/Initialize Mode"},
      {"spring check", true, true, false, false, false, false, false, 9, 2, "Spring Check Test"},
      {"primary", false, false, true, false, false, false, false, 9, 3, "Run Mode - Using Primary Dmd"},
      {"backup", false, false, true, true, false, false, false, 5, 4, "Run Mode - Using Backup Dmd"},
      {"analog only", false, false, true, true, false, false, false, 4, 5, "Run Mode - Using AIN Dmd only"},
      {"shutdown over run", false, false, true, false, true, false, false, 9, 6, "RX-4 is Shutdown"},
      {"calibration over shutdown", true, false, true, false, true, true, false, 9, 7, "Configure/Calibration Mode"},
      {"link lost over all", true, true, true, true, true, true, true, 4, 8, "Not Available - CAN Comm Fault"},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.what);
    held.hold(u + "STARTUP.B_NAME", c.startup);
    held.hold(u + "SPRING_CHK.B_NAME", c.spring);
    held.hold(u + "RUN_MODE.B_NAME", c.run);
    held.hold(u + "USING_SECDMD.B_NAME", c.secondary);
    held.hold(u + "UNIT_SD.OR", c.shutdown);
    held.hold(u + "CALIBMODE.AND", c.calib);
    held.hold(u + "PDO_FLT.OR", c.pdoFault);
    app.setInt(u + "GRP1_16VALS.I_OUT_13", c.demandMode);
    settle(app);
    EXPECT_EQ(app.getInt(u + "ID245B_TUNE.SAMP_ITUNE"), c.demandMode);
    EXPECT_EQ(app.getInt(u + "OP_MODE.I_NAME"), c.mode);
    EXPECT_EQ(app.getInt(u + "STATUS.INT_SEL"), c.mode);
    EXPECT_EQ(app.getText(u + "OPMODE_STR.I_TO_STR"), c.text);
    EXPECT_EQ(app.getBool(u + "DMDMODE_CHK.LT"), c.demandMode < 5);
    EXPECT_EQ(app.getBool(u + "DMDMODE_CHK.EQ"), c.demandMode == 5);
    EXPECT_EQ(app.getBool(u + "DMDMODE_CHK.GT"), c.demandMode > 5);
  }
  // On a simulated network the demand mode is the test tunable's 12.
  held.hold(u + "NETSIM_MODE.B_NAME", true);
  settle(app);
  EXPECT_EQ(app.getInt(u + "ID245B_TUNE.SAMP_ITUNE"), 12);
}

TEST(Rx4Params, RevisionLettersStateTextsAndIdentity) {
  AppHarness app;
  HeldValues held(app);
  inService(app);
  held.hold(kEnables[2], true);
  const std::string u = "_ub166.";
  const struct {
    std::int32_t revision;
    const char* letters;
    std::int32_t state;
    const char* stateText;
  } cases[] = {{1, "-", 1, "STARTUP"}, {27, "Z", 9, "CSD_SERVO"}, {31, "AD", 4, "ANALOG_DMD"},
               {0, "none", 0, "None"},  {32, "none", 10, "None"},   {-1, "none", -1, "None"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.revision);
    app.setInt(u + "GRP0_VALS.I_OUT_8", c.revision);
    app.setInt(u + "GRP0_VALS.I_OUT_9", c.revision);
    app.setInt(u + "ID241D.IOUT", c.state);
    settle(app);
    EXPECT_EQ(app.getText(u + "RX4_ACT_REV.S_NAME"), c.letters);
    EXPECT_EQ(app.getText(u + "RX4_SERV_REV.S_NAME"), c.letters);
    EXPECT_EQ(app.getText(u + "OPER_MODE.I_TO_STR"), c.stateText);
  }
  app.setInt(u + "GRP0_VALS.I_OUT_2", 123456);
  app.setInt(u + "GRP1_32VALS.I_OUT_10", 10000);
  app.setInt(u + "GRP0_VALS.I_OUT_7", 4);
  settle(app);
  EXPECT_EQ(app.getReal(u + "RX4_DRVR_SN.A_NAME"), 123456.0f);
  EXPECT_EQ(app.getReal(u + "RXU_FDBK1_MA.A_NAME"), scaled(10000, 0.00097578));
  EXPECT_EQ(app.getText(u + "RX4_DRVR_REV.S_NAME"), "C");
  // Each unit copies its own node id.
  const struct {
    const char* pin;
    std::int32_t node;
  } nodes[] = {{"_ub164.RX4_NODE.I_NAME", 1}, {"_ub165.RX4_NODE.I_NAME", 2}, {"_ub168.RX4_NODE.I_NAME", 9}};
  for (const auto& n : nodes) EXPECT_EQ(app.getInt(n.pin), n.node) << n.pin;
}

TEST(Rx4Params, ADisabledUnitHoldsItsParametersButKeepsItsWords) {
  AppHarness app;
  HeldValues held(app);
  inService(app);
  held.hold(kEnables[3], true);
  const std::string u = "_ub167.";
  app.setInt(u + "GRP1_16VALS.I_OUT_19", 8192);
  settle(app);
  const float gain = app.getReal(u + "ID24E1_TUNE.TUNE");
  EXPECT_EQ(app.getInt(u + "ID24E1_VAL.I_OUT_1"), 8192);
  EXPECT_EQ(app.getInt(u + "ID2469_CALC_WR.I_OUT"), 1);  // automatic dump valve mode at start

  held.hold(kEnables[3], false);
  settle(app);
  app.setInt(u + "GRP1_16VALS.I_OUT_19", 4096);
  held.hold(u + "MANUL_MODE.LATCH", true);
  held.hold(u + "SAVE_OS.ONE_SHOT", true);
  settle(app);
  EXPECT_EQ(app.getReal(u + "ID24E1_TUNE.TUNE"), gain);
  EXPECT_EQ(app.getInt(u + "ID24E1_VAL.I_OUT_1"), 8192);
  EXPECT_EQ(app.getReal(u + "ID24E1_CALC.A_OUT_1"), scaled(8192, 0.00610352));
  // The state and command words keep following their sources.
  EXPECT_EQ(app.getInt(u + "ID246A_CALC_WR.I_OUT"), 1);
  EXPECT_EQ(app.getInt(u + "ID249E_CMD.I_OUT"), 1);
}

}  // namespace
