// Sheets DATALOG_SLOW and CUST_TREND: the trend log's commissioning mode, remaining time and
// shutdown stop, and the custom trend lines' selections.
#include <gtest/gtest.h>

#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

// The mode-change pulse at the first 160 ms pass, then on and off by the service commands: the
// interval, continuous capture and a 1 s pulse on every change.
TEST(TrendCommissioning, ModeSetsIntervalAndContinuousCaptureAndPulsesEachChange) {
  AppHarness app;
  runPasses(app, kR160, 1);
  EXPECT_TRUE(app.getBool("DATALOG_SLOW.RST_DLOG_ONE_SHOT.ONE_SHOT"));
  runPasses(app, kR160, 10);  // the pulse has ended and re-armed
  EXPECT_FALSE(app.getBool("DATALOG_SLOW.RST_DLOG_ONE_SHOT.ONE_SHOT"));
  EXPECT_EQ(app.getInt("DATALOG_SLOW.MININTVL.I_SW"), 1000);
  EXPECT_FALSE(app.getBool("DATALOG_SLOW.CONTIN.B_SW"));

  // Set and clear together: on (set wins).
  serviceWrite(app, "DATALOG_SLOW", "DLOG_CMDS.IN_5");
  serviceWrite(app, "DATALOG_SLOW", "DLOG_CMDS.IN_6");
  runPasses(app, kR160, 2);
  EXPECT_TRUE(app.getBool("DATALOG_SLOW.COMMISH_MODE.LATCH"));
  EXPECT_EQ(app.getInt("DATALOG_SLOW.MININTVL.I_SW"), 10);
  EXPECT_TRUE(app.getBool("DATALOG_SLOW.CONTIN.B_SW"));
  EXPECT_TRUE(app.getBool("DATALOG_SLOW.RST_DLOG_ONE_SHOT.ONE_SHOT"));
  runPasses(app, kR160, 10);  // the commands end after 1 s

  serviceWrite(app, "DATALOG_SLOW", "DLOG_CMDS.IN_6");
  runPasses(app, kR160, 2);
  EXPECT_FALSE(app.getBool("DATALOG_SLOW.COMMISH_MODE.LATCH"));
  EXPECT_TRUE(app.getBool("DATALOG_SLOW.RST_DLOG_ONE_SHOT.ONE_SHOT"));

  // The commissioning timer ends the mode by itself after RST_COMMISH.IN_2 hours.
  app.setReal("DATALOG_SLOW.RST_COMMISH.IN_2", 2.0f);
  runPasses(app, kR160, 10);
  serviceWrite(app, "DATALOG_SLOW", "DLOG_CMDS.IN_5");
  runPasses(app, kR160, 10);
  ASSERT_TRUE(app.getBool("DATALOG_SLOW.COMMISH_MODE.LATCH"));
  app.setReal("DATALOG_SLOW.DIS_COMMISH_TMR.OUT_1", 1.99999f);
  runPasses(app, kR160, 2);
  EXPECT_FALSE(app.getBool("DATALOG_SLOW.COMMISH_MODE.LATCH"));
}

// Seconds left until the buffer is full while collecting, 0 otherwise.
TEST(TrendDisplays, RemainingTimeCountsDownWhileCollecting) {
  AppHarness app;
  app.setInt("DATALOG_SLOW.TREND_DLOG.MAX_SEC", 600);
  runPasses(app, kR160, 1);
  EXPECT_EQ(app.getReal("DATALOG_SLOW.REMAINTIME.A_NAME"), 0.0f);
  app.setBool("DATALOG_SLOW.TREND_DLOG.COLLECTING", true);
  runPasses(app, kR160, 1);
  EXPECT_EQ(app.getReal("DATALOG_SLOW.DATATIME.A_NAME"), 600.0f);
  EXPECT_EQ(app.getReal("DATALOG_SLOW.REMAINTIME.A_NAME"), 599.0f);
  app.setBool("DATALOG_SLOW.TREND_DLOG.COLLECTING", false);
  runPasses(app, kR160, 1);
  EXPECT_EQ(app.getReal("DATALOG_SLOW.REMAINTIME.A_NAME"), 0.0f);
}

// The power-up trip, which lasts until a reset, stops the logs once its 20 s (counted in 0.16 s
// steps) have passed: the 2 s stop pulse of both logs.
TEST(TrendStop, ALastingTripStopsTheLogsTwentySecondsLater) {
  AppHarness app;
  int n = 0;
  while (!app.getBool("DATALOG_SLOW.STP_DLY.DELAY") && n < 200) {
    runPasses(app, kR160, 1);
    ++n;
  }
  ASSERT_TRUE(app.getBool("SHUTDOWNS.ANY_SD.B_NAME"));
  const int passes = timerPasses(20.0f, 0.16f);
  EXPECT_GE(n, passes);
  EXPECT_LE(n, passes + 2) << "the trip reaches the 160 ms group within a pass or two";
  for (int k = 0; k < 8 && !app.getBool("DATALOG_SLOW.SD_OS.ONE_SHOT"); ++k) runPasses(app, kR40, 1);
  ASSERT_TRUE(app.getBool("DATALOG_SLOW.SD_OS.ONE_SHOT")) << "the 40 ms group sees the delay from the next boundary";
  EXPECT_TRUE(app.getBool("DATALOG_SLOW.EVENT_STP.OR"));
  runPasses(app, kR40, timerPasses(2.0f, 0.04f) - 1);
  EXPECT_TRUE(app.getBool("DATALOG_SLOW.SD_OS.ONE_SHOT"));
  runPasses(app, kR40, 1);
  EXPECT_FALSE(app.getBool("DATALOG_SLOW.SD_OS.ONE_SHOT"));
}

// A number outside 1 .. 46 holds the line; 1 is the constant 0.
TEST(CustomTrend, LinesFollowTheirSelectedCandidate) {
  AppHarness app;
  HeldValues monitors(app);
  monitors.hold("AO_MUX.SIG_MON_1.A_NAME", 12.5f);
  monitors.hold("AO_MUX.SIG_MON_3.A_NAME", 7.0f);
  const struct {
    int select;
    float value;
  } cases[] = {{40, 7.0f}, {0, 7.0f}, {47, 7.0f}, {-3, 7.0f}, {38, 12.5f}, {1, 0.0f}};
  for (const auto& c : cases) {
    app.setInt("CUST_TREND.TREND3_VAR_INT.IN", c.select);
    runPasses(app, kR160, 2);  // the selection reaches the 40 ms group at the next boundary
    EXPECT_EQ(app.getReal("CUST_TREND.TREND3_VALUE.A_NAME"), c.value) << c.select;
  }
}

}  // namespace
