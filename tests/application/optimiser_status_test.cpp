// User block PID_OPTI_STATUS: the optimising PIDs' status, alarm and fault words as texts and flags,
// and the caution while a loop settles, through the instances of the speed controller and the four
// process controllers.
// The PIDs' words are held where the test puts them: only a running auto-tuner would step them.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "tests/application/analog_inputs.h"
#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

struct Member {
  const char* instance;
  const char* pid;
};

const Member kInlet = {"INL_CTRL.OPTI_STATUS", "INL_CTRL.INL_PID"};
const Member kExhaust = {"EXH_CTRL.OPTI_STATUS", "EXH_CTRL.EXH_PID"};
const Member kSpeed = {"SPD_CTRL.OPTI_STATUS", "SPD_CTRL.SPD_PID"};
const Member kMembers[] = {
    kSpeed,
    kInlet,
    kExhaust,
    {"EXT_CTRL.OPTI_STATUS", "EXT_CTRL.EXT_PID"},
    {"AUX_CTRL.OPTI_INFO", "AUX_CTRL.AUX_PID"},
};

struct OptimiserStatus : ::testing::Test {
  AppHarness app;
  HeldValues held{app};
  OptimiserStatus() { commissionUnit(app); }
  std::string var(const Member& m, const std::string& blockField) {
    return instanceSheet(m.instance) + "." + blockField;
  }
  void word(const Member& m, const char* which, std::int32_t value) {
    held.hold(std::string(m.pid) + "." + which, value);
  }
  // Long enough for a word of the PID to reach every group of the block.
  void settle() { runPasses(app, kR160, 2); }
  // The operator's reset, held until its 1 s pulse is on, then let run out.
  void reset() {
    app.setBool("RESET.AT_RST.IN", true);
    for (int i = 0; i < 10 && !app.getBool("RESET.RESET.B_NAME"); ++i) runPasses(app, kR80, 1);
    ASSERT_TRUE(app.getBool("RESET.RESET.B_NAME"));
    app.setBool("RESET.AT_RST.IN", false);
    runPasses(app, kR80, 20);
  }
};

TEST_F(OptimiserStatus, EveryMemberHasItsNumberAndTheTunablesWithTheirStartValues) {
  EXPECT_EQ(instanceSheet("AUX_CTRL.OPTI_INFO"), "_ub7");
  EXPECT_EQ(instanceSheet("EXH_CTRL.OPTI_STATUS"), "_ub63");
  EXPECT_EQ(instanceSheet("EXT_CTRL.OPTI_STATUS"), "_ub65");
  EXPECT_EQ(instanceSheet("INL_CTRL.OPTI_STATUS"), "_ub69");
  EXPECT_EQ(instanceSheet("SPD_CTRL.OPTI_STATUS"), "_ub163");
  const std::set<std::string> common = {"SETTLING_TIME.IN",  "PROC_MV_LMT_MULTIPLY.IN_2", "DROOP_MV_LMT_MULT.IN_2",
                                        "OPTIDYN_ON.IN_2",   "OPTI_CMPLT.IN_2",           "HOLD_FLT.TUNE",
                                        "OPTI_STAT_RDY.RST"};
  for (const Member& m : kMembers) {
    const std::string ub = instanceSheet(m.instance);
    const DbugHdrEntry* sheet = sheetHeader(ub);
    ASSERT_NE(sheet, nullptr) << m.instance;
    std::set<std::string> tunables;
    for (int r = sheet->first; r <= sheet->last; ++r)
      if (_dbug_var[r].kind != kKindPlain) tunables.insert(_dbug_var[r].name);
    std::set<std::string> expected = common;
    if (ub == "_ub7") expected.insert("DROOP_N_RDY.IN_1");  // the only member without a droop gate
    EXPECT_EQ(tunables, expected) << m.instance;
    EXPECT_EQ(app.getReal(var(m, "SETTLING_TIME.IN")), 30.0f);
    EXPECT_EQ(app.getReal(var(m, "PROC_MV_LMT_MULTIPLY.IN_2")), 0.1f);
    EXPECT_EQ(app.getReal(var(m, "DROOP_MV_LMT_MULT.IN_2")), 0.1f);
    EXPECT_EQ(app.getInt(var(m, "OPTIDYN_ON.IN_2")), 8);
    EXPECT_EQ(app.getInt(var(m, "OPTI_CMPLT.IN_2")), 16);
    EXPECT_EQ(app.getInt(var(m, "HOLD_FLT.TUNE")), 0);
  }
}

// Every member, whatever groups and pieces it spans, decodes the status word alike.
TEST_F(OptimiserStatus, StatusWordsGiveTheirTextsAndFlagsInEveryMember) {
  struct Case {
    std::int32_t status;
    const char* text;
    bool ready, active, complete, dynamics;
  } cases[] = {
      {0, "OFF", false, false, false, false},
      {1, "Ready", true, false, false, false},
      {2, "Enabled / Settling", false, true, false, false},
      {3, "Step Up Analysis", false, true, false, false},
      {4, "Step Down Analysis", false, true, false, false},
      {5, "Step Up to Threshold", false, true, false, false},
      {6, "Step Down to Threshold", false, true, false, false},
      {7, "Calculating Gains", false, true, false, false},
      {8, "Using OPID Gains at Setpoint", false, true, false, false},
      {9, "Step Test 1 with OPID Gains", false, true, false, true},
      {10, "Step Test 1 with OPID Gains", false, true, false, true},
      {11, "Fault - Analysis Aborted", false, true, false, false},
      {12, "Using OPID Gains at Setpoint", false, true, false, true},
      {13, "Step Test 2 with OPID Gains", false, true, false, true},
      {14, "Step Test 2 with OPID Gains", false, true, false, true},
      {15, "System Settling", false, true, false, true},
      {16, "Complete - Using New OPID Gains", false, false, true, true},
      {17, "OFF", false, false, false, true},
      {-1, "OFF", false, false, false, false},
  };
  for (const Case& c : cases) {
    for (const Member& m : kMembers) word(m, "OPTI_STATUS", c.status);
    settle();
    for (const Member& m : kMembers) {
      SCOPED_TRACE(std::string(m.instance) + " status " + std::to_string(c.status));
      EXPECT_EQ(app.getText(var(m, "OPID_STATUS.I_TO_STR")), c.text);
      EXPECT_EQ(app.getBool(var(m, "OPTI_READY.B_NAME")), c.ready);
      EXPECT_EQ(app.getBool(var(m, "OPTI_ACTIVE.AND")), c.active);
      EXPECT_EQ(app.getBool(var(m, "OPTI_CMPLT.EQ")), c.complete);
      EXPECT_EQ(app.getBool(var(m, "OPTIDYN_IN_USE.AND")), c.dynamics);
    }
  }
}

TEST_F(OptimiserStatus, TheInletAndExhaustInterfacesShowTheOptimisedDynamics) {
  word(kInlet, "OPTI_STATUS", 12);
  word(kExhaust, "OPTI_STATUS", 11);
  settle();
  EXPECT_TRUE(app.getBool("IFACE_OUT_INL.USING_OPTIDYN.B_NAME"));
  EXPECT_FALSE(app.getBool("IFACE_OUT_EXH.USING_OPTIDYN.B_NAME"));
}

TEST_F(OptimiserStatus, AlarmWordsNameTheirBits) {
  struct Case {
    std::int32_t alarm;
    const char* text;
  } cases[] = {
      {0, "None"},
      {1, "Rate group not fast enough"},
      {3, "1, 2"},
      {22, "2, 4, 16"},
      {32, "High process movement in Droop"},
      {63, "1, 2, 4, 8, 16, 32"},
      {64, "RESP_TM_LMT too short for response"},
      {65, "None"},
      {-1, "None"},
  };
  for (const Case& c : cases) {
    for (const Member& m : kMembers) word(m, "OPTI_ALARM", c.alarm);
    settle();
    for (const Member& m : kMembers)
      EXPECT_EQ(app.getText(var(m, "OPID_ALMS.I_TO_STR")), c.text) << m.instance << " alarm " << c.alarm;
  }
}

// The exhaust member latches in one piece and holds and names the code in two others. The
// operator's reset clears the latch.
TEST_F(OptimiserStatus, AFaultIsLatchedHeldLimitedAndNamedUntilResetAndSampledAgain) {
  runPasses(app, kR80, 40);  // past the power-up reset
  for (const Member& m : {kExhaust, kInlet, kSpeed}) {
    SCOPED_TRACE(m.instance);
    word(m, "OPTI_FAULT", 25);
    settle();
    EXPECT_TRUE(app.getBool(var(m, "OPTI_FLT.LATCH")));
    EXPECT_EQ(app.getInt(var(m, "HOLD_FLT.SAMP_ITUNE")), 20);
    EXPECT_EQ(app.getText(var(m, "OPID_FLTS.I_TO_STR")), "DRP_MV_LMT changed");

    word(m, "OPTI_FAULT", 6);  // a second code while latched is not taken
    reset();                   // nor is the latch reset while the fault stands
    EXPECT_TRUE(app.getBool(var(m, "OPTI_FLT.LATCH")));
    EXPECT_EQ(app.getText(var(m, "OPID_FLTS.I_TO_STR")), "DRP_MV_LMT changed");

    word(m, "OPTI_FAULT", 0);
    settle();
    reset();
    EXPECT_FALSE(app.getBool(var(m, "OPTI_FLT.LATCH")));
    EXPECT_EQ(app.getText(var(m, "OPID_FLTS.I_TO_STR")), "DRP_MV_LMT changed") << "the reset pulse bridges the drop";

    word(m, "OPTI_FAULT", -3);
    settle();
    reset();
    EXPECT_EQ(app.getInt(var(m, "HOLD_FLT.SAMP_ITUNE")), 0);
    EXPECT_EQ(app.getText(var(m, "OPID_FLTS.I_TO_STR")), "None");
  }
}

// The held fault code, as the operator may also set it, names the reason of the aborted test; a
// code without a reason of its own reads "None".
TEST_F(OptimiserStatus, EveryHeldFaultCodeHasItsText) {
  const char* texts[] = {"None",
                         "CLR_STATE toggled",
                         "PRC_MV or DRP_MV limit low",
                         "Hi Response time variant",
                         "PRC_MV vs Act wrong",
                         "PRC_MV > MV_LMT",
                         "Test Timeout",
                         "DRP_MV > MV_LMT",
                         "RATE_CTRL was True",
                         "FEEDBACK1 was False",
                         "PRC_MV_LMT was changed",
                         "OUT_MV_LMT was changed",
                         "RESP_TO was changed",
                         "PID Type was changed",
                         "FAST_SLOW changed",
                         "PROC_TYPE changed",
                         "SDR crossed 1 in either direction",
                         "SP changed",
                         "DRP_REF changed",
                         "SYSCON failed",
                         "DRP_MV_LMT changed"};
  for (std::int32_t code = 0; code <= 20; ++code) {
    for (const Member& m : kMembers) app.setInt(var(m, "HOLD_FLT.TUNE"), code);
    settle();
    for (const Member& m : kMembers)
      EXPECT_EQ(app.getText(var(m, "OPID_FLTS.I_TO_STR")), texts[code]) << m.instance << " code " << code;
  }
}

// The auxiliary loop ready with its set point still, on a transmitter at 50 %: the noise threshold
// is a tenth of the allowed movement (10 % of the value sampled at the window's start). A movement
// below it cautions nothing; one above it cautions at once, and the caution holds until a later
// window has found the value still.
TEST_F(OptimiserStatus, AProcessValueMovingMoreThanItsThresholdCautionsUntilAWindowFindsItStill) {
  InCharge inCharge;  // the transmitter's filter advances
  const Member& aux = kMembers[4];
  analogin::auxiliaryTransmitter(app, 1);
  app.setReal(var(aux, "SETTLING_TIME.IN"), 2.0f);
  word(aux, "OPTI_STATUS", 1);
  runPasses(app, kR160, 60);  // settled, and several windows on
  ASSERT_FALSE(app.getBool("AUX_CTRL.SP_MV.OR"));
  ASSERT_FALSE(app.getBool(var(aux, "SETTLING.B_NAME")));
  ASSERT_FALSE(app.getBool(var(aux, "OPTI_CAUTION.B_NAME")));
  const float pv = app.getReal("IFACE_IN_AUX.AUX_INPUT.A_NAME");
  const float threshold = app.getReal(var(aux, "PROC_MV_LMT_MULTIPLY.MULTIPLY"));
  ASSERT_GT(pv, 0.0f);
  EXPECT_NEAR(threshold, 0.01f * pv * 10.0f * 0.1f, 1e-4f);

  const auto cautionedWithin = [&](int passes) {
    for (int n = 0; n < passes; ++n) {
      runPasses(app, kR40, 1);
      if (app.getBool(var(aux, "OPTI_CAUTION.B_NAME"))) return true;
    }
    return false;
  };
  analogin::channelPercent(app, 1, 50.0f + 0.4f * threshold * 50.0f / pv);
  EXPECT_FALSE(cautionedWithin(150)) << "a movement below the threshold";

  analogin::channelPercent(app, 1, 50.0f + 3.0f * threshold * 50.0f / pv);
  EXPECT_TRUE(cautionedWithin(10));
  EXPECT_TRUE(app.getBool(var(aux, "NOISE_HIGH.B_NAME")));
  int held = 0;
  while (app.getBool(var(aux, "OPTI_CAUTION.B_NAME")) && held < 500) {
    runPasses(app, kR40, 1);
    ++held;
  }
  EXPECT_GE(held, timerPasses(2.0f, 0.04f)) << "held through the window it was seen in";
  EXPECT_LE(held, 3 * timerPasses(2.0f, 0.04f)) << "ended by the window after";
}

// Ready with a still set point: the loop settles for the settling time, then the caution goes.
// The 40 ms part sees the 80 ms ready flag one frame late at most.
TEST_F(OptimiserStatus, ReadinessCautionsForTheSettlingTimeAndTheSlowPartFollowsWithinAFrame) {
  for (const Member& m : kMembers) app.setReal(var(m, "SETTLING_TIME.IN"), 2.0f);
  held.hold("INL_CTRL.SP_MV.OR", false);
  word(kInlet, "OPTI_STATUS", 0);  // the PID reports ready at rest
  runPasses(app, kR160, 40);       // the set point still for longer than two windows
  EXPECT_TRUE(app.getBool(var(kInlet, "SP_STEADY.DELAY")));
  EXPECT_FALSE(app.getBool(var(kInlet, "OPTI_CAUTION.B_NAME")));

  word(kInlet, "OPTI_STATUS", 1);
  int frames = 0;
  while (!app.getBool(var(kInlet, "OPTI_READY.B_NAME")) && frames < 10) {
    runPasses(app, kR80, 1);
    ++frames;
  }
  ASSERT_TRUE(app.getBool(var(kInlet, "OPTI_READY.B_NAME")));
  EXPECT_EQ(frames, 1);
  runPasses(app, kR80, 1);
  EXPECT_TRUE(app.getBool(var(kInlet, "SETTLING.B_NAME")));
  EXPECT_TRUE(app.getBool(var(kInlet, "OPTI_CAUTION.B_NAME")));
  runPasses(app, kR40, timerPasses(2.0f, 0.04f));
  EXPECT_FALSE(app.getBool(var(kInlet, "SETTLING.B_NAME")));

  held.hold("INL_CTRL.SP_MV.OR", true);
  runPasses(app, kR80, 2);
  EXPECT_TRUE(app.getBool(var(kInlet, "SETTLING.B_NAME"))) << "a moving set point settles anew";
}

// The speed member: its pins name the variables the speed controller reads, and its movement limits
// scale the speed and droop sampled as the optimiser becomes ready by the speed settings' allowed
// movements: 1 % of 3600 rpm with the factor 0.1 is 3.6 rpm peak to peak. The droop's movement
// counts only while the speed controller is in droop.
TEST_F(OptimiserStatus, TheSpeedMemberMeasuresSpeedAndDroopAgainstTheirAllowedMovement) {
  const std::pair<const char*, const char*> pins[] = {
      {"STATUS_STRING", "OPID_STATUS.I_TO_STR"},     {"ALMS_STRING", "OPID_ALMS.I_TO_STR"},
      {"FAULTS_STRING", "OPID_FLTS.I_TO_STR"},       {"FAULT_FLAG", "OPTI_FLT.LATCH"},
      {"OPTIDYN_USED", "OPTIDYN_IN_USE.AND"},        {"OPTI_CMPLT_EQ", "OPTI_CMPLT.EQ"},
      {"OPTI_ACTIVE_AND", "OPTI_ACTIVE.AND"},        {"OPTI_TEST_CAUTION", "OPTI_CAUTION.B_NAME"},
      {"SP_SETTLING", "SETTLING.B_NAME"},            {"SIGNAL_NOISE_HIGH", "NOISE_HIGH.B_NAME"},
      {"PROC_NOISE", "NOISE_MAX.SUBTRACT"},          {"DROOP_NOISE", "DROOP_NOISE_MAX.SUBTRACT"},
  };
  for (const auto& [pin, inner] : pins)
    EXPECT_EQ(pinVariable(std::string(kSpeed.instance) + "." + pin), var(kSpeed, inner)) << pin;

  held.hold("IFACE_IN_SPEED.SPEED.A_NAME", 3600.0f);
  held.hold("IFACE_IN_SPEED.PRCMV_PCT.A_NAME", 1.0f);
  held.hold("SPD_CTRL.DROOP_VAL.A_SW", 50.0f);
  held.hold("IFACE_IN_SPEED.DRPMV_PCT.A_NAME", 2.0f);
  held.hold("IFACE_IN_SPEED.DROOP_CTRL.B_NAME", false);
  word(kSpeed, "OPTI_STATUS", 1);
  settle();
  EXPECT_EQ(app.getReal(var(kSpeed, "SPD_SAMP.OUT_1")), 3600.0f);
  EXPECT_NEAR(app.getReal(var(kSpeed, "PROC_MV_LMT_MULTIPLY.MULTIPLY")), 3.6f, 1e-5f);
  EXPECT_NEAR(app.getReal(var(kSpeed, "DROOP_MV_LMT_MULT.MULTIPLY")), 0.1f, 1e-6f);

  const struct {
    float speed, droop;
    bool inDroop;
    bool speedMoved, droopMoved;
  } steps[] = {
      {3603.0f, 50.0f, false, false, false},
      {3604.0f, 50.0f, false, true, false},
      {3600.0f, 50.5f, false, true, false},
      {3600.0f, 50.5f, true, true, true},
  };
  for (const auto& st : steps) {
    held.hold("IFACE_IN_SPEED.SPEED.A_NAME", st.speed);
    held.hold("SPD_CTRL.DROOP_VAL.A_SW", st.droop);
    held.hold("IFACE_IN_SPEED.DROOP_CTRL.B_NAME", st.inDroop);
    runPasses(app, kR10, 2);
    SCOPED_TRACE(::testing::Message() << st.speed << " rpm, droop " << st.droop << (st.inDroop ? " in droop" : ""));
    EXPECT_EQ(app.getBool(var(kSpeed, "HI_SPD_MV.A_COMPARE")), st.speedMoved);
    EXPECT_EQ(app.getBool(var(kSpeed, "DROOP_N_RDY.AND")), st.droopMoved);
  }
}

}  // namespace
