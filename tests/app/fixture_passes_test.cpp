// Pass and frame semantics of a generated application, run through the harness by full names.
#include <gtest/gtest.h>

#include "data/varlookup.h"
#include "tests/support/harness.h"

namespace {

constexpr int kR10 = 0, kR40 = 2;

TEST(FixturePasses, ALaterPieceIsReadAsLastPass) {
  AppHarness app;
  app.runPass(kR10);
  EXPECT_EQ(app.getReal("FAST.TWICE.ADD"), 200.0f);
  EXPECT_EQ(app.getReal("FAST.EARLY.A_NAME"), 0.0f);  // piece 1 ran before piece 2
  app.runPass(kR10);
  EXPECT_EQ(app.getReal("FAST.EARLY.A_NAME"), 200.0f);
}

TEST(FixturePasses, AUnitDelayGivesThePreviousPass) {
  AppHarness app;
  app.runPass(kR10);
  app.setReal("FAST.SPEED.IN", 50.0f);
  app.runPass(kR10);
  EXPECT_EQ(app.getReal("FAST.TWICE.ADD"), 100.0f);
  EXPECT_EQ(app.getReal("FAST.LAST.A_NAME"), 200.0f);  // read during the pass
  app.runPass(kR10);
  EXPECT_EQ(app.getReal("FAST.LAST.A_NAME"), 100.0f);
}

TEST(FixturePasses, ASlowerGroupReadsTheFasterOneAtItsFrameBoundary) {
  AppHarness app;
  app.runTicks(9);  // the 10 ms group ran at ticks 4, 6 and 8
  EXPECT_EQ(app.passes(kR10), 3);
  EXPECT_EQ(app.passes(kR40), 0);
  app.setReal("FAST.SPEED.IN", 10.0f);
  app.runTicks(1);  // tick 10 releases both: the 40 ms group sees the 10 ms group of tick 8
  EXPECT_EQ(app.getReal("FAST.TWICE.ADD"), 20.0f);
  EXPECT_EQ(app.getReal("SLOW.TOTAL.ADD"), 201.5f);
}

TEST(FixturePasses, AFasterGroupSeesTheSlowerOneChangeOnlyAtItsReleases) {
  AppHarness app;
  app.runTicks(10);
  EXPECT_EQ(app.getReal("SLOW.TOTAL.ADD"), 201.5f);
  EXPECT_EQ(app.getReal("FAST.SLOW_ECHO.A_NAME"), 0.0f);
  app.runTicks(7);  // ticks 11 to 17: three more 10 ms passes, no 40 ms release
  EXPECT_EQ(app.getReal("FAST.SLOW_ECHO.A_NAME"), 0.0f);
  app.runTicks(1);  // tick 18 releases the 40 ms group again
  EXPECT_EQ(app.getReal("FAST.SLOW_ECHO.A_NAME"), 201.5f);
}

TEST(FixturePasses, UserBlockInstancesAndPendingSignals) {
  AppHarness app;
  app.setBool("FAST.RUN.IN", true);
  app.setReal("CTRL.PID.OUT", 7.0f);
  app.runTicks(10);
  EXPECT_EQ(app.getReal("_ub1.RESULT.A_NAME"), 100.0f);
  EXPECT_TRUE(app.getBool("_ub1.BOTH.AND"));
  EXPECT_EQ(app.getReal("FAST.PID_OUT.A_NAME"), 7.0f);
  EXPECT_EQ(app.getText("SLOW.LABEL.S_NAME"), "fixture");
  // The 40 ms instance is enabled through the exchange, one 40 ms frame later.
  EXPECT_TRUE(app.getBool("_ub2.EN.B_NAME"));
  EXPECT_TRUE(app.getBool("SLOW.BOTH.AND"));
  EXPECT_EQ(app.getReal("SLOW.WRAPPED.A_NAME"), 201.5f);  // through the nested instance
  app.setBool("_ub2.BOTH.IN_2", false);  // the override's tunable
  app.runTicks(8);
  EXPECT_FALSE(app.getBool("SLOW.BOTH.AND"));
}

}  // namespace

namespace {

TEST(FixtureChart, StepsMoveAtTheEndOfThePass) {
  AppHarness app;
  auto pass = [&] { app.runPass(2); };
  EXPECT_TRUE(app.getBool("CHART.IDLE.SFC_STEP"));  // the initial step
  pass();
  EXPECT_TRUE(app.getBool("CHART.IDLE.SFC_STEP"));
  app.setBool("CHART.GO.IN_1", true);
  pass();  // the transition fires in this pass ...
  EXPECT_TRUE(app.getBool("CHART.IDLE.TRAN_1"));
  EXPECT_FALSE(app.getBool("CHART.IDLE.SFC_STEP"));  // ... and the chart moved at its end
  EXPECT_TRUE(app.getBool("CHART.RUNNING.SFC_STEP"));
  app.setBool("CHART.GO.IN_1", false);
  // BACK delays the running flag by 0.08 s, two 40 ms passes, then returns to IDLE.
  int passes = 0;
  while (app.getBool("CHART.RUNNING.SFC_STEP") && passes < 10) {
    pass();
    ++passes;
    EXPECT_FALSE(app.getBool("CHART.IDLE.SFC_STEP") && app.getBool("CHART.RUNNING.SFC_STEP"));
  }
  EXPECT_EQ(passes, 3);
  EXPECT_TRUE(app.getBool("CHART.IDLE.SFC_STEP"));
}

}  // namespace

namespace {

TEST(FixtureCalculation, ExpressionsOverFieldsAndOtherSheets) {
  AppHarness app;
  app.runTicks(6);  // FAST ran at 4 (SPEED 100), the 20 ms group at 6 sees it through the exchange
  EXPECT_EQ(app.getReal("ZCALC.RATIO.CALCULATE"), 100.0f / 4.0f + 1.5f);
  EXPECT_EQ(app.getInt("ZCALC.MULTI.I_OUT_1"), -20536);  // 45000 read as a signed 16-bit number
  EXPECT_EQ(app.getReal("ZCALC.MULTI.A_OUT_1"), 26.5f / 10.0f);
  EXPECT_FALSE(app.getBool("ZCALC.MULTI.B_OUT_1"));  // I_OUT_1 is negative
  EXPECT_EQ(app.getReal("ZCALC.MULTI.A_OUT_2"), 2.0f);
  EXPECT_FALSE(app.getBool("ZCALC.MULTI.ALM"));
  EXPECT_FALSE(app.getBool("ZCALC.RATIO.ALM"));

  // A non-finite result is stored as 0: CALCULATE's ALM stays 0, MULTI_CALC's latches.
  app.setReal("ZCALC.DIVISOR.IN", 0.0f);
  app.setReal("ZCALC.RATIO.IN_1", 0.0f);
  app.runTicks(4);
  EXPECT_EQ(app.getReal("ZCALC.RATIO.CALCULATE"), 0.0f);
  EXPECT_FALSE(app.getBool("ZCALC.RATIO.ALM"));
  EXPECT_EQ(app.getReal("ZCALC.MULTI.A_OUT_1"), 0.0f);
  EXPECT_TRUE(app.getBool("ZCALC.MULTI.ALM"));
  app.setReal("ZCALC.DIVISOR.IN", 10.0f);
  app.setReal("ZCALC.RATIO.IN_1", 4.0f);
  app.runTicks(4);
  EXPECT_NE(app.getReal("ZCALC.MULTI.A_OUT_1"), 0.0f);
  EXPECT_TRUE(app.getBool("ZCALC.MULTI.ALM"));  // until restart
}

}  // namespace

namespace {

TEST(FixtureSampledTune, ASampleIsClampedToTheTunablesRange) {
  AppHarness app;
  EXPECT_EQ(app.getReal("ZCALC.SET_PT.SAMP_TUNE"), 5.0f);  // the start state shows the tunable
  app.runPass(1);
  EXPECT_TRUE(app.getBool("ZCALC.SET_PT.EN_ENT_OUT"));
  app.setBool("ZCALC.SET_PT.SAMPLE", true);
  app.runPass(1);
  EXPECT_EQ(app.getReal("ZCALC.SET_PT.TUNE"), 10.0f);
  EXPECT_EQ(app.getReal("ZCALC.SET_PT.SAMP_TUNE"), 10.0f);
}

}  // namespace

namespace {

// A limiter of an unwritten sheet starts idle at 101, so the select passes the demand instead of
// closing it; the harness and the runtime's lookup reach the pending signal by its full name.
TEST(FixturePendingStart, ALowSelectFedByAnIdlePendingLimiterPassesTheDemand) {
  AppHarness app;
  EXPECT_EQ(app.getReal("LIMITER.USE.A_NAME"), 101.0f);
  struct Case {
    float demand, limiter, out;
    bool sel1, atHigh;
  };
  const Case cases[] = {
      {50.0f, 101.0f, 50.0f, true, false},    // the demand wins, not 0
      {150.0f, 101.0f, 100.0f, false, true},  // the idle limiter wins and is clamped
      {50.0f, 30.0f, 30.0f, false, false},    // a written limit acts
  };
  for (const Case& c : cases) {
    app.setReal("LIMITS.DEMAND.IN", c.demand);
    app.setReal("LIMITER.USE.A_NAME", c.limiter);
    app.runPass(0);
    EXPECT_EQ(app.getReal("LIMITS.SELECT.LSS_BUS"), c.out) << c.demand << " " << c.limiter;
    EXPECT_EQ(app.getBool("LIMITS.SELECT.SEL_1"), c.sel1);
    EXPECT_EQ(app.getBool("LIMITS.SELECT.HI_LIM_I"), c.atHigh);
  }
  // The runtime's lookup by name hands out the same storage.
  char type = 0;
  void* value = nullptr;
  const char* group = nullptr;
  ASSERT_EQ(get_dbug_address("LIMITER.USE.A_NAME", &type, 0, &value, &group), kLookupFound);
  EXPECT_EQ(type, 'A');
  EXPECT_STREQ(group, "_R10");
  *static_cast<float*>(value) = 20.0f;
  app.runPass(0);
  EXPECT_EQ(app.getReal("LIMITS.SELECT.LSS_BUS"), 20.0f);
  app.reset();  // a restart brings the start value back
  EXPECT_EQ(app.getReal("LIMITER.USE.A_NAME"), 101.0f);
}

}  // namespace

namespace {

// The latched list of sheet ALARMS through the generated code: an arrival latches and sounds the
// horn, the acknowledge silences it, and a reset with the input gone empties the list.
TEST(FixturePasses, TheLatchedListLatchesUntilReset) {
  AppHarness app;
  app.setBool("ALARMS.TRIPS.IN_3", true);
  app.runPass(kR40);
  EXPECT_TRUE(app.getBool("ALARMS.TRIPS.SEL_3"));
  EXPECT_EQ(app.getInt("ALARMS.TRIPS.ALM_NO_3"), 1);
  EXPECT_EQ(app.getInt("ALARMS.TRIPS.FIRST_ALM"), 3);
  EXPECT_TRUE(app.getBool("ALARMS.TRIPS.HORN"));
  EXPECT_EQ(app.getInt("ALARMS.TRIPS.STATE_CNT"), 1);
  app.setBool("ALARMS.TRIPS.IN_3", false);
  app.setBool("ALARMS.TRIPS.ACK", true);
  app.runPass(kR40);
  EXPECT_FALSE(app.getBool("ALARMS.TRIPS.HORN"));
  EXPECT_TRUE(app.getBool("ALARMS.TRIPS.LATCH_AE"));
  app.setBool("ALARMS.TRIPS.RST", true);
  app.runPass(kR40);
  EXPECT_FALSE(app.getBool("ALARMS.TRIPS.SEL_3"));
  EXPECT_EQ(app.getInt("ALARMS.TRIPS.ALM_NO_3"), 0);
  EXPECT_FALSE(app.getBool("ALARMS.TRIPS.LATCH_AE"));
}

}  // namespace
