// Sheet SPD_CTRL: what the speed PID is given and when, and how its output reaches the select.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "executive/runwords.h"
#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

std::string S(const std::string& blockField) { return "SPD_CTRL." + blockField; }

// A generator set at rated speed: 3600 rpm rated, overspeed-test limit 4000 (so the PID's percent
// is rpm / 40), maximum governor 3780, in droop, the power-up reset over.
struct SpeedController : ::testing::Test {
  AppHarness app;
  // In the controller the request tag and this sheet's negation of it change in the same 160 ms
  // frame and reach the 10 ms group together. A tag set by the test reaches it one frame before
  // the sheet's 160 ms blocks have seen it, so one 160 ms pass is run out of turn.
  void requestFrequencyTest(bool on) {
    app.setBool("IFACE_IN_SPEED.FREQ_DELTA_TEST.B_NAME", on);
    app.runPass(kR160);
  }
  void SetUp() override { configure(); }
  void configure() {
    app.setReal("CNFG_SETPT.RATED.A_NAME", 3600.0f);
    app.setReal("IFACE_IN_SPEED.OST_LIMIT.A_NAME", 4000.0f);
    app.setReal("IFACE_IN_SPEED.MAX_GOV.A_NAME", 3780.0f);
    setTurbineSpeed(app, 3600.0f);
    app.setReal("IFACE_OUT_SPEED.SPD_REF.A_NAME", 3600.0f);
    // The overspeed trip level and test limit of a unit rated 3600 rpm.
    app.setReal("OSPD.OSPD_SP.A_SW", 3960.0f);
    app.setReal("CNFG_SETPT.OST_LIMIT.A_NAME", 4000.0f);
    app.setBool("IFACE_IN_SPEED.OPTI_GAINS.B_NAME", true);
    runPasses(app, kR160, 17);  // past the power-up pulse, which holds off a frequency test
  }
  void restart() {
    app.reset();
    configure();
  }
};

TEST_F(SpeedController, ClosingBothBreakersHoldsThePidErrorAtZeroForOnePulse) {
  app.setReal("DROOP.DROOP.MULTIPLY", 40.0f);
  app.setBool("IFACE_IN_SPEED.DROOP_CTRL.B_NAME", true);
  setTurbineSpeed(app, 3580.0f);
  runPasses(app, kR10, 5);
  EXPECT_EQ(app.getReal(S("ERR_ZERO.A_SW")), app.getReal(S("SP_OPTI.A_NAME")));

  app.setBool("IFACE_IN_SPEED.BOTH_BRKRS.B_NAME", true);  // and they stay closed
  int pulse = 0;
  for (int i = 0; i < 50; ++i) {
    runPasses(app, kR10, 1);
    const bool on = app.getBool(S("RST_OS.ONE_SHOT"));
    pulse += on ? 1 : 0;
    EXPECT_EQ(app.getBool(S("RST_OS_OR.OR")), on);
    const float expected = on ? app.getReal(S("PROC_OPTI_ADD.ADD")) : app.getReal(S("SP_OPTI.A_NAME"));
    EXPECT_EQ(app.getReal(S("ERR_ZERO.A_SW")), expected) << "pass " << i;
  }
  EXPECT_EQ(pulse, 4);  // 0.04 s
  EXPECT_FLOAT_EQ(app.getReal(S("PROC_OPTI_ADD.ADD")), (3580.0f + 40.0f) / 40.0f);
}

TEST_F(SpeedController, OnlyALoadRejectionForcingOfFourHundredthsResetsThePid) {
  struct Case {
    int passes;
    bool reset;
  } cases[] = {{3, false}, {10, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.passes);
    restart();
    bool seen = false;
    app.setBool("LOAD_REJECT.FORCE.LATCH_R", true);
    for (int i = 0; i < 20; ++i) {
      if (i == c.passes) app.setBool("LOAD_REJECT.FORCE.LATCH_R", false);
      runPasses(app, kR10, 1);
      seen = seen || app.getBool(S("RST_OS.ONE_SHOT"));
    }
    EXPECT_EQ(seen, c.reset);
  }
}

TEST_F(SpeedController, BreakerEventsTakeTheSetPointFromTheSetPointSheetForAPulse) {
  struct Case {
    const char* event;
    bool genOpen, tieOpen, isoToDroop;
    int selected;
    float value;
  } cases[] = {
      {"none", false, false, false, 0, 3610.0f},
      {"isochronous to droop", false, false, true, 1, 3500.0f},
      {"tie opening while armed", false, true, false, 2, 3550.0f},
      {"generator and tie opening", true, true, false, 3, 3450.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    restart();
    app.setReal("IFACE_OUT_LOAD.LD_SHR_BIAS.A_NAME", 10.0f);
    app.setReal("SPD_SETPT.LIM_RSTTR.A_LIMITER", 3500.0f);
    app.setReal("SPD_SETPT.SPD_LAG.LAG_2", 3550.0f);
    app.setReal("SPD_SETPT.MIN_REF.A_MIN", 3450.0f);
    app.setBool("IFACE_OUT_LOAD.FREQ_ARMD.B_NAME", true);
    runPasses(app, kR80, 3);  // the arming pulse of start-up has passed
    app.setBool("IFACE_OUT_LOAD.GEN_OP_OS.B_NAME", c.genOpen);
    app.setBool("IFACE_OUT_LOAD.TIE_OP_OS.B_NAME", c.tieOpen);
    app.setBool("BRKR_LOGIC.ISO_TO_DROOP.AND", c.isoToDroop);
    runPasses(app, kR10, 1);
    EXPECT_EQ(app.getInt(S("SP_MODE_TRANSFER.INT_SEL")), c.selected);
    EXPECT_EQ(app.getReal(S("SP_MODE_TRANSFER.A_MUX_HSS")), c.value);
    EXPECT_EQ(app.getReal(S("SP_OPTI.A_NAME")), c.value * (100.0f / 4000.0f));
    runPasses(app, kR10, 12);  // the pulses last 0.09 s
    EXPECT_EQ(app.getInt(S("SP_MODE_TRANSFER.INT_SEL")), 0);
  }
}

TEST_F(SpeedController, DeadbandAroundTheDroopReferenceOnlyWithHighGains) {
  struct Case {
    bool highGains;
    float speed, processValue;
  } cases[] = {
      {true, 3605.0f, 3600.0f},   // inside the band: the reference
      {true, 3615.0f, 3605.0f},   // outside: pulled in by the width
      {true, 3585.0f, 3595.0f},
      {false, 3615.0f, 3615.0f},  // no band off line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    app.setBool("SPD_DYN.HI_GAINS.OR", c.highGains);
    app.setReal("DROOP.SPD_DB2.A_SW", 10.0f);
    app.setReal("DROOP.SW_REF.A_SW", 3600.0f);
    setTurbineSpeed(app, c.speed);
    runPasses(app, kR160, 2);
    EXPECT_EQ(app.getReal(S("SPD_DB.A_DEADBAND")), c.processValue);
    EXPECT_EQ(app.getReal(S("PROC_OPTI.A_NAME")), c.processValue * (100.0f / 4000.0f));
  }
}

TEST_F(SpeedController, FrequencyTestRunsFromRatedAndEndsWhenTheSpeedLeavesTheWindow) {
  app.setBool("IFACE_IN_SPEED.FREQ_TEST_SPD.B_NAME", true);
  app.setReal("SPD_CTRL.TEST_FREQ.TUNE", 3000.0f);  // an old entry, replaced at the test start
  requestFrequencyTest(true);
  runPasses(app, kR160, 3);
  ASSERT_TRUE(app.getBool(S("ENA_FREQ_TEST.ONE_SHOT")));
  EXPECT_EQ(app.getReal(S("TEST_FREQ.SAMP_TUNE")), 3600.0f);
  EXPECT_EQ(app.getReal(S("FREQ_BIAS.SAMP_TUNE")), 0.0f);

  app.setReal("SPD_CTRL.TEST_FREQ.TUNE", 3620.0f);  // the operator moves the test speed
  setTurbineSpeed(app, 3610.0f);
  runPasses(app, kR160, 2);
  EXPECT_EQ(app.getReal(S("FREQ_TEST.A_SW")), 3620.0f);

  setTurbineSpeed(app, 3637.0f);  // above rated + 1 %
  runPasses(app, kR10, 1);
  EXPECT_FALSE(app.getBool(S("SPD_CHK.A_COMPARE")));
  EXPECT_TRUE(app.getBool(S("ABORT.NOT")));
  EXPECT_FALSE(app.getBool(S("ENA_FREQ_TEST.ONE_SHOT")));
  EXPECT_EQ(app.getReal(S("FREQ_TEST.A_SW")), 3637.0f);

  setTurbineSpeed(app, 3600.0f);
  runPasses(app, kR160, 2);
  EXPECT_FALSE(app.getBool(S("ENA_FREQ_TEST.ONE_SHOT"))) << "an ended test stays ended while requested";
  requestFrequencyTest(false);
  runPasses(app, kR160, 2);
  requestFrequencyTest(true);
  runPasses(app, kR160, 2);
  EXPECT_TRUE(app.getBool(S("ENA_FREQ_TEST.ONE_SHOT"))) << "asked again, it runs again";
}

TEST_F(SpeedController, EnteredTestSpeedAndBiasAreHeldInsideTheWindow) {
  struct Case {
    const char* tunable;
    float entry, held;
    bool limited;
  } cases[] = {
      {"TEST_FREQ", 3700.0f, 3636.0f, true},  // rated + 1 %
      {"TEST_FREQ", 3500.0f, 3564.0f, true},
      {"TEST_FREQ", 3610.0f, 3610.0f, false},
      {"FREQ_BIAS", 50.0f, 36.0f, true},
      {"FREQ_BIAS", -50.0f, -36.0f, true},
  };
  const std::uint32_t saved = AllRgExecutedwMMM;
  AllRgExecutedwMMM = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tunable) + " " + std::to_string(c.entry));
    app.setReal(S(std::string(c.tunable) + ".TUNE"), c.entry);
    runPasses(app, kR160, 1);
    EXPECT_FLOAT_EQ(app.getReal(S(std::string(c.tunable) + ".SAMP_TUNE")), c.held);
    EXPECT_EQ(app.getBool(S(std::string(c.tunable) + ".LIMITED")), c.limited);
  }
  AllRgExecutedwMMM = saved;
}

TEST_F(SpeedController, NoFrequencyTestOutOfDroop) {
  app.setBool("FREQ.NOT_DROOP.NOT", true);
  requestFrequencyTest(true);
  runPasses(app, kR160, 4);
  EXPECT_TRUE(app.getBool(S("NO_TEST.OR")));
  EXPECT_FALSE(app.getBool(S("ENA_FREQ_TEST.ONE_SHOT")));
  EXPECT_EQ(app.getReal(S("FREQ_TEST.A_SW")), 3600.0f);
}

TEST_F(SpeedController, ThePidStepsOutOfTheSelectWhileAnotherControllerHoldsMaximumGovernor) {
  const auto pid = [&] { return app.getReal(S("SPD_PID.PID_OPTI")); };
  app.setBool("AUX_ACTIVE.AUX_EN_N_FLD.AND", true);
  app.setReal("IFACE_OUT_SPEED.SPD_REF.A_NAME", 3777.0f);  // 3 below maximum governor
  runPasses(app, kR40, 4);
  ASSERT_TRUE(app.getBool(S("NEAR_MAXGV.A_COMPARE")));
  EXPECT_FALSE(app.getBool(S("DIS_AUX_TRIG.AND")));
  EXPECT_EQ(app.getReal(S("SPD_PID_SW.A_SW")), pid());
  runPasses(app, kR10, 60);
  EXPECT_TRUE(app.getBool(S("DIS_AUX_TRIG.AND")));
  EXPECT_EQ(app.getReal(S("SPD_PID_SW.A_SW")), 101.0f);

  app.setReal("IFACE_OUT_SPEED.SPD_REF.A_NAME", 3779.95f);
  runPasses(app, kR40, 3);  // through the 40 ms unit delay and the exchange
  EXPECT_FALSE(app.getBool(S("NEAR_MAXGV.A_COMPARE")));
  EXPECT_FALSE(app.getBool(S("DIS_AUX_TRIG.AND"))) << "no off-delay";
  EXPECT_EQ(app.getReal(S("SPD_PID_SW.A_SW")), pid());

  restart();  // near maximum governor alone is no reason
  app.setReal("IFACE_OUT_SPEED.SPD_REF.A_NAME", 3777.0f);
  runPasses(app, kR10, 100);
  EXPECT_FALSE(app.getBool(S("DIS_AUX_TRIG.AND")));
  EXPECT_EQ(app.getReal(S("SPD_PID_SW.A_SW")), pid());
}

TEST_F(SpeedController, AnOptimiserRunEndsAtItsTimeLimitAndIsClearedForTheNext) {
  app.setReal("SPD_CTRL.ENA_OPTI.D_TIME", 10.0f);
  runPasses(app, kR80, 2);
  app.setBool("IFACE_IN_SPEED.ANLYZ_RQST.OUT_1", true);
  runPasses(app, kR40, 1);
  app.setBool("IFACE_IN_SPEED.ANLYZ_RQST.OUT_1", false);
  int running = 0;
  while (app.getBool(S("ENA_OPTI.B_ACTION")) && running < 1000) {
    ++running;
    runPasses(app, kR40, 1);
  }
  EXPECT_NEAR(running, 250, 1) << "the request was a pulse; the run is stored for 10 s";
  EXPECT_EQ(app.getReal(S("ENA_OPTI.R_TIME")), 0.0f);

  runPasses(app, kR80, 2);
  EXPECT_TRUE(app.getBool(S("ONE_SHOT.ONE_SHOT")));
  runPasses(app, kR80, 2);
  EXPECT_EQ(app.getReal(S("ENA_OPTI.R_TIME")), 10.0f) << "the store is cleared for the next request";
  runPasses(app, kR80, 12);
  EXPECT_FALSE(app.getBool(S("ONE_SHOT.ONE_SHOT")));
  EXPECT_FALSE(app.getBool(S("ENA_OPTI.B_ACTION")));
}

TEST_F(SpeedController, FastSlowFactorMovesTwoPerSecondInWholeNumbers) {
  ASSERT_EQ(app.getReal(S("FAST_SLOW_RAMP.RAMP")), 50.0f);
  app.setReal("SPD_CTRL.FAST_SLOW_RAMP.P_SP_2", 150.0f);
  app.setBool("IFACE_IN_SPEED.ADJ_FAST_SLOW.OUT_2", true);
  runPasses(app, kR160, 10);
  EXPECT_NEAR(app.getReal(S("FAST_SLOW_RAMP.RAMP")), 53.2f, 1e-3f);
  EXPECT_EQ(app.getReal(S("FAST_SLOW.A_NAME")), 53.0f);
  runPasses(app, kR160, 310);  // 0.32 a pass
  EXPECT_EQ(app.getReal(S("FAST_SLOW_RAMP.RAMP")), 50.0f + 100.0f);
  EXPECT_TRUE(app.getBool(S("FAST_SLOW_RAMP.P_LIM_2")));

  app.setBool("IFACE_IN_SPEED.ADJ_FAST_SLOW.OUT_2", false);
  app.setBool("IFACE_IN_SPEED.ADJ_FAST_SLOW.OUT_1", true);
  runPasses(app, kR160, 100);
  app.setBool("IFACE_IN_SPEED.ADJ_FAST_SLOW.OUT_1", false);
  runPasses(app, kR160, 1);
  const float stopped = app.getReal(S("FAST_SLOW_RAMP.RAMP"));
  EXPECT_NEAR(stopped, 150.0f - 32.0f, 0.05f);
  runPasses(app, kR160, 20);
  EXPECT_EQ(app.getReal(S("FAST_SLOW_RAMP.RAMP")), stopped) << "released, it stays";
  EXPECT_EQ(app.getReal(S("FAST_SLOW.A_NAME")), std::trunc(stopped));
}

// The lamps follow the status the speed PID reports: none before its first pass, idle, and the
// code of an optimisation once the enable is on.
TEST_F(SpeedController, OptimiserStatusLightsTheLampOfThePidsStatus) {
  const auto lampsShow = [&](int status) {
    for (int k = 1; k <= 16; ++k)
      EXPECT_EQ(app.getBool(S("QT_STATUS_LEDS.OUT_" + std::to_string(k))), k == status) << k;
  };
  app.reset();
  app.runPass(kR160);
  lampsShow(0);

  restart();
  ASSERT_EQ(app.getInt(S("SPD_PID.OPTI_STATUS")), 1);
  lampsShow(1);
  EXPECT_EQ(app.getReal(S("OPID_STATE.OUT_1")), 1.0f);

  app.setBool(S("TEST_ENA.IN_1"), true);
  runPasses(app, kR160, 3);
  const int running = app.getInt(S("SPD_PID.OPTI_STATUS"));
  EXPECT_GE(running, 2);
  runPasses(app, kR160, 1);
  ASSERT_EQ(app.getInt(S("SPD_PID.OPTI_STATUS")), running);
  lampsShow(running);
  EXPECT_EQ(app.getReal(S("OPID_STATE.OUT_1")), static_cast<float>(running));
}

TEST_F(SpeedController, ProcessTypeAndGainsFollowTheOperatingState) {
  struct Case {
    bool onLine, onRatio, fullArc, onlineDynamics;
    int processType;
    float p, i, d;
  } cases[] = {
      {false, false, false, false, 1, 2.0f * 0.5f, 3.0f, 4.0f},  // offline tunables
      {true, false, false, false, 2, 2.0f * 0.5f, 3.0f, 4.0f},
      {false, true, true, false, 3, 5.0f * 0.5f, 6.0f, 7.0f},   // the full-arc start's own gains
      {true, true, true, true, 4, 8.0f * 0.5f, 9.0f, 10.0f},    // the gain curves win over all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.processType);
    app.setBool("IFACE_IN_SPEED.BOTH_BRKRS.B_NAME", c.onLine);
    app.setBool("IFACE_IN_SPEED.ON_RATIO.B_NAME", c.onRatio);
    app.setBool("TTV_START.FARC_ACTIV.B_NAME", c.fullArc);
    app.setBool("SPD_DYN.SW_DYN.B_SW", c.onlineDynamics);
    app.setReal("SPD_DYN.P_GAIN_ADJ_A_SW.A_SW", 0.5f);
    app.setReal("SPD_DYN.P_OFFLINE.SAMP_TUNE", 2.0f);
    app.setReal("SPD_DYN.I_OFFLINE.SAMP_TUNE", 3.0f);
    app.setReal("SPD_DYN.D_OFFLINE.SAMP_TUNE", 4.0f);
    app.setReal("TTV_START.RMP_P_GAIN.RAMP", 5.0f);
    app.setReal("TTV_START.I_OFFLINE.SAMP_TUNE", 6.0f);
    app.setReal("TTV_START.D_OFFLINE.SAMP_TUNE", 7.0f);
    app.setReal("SPD_GAINS.P_CURV.CURVES_2", 8.0f);
    app.setReal("SPD_GAINS.I_CURV.CURVES_2", 9.0f);
    app.setReal("SPD_GAINS.D_CURV.CURVES_2", 10.0f);
    runPasses(app, kR160, 2);
    EXPECT_EQ(app.getInt(S("PROCTYP_SW.I_SW")), c.processType);
    EXPECT_EQ(app.getReal(S("PROC_TYPE.OUT_1")), static_cast<float>(c.processType));
    EXPECT_EQ(app.getReal(S("P_COMP.MULTIPLY")), c.p);
    EXPECT_EQ(app.getReal(S("I_SW.A_SW")), c.i);
    EXPECT_EQ(app.getReal(S("D_SW.A_SW")), c.d);
  }
}

// ---- the speed PID in its sheet, optimiser idle ----

// Offline gains P 2, I 1 per second, derivative ratio 0.5, the gain factor 1; the demand that won
// the select is the test's.
struct SpeedPid : SpeedController {
  void SetUp() override {
    SpeedController::SetUp();
    app.setReal("SPD_DYN.P_OFFLINE.SAMP_TUNE", 2.0f);
    app.setReal("SPD_DYN.I_OFFLINE.SAMP_TUNE", 1.0f);
    app.setReal("SPD_DYN.D_OFFLINE.SAMP_TUNE", 0.5f);
    app.setReal("SPD_DYN.P_GAIN_ADJ_A_SW.A_SW", 1.0f);
    runPasses(app, kR160, 2);
  }
  float output() { return app.getReal(S("SPD_PID.PID_OPTI")); }
  void applied(float demand, bool pidWins) {
    // The feedback is copied from the valve side late in the frame, after the PID has run: set
    // its source and the copy, so the PID sees the demand in the next pass as in every later one.
    app.setReal("IFACE_OUT_VLV.HP_LSS_OUT.A_NAME", demand);
    app.setReal("IFACE_IN_SPEED.S_FDBK.A_NAME", demand);
    app.setBool("IFACE_OUT_VLV.ACT_LSS_SEL_1.B_NAME", pidWins);
  }
};

TEST_F(SpeedPid, TheResetPulseStartsTheOutputAtTheAppliedDemandAndHoldsTheErrorAtZero) {
  for (float demand : {37.0f, 120.0f}) {
    SCOPED_TRACE(demand);
    restart();
    SetUp();
    applied(30.0f, false);
    setTurbineSpeed(app, 3590.0f);
    runPasses(app, kR10, 300);
    ASSERT_NE(app.getReal(S("SPD_PID.PROC_ERR")), 0.0f);

    applied(demand, false);
    app.setBool("IFACE_IN_SPEED.BOTH_BRKRS.B_NAME", true);
    runPasses(app, kR10, 1);
    ASSERT_TRUE(app.getBool(S("RST_OS_OR.OR")));
    EXPECT_EQ(output(), std::min(demand, 100.0f)) << "the pass in which the reset rises";
    for (int i = 0; i < 4; ++i) {  // the 0.04 s pulse
      EXPECT_EQ(app.getReal(S("SPD_PID.PROC_ERR")), 0.0f);
      EXPECT_NEAR(output(), std::min(demand, 100.0f), 1e-3f);
      runPasses(app, kR10, 1);
    }
    EXPECT_FALSE(app.getBool(S("RST_OS_OR.OR")));
    EXPECT_NE(app.getReal(S("SPD_PID.PROC_ERR")), 0.0f) << "the set point is back";
  }
}

TEST_F(SpeedPid, NotWinningTheSelectItStepsOutAboveItsThresholdAndComesBackLimited) {
  app.setReal(S("SPD_PID.THRESH"), 5.0f);
  applied(40.0f, false);
  setTurbineSpeed(app, 3300.0f);  // 7.5 % below the reference
  runPasses(app, kR10, 200);
  EXPECT_EQ(output(), 101.0f);
  EXPECT_EQ(app.getReal(S("SPD_PID_SW.A_SW")), 101.0f);

  applied(40.0f, true);
  runPasses(app, kR10, 1);
  EXPECT_LE(output(), 100.0f) << "the winner of the select is limited";
  EXPECT_GE(output(), 0.0f);

  applied(40.0f, false);
  setTurbineSpeed(app, 3500.0f);  // 2.5 %: within the threshold
  runPasses(app, kR10, 200);
  EXPECT_LT(output(), 100.0f);
}

TEST_F(SpeedPid, WhileAnotherDemandWinsItFollowsThatDemandAndTakesOverWithoutABump) {
  applied(40.0f, false);
  setTurbineSpeed(app, 3596.0f);  // 0.1 % below the reference
  runPasses(app, kR10, 1500);
  // K = P I (dt/2 + 1/R) with R = I / SDR: the proportional and filtered derivative term on the
  // error, which by now has settled to the error itself.
  const float k = 2.0f * 1.0f * (0.005f + 0.5f);
  EXPECT_NEAR(output(), 40.0f + k * 0.1f, 1e-3f);

  float last = output();
  float biggest = 0.0f;
  for (int i = 0; i < 50; ++i) {
    applied(last, true);  // the speed PID's demand is now the one applied
    runPasses(app, kR10, 1);
    biggest = std::max(biggest, std::fabs(output() - last));
    last = output();
  }
  EXPECT_LT(biggest, 0.01f);
}

}  // namespace
