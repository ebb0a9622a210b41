// The CAN actuator units' 80 ms part as the operator and the unit drive it: the momentary commands,
// the configuration request, the calibration start, the tuning permission, the state and demand
// decoding and the watch over the parameter groups.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/application/app_clock.h"
#include "tests/application/rx4_units.h"
#include "tests/application/held_values.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;
using namespace rx4units;


struct Rx4Unit : ::testing::Test {
  AppHarness app;
  std::string unit = "_ub164";

  std::string at(const std::string& name) const { return unit + "." + name; }
  bool flag(const std::string& name) { return app.getBool(at(name)); }
  void command(const std::string& input, bool value = true) { serviceWrite(app, unit, input, value); }
  void pass(int n = 1) { runPasses(app, kR80, n); }
  // Inputs of slower groups reach the 80 ms pieces at the next boundary of their group.
  void settle() { runPasses(app, kR160, 2); }
  // A unit out of calibration mode at start-up reads as one leaving it: the 1 s exit pulse ends
  // any configuration request until it has run out.
  void pastStartUp() {
    runPasses(app, kR160, 10);
    for (const char* u : kUnits) ASSERT_FALSE(app.getBool(std::string(u) + ".EXIT_CAL_OS.ONE_SHOT")) << u;
  }
};

// --- Momentary commands --------------------------------------------------------------------------

TEST_F(Rx4Unit, CommandsHoldForTheirTimeThenClearThemselves) {
  const struct {
    const char* input;
    const char* output;
    int passes;
  } cases[] = {
      {"OPERATE_CMDS.IN_4", "OPERATE_CMDS.OUT_4", timerPasses(1.0f, 0.08f)},  // 13
      {"DUMPV_CMDS.IN_2", "DUMPV_CMDS.OUT_2", timerPasses(1.0f, 0.08f)},
      {"ACAL_CMDS.IN_4", "ACAL_CMDS.OUT_4", timerPasses(2.0f, 0.08f)},  // 25
  };
  for (const char* u : kUnits) {
    unit = u;
    for (const auto& c : cases) {
      SCOPED_TRACE(at(c.input));
      command(c.input);
      EXPECT_EQ(passesWith(app, kR80, c.passes + 3, at(c.output)), c.passes);
      EXPECT_FALSE(flag(c.input));
    }
  }
  EXPECT_EQ(timerPasses(1.0f, 0.08f), 13);
  EXPECT_EQ(timerPasses(2.0f, 0.08f), 25);

  // Withdrawn early: output and input both clear in the next pass.
  command("OPERATE_CMDS.IN_4");
  pass(3);
  EXPECT_TRUE(flag("OPERATE_CMDS.OUT_4"));
  command("OPERATE_CMDS.IN_4", false);
  pass();
  EXPECT_FALSE(flag("OPERATE_CMDS.OUT_4"));
  EXPECT_FALSE(flag("OPERATE_CMDS.IN_4"));
}

TEST_F(Rx4Unit, WhichCommandsStartAWrite) {
  const struct {
    const char* input;
    bool enableWrites;  // CNFG_WR.IN_2
    bool anyCalCmd;
  } cases[] = {
      {"ACAL_CMDS.IN_2", true, false},  // configuration disable is not one
      {"ACAL_CMDS.IN_1", true, true},
      {"ACAL_CMDS.IN_1", false, false},
      {"ACAL_CMDS.IN_7", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    app.setBool(at("CNFG_WR.IN_2"), c.enableWrites);
    command(c.input);
    pass();
    EXPECT_EQ(flag("ANY_CALCMD.OR"), c.anyCalCmd);
    command(c.input, false);
    pass();
  }

  // The partial stroke test alone writes nothing; a dump-valve command applies 1 s into its pulse.
  command("DUMPV_CMDS.IN_3");
  EXPECT_EQ(passesWith(app, kR80, 20, at("DV_CMDS_OS.ONE_SHOT")), 0);
  command("DUMPV_CMDS.IN_4");
  const int pulse = passesWith(app, kR80, 30, at("DV_CMDS_OS.ONE_SHOT"));
  EXPECT_GE(pulse, timerPasses(1.5f, 0.08f));
  EXPECT_LE(pulse, timerPasses(1.5f, 0.08f) + 1);
  command("DUMPV_CMDS.IN_5");
  int applied = 0, first = 0;
  for (int k = 1; k <= 30; ++k) {
    pass();
    if (flag("DV_APPLY.DELAY")) {
      ++applied;
      if (first == 0) first = k;
      EXPECT_TRUE(flag("DV_CMDS_OS.ONE_SHOT")) << "drops with the pulse";
    }
  }
  EXPECT_EQ(first, timerPasses(1.0f, 0.08f) + 1);
  EXPECT_GT(applied, 0);
}

// --- Configuration request ---------------------------------------------------------------------------

TEST_F(Rx4Unit, ConfigurationIsRequestedOnlyWhileTheUnitIsIsolated) {
  const char* const nodeSheets[] = {"RX4_DATA_N1", "RX4_DATA_N2", "RX4_DATA_N3", "RX4_DATA_N4", nullptr};
  HeldValues held(app);  // the shutdown command is the 10 ms part's
  pastStartUp();
  for (int i = 0; i < 5; ++i) {
    unit = kUnits[i];
    SCOPED_TRACE(unit);
    command("ACAL_CMDS.IN_1");
    pass();
    EXPECT_TRUE(flag("ACAL_CMDS.OUT_1"));
    EXPECT_FALSE(flag("CNFG_EN.AND"));
    EXPECT_FALSE(flag("CNFG_ENBL_RQST.LATCH_R"));

    // Told to shut down: the command held from before now sets the request, in the same pass.
    held.hold(at("CAN_SD_CMD.B_NAME"), true);
    pass();
    EXPECT_TRUE(flag("CNFG_ENBL_RQST.LATCH_R"));
    if (nodeSheets[i] != nullptr) {
      EXPECT_TRUE(app.getBool(std::string(nodeSheets[i]) + ".GOTO_CNFG.B_NAME"));
    }
    // The shutdown command falling does not end it.
    held.hold(at("CAN_SD_CMD.B_NAME"), false);
    pass(30);
    EXPECT_TRUE(flag("CNFG_ENBL_RQST.LATCH_R"));

    // Disable wins over a still held enable, in the pass of the command.
    app.setBool(at("CAL_ISO.IN_3"), true);
    command("ACAL_CMDS.IN_1");
    command("ACAL_CMDS.IN_2");
    pass();
    EXPECT_TRUE(flag("CNFG_EN.AND"));
    EXPECT_FALSE(flag("CNFG_ENBL_RQST.LATCH_R"));
    command("ACAL_CMDS.IN_2", false);
    pass();
    EXPECT_TRUE(flag("CNFG_ENBL_RQST.LATCH_R")) << "isolation forced by the tunable";

    // The disable tunable keeps it off whatever the commands.
    app.setBool(at("ACAL_DIS.IN_5"), true);
    pass();
    EXPECT_FALSE(flag("CNFG_ENBL_RQST.LATCH_R"));
    command("ACAL_CMDS.IN_1");
    pass(2);
    EXPECT_FALSE(flag("CNFG_ENBL_RQST.LATCH_R"));
    app.setBool(at("ACAL_DIS.IN_5"), false);
    app.setBool(at("CAL_ISO.IN_3"), false);
    command("ACAL_CMDS.IN_1", false);
    pass();
  }
}

TEST_F(Rx4Unit, UnitOneIsIsolatedInCalibrationMode) {
  app.setBool("RX4_DATA_N1.N1_CALMODE.CTRL", true);
  app.setBool("RX4_DATA_N1.N1_CALMODE.NO", true);
  pastStartUp();
  command("ACAL_CMDS.IN_1");
  pass();
  EXPECT_TRUE(flag("IN_CALMODE.B_NAME"));
  EXPECT_TRUE(flag("CAL_ISO.OR"));
  EXPECT_TRUE(flag("CNFG_ENBL_RQST.LATCH_R"));
  EXPECT_FALSE(app.getBool("_ub168.IN_CALMODE.B_NAME")) << "unit 9 has no calibration mode";
}

TEST_F(Rx4Unit, SaveOrRevertEndsTheRequestAfterThreeAndAHalfSeconds) {
  for (const char* exitCommand : {"ACAL_CMDS.IN_5", "ACAL_CMDS.IN_6"}) {
    SCOPED_TRACE(exitCommand);
    app.setBool(at("CAL_ISO.IN_3"), true);
    command("ACAL_CMDS.IN_1");
    pass(timerPasses(2.0f, 0.08f) + 1);  // the enable command has cleared itself
    ASSERT_TRUE(flag("CNFG_ENBL_RQST.LATCH_R"));
    const std::string pulse = exitCommand == std::string("ACAL_CMDS.IN_5") ? "SAVE_OS.ONE_SHOT" : "REVERT_OS.ONE_SHOT";
    command(exitCommand);
    int pulsed = 0, dropped = 0;
    std::vector<std::int32_t> countdown{3};  // whole seconds left of the delay
    for (int k = 1; k <= 60; ++k) {
      pass();
      pulsed += flag(pulse) ? 1 : 0;
      if (dropped == 0 && !flag("CNFG_ENBL_RQST.LATCH_R")) {
        dropped = k;
        EXPECT_TRUE(flag("DIS_CNFGDLY.DELAY"));
      }
      const std::int32_t left = app.getInt(at("DIS_CNFGDLY.R_TIME"));
      if (k <= 45 && left != countdown.back()) countdown.push_back(left);
    }
    EXPECT_EQ(pulsed, 51);
    EXPECT_EQ(dropped, 45);
    EXPECT_EQ(countdown, (std::vector<std::int32_t>{3, 2, 1, 0}));
    EXPECT_FALSE(flag("ACAL_DIS.OR"));
  }
}

// --- Automatic calibration -----------------------------------------------------------------------------

TEST_F(Rx4Unit, CalibrationStartsOnlyOnARequestedUnitReadyForIt) {
  HeldValues held(app);
  held.hold(kEnables[0], true);
  app.setInt(at("ID241F.IOUT"), 9);  // ready for calibration
  settle();

  // Not requested: the start pulse alone.
  command("ACAL_CMDS.IN_3");
  int pulse = 0;
  for (int k = 0; k < 50; ++k) {
    pass();
    pulse += flag("ACAL_OS.ONE_SHOT") ? 1 : 0;
    EXPECT_FALSE(flag("SET_PS_B1.AND"));
    EXPECT_FALSE(flag("ACAL_STRTD.LATCH_R"));
  }
  EXPECT_EQ(pulse, 38);

  app.setBool(at("CAL_ISO.IN_3"), true);
  command("ACAL_CMDS.IN_1");
  pass(timerPasses(2.0f, 0.08f) + 1);
  ASSERT_TRUE(flag("CNFG_ENBL_RQST.LATCH_R"));
  command("ACAL_CMDS.IN_3");
  int sent = 0, started = 0;
  for (int k = 1; k <= 50; ++k) {
    pass();
    sent += flag("SET_PS_B1.AND") ? 1 : 0;
    if (started == 0 && flag("ACAL_STRTD.LATCH_R")) started = k;
  }
  EXPECT_EQ(sent, 38);
  EXPECT_EQ(started, timerPasses(2.0f, 0.08f) + 1);  // 2.0 s into the pulse
  EXPECT_TRUE(flag("ACAL_STRTD.LATCH_R")) << "held past the pulse";

  command("ACAL_CMDS.IN_4");  // cancel
  pass();
  EXPECT_TRUE(flag("STOP_IT.OR"));
  EXPECT_FALSE(flag("ACAL_STRTD.LATCH_R"));
}

// --- Tuning permission -----------------------------------------------------------------------------------

TEST_F(Rx4Unit, TuningPermissionRunsOutAfterItsTime) {
  app.setReal(at("TRIG_OFF.DLY_TIME"), 30.0f);
  const int expiry = timerPasses(30.0f, 0.08f);
  command("OPERATE_CMDS.IN_4");
  pass();
  EXPECT_TRUE(flag("TUN_PERM.LATCH"));
  // A second enable command inside the time does not extend it.
  pass(100);
  command("OPERATE_CMDS.IN_4");
  pass(expiry - 100);
  EXPECT_TRUE(flag("TUN_PERM.LATCH"));
  pass();
  EXPECT_FALSE(flag("TUN_PERM.LATCH"));
  EXPECT_TRUE(flag("TRIG_OFF.DELAY"));

  // Granted again, it starts from 0; the disable command ends it at once.
  pass(2);
  command("OPERATE_CMDS.IN_4");
  pass(expiry);
  EXPECT_TRUE(flag("TUN_PERM.LATCH"));
  command("OPERATE_CMDS.IN_5");
  pass();
  EXPECT_FALSE(flag("TUN_PERM.LATCH"));
}

// The unit delay of the permission is seen by the whole 80 ms pass one pass late.
bool delayedInPass = false;
void readDelayInPiece57(int group, int piece) {
  if (group == kR80 && piece == 57)
    delayedInPass = *static_cast<const std::uint32_t*>(variableAddress("_ub164.RUN_P_ON.ZMINUS1_B")) != 0;
}

TEST_F(Rx4Unit, PermissionReachesItsUnitDelayAtTheEndOfThePass) {
  app.setPieceHook(readDelayInPiece57);
  command("OPERATE_CMDS.IN_4");
  pass();
  EXPECT_TRUE(flag("TUN_PERM.LATCH"));
  EXPECT_FALSE(delayedInPass);
  EXPECT_TRUE(flag("RUN_P_ON.ZMINUS1_B")) << "written by the frame's last piece";
  pass();
  EXPECT_TRUE(delayedInPass);
  app.setPieceHook(nullptr);
}

// --- Process state and status word -----------------------------------------------------------------------

TEST_F(Rx4Unit, ProcessStateDecodesIntoOneFlag) {
  HeldValues held(app);
  for (const char* enable : kEnables) held.hold(enable, true);
  settle();
  const struct {
    std::int32_t state;
    const char* flag;  // the one named flag, or none
    int output;        // the PSTATES output set, 0 for none
  } cases[] = {
      {0, "STARTUP.B_NAME", 2},     {4, "SPRING_CHK.B_NAME", 7}, {5, "RUN_MODE.B_NAME", 8},
      {6, "CYL_SHUTDOWN.B_NAME", 9}, {7, "PSTATE_S10.B_NAME", 10}, {9, "PSTATE_S12.OR", 12},
      {19, "CNFG_MODE.B_NAME", 22},  {25, nullptr, 28},            {26, nullptr, 0},
      {-1, nullptr, 0},
  };
  const char* const named[] = {"STARTUP.B_NAME",    "SPRING_CHK.B_NAME", "RUN_MODE.B_NAME", "CYL_SHUTDOWN.B_NAME",
                               "PSTATE_S10.B_NAME", "PSTATE_S12.OR",     "PSTATE_S13.OR",   "PSATE_S14.OR",
                               "CNFG_MODE.B_NAME"};
  for (const char* u : kUnits) {
    unit = u;
    for (const auto& c : cases) {
      SCOPED_TRACE(at("") + std::to_string(c.state));
      app.setInt(at("ID241F.IOUT"), c.state);
      pass();
      EXPECT_EQ(app.getInt(at("SYSTEM_STATE_.I_NAME")), c.state);
      for (int k = 1; k <= 28; ++k) EXPECT_EQ(flag("PSTATES.B_OUT_" + std::to_string(k)), k == c.output) << k;
      for (const char* n : named) EXPECT_EQ(flag(n), c.flag != nullptr && std::string(n) == c.flag) << n;
    }
  }
  // The forcing tunable shows configuration mode whatever the state.
  app.setBool(at("PSTATE_S22.IN_2"), true);
  pass();
  EXPECT_TRUE(flag("CNFG_MODE.B_NAME"));

  // A disabled unit keeps its decode; the state itself still shows.
  unit = "_ub165";
  app.setInt(at("ID241F.IOUT"), 5);
  pass();
  ASSERT_TRUE(flag("RUN_MODE.B_NAME"));
  held.hold(kEnables[1], false);
  settle();
  app.setInt(at("ID241F.IOUT"), 0);
  pass();
  EXPECT_EQ(app.getInt(at("SYSTEM_STATE_.I_NAME")), 0);
  EXPECT_TRUE(flag("RUN_MODE.B_NAME"));
  EXPECT_FALSE(flag("STARTUP.B_NAME"));
}

TEST_F(Rx4Unit, StatusWordOneGivesItsLowByte) {
  app.setInt(at("ID2417.IOUT"), 16 + 256 + 1024);
  pass();
  for (int k = 1; k <= 8; ++k) EXPECT_EQ(flag("STATUS1.B_OUT_" + std::to_string(k)), k == 5) << k;
  // Unit 9 shows its cylinder's limit switches, bits 6 and 7, under its pins.
  app.setInt("_ub168.ID2417.IOUT", 0xC0);
  pass();
  EXPECT_TRUE(app.getBool("_ub168.STATUS1.B_OUT_7"));
  EXPECT_TRUE(app.getBool("_ub168.STATUS1.B_OUT_8"));
  ASSERT_NE(variableAddress("_ub168.STATUS1.B_OUT_7"), nullptr);
  EXPECT_EQ(variableAddress("RX4_DATA.UNIT9.CYL_LOWLIM_SW"), variableAddress("_ub168.STATUS1.B_OUT_7"));
  EXPECT_EQ(variableAddress("RX4_DATA.UNIT9.CYL_HIGHLIM_SW"), variableAddress("_ub168.STATUS1.B_OUT_8"));
}

// --- Demand selection -------------------------------------------------------------------------------------

TEST_F(Rx4Unit, DemandModeSelectsPrimaryAndSecondary) {
  // The demands, the mode, the alarm latch and the link faults are the unit's other parts'.
  HeldValues held(app);
  held.hold(at("ID2431_CALC.A_OUT_1"), 11.0f);
  held.hold(at("ID2437_CALC.A_OUT_1"), 22.0f);
  held.hold(at("ID2400_CALC.A_OUT_1"), 33.0f);
  held.hold(at("DMD.A_NAME"), 44.0f);
  held.hold(at("OVRD1.AND"), true);  // analog input 1 faulted
  held.hold("RX4_DATA_N1.NTWFLT.DELAY", false);
  const struct {
    std::int32_t mode;
    bool canFault, netsim;
    float pri;
    bool priFault;
    float sec;
    bool secFault;
    float priOut, secOut;
    bool ai1Used, ai2Used;
  } cases[] = {
      {6, false, false, 11.0f, true, 0.0f, false, 11.0f, 0.0f, false, false},  // AI 1 although not "used"
      {7, false, false, 0.0f, true, 22.0f, false, 0.0f, 22.0f, true, true},
      {8, true, false, 33.0f, false, 0.0f, false, 33.0f, 44.0f, false, false},  // CAN fault not primary
      {9, true, false, 33.0f, true, 11.0f, true, 33.0f, 44.0f, false, false},
      {10, false, false, 33.0f, false, 33.0f, false, 33.0f, 33.0f, false, false},
      {14, false, true, 33.0f, false, 33.0f, false, 44.0f, 44.0f, false, false},  // out of range: kept
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    held.hold(at("ID245B_TUNE.SAMP_ITUNE"), c.mode);
    held.hold(at("COMM_FLT_USE.AND"), c.canFault);
    held.hold(at("NETSIM_MODE.B_NAME"), c.netsim);
    settle();
    EXPECT_EQ(app.getInt(at("DMDMODE.I_ADD")), c.mode + 1);
    EXPECT_FLOAT_EQ(app.getReal(at("PRI_DMD.A_MUX_N_1")), c.pri);
    EXPECT_EQ(flag("PRI_DMDFLT.B_MUX_N_1"), c.priFault);
    EXPECT_FLOAT_EQ(app.getReal(at("SEC_DMD.A_MUX_N_1")), c.sec);
    EXPECT_EQ(flag("SEC_DMDFLT.B_MUX_N_1"), c.secFault);
    EXPECT_FLOAT_EQ(app.getReal(at("PRI_DMD_A_SW.A_SW")), c.priOut);
    EXPECT_FLOAT_EQ(app.getReal(at("SEC_DMD_A_SW.A_SW")), c.secOut);
    EXPECT_EQ(flag("AI1DMD_USED.OR"), c.ai1Used);
    EXPECT_EQ(flag("AI2DMD_USED.OR"), c.ai2Used);
  }
  EXPECT_TRUE(flag("AI1_TNT.GT"));
  EXPECT_TRUE(flag("AI2_SOLO.GT"));
}

// --- Parameter group supervision ---------------------------------------------------------------------------

TEST_F(Rx4Unit, GroupFaultIsAlarmedAfterTwoSeconds) {
  // The reset, the exchange's switch and the PDO fault are the unit's other parts'.
  HeldValues held(app);
  held.hold(at("ALMRST_CMD.OR"), false);
  held.hold(at("DISABL_SDOS.OR"), false);
  held.hold(at("PDO_FLT.OR"), false);
  // The walk's own supervision values, decided here.
  for (const char* f : {"GRP1_DELY.DELAY", "GRP2_TIMEOUT.DELAY", "GRP2_CNT1_ERR.A_COMPARE"}) held.hold(at(f), false);
  held.hold(at("GROUP2_LIST.COUNTER"), 0.0f);
  held.hold(at("GRP2_MUX_IN.I_ADD"), std::int32_t{2});
  held.hold(at("GRP1_TIMEOUT.DELAY"), true);
  pass(timerPasses(2.0f, 0.08f));
  EXPECT_FALSE(flag("GRP1_SDOFLT.B_ALARM"));
  pass();
  EXPECT_TRUE(flag("GRP1_SDOFLT.B_ALARM"));
  EXPECT_TRUE(flag("GRP1_SDOFLT.LIGHT"));
  EXPECT_TRUE(flag("GRP1_SDOFLT.HORN"));

  // A reset while the fault stands leaves it; the same reset with the exchange disabled clears it.
  held.hold(at("ALMRST_CMD.OR"), true);
  settle();
  EXPECT_TRUE(flag("GRP1_SDOFLT.B_ALARM"));
  held.hold(at("DISABL_SDOS.OR"), true);
  settle();
  EXPECT_FALSE(flag("GRP1_SDOFLT.B_ALARM"));
  EXPECT_FALSE(flag("GRP1_SDOFLT.HORN"));
  held.hold(at("ALMRST_CMD.OR"), false);
  held.hold(at("DISABL_SDOS.OR"), false);
  held.hold(at("GRP1_TIMEOUT.DELAY"), false);

  // The counters: 5 values, or the list 10 beyond its length.
  held.hold(at("GROUP1_VALS.COUNTER"), 5.0f);
  pass();
  EXPECT_TRUE(flag("GRP1_CNT1_ERR.A_COMPARE"));
  EXPECT_TRUE(flag("GRP1_CNT1_ERR.A_EQUAL"));
  held.hold(at("GROUP1_VALS.COUNTER"), 4.9f);
  pass();
  EXPECT_FALSE(flag("GRP1_CNT1_ERR.A_COMPARE"));
  EXPECT_FALSE(flag("GRP1_CNT1_ERR.A_EQUAL"));
  held.hold(at("GRP1_MAX.A_SW"), 35.0f);
  for (float count : {44.0f, 45.0f}) {
    held.hold(at("GROUP1_LIST.COUNTER"), count);
    pass();
    EXPECT_EQ(flag("GRP1_CNT_ERR.A_COMPARE"), count == 45.0f) << count;
  }
  held.hold(at("GROUP1_LIST.COUNTER"), 0.0f);

  // Group 2 on its first entry does not count while group 0 gathers; 4 s there after group 0 is a
  // fault, which a new group 0 or any other entry ends at once.
  held.hold(at("GRP2_MUX_IN.I_ADD"), std::int32_t{1});
  held.hold(at("GRP0_GATHER_Z.ZMINUS1_B"), true);
  pass(timerPasses(4.0f, 0.08f) + 5);
  EXPECT_FALSE(flag("GRP2_DELY.DELAY"));
  held.hold(at("GRP0_GATHER_Z.ZMINUS1_B"), false);
  pass(timerPasses(4.0f, 0.08f));
  EXPECT_FALSE(flag("GRP2FLT.OR"));
  pass();
  EXPECT_TRUE(flag("GRP2_DELY.DELAY"));
  EXPECT_TRUE(flag("GRP2FLT.OR"));
  held.hold(at("GRP0_GATHER_Z.ZMINUS1_B"), true);
  pass();
  EXPECT_FALSE(flag("GRP2FLT.OR"));
  held.hold(at("GRP0_GATHER_Z.ZMINUS1_B"), false);
  pass(timerPasses(4.0f, 0.08f) + 1);
  ASSERT_TRUE(flag("GRP2FLT.OR"));
  held.hold(at("GRP2_MUX_IN.I_ADD"), std::int32_t{2});
  pass();
  EXPECT_FALSE(flag("GRP2FLT.OR"));

  // Not alarmed while the unit's PDOs have timed out.
  held.hold(at("PDO_FLT.OR"), true);
  held.hold(at("GRP2_TIMEOUT.DELAY"), true);
  pass(40);
  EXPECT_FALSE(flag("GRP2_SDOFLT.B_ALARM"));
}

}  // namespace
