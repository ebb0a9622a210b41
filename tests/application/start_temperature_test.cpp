// Sheets TURB_TIME, TIMER, TURB_TEMP, START_TEMP and MESSAGE_START: whether a start counts as hot,
// warm or cold, judged by the time since the last shutdown or by the turbine temperatures, and
// whether the temperatures let the start leave each idle.
#include <gtest/gtest.h>

#include <string>

#include "tests/application/analog_inputs.h"
#include "tests/application/app_clock.h"
#include "tests/application/contacts.h"
#include "tests/application/held_values.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;
using namespace contacts;

const char* const kColdFraction = "TURB_TIME.COLD_TIMER.A_MAX";
const char* const kClassText = "MESSAGE_START.TURB_TEMP.I_TO_STR";
const char* const kIdle1Hold = "IFACE_OUT_START.LO_DLY_SEC.A_NAME";

void seconds(AppHarness& app, float s) { runPasses(app, kR160, timerPasses(s, 0.16f)); }

// Time-based selection with hot/cold timing wanted (the automatic sequence) and a unit that starts
// at once to minimum governor; once started, the idle-1 hold is set to 10 min cold, 2 min hot.
struct TurbineTimers : ::testing::Test {
  InCharge inCharge;
  AppHarness app;
  HeldValues held{app};
  void SetUp() override {
    commissionUnit(app);
    // The timers' automatic-sequence flag alone: the sequence itself is not configured.
    held.hold("CNFG_START.AUTO_SEQ.B_NAME", true);
    setPowerUpTrip(app, false);
    app.setReal("CNFG_START.HOT_RST_TIMER.IN", 0.0f);  // hot again at once
    app.setReal("CNFG_START.HOT_RST_TIMER.A_NAME", 0.0f);
  }
  void start() {
    ASSERT_TRUE(startToMinimumGovernor(app, setCommissionedSpeed)) << "start complete";
    app.setReal("CNFG_START.CONFIG_A.IN_5", 10.0f);
    app.setReal("CNFG_START.CONFIG_A.LIST_5", 10.0f);
    app.setReal("CNFG_START.IDLE1_DLY_COLD.A_NAME", 10.0f);
    app.setReal("CNFG_START.CONFIG_A.IN_7", 2.0f);
    app.setReal("CNFG_START.CONFIG_A.LIST_7", 2.0f);
    app.setReal("CNFG_START.IDLE1_DLY_HOT.A_NAME", 2.0f);
  }
  // Started and running at the hot-reset level: hot one pass after the 5 s reset delay.
  void makeHot() {
    start();
    seconds(app, 5.5f);
    ASSERT_EQ(app.getReal(kColdFraction), 0.0f);
  }
  // A shutdown, and the turbine standing below idle 1 (1000 rpm).
  void tripAndStand() {
    app.setReal("CNFG_START.CONFIG_A.IN_1", 1000.0f);
    app.setReal("CNFG_START.CONFIG_A.LIST_1", 1000.0f);
    app.setBool("CNFG_BI.BI_01_VORN.BI_NOT", true);  // input 1 open, a trip: the run command drops
    setCommissionedSpeed(app, 0.0f);
  }
};

TEST_F(TurbineTimers, ARestartedControllerCountsTheTurbineColdUntilItHasRunHot) {
  runPasses(app, kR160, 3);
  EXPECT_EQ(app.getReal("TURB_TIME.WARMSDTMR.RAMP"), 100.0f);
  EXPECT_EQ(app.getReal(kColdFraction), 1.0f);
  EXPECT_EQ(app.getText(kClassText), "COLD");
  EXPECT_NEAR(app.getReal("TURB_TIME.TRIP_TIME.A_SW"), 200.0f, 1e-3f) << "200 hours since the shutdown";

  makeHot();
  EXPECT_EQ(app.getText(kClassText), "HOT");
  EXPECT_NEAR(app.getReal(kIdle1Hold), 120.0f, 1e-3f);
  EXPECT_TRUE(app.getBool("TURB_TIME.HOT_START.B_NAME"));
}

// Hot 0.01 h (36 s), cold 0.03 h: the hot time runs down while the cold time left falls by as
// much, then the ramp climbs over the 72 s warm period; half-way every blend is the mean of its
// hot and cold value and the start reads "WARM".
TEST_F(TurbineTimers, AfterAShutdownTheHotTimeRunsDownThenTheTurbineWarmsToCold) {
  app.setReal("CNFG_START.CONFIG_A.IN_4", 0.01f);
  app.setReal("CNFG_START.CONFIG_A.LIST_4", 0.01f);
  app.setReal("CNFG_START.HOT_START_HOURS.A_NAME", 0.01f);
  app.setReal("CNFG_START.CONFIG_A.IN_3", 0.03f);
  app.setReal("CNFG_START.CONFIG_A.LIST_3", 0.03f);
  app.setReal("CNFG_START.COLD_START_HOURS.A_NAME", 0.03f);
  makeHot();
  tripAndStand();
  seconds(app, 1.0f);
  EXPECT_TRUE(app.getBool("TURB_TIME.COUNT_UP.AND"));
  EXPECT_NEAR(app.getReal("TURB_TIME.HOT_SEC_REM.A_SW"), 35.0f, 1.0f);
  EXPECT_NEAR(app.getReal("TURB_TIME.COLD_SEC_REM.SUBTRACT"), 107.0f, 1.0f);

  seconds(app, 36.0f);
  EXPECT_EQ(app.getReal("TURB_TIME.HOT_SEC_REM.A_SW"), 0.0f);
  EXPECT_GT(app.getReal(kColdFraction), 0.0f) << "warming";
  EXPECT_NEAR(app.getReal("TURB_TIME.COLD_SEC_REM.SUBTRACT"), 71.0f, 1.5f);

  for (int n = 0; n < 1000 && app.getReal(kColdFraction) < 0.5f; ++n) runPasses(app, kR160, 1);
  const float cold = app.getReal(kColdFraction);
  EXPECT_NEAR(cold, 0.5f, 0.01f);
  EXPECT_EQ(app.getText(kClassText), "WARM");
  EXPECT_NEAR(app.getReal(kIdle1Hold), 60.0f * (10.0f * cold + 2.0f * (1.0f - cold)), 1e-2f);
  EXPECT_NEAR(app.getReal("TURB_TIME.COLD_SEC_REM.SUBTRACT"), 36.0f, 1.0f);

  seconds(app, 37.0f);
  EXPECT_EQ(app.getReal(kColdFraction), 1.0f);
  EXPECT_EQ(app.getText(kClassText), "COLD");
  EXPECT_NEAR(app.getReal(kIdle1Hold), 600.0f, 1e-3f);
  EXPECT_NEAR(app.getReal("TURB_TIME.COLD_SEC_REM.SUBTRACT"), 0.0f, 1e-2f);
}

// A cold time not above the hot time leaves a warm period of 3.6 s: 27.777 % a second.
TEST_F(TurbineTimers, WithoutHotOrColdHoursTheTurbineIsColdWithinFourSecondsOfStanding) {
  makeHot();
  tripAndStand();
  seconds(app, 3.0f);
  EXPECT_GT(app.getReal(kColdFraction), 0.5f);
  EXPECT_LT(app.getReal(kColdFraction), 1.0f);
  seconds(app, 1.0f);
  EXPECT_EQ(app.getReal(kColdFraction), 1.0f);
}

// The hours since the shutdown stay on view, frozen, while the run command is on; the count itself
// restarts once the command has been on 0.5 s (at 12000 minutes a second: about 1 s more) and
// shows once the command drops.
TEST_F(TurbineTimers, TheHoursSinceTheShutdownAreHeldThroughTheStartThatFollows) {
  runPasses(app, kR160, 2);
  ASSERT_TRUE(serviceStart(app));
  seconds(app, 2.0f);
  ASSERT_TRUE(app.getBool("START.RUN_CMD.LATCH_R"));
  EXPECT_NEAR(app.getReal("TURB_TIME.TRIP_TIME.A_SW"), 200.0f, 1e-3f);
  EXPECT_EQ(app.getReal("TURB_TIME.COUNT_HRS.DIVIDE"), 0.0f);
  app.setBool("CNFG_BI.BI_01_VORN.BI_NOT", true);  // input 1 open, a trip: the run command drops
  seconds(app, 60.0f);
  EXPECT_FALSE(app.getBool("START.RUN_CMD.LATCH_R"));
  EXPECT_NEAR(app.getReal("TURB_TIME.TRIP_TIME.A_SW"), 1.0f / 60.0f, 1e-3f) << "a minute";
}

TEST_F(TurbineTimers, HotAndStartedTenSecondsTheBlendsFreeze) {
  makeHot();
  seconds(app, 3.5f);
  EXPECT_TRUE(app.getBool("TIMER.ENABLED.NAND")) << "hot, but not yet 10 s complete";
  EXPECT_NEAR(app.getReal(kIdle1Hold), 120.0f, 1e-3f);
  seconds(app, 1.5f);
  EXPECT_FALSE(app.getBool("TIMER.ENABLED.NAND"));
  app.setReal("CNFG_START.CONFIG_A.IN_7", 4.0f);
  app.setReal("CNFG_START.CONFIG_A.LIST_7", 4.0f);
  app.setReal("CNFG_START.IDLE1_DLY_HOT.A_NAME", 4.0f);
  seconds(app, 1.0f);
  EXPECT_NEAR(app.getReal(kIdle1Hold), 120.0f, 1e-3f);
}

// With a hot-start contact configured the contact and the commands decide outright; the first
// pass counts as a rising edge of a contact already closed.
TEST(HotStartContact, ClosingSelectsHotOpeningOrACommandSelectsCold) {
  static constexpr const char* kHotContact = "the hot-start contact";
  AppHarness app;
  setContact(app, 56, true);
  const struct {
    const char* signal;
    bool value;
    float cold;
  } steps[] = {
      {kHotContact, true, 0.0f},   // closed at power-up
      {kHotContact, false, 1.0f},  // opened
      {kHotContact, true, 0.0f},   // closed again
      {"IFACE_IN_START.SEL_COLD.IN", true, 1.0f},   // the operator's cold command
      {"IFACE_IN_START.SEL_COLD.IN", false, 1.0f},
      {"MOD_BW.BW_CMD.SEL_92", true, 0.0f},  // Modbus hot
      {"MOD_BW.BW_CMD.SEL_93", true, 1.0f},  // Modbus cold
  };
  for (const auto& s : steps) {
    if (std::string(s.signal) == kHotContact)
      setContact(app, 56, s.value);
    else
      app.setBool(s.signal, s.value);
    runPasses(app, kR160, 2);
    EXPECT_EQ(app.getReal(kColdFraction), s.cold) << s.signal << " " << s.value;
    EXPECT_EQ(app.getBool("TURB_TIME.SEL_HOT.LATCH_R"), s.cold == 0.0f);
  }
}

// The two start temperatures as the analog inputs give them.
void setStartTemperatures(AppHarness& app, float t1, float t2) {
  analogin::remoteValue(app, 1, 27, t1);
  analogin::remoteValue(app, 2, 28, t2);
}

// Hot at 1400, warm at 1200 for both temperatures, the two within 10 of each other.
void setHotAndWarmSetPoints(AppHarness& app) {
  for (const char* t : {"TT1", "TT2"}) {
    app.setReal(std::string("CNFG_START.") + t + "_HOT_SP.A_NAME", 1400.0f);
    app.setReal(std::string("CNFG_START.") + t + "_WARM_SP.A_NAME", 1200.0f);
  }
  app.setReal("CNFG_START.CONFIG_A.IN_29", 10.0f);
  app.setReal("CNFG_START.CONFIG_A.LIST_29", 10.0f);
  app.setReal("CNFG_START.TT_DIFF_HOT.A_NAME", 10.0f);
  app.setReal("CNFG_START.CONFIG_A.IN_32", 10.0f);
  app.setReal("CNFG_START.CONFIG_A.LIST_32", 10.0f);
  app.setReal("CNFG_START.TT_DIFF_WRM.A_NAME", 10.0f);
}

// Temperature-based selection: hot (3) needs every check in use at or above its hot set point,
// warm (2) likewise for warm and only with warm in use; a configured open contact forbids both.
TEST(TurbineTemperature, TheStateFromTheTemperaturesAndItsText) {
  const struct {
    float t1, t2;
    bool useT2, useWarm, t1Fault, contactUsed;
    int state;
    const char* text;
  } cases[] = {
      {1450.0f, 1445.0f, true, true, false, false, 3, "HOT"},
      {1300.0f, 1305.0f, true, true, false, false, 2, "WARM"},
      {1450.0f, 1430.0f, true, true, false, false, 1, "COLD"},   // 20 apart: neither hot nor warm
      {1300.0f, 0.0f, false, true, false, false, 2, "WARM"},     // temperature 2 not in use
      {1300.0f, 0.0f, false, false, false, false, 1, "COLD"},    // warm not in use
      {1450.0f, 1445.0f, true, true, true, false, 1, "COLD"},    // a faulted input is neither
      {1450.0f, 1445.0f, true, true, false, true, 1, "COLD"},    // contact configured and open
  };
  for (const auto& c : cases) {
    AppHarness app;
    setHotAndWarmSetPoints(app);
    app.setBool("CNFG_START.CONFIG_B.IN_10", true);
    app.setBool("CNFG_START.CONFIG_B.LIST_10", true);
    app.setBool("CNFG_START.USE_TURB_TEMP.B_NAME", true);
    setStartTemperatures(app, c.t1, c.t2);
    app.setBool("CNFG_START.CONFIG_B.IN_11", c.useT2);
    app.setBool("CNFG_START.CONFIG_B.LIST_11", c.useT2);
    app.setBool("CNFG_START.USE_TT2.B_NAME", c.useT2);
    app.setBool("CNFG_START.CONFIG_B.IN_12", c.useT2);
    app.setBool("CNFG_START.CONFIG_B.LIST_12", c.useT2);
    app.setBool("CNFG_START.USE_TT_DIFF.B_NAME", c.useT2);
    app.setBool("CNFG_START.CONFIG_B.IN_13", c.useWarm);
    app.setBool("CNFG_START.CONFIG_B.LIST_13", c.useWarm);
    app.setBool("CNFG_START.USE_WARM.B_NAME", c.useWarm);
    analogin::channelFunction(app, 1, 27);
    analogin::channelFault(app, 1, c.t1Fault);
    if (c.contactUsed)
      setContact(app, 56, false);
    else
      removeContact(app, 56);
    runPasses(app, kR160, 2);
    EXPECT_EQ(app.getInt("TURB_TEMP.SEL_HOT.I_SW"), c.state) << c.t1 << " " << c.t2;
    EXPECT_EQ(app.getText(kClassText), c.text) << c.t1 << " " << c.t2;
  }
}

// Leaving idle 1 on an automatic sequence: temperature 1 at its set point (1500), temperature 2 and
// the difference when in use; a fault fails its check, an override skips the checks of its input,
// the difference's too.
TEST(StartTemperature, TheChecksThatLetTheStartLeaveAnIdle) {
  const struct {
    float t1, t2;
    bool useT2, t2Fault, t2Override, ready;
  } cases[] = {
      {1500.0f, 0.0f, false, false, false, true},
      {1499.0f, 0.0f, false, false, false, false},
      {1500.0f, 1505.0f, true, false, false, true},
      {1500.0f, 1515.0f, true, false, false, false},  // 15 apart, 10 allowed
      {1500.0f, 1505.0f, true, true, false, false},
      {1500.0f, 1505.0f, true, true, true, true},     // the override bypasses the fault
      {1500.0f, 1515.0f, true, false, true, true},    // and the difference
  };
  for (const auto& c : cases) {
    AppHarness app;
    app.setReal("CNFG_START.CONFIG_A.IN_33", 1500.0f);
    app.setReal("CNFG_START.CONFIG_A.LIST_33", 1500.0f);
    app.setReal("CNFG_START.IDLE1_TEMP1_SP.A_NAME", 1500.0f);
    app.setReal("CNFG_START.CONFIG_A.IN_34", 1500.0f);
    app.setReal("CNFG_START.CONFIG_A.LIST_34", 1500.0f);
    app.setReal("CNFG_START.IDLE1_TEMP2_SP.A_NAME", 1500.0f);
    app.setReal("CNFG_START.CONFIG_A.IN_35", 10.0f);
    app.setReal("CNFG_START.CONFIG_A.LIST_35", 10.0f);
    app.setReal("CNFG_START.IDLE1_TEMP_DIFF.A_NAME", 10.0f);
    app.setBool("CNFG_START.CONFIG_B.IN_14", true);
    app.setBool("CNFG_START.CONFIG_B.LIST_14", true);
    app.setBool("CNFG_START.USE_START_TEMP.B_NAME", true);
    setOption(app, "CNFG_START.CONFIG_B", 6, true);  // automatic sequence
    app.setBool("CNFG_START.CONFIG_B.IN_15", c.useT2);
    app.setBool("CNFG_START.CONFIG_B.LIST_15", c.useT2);
    app.setBool("CNFG_START.USE_ST2.B_NAME", c.useT2);
    app.setBool("CNFG_START.CONFIG_B.IN_16", c.useT2);
    app.setBool("CNFG_START.CONFIG_B.LIST_16", c.useT2);
    app.setBool("CNFG_START.USE_ST_DIFF.B_NAME", c.useT2);
    setStartTemperatures(app, c.t1, c.t2);
    analogin::channelFunction(app, 2, 28);
    analogin::channelFault(app, 2, c.t2Fault);
    app.setBool("IFACE_IN_START.TEMP2_FLT_OVRD.IN", c.t2Override);
    runPasses(app, kR160, 2);
    EXPECT_EQ(app.getBool("START_TEMP.IDLE1_READY_USED.B_SW"), c.ready) << c.t1 << " " << c.t2;
  }
}

// Hysteresis 2: ready at the set point + 2, not ready again only below the set point; -2: ready at
// the set point, not ready below it - 2. Unused checks leave every idle ready, and so do checks
// selected without the automatic sequence, whose configuration does not ask for their inputs.
TEST(StartTemperature, HysteresisOfAComparatorAndChecksOff) {
  AppHarness app;
  app.setReal("CNFG_START.CONFIG_A.IN_36", 1000.0f);
  app.setReal("CNFG_START.CONFIG_A.LIST_36", 1000.0f);
  app.setReal("CNFG_START.IDLE2_TEMP1_SP.A_NAME", 1000.0f);
  runPasses(app, kR160, 2);
  for (const char* idle : {"IDLE1", "IDLE2", "IDLE3"})
    EXPECT_TRUE(app.getBool(std::string("START_TEMP.") + idle + "_READY_USED.B_SW")) << idle;

  app.setBool("CNFG_START.CONFIG_B.IN_14", true);
  app.setBool("CNFG_START.CONFIG_B.LIST_14", true);
  app.setBool("CNFG_START.USE_START_TEMP.B_NAME", true);
  runPasses(app, kR160, 2);
  for (const char* idle : {"IDLE1", "IDLE2", "IDLE3"})
    EXPECT_TRUE(app.getBool(std::string("START_TEMP.") + idle + "_READY_USED.B_SW")) << idle << ", cold";

  setOption(app, "CNFG_START.CONFIG_B", 6, true);  // automatic sequence
  const struct {
    float hysteresis, temperature;
    bool ready;
  } steps[] = {
      {2.0f, 1001.0f, false}, {2.0f, 1002.0f, true}, {2.0f, 1000.0f, true},  {2.0f, 999.0f, false},
      {-2.0f, 1000.0f, true}, {-2.0f, 998.5f, true}, {-2.0f, 997.5f, false}, {-2.0f, 999.0f, false},
  };
  for (const auto& s : steps) {
    app.setReal("START_TEMP.IDLE2_T1.HYSTER", s.hysteresis);
    analogin::remoteValue(app, 1, 27, s.temperature);
    runPasses(app, kR160, 2);
    EXPECT_EQ(app.getBool("START_TEMP.IDLE2_READY_USED.B_SW"), s.ready) << s.hysteresis << " " << s.temperature;
  }
}

// An override raises its alarm pulse, 1 s long, only while the checks are used and no shutdown is
// active.
TEST(StartTemperature, AnOverrideRaisesItsAlarmPulseWithoutAShutdown) {
  AppHarness app;
  app.setBool("CNFG_START.CONFIG_B.IN_14", true);
  app.setBool("CNFG_START.CONFIG_B.LIST_14", true);
  app.setBool("CNFG_START.USE_START_TEMP.B_NAME", true);
  setPowerUpTrip(app, false);
  runPasses(app, kR160, 2);
  clearShutdowns(app);
  ASSERT_TRUE(app.getBool("IFACE_IN_START.NOT_SD.B_NAME"));
  app.setBool("IFACE_IN_START.TEMP1_FLT_OVRD.IN", true);
  int pulse = 0;
  for (int n = 0; n < 20; ++n) {
    runPasses(app, kR160, 1);
    pulse += app.getBool("START_TEMP.TEMP1_FLT_OVRD_OS.ONE_SHOT") ? 1 : 0;
  }
  EXPECT_EQ(pulse, timerPasses(1.0f, 0.16f));
  EXPECT_TRUE(app.getBool("ALARMS.ALM_094.B_ALARM")) << "ALM_094 Start Temperature #1 Override Active";
}

// The idle-to-rated and idle-2 rates of the start's temperature, in the rate piece alone on what
// the earlier pieces left: a selection outside cold (1), warm (2) and hot (3) keeps the last rates,
// and the idle-3 rate selected earlier is taken over as it stands.
TEST(StartTemperature, EachStartTakesItsRatesAndAnUnknownOneKeepsTheLast) {
  AppHarness app;
  runPasses(app, kR160, 2);
  const char* const temps[] = {"COLD", "WARM", "HOT"};
  for (int k = 0; k < 3; ++k) {
    app.setReal(std::string("IFACE_IN_START.IR_RATE_") + temps[k] + ".A_NAME", 1.0f + k);
    app.setReal(std::string("IFACE_IN_START.RATE_IDLE2_") + temps[k] + ".A_NAME", 10.0f * (k + 1));
  }
  app.setReal("TURB_TEMP.IDLE3_RTE.A_MUX_N_1", 7.0f);
  const struct {
    int selection;
    float idleToRated, idle2;
  } cases[] = {{1, 1.0f, 10.0f}, {3, 3.0f, 30.0f}, {0, 3.0f, 30.0f}, {2, 2.0f, 20.0f}, {4, 2.0f, 20.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selection);
    app.setInt("TURB_TEMP.SEL_HOT.I_SW", c.selection);
    app.runPiece(kR160, 134);
    EXPECT_EQ(app.getReal("TURB_TEMP.RTE_IR.A_NAME"), c.idleToRated);
    EXPECT_EQ(app.getReal("TURB_TEMP.RTE_IDLE2.A_NAME"), c.idle2);
    EXPECT_EQ(app.getReal("TURB_TEMP.RTE_IDLE3.A_NAME"), 7.0f);
  }
}

}  // namespace
