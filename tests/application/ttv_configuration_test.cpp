// Sheet CNFG_TTV and the valve's block CNFG_TTV.HP_INLET_TTV: which means drive the trip-and-
// throttle valve, the service commands, the warm-up mode and the speed supervision during
// warm-up, driven as commissioning and the operator drive them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/application/app_clock.h"
#include "tests/application/contacts.h"
#include "tests/application/full_arc.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;
using namespace contacts;

std::string C(const std::string& blockField) { return "CNFG_TTV." + blockField; }

struct TtvConfiguration : ::testing::Test {
  AppHarness app;
  std::string ttv = instanceSheet("CNFG_TTV.HP_INLET_TTV");
  std::string V(const std::string& blockField) { return ttv + "." + blockField; }

  void SetUp() override { holdConfigWindow(app, false); }
  void pass80(int n = 1) { runPasses(app, kR80, n); }
  // The valve used, as the 80 ms group sees it from the next 160 ms frame on.
  void useValve() {
    app.setBool(C("TTV_USED.IN"), true);
    runPasses(app, kR160, 2);
  }
  // Warm-up is supervised only while no shutdown overrides it, and a shutdown ends the mode.
  void withoutShutdowns() {
    standWithoutShutdowns(app);
    ASSERT_FALSE(app.getBool("SHUTDOWNS.ANY_SD.B_NAME"));
  }
  // The valve warming up, the unit standing without shutdowns.
  void warmUp() {
    withoutShutdowns();
    ASSERT_TRUE(warmUpValve(app));
  }

  // Analog output n (1 .. 6) at `function`, entered and taken in a configuration window.
  void setOutput(int n, int function) {
    app.setInt(instanceSheet("CNFG_AO.AO_0" + std::to_string(n)) + ".FUNCT.IN", function);
  }
  // Relay 3 at the valve's open command (76) or not used (1).
  void setRelay(bool open) { app.setInt(instanceSheet("CNFG_BO.RELAY_03") + ".RLY_FUNCT.IN", open ? 76 : 1); }
};

// The valve's means as the configuration leaves them. Relays alone make the relay-only mode; any
// analog demand besides them takes it away; nothing configured leaves the valve without demand.
TEST_F(TtvConfiguration, TheConfiguredMeansGiveTheValvesMode) {
  struct Case {
    const char* what;
    bool used, ao47, dmd1Used, ao48, dmd2Used, relay, doUsed, doActive;
    bool dmd1, dmd2, relays, noDemand, onlyRelays;
  };
  const Case cases[] = {
      {"nothing", true, false, false, false, false, false, false, true, false, false, false, true, false},
      {"relays alone", true, false, false, false, false, true, true, true, false, false, true, false, true},
      {"relays and demand 1", true, true, true, false, false, true, true, true, true, false, true, false, false},
      {"relays and demand 2", true, false, false, true, true, true, true, true, false, true, true, false, false},
      {"demand 1 alone", true, true, true, false, false, false, false, true, true, false, false, false, false},
      {"output 47 without demand 1 used", true, true, false, false, false, false, false, true, false, false, false, true, false},
      {"relays switched off", true, false, false, false, false, true, true, false, false, false, false, true, false},
      {"valve not used", false, true, true, true, true, true, true, true, false, false, false, true, false},
  };
  for (const Case& c : cases) {
    app.setBool(C("TTV_USED.IN"), c.used);
    setOutput(1, c.ao47 ? 47 : 1);
    setOutput(2, c.ao48 ? 48 : 1);
    setRelay(c.relay);
    sampleConfiguration(app);
    app.setBool(C("TTV_DMD1_USED.IN"), c.dmd1Used);
    app.setBool(C("TTV_DMD2_USED.IN"), c.dmd2Used);
    app.setBool(C("TTV_DO_USED.IN"), c.doUsed);
    app.setBool(C("DO_ACTIVE.IN_3"), c.doActive);
    runPasses(app, kR160, 2);
    EXPECT_EQ(app.getBool(C("TTV_DMD1_CNFG.B_NAME")), c.dmd1) << c.what;
    EXPECT_EQ(app.getBool(C("TTV_DMD2_CNFG.B_NAME")), c.dmd2) << c.what;
    EXPECT_EQ(app.getBool(C("TTV_DO_CNFG.B_NAME")), c.relays) << c.what;
    EXPECT_EQ(app.getBool(C("NO_TTVDMD.NOT")), c.noDemand) << c.what;
    EXPECT_EQ(app.getBool(C("ONLY_DI.AND")), c.onlyRelays) << c.what;
  }
}

// The valve's own flags as its configuration gives them (160 ms): the position check only with a
// feedback, relay commands alone following the feedback instead of raising and lowering, the limit
// switches available with actuator unit 9 talking, and the position tolerance.
TEST_F(TtvConfiguration, TheValveTakesItsFlagsFromTheMeansAndTheFeedback) {
  struct Case {
    const char* what;
    bool check, analog, relaysOnly, unit9;
    bool posCheck, noFeedback, follow, limitSwitches;
  };
  const Case cases[] = {
      {"check without a feedback", true, false, false, false, false, true, false, false},
      {"check with the analog feedback", true, true, false, false, true, false, false, false},
      {"relays alone with a feedback", false, true, true, false, false, false, true, false},
      {"relays alone without one", false, false, true, false, false, true, false, false},
      {"unit 9 talking", true, false, false, true, true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app.reset();
    SetUp();
    useValve();
    app.setBool(V("ENA_TOL_CHK.IN"), c.check);
    if (c.analog) analogPosition(app, 50.0f);
    if (c.relaysOnly) {
      setRelay(true);
      sampleConfiguration(app);
      app.setBool(C("TTV_DO_USED.IN"), true);
    }
    if (c.unit9) unit9Position(app, 50.0f, true);
    runPasses(app, kR160, 3);
    EXPECT_EQ(app.getBool(V("ENA_POSCHK.AND")), c.posCheck);
    EXPECT_EQ(app.getBool(V("NO_POSFDBK.NOT")), c.noFeedback);
    EXPECT_EQ(app.getBool(V("FOLLOW.AND")), c.follow);
    EXPECT_EQ(app.getBool(V("DI_CMDS_ONLY.B_NAME")), c.relaysOnly);
    EXPECT_EQ(app.getBool(V("DI_CMDS_USED.B_NAME")), c.relaysOnly);
    EXPECT_EQ(app.getBool(V("INHIB_RAZLOW.NOT")), !c.relaysOnly);
    EXPECT_EQ(app.getBool(V("LIMSW_AVAIL.B_NAME")), c.limitSwitches);
    EXPECT_EQ(app.getReal(V("POSDIFF_TOL.A_NAME")), 5.0f);
  }
}

// The channel numbers of demands 1 and 2 in the order AO 1 .. 6: the later channel wins, and a
// number stays when its function is taken off every channel.
TEST_F(TtvConfiguration, TheLaterOutputWithADemandFunctionNamesTheChannel) {
  setOutput(2, 47);
  setOutput(5, 47);
  setOutput(3, 48);
  sampleConfiguration(app);
  runPasses(app, kR160, 1);
  EXPECT_EQ(app.getInt(C("AO_CNFGD.I_OUT_1")), 5);
  EXPECT_EQ(app.getInt(C("AO_CNFGD.I_OUT_2")), 3);

  for (int n : {2, 3, 5}) setOutput(n, 1);
  sampleConfiguration(app);
  runPasses(app, kR160, 1);
  EXPECT_EQ(app.getInt(C("AO_CNFGD.I_OUT_1")), 5);
  EXPECT_EQ(app.getInt(C("AO_CNFGD.I_OUT_2")), 3);
}

// The automatic valve start is available only with everything it needs: any one condition taken
// away leaves it unavailable, and the CAN enable stands in for the bypass.
TEST_F(TtvConfiguration, TheAutomaticValveStartNeedsEveryOneOfItsConditions) {
  struct Case {
    const char* what;
    void (*change)(AppHarness&);
    bool available;
  };
  const Case cases[] = {
      {"all", [](AppHarness&) {}, true},
      {"start not enabled", [](AppHarness& a) { a.setBool(C("ENA_TTV_STRT.IN"), false); }, false},
      {"demand 1 not used", [](AppHarness& a) { a.setBool(C("TTV_DMD1_USED.IN"), false); }, false},
      {"no feedback", [](AppHarness& a) { a.setBool(C("TTVFDBK_AVAIL.IN"), false); }, false},
      {"not a QX-9 valve", [](AppHarness& a) { a.setBool(C("QX9_TTV_USED.IN"), false); }, false},
      {"CAN neither bypassed nor used", [](AppHarness& a) { a.setBool(C("BYPASS_CAN.IN"), false); }, false},
      {"CAN used instead of bypassed",
       [](AppHarness& a) {
         a.setBool(C("BYPASS_CAN.IN"), false);
         a.setBool(C("TTV_CAN_ENA.IN"), true);
       },
       true},
      {"semi-automatic start", [](AppHarness& a) { setStartMode(a, 3); }, false},
      {"no start sequence", [](AppHarness& a) { setOption(a, "CNFG_START.CONFIG_B", 4, true); }, false},
  };
  for (const Case& c : cases) {
    app.reset();
    SetUp();
    setStartMode(app, 2);
    selectFullArc(app, true);
    ASSERT_TRUE(app.getBool(C("FARC_AVAIL.AND")));
    c.change(app);
    runPasses(app, kR160, 3);
    EXPECT_EQ(app.getBool(C("FARC_AVAIL.AND")), c.available) << c.what;
    EXPECT_EQ(app.getBool("TTV_START.NO_FARC.NOT"), !c.available) << c.what;
  }
}

// A command written once lasts 10 s of 80 ms passes, then command and input fall on their own.
// The full-arc switch does not take the "on" command while the automatic valve start is not
// available.
TEST_F(TtvConfiguration, ACommandDropsAfterTenSecondsOnItsOwn) {
  serviceWrite(app, "CNFG_TTV", "FARC_CMDS.IN_2");
  const int expected = timerPasses(10.0f, 0.08f);
  EXPECT_EQ(passesWith(app, kR80, expected + 5, C("FARC_CMDS.OUT_2")), expected);
  EXPECT_FALSE(app.getBool(C("FARC_CMDS.IN_2")));
  EXPECT_FALSE(app.getBool(C("SW_2_FARC.LATCH_R"))) << "no automatic valve start configured";
}

// Warm-up from the operator's setting: the mode latches on the enable's edge and ends on its fall;
// the start delay (10 s) keeps the warm-up start on, and then the valve gets its 1 s close pulse.
TEST_F(TtvConfiguration, WarmUpModeEndsAfterTheStartDelayWithAOneSecondClosePulse) {
  withoutShutdowns();
  useValve();
  app.setBool(C("WARMUP_CMD.IN_1"), true);
  pass80(3);
  EXPECT_TRUE(app.getBool(V("WARMUP_MODE.LATCH_R")));
  EXPECT_TRUE(app.getBool(V("WUP_MODE_STRT.DELAY")));

  app.setBool(C("WARMUP_CMD.IN_1"), false);
  for (int n = 0; n < 5 && app.getBool(V("WARMUP_MODE.LATCH_R")); ++n) pass80();
  ASSERT_FALSE(app.getBool(V("WARMUP_MODE.LATCH_R")));
  const int delay = timerPasses(10.0f, 0.08f);
  int held = 0;
  while (app.getBool(V("WUP_MODE_STRT.DELAY")) && held < delay + 5) {
    EXPECT_FALSE(app.getBool(V("CLOSE_TT_OS.ONE_SHOT")));
    pass80();
    ++held;
  }
  EXPECT_EQ(held, delay);
  EXPECT_EQ(passesWith(app, kR80, 20, V("CLOSE_TT_OS.ONE_SHOT")) + 1, timerPasses(1.0f, 0.08f))
      << "the pass that saw the delay end gave the pulse's first pass";
}

// The warm-up start delay keeps the close pulse back, and a start within it (a valve warming up
// refuses the start) holds it back for good.
TEST_F(TtvConfiguration, AStartWithinTheWarmUpStartDelayHoldsBackTheClosePulse) {
  warmUp();
  app.setBool(C("WARMUP_CMD.IN_1"), false);
  for (int n = 0; n < 5 && app.getBool(V("WARMUP_MODE.LATCH_R")); ++n) pass80();
  ASSERT_FALSE(app.getBool(V("WARMUP_MODE.LATCH_R")));
  setContact(app, 9, true);
  ASSERT_TRUE(serviceStart(app));
  ASSERT_TRUE(app.getBool(V("WUP_MODE_STRT.DELAY"))) << "the start came within the delay";
  EXPECT_EQ(passesWith(app, kR80, timerPasses(10.0f, 0.08f) + 20, V("CLOSE_TT_OS.ONE_SHOT")), 0);
  EXPECT_FALSE(app.getBool(V("WUP_MODE_STRT.DELAY")));
}

// Speed sensed while warming up (the turbine turning above the probes' failed-speed level): with
// no delay the alarm is set in the first 80 ms pass that sees it, below minimum governor without
// the trip, and the override clears it. With the alarm alone chosen it cancels the warm-up mode,
// and the alarm, which does not latch, ends with the warm-up.
TEST_F(TtvConfiguration, SpeedDuringWarmUpAlarmsAtOnceAndCancelsTheMode) {
  for (const bool alarmAlone : {false, true}) {
    SCOPED_TRACE(alarmAlone ? "the alarm alone" : "the trip");
    app.reset();
    SetUp();
    app.setBool(C("WUP_ALM_DIS.IN"), alarmAlone);
    warmUp();
    pass80(4);
    ASSERT_FALSE(app.getBool(C("SPD_SENSED.AND"))) << "the turbine stands";

    setCommissionedTurbineSpeed(app, 300.0f);
    for (int n = 0; n < 10 && !app.getBool(C("SPD_SENSED.AND")); ++n) {
      EXPECT_FALSE(app.getBool(C("WU_ALM.B_ALARM")));
      pass80();
    }
    ASSERT_TRUE(app.getBool(C("SPD_SENSED.AND")));
    EXPECT_TRUE(app.getBool(C("WU_ALM.B_ALARM"))) << "in the pass that sensed the speed";
    EXPECT_FALSE(app.getBool(C("WU_TRIP.B_ALARM"))) << "the turbine is below minimum governor";
    pass80(2);
    EXPECT_EQ(app.getBool(V("WARMUP_MODE.LATCH_R")), !alarmAlone);
    if (alarmAlone) {
      pass80(2);
      EXPECT_FALSE(app.getBool(V("WARMUP.NOR")));
      EXPECT_FALSE(app.getBool(C("WU_ALM.B_ALARM")));
    } else {
      EXPECT_TRUE(app.getBool(C("WU_ALM.B_ALARM")));
      app.setBool(C("OVRD_WU_EVNTS.IN_3"), true);
      pass80();
      EXPECT_FALSE(app.getBool(C("WU_ALM.B_ALARM")));
      EXPECT_FALSE(app.getBool(C("WU_ALM.HORN")));
    }
  }
}

// With a delay the alarm waits it out in 80 ms passes; the trip needs the speed above minimum
// governor as well.
TEST_F(TtvConfiguration, TheWarmUpAlarmWaitsItsDelayAndTheTripTheMinimumGovernor) {
  warmUp();
  app.setReal(C("WU_ALM.DLY_TIME"), 2.0f);
  setCommissionedTurbineSpeed(app, 300.0f);
  for (int n = 0; n < 10 && !app.getBool(C("SPD_SENSED.AND")); ++n) pass80();
  ASSERT_TRUE(app.getBool(C("SPD_SENSED.AND")));
  int passes = 0;
  while (!app.getBool(C("WU_ALM.B_ALARM")) && passes < 100) {
    pass80();
    ++passes;
  }
  EXPECT_EQ(passes, timerPasses(2.0f, 0.08f));
  EXPECT_FALSE(app.getBool(C("WU_TRIP.B_ALARM")));

  setCommissionedTurbineSpeed(app, 700.0f);
  for (int n = 0; n < 10 && !app.getBool(C("WU_TRIP.B_ALARM")); ++n) pass80();
  EXPECT_TRUE(app.getBool(C("WU_TRIP.B_ALARM")));
  EXPECT_TRUE(app.getBool(C("WU_TRIP.LIGHT")));
}

// While warm-up runs the indication flashes: on for the pulse time (1.5 s of 160 ms passes), off
// for as long and the pass of the retrigger's delay; with warm-up over it stays off.
TEST_F(TtvConfiguration, TheWarmUpIndicationFlashesWhileWarmUpRuns) {
  warmUp();
  for (int n = 0; n < 5 && !app.getBool(C("TTVW_ON_FLASH.B_NAME")); ++n) runPasses(app, kR160, 1);
  ASSERT_TRUE(app.getBool(C("TTVW_ON_FLASH.B_NAME")));
  std::vector<int> runs{1};
  bool last = true;
  while (runs.size() < 5) {
    runPasses(app, kR160, 1);
    const bool on = app.getBool(C("TTVW_ON_FLASH.B_NAME"));
    if (on == last)
      ++runs.back();
    else
      runs.push_back(1);
    last = on;
  }
  const int on = timerPasses(1.5f, 0.16f);
  EXPECT_EQ(runs, (std::vector<int>{on, on + 1, on, on + 1, 1}));

  app.setBool(C("WARMUP_CMD.IN_1"), false);
  runPasses(app, kR160, 2 * on);
  EXPECT_EQ(passesWith(app, kR160, 3 * on, C("TTVW_ON_FLASH.B_NAME")), 0);
}

// The position alarm: the feedback further from the previous pass's demand than the tolerance,
// while the position check is on; without it the demand stands in for the feedback. The operator
// has opened the valve to about 60 % with the check off; the analog input then reports the position.
TEST_F(TtvConfiguration, ThePositionAlarmComparesTheFeedbackWithTheDemand) {
  InCharge inCharge;
  useValve();
  analogPosition(app, 0.0f);
  withoutShutdowns();
  app.setReal(V("OPEN_RATE.IN"), 10.0f);
  serviceWrite(app, ttv, "COMMANDS.IN_1");
  for (int n = 0; n < 1000 && app.getReal(V("THROTTLE__DMD.RAMP")) < 60.0f; ++n) runPasses(app, kR20, 1);
  serviceWrite(app, ttv, "COMMANDS.IN_1", false);
  runPasses(app, kR160, 2);
  const float demand = app.getReal(C("DMD_OUT.A_NAME"));
  ASSERT_GE(demand, 60.0f);
  struct Case {
    bool check;
    float offset, tolerance;
    bool alarm;
  };
  const Case cases[] = {
      {true, -10.0f, 5.0f, true}, {true, -4.0f, 5.0f, false}, {true, 4.0f, 5.0f, false},
      {true, 10.0f, 5.0f, true},  {true, 10.0f, 12.0f, false}, {false, -50.0f, 5.0f, false},
  };
  for (const Case& c : cases) {
    app.setBool(V("ENA_TOL_CHK.IN"), c.check);
    app.setReal(V("POSDIFF_TOL.IN"), c.tolerance);
    analogPosition(app, demand + c.offset);
    runPasses(app, kR160, 3);
    EXPECT_EQ(app.getBool(C("DMD_POS_ALM.B_NAME")), c.alarm) << c.check << " " << c.offset << " " << c.tolerance;
  }
  EXPECT_EQ(app.getReal(C("DMD_OUT.A_NAME")), demand) << "nothing moved the valve";
}

// Neither close pulse fires at power-up, with the valve used or not: the valve's own after a
// warm-up, and the one that closes the valve limiters once a warm-up has ended.
TEST(TtvPowerUp, NoClosePulseFiresAtPowerUp) {
  for (const bool used : {false, true}) {
    SCOPED_TRACE(used ? "valve used" : "no valve");
    AppHarness app;
    app.setBool(C("TTV_USED.IN"), used);
    for (int n = 0; n < 40; ++n) {  // past the 2 s power-up pulse
      runPasses(app, kR80, 1);
      EXPECT_FALSE(app.getBool(C("TRIG_HP_CLS.ONE_SHOT"))) << n;
      EXPECT_FALSE(app.getBool(instanceSheet("CNFG_TTV.HP_INLET_TTV") + ".CLOSE_TT_OS.ONE_SHOT")) << n;
    }
  }
}

// A valve warm-up takes the HP limiter chart from OFF to manual stroke. Its end closes the HP
// limiter, which the operator had opened, with one 1 s pulse, and the LP limiter with it on an
// admission turbine (one with extraction: the map as delivered suits it).
TEST(TtvWarmUpEnd, TakesTheHpLimiterToManualStrokeAndItsEndClosesTheLimitersOnce) {
  for (const bool admission : {false, true}) {
    SCOPED_TRACE(admission ? "admission turbine" : "single valve");
    AppHarness app;
    setLpActuator(app, admission);
    setTurbineType(app, admission ? 3 : 0);
    standWithoutShutdowns(app);
    ASSERT_TRUE(app.getBool("HPLM.A00_STEP.SFC_STEP"));
    ASSERT_TRUE(warmUpValve(app));
    runPasses(app, kR160, 3);
    EXPECT_TRUE(app.getBool(C("WU_HP_LP.B_SW")));
    EXPECT_TRUE(app.getBool("HPLM.A01_STEP.SFC_STEP"));

    serviceWrite(app, "IFACE_IN_VLV", "RSE_LWR.IN_1");
    runPasses(app, kR80, 20);
    serviceWrite(app, "IFACE_IN_VLV", "RSE_LWR.IN_1", false);
    runPasses(app, kR80, 2);
    ASSERT_GT(app.getReal("HP_LIMTER.HP_RAMP.RAMP"), 0.0f);

    app.setBool(C("WARMUP_CMD.IN_1"), false);
    int pulse = 0, lp = 0;
    for (int n = 0; n < 40; ++n) {
      runPasses(app, kR80, 1);
      if (app.getBool(C("TRIG_HP_CLS.ONE_SHOT")) && ++pulse == 1) {
        EXPECT_EQ(app.getReal("HP_LIMTER.HP_RAMP.RAMP"), 0.0f) << "closed in the pulse's first pass";
      }
      lp += app.getBool("LP_LIMTER.LP_CLOS_WUP.AND") ? 1 : 0;
    }
    EXPECT_FALSE(app.getBool(C("WU_HP_LP.B_SW")));
    EXPECT_EQ(pulse, timerPasses(1.0f, 0.08f));
    EXPECT_EQ(lp, admission ? pulse : 0);
  }
}

}  // namespace
