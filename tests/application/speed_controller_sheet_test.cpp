// Sheet SPD_CTRL: what the speed PID is given and when, and how its output reaches the select.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "executive/runwords.h"
#include "tests/application/analog_inputs.h"
#include "tests/application/app_clock.h"
#include "tests/application/contacts.h"
#include "tests/application/full_arc.h"
#include "tests/application/held_values.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;
using namespace contacts;

std::string S(const std::string& blockField) { return "SPD_CTRL." + blockField; }

// A generator set at rated speed: 3600 rpm rated, overspeed-test limit 4000 (so the PID's percent
// is rpm / 40), maximum governor 3780, the power-up reset over.
struct SpeedController : ::testing::Test {
  AppHarness app;
  const std::uint32_t savedMaster = VmeMasterController;
  int turbineType = 0;
  void TearDown() override { VmeMasterController = savedMaster; }
  void requestFrequencyTest(bool on) { app.setBool("IFACE_IN_SPEED.FREQ_DELTA_TEST.IN", on); }
  void SetUp() override { configure(); }
  void configure(float minimumGovernor = 3000.0f) {
    commissionSpeeds(app);
    setStartMode(app, 2);
    setMinGov(app, minimumGovernor);
    app.setReal("CNFG_SETPT.MAX_GOV.A_NAME", 3780.0f);
    setTurbineSpeed(app, 3600.0f);
    app.setReal("SPDC.SPD_REF.A_SW", 3600.0f);
    // The overspeed trip level and test limit of a unit rated 3600 rpm.
    setSpeedSetting(app, 2, 3960.0f);
    app.setReal("CNFG_SETPT.OSPD_TRIP.A_NAME", 3960.0f);
    enterSpeedEntry(app, 1, "OST_LIMIT", 4000.0f);
    app.setBool("IFACE_IN_SPEED.OPTI_GAINS.IN", true);
    app.setBool("CNFG_OPERATE.CONFIG_B.IN_1", true); app.setBool("CNFG_OPERATE.CONFIG_B.LIST_1", true);
    // The breakers' and the load-rejection contacts on channels of their own, open: a generator
    // set has its breakers' contacts configured from the start. The 10 ms routing sees a new
    // function only after the 160 ms group has run, so they are given here and not at the first
    // closing.
    for (int function : {5, 6, 51}) setContact(app, function, false);
    // The load signal comes over the PXLR2 link (kW only, no synchronising or load sharing), as
    // configured before the kW droop uses it.
    setOption(app, "CNFG_COM_PXLR.CONFIG_B", 1, true);
    setOption(app, "CNFG_COM_PXLR.CONFIG_B", 4, false);
    analogin::kwSource(app, 1, 3);
    // A steam-map turbine has its type and map entered with the rest of the configuration, so
    // that the power-up samples take them into the K values in force.
    if (turbineType != 0) {
      setTurbineType(app, turbineType);
      commissionSteamMap(app);
    }
    runPasses(app, kR160, 17);  // past the power-up pulse, which holds off a frequency test
  }
  // The breakers' contacts.
  void breakers(bool generatorClosed, bool tieClosed) {
    setContact(app, 5, generatorClosed);
    setContact(app, 6, tieClosed);
  }
  // Droop on the kW signal of a 10000 kW unit, which carries `kw`.
  void kwDroopAt(float kw) {
    app.setBool("CNFG_CHECK.KW1_SIG_USED.B_NAME", true);
    app.setBool("CNFG_OPERATE.CONFIG_B.IN_4", true);
    app.setBool("CNFG_OPERATE.CONFIG_B.LIST_4", true);
    app.setBool("CNFG_OPERATE.USE_KW_DROOP.B_NAME", true);
    app.setReal("CNFG_OPERATE.CONFIG_A.IN_1", 10000.0f); app.setReal("CNFG_OPERATE.CONFIG_A.LIST_1", 10000.0f);
    analogin::peerLoad(app, kw);
  }
  void restart() {
    app.reset();
    configure();
  }
  // Started by an operator while turning at rated speed, with minimum governor at rated: the chart
  // takes the reference to rated and holds it there once the start is complete.
  void startAtRated(float minimumGovernor = 3600.0f) {
    VmeMasterController = 1;  // the lagged speed, which a rolling restart follows, runs only in charge
    app.reset();
    setPowerUpTrip(app, false);  // no power-up trip
    app.setReal("CNFG_START.RATE_MIN_SPD.IN", 1000.0f);
    // An automatic start opens the HP limiter, fully and fast, so the chart's start completes.
    app.setReal("IFACE_IN_VLV.VLV_LIM_MAX.IN", 101.0f);
    app.setReal("IFACE_IN_VLV.LIM_MAX_AT_START.IN", 101.0f);
    app.setReal("CNFG_START.VLV_LIM_RATE.IN", 100.0f);
    app.setReal("CNFG_START.VLV_LIM_RATE.A_NAME", 100.0f);
    configure(minimumGovernor);
    ASSERT_TRUE(serviceStart(app));
    for (int n = 0; n < 500 && !app.getBool("SPDC.A08_STEP.SFC_STEP"); ++n) runPasses(app, kR80, 1);
    ASSERT_TRUE(app.getBool("SPDC.A08_STEP.SFC_STEP")) << "start complete";
  }
};

TEST_F(SpeedController, ClosingBothBreakersHoldsThePidErrorAtZeroForOnePulse) {
  // kW droop at 20 % load: 36 rpm at the droop of 5 % of 3600.
  kwDroopAt(2000.0f);
  setTurbineSpeed(app, 3580.0f);
  runPasses(app, kR160, 3);  // the configuration reaches the droop through the 160 and 20 ms groups
  ASSERT_EQ(app.getReal("DROOP.DROOP.MULTIPLY"), 36.0f);
  EXPECT_EQ(app.getReal(S("ERR_ZERO.A_SW")), app.getReal(S("SP_OPTI.A_NAME")));

  // Both breakers close, and stay closed: the unit goes into droop.
  setContact(app, 5, true);
  setContact(app, 6, true);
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
  EXPECT_FLOAT_EQ(app.getReal(S("PROC_OPTI_ADD.ADD")), (3580.0f + 36.0f) / 40.0f);
}

// A load rejection forced by the load-rejection contact above 1.01 x rated, for as many passes as
// the speed stays there.
TEST_F(SpeedController, OnlyALoadRejectionForcingOfFourHundredthsResetsThePid) {
  struct Case {
    int passes;
    bool reset;
  } cases[] = {{3, false}, {10, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.passes);
    app.reset();
    setPowerUpTrip(app, false);  // no power-up trip: a shutdown ends any forcing
    configure();
    bool seen = false;
    setTurbineSpeed(app, 3640.0f);
    setContact(app, 51, true);  // the load-rejection contact
    for (int i = 0; i < 20; ++i) {
      if (i == 1) setContact(app, 51, false);
      if (i == c.passes) setTurbineSpeed(app, 3600.0f);
      runPasses(app, kR10, 1);
      if (i == 0) {
        ASSERT_TRUE(app.getBool("LOAD_REJECT.FORCE.LATCH_R"));
      }
      seen = seen || app.getBool(S("RST_OS.ONE_SHOT"));
    }
    EXPECT_FALSE(app.getBool("LOAD_REJECT.FORCE.LATCH_R"));
    EXPECT_EQ(seen, c.reset);
  }
}

// The breaker events as the breaker logic sees them on a generator set whose start is complete.
TEST_F(SpeedController, BreakerEventsTakeTheSetPointFromTheSetPointSheetForAPulse) {
  struct Case {
    const char* event;
    bool genBefore, tieBefore, genAfter, tieAfter;
    int selected;
    float value;
  } cases[] = {
      {"none", true, true, true, true, 0, 3605.4f},  // rated and the minimum load's 3 % of droop
      {"isochronous to droop", true, false, true, true, 1, 3586.0f},
      {"tie opening while armed", true, true, true, false, 2, 3550.0f},
      {"generator and tie opening", true, true, false, false, 3, 3450.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    startAtRated();
    setGeneratorSet(app, true);
    // Each source of the set-point sheet a value of its own: the speed of 3550 with the kW droop
    // at 20 % load (36 rpm), the speed without its lag, and the reference capped at the set point
    // below synchronous speed, which a minimum governor speed under it allows.
    kwDroopAt(2000.0f);
    app.setReal("SPD_SETPT.SW_LAG.NC", 0.0f);
    setMinGov(app, 3000.0f);
    app.setReal("SPD_SETPT.BELOW_SYNC.TUNE", 3450.0f);
    setTurbineSpeed(app, 3550.0f);
    breakers(c.genBefore, c.tieBefore);
    runPasses(app, kR160, 4);  // the breaker memories and the load chart have seen them
    runPasses(app, kR10, 12);
    // The restart tracking's 2.5 s lag, whose time constant is taken at start, stands settled.
    app.setReal("SPD_SETPT.SPD_TRK_LG.LAG", app.getReal("SPD_SETPT.SPD_TRCK.ADD"));
    runPasses(app, kR160, 2);
    ASSERT_EQ(app.getInt(S("SP_MODE_TRANSFER.INT_SEL")), 0);
    ASSERT_EQ(app.getBool("LOAD.A03_STEP.SFC_STEP"), !c.tieBefore) << "isochronous load sharing";
    breakers(c.genAfter, c.tieAfter);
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
    // A generator set takes the high gains on line, with both breakers closed.
    setContact(app, 5, c.highGains);
    setContact(app, 6, c.highGains);
    // The band about rated speed, a sixth of a hertz (10 rpm) either way.
    setGeneratorSet(app, true);
    app.setReal("IFACE_IN_SPEED.FREQ_DB.IN", 10.0f / 60.0f);
    setTurbineSpeed(app, c.speed);
    runPasses(app, kR160, 2);
    EXPECT_EQ(app.getReal(S("SPD_DB.A_DEADBAND")), c.processValue);
    EXPECT_EQ(app.getReal(S("PROC_OPTI.A_NAME")), c.processValue * (100.0f / 4000.0f));
  }
}

TEST_F(SpeedController, FrequencyTestRunsFromRatedAndEndsWhenTheSpeedLeavesTheWindow) {
  setContact(app, 5, true);  // both breakers closed: in droop
  setContact(app, 6, true);
  app.setBool("IFACE_IN_SPEED.FREQ_TEST_SPD.IN", true);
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
  ASSERT_TRUE(app.getBool("FREQ.NOT_DROOP.NOT")) << "breakers open";
  requestFrequencyTest(true);
  runPasses(app, kR160, 4);
  EXPECT_TRUE(app.getBool(S("NO_TEST.OR")));
  EXPECT_FALSE(app.getBool(S("ENA_FREQ_TEST.ONE_SHOT")));
  EXPECT_EQ(app.getReal(S("FREQ_TEST.A_SW")), 3600.0f);
}

TEST_F(SpeedController, ThePidStepsOutOfTheSelectWhileAnotherControllerHoldsMaximumGovernor) {
  const auto pid = [&] { return app.getReal(S("SPD_PID.PID_OPTI")); };
  // The chart holds the reference where it stands; the maximum governor speed is set about it,
  // in the configuration and at once in its copy for the speed module.
  const auto maxGovernorAbove = [&](float margin) {
    const float level = app.getReal("IFACE_OUT_SPEED.SPD_REF.A_NAME") + margin;
    setMaxGov(app, level);
    app.setReal("IFACE_IN_SPEED.MAX_GOV.A_NAME", level);
  };
  // A started unit with the auxiliary controller enabled by its command, used as a controller on
  // its analog input (channel 1); open breakers drop nothing.
  startAtRated();
  setOption(app, "CNFG_AUX.CONFIG_B", 5, false);
  setOption(app, "CNFG_AUX.CONFIG_B", 6, false);
  setOption(app, "CNFG_AUX.CONFIG_B", 1, true);
  setOption(app, "CNFG_AUX.CONFIG_B", 4, true);
  analogin::channelFunctions(app, {{1, 8}});
  enableAuxiliaryControl(app);
  ASSERT_TRUE(app.getBool("AUX_ACTIVE.AUX_EN_N_FLD.AND")) << app.getText("AUX_ENBL.WHY_INHIBIT.I_TO_STR");
  maxGovernorAbove(3.0f);
  runPasses(app, kR40, 4);
  ASSERT_TRUE(app.getBool(S("NEAR_MAXGV.A_COMPARE")));
  EXPECT_FALSE(app.getBool(S("DIS_AUX_TRIG.AND")));
  EXPECT_EQ(app.getReal(S("SPD_PID_SW.A_SW")), pid());
  runPasses(app, kR10, 60);
  EXPECT_TRUE(app.getBool(S("DIS_AUX_TRIG.AND")));
  EXPECT_EQ(app.getReal(S("SPD_PID_SW.A_SW")), 101.0f);
  // Published: the select's input and the flag, while the PID's own output stays in view.
  EXPECT_EQ(app.getReal("IFACE_OUT_SPEED.SPD_PID_LSS.A_NAME"), 101.0f);
  EXPECT_TRUE(app.getBool("IFACE_OUT_SPEED.SPD_CTRL_DISABLED.B_NAME"));
  EXPECT_EQ(app.getReal("IFACE_OUT_SPEED.SPD_PID.A_NAME"), pid());

  maxGovernorAbove(0.05f);
  runPasses(app, kR40, 3);  // through the 40 ms unit delay and the exchange
  EXPECT_FALSE(app.getBool(S("NEAR_MAXGV.A_COMPARE")));
  EXPECT_FALSE(app.getBool(S("DIS_AUX_TRIG.AND"))) << "no off-delay";
  EXPECT_EQ(app.getReal(S("SPD_PID_SW.A_SW")), pid());

  restart();  // near maximum governor alone is no reason
  maxGovernorAbove(3.0f);
  runPasses(app, kR10, 100);
  EXPECT_FALSE(app.getBool(S("DIS_AUX_TRIG.AND")));
  EXPECT_EQ(app.getReal(S("SPD_PID_SW.A_SW")), pid());
}

TEST_F(SpeedController, AnOptimiserRunEndsAtItsTimeLimitAndIsClearedForTheNext) {
  app.setReal("SPD_CTRL.ENA_OPTI.D_TIME", 10.0f);
  runPasses(app, kR80, 2);
  serviceWrite(app, "IFACE_IN_SPEED", "ANLYZ_RQST.IN_1");
  runPasses(app, kR40, 1);
  serviceWrite(app, "IFACE_IN_SPEED", "ANLYZ_RQST.IN_1", false);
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
  serviceWrite(app, "IFACE_IN_SPEED", "ADJ_FAST_SLOW.IN_2");
  runPasses(app, kR160, 10);
  EXPECT_NEAR(app.getReal(S("FAST_SLOW_RAMP.RAMP")), 53.2f, 1e-3f);
  EXPECT_EQ(app.getReal(S("FAST_SLOW.A_NAME")), 53.0f);
  runPasses(app, kR160, 310);  // 0.32 a pass
  EXPECT_EQ(app.getReal(S("FAST_SLOW_RAMP.RAMP")), 50.0f + 100.0f);
  EXPECT_TRUE(app.getBool(S("FAST_SLOW_RAMP.P_LIM_2")));

  serviceWrite(app, "IFACE_IN_SPEED", "ADJ_FAST_SLOW.IN_2", false);
  serviceWrite(app, "IFACE_IN_SPEED", "ADJ_FAST_SLOW.IN_1");
  runPasses(app, kR160, 100);
  serviceWrite(app, "IFACE_IN_SPEED", "ADJ_FAST_SLOW.IN_1", false);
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
      {false, true, true, false, 3, 5.0f, 6.0f, 7.0f},   // the full-arc start's own gains
      {true, true, true, true, 4, 8.0f, 9.0f, 10.0f},    // the gain curves win over all
  };
  // An extraction unit's map constants (those the checks accept as delivered); the constants of
  // the single-valve map sampled at power-up fail the map's sign checks, and a failed map drops
  // the fixed gain factor.
  setTurbineType(app, 1);
  trimKValues(app, {55.0f, 0.77f, 15.0f, 355.0f, -0.77f, -7.0f});
  // The ratio limiter's pressure side enabled through the extraction demand's enable, which has
  // no sheet of its own yet: extraction control itself is inhibited on a generator off line.
  HeldValues demand(app);
  const char* const kDemandEnabled = "EXT_DMD_ACTIVE.DMD_EN_CTL.AND";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.processType);
    setContact(app, 5, c.onLine);
    setContact(app, 6, c.onLine);
    if (c.onRatio) {
      // The enable pulse must come with no shutdown and no disable present, or the disable wins.
      if (app.getBool("SHUTDOWNS.ANY_SD.B_NAME")) clearShutdowns(app);
      demand.hold(kDemandEnabled, true);
      // The LP limiter of the unit not yet started stands on the minimum lift; counted as
      // limiting only 5 % above it, it leaves the valve to the ratio limiter.
      app.setReal("RATIO_LIM.EXT_LP_LMTR_ACT.IN_2", 5.0f);
      app.setReal("IFACE_IN_VLV.RATIO_XFER_TIME.IN", 0.0f);
      for (int n = 0; n < 3000 && !app.getBool("RATIO_XFER.RATIO_XFER.P_LIM_1"); ++n) runPasses(app, kR10, 1);
      ASSERT_TRUE(app.getBool("RATIO_XFER.RATIO_XFER.P_LIM_1"));
    } else {
      demand.release(kDemandEnabled, false);
      for (int n = 0; n < 300 && !(app.getBool("RATIO_XFER.RATIO_XFER.P_LIM_2") && !app.getBool("RATIO_ENBL.ENBL_RATIO.AND")); ++n)
        runPasses(app, kR10, 1);
    }
    forceFullArc(app, c.fullArc);
    // The dynamics chosen by a discrete input; the fixed gain factor 0.5 of a steam-map unit,
    // which applies off the ratio limiter.
    setContact(app, 13, c.onlineDynamics);
    setTurbineType(app, 1);
    app.setReal("SPD_DYN.FORCE_GFACTOR.NO", 0.5f);
    app.setReal("SPD_DYN.P_OFFLINE.TUNE", 2.0f);
    app.setReal("SPD_DYN.I_OFFLINE.TUNE", 3.0f);
    app.setReal("SPD_DYN.D_OFFLINE.TUNE", 4.0f);
    // The full-arc start's offline gains; its proportional gain ramps to its setting at 1 a second.
    app.setReal("TTV_START.P_OFFLINE.TUNE", 5.0f);
    app.setReal("TTV_START.I_OFFLINE.TUNE", 6.0f);
    app.setReal("TTV_START.D_OFFLINE.TUNE", 7.0f);
    for (int n = 0; n < 100 && app.getReal("TTV_START.RMP_P_GAIN.RAMP") != 5.0f; ++n) runPasses(app, kR80, 1);
    // One point in use: the curves are flat at the online gains.
    app.setReal("SPD_DYN.P_ONLINE.TUNE", 8.0f);
    app.setReal("SPD_DYN.I_ONLINE.TUNE", 9.0f);
    app.setReal("SPD_DYN.D_ONLINE.TUNE", 10.0f);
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
    // The feedback is taken from the steam map's transferred value, which the test sets: an
    // extraction turbine, its map commissioned before the start.
    turbineType = 1;
    startAtRated();
    app.setReal("SPD_DYN.P_OFFLINE.TUNE", 2.0f);
    app.setReal("SPD_DYN.I_OFFLINE.TUNE", 1.0f);
    app.setReal("SPD_DYN.D_OFFLINE.TUNE", 0.5f);
    runPasses(app, kR160, 2);
    ASSERT_FALSE(app.getBool("CNFG_LATCH.ANY.LATCH_AE")) << "the configuration is complete";
  }
  float output() { return app.getReal(S("SPD_PID.PID_OPTI")); }
  HeldValues feedback{app};
  void applied(float demand, bool pidWins) {
    // The feedback and the select flag are copied from the valve side late in the frame, after
    // the PID has run: set their sources and the copies, so the PID sees them in the next pass as
    // in every later one. The feedback's source is computed, so it and its copy are held. The PID
    // loses the select to an auxiliary demand below any demand.
    feedback.hold(instanceSheet("RATIO_LIM.FDBK_CALC") + "._C_FUNC.A_OUT_1", demand);
    feedback.hold("IFACE_IN_SPEED.S_FDBK.A_NAME", demand);
    feedback.hold("AUX_CTRL.AUX_USE_IT.A_SW", pidWins ? 101.0f : -1.0f);
    app.setBool("IFACE_OUT_VLV.ACT_LSS_SEL_1.B_NAME", pidWins);
  }
};

TEST_F(SpeedPid, TheResetPulseStartsTheOutputAtTheAppliedDemandAndHoldsTheErrorAtZero) {
  for (float demand : {37.0f, 120.0f}) {
    SCOPED_TRACE(demand);
    restart();
    SetUp();
    kwDroopAt(0.0f);  // no load yet, so no droop: the error is exactly zero in the pulse
    applied(30.0f, false);
    setTurbineSpeed(app, 3590.0f);
    runPasses(app, kR10, 300);
    ASSERT_NE(app.getReal(S("SPD_PID.PROC_ERR")), 0.0f);

    applied(demand, false);
    ASSERT_FALSE(app.getBool(S("RST_OS_OR.OR")));
    breakers(true, true);
    // The load module's interface copies the closing ahead of the speed module's copy of it, so
    // the reset rises in the pass that reads the closed breakers.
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
