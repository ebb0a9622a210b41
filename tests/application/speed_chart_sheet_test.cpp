// Sheet SPDC: the speed control's step chart and the speed reference it drives, from start-up
// through a start without idle to a trip.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "executive/runwords.h"
#include "tests/application/analog_inputs.h"
#include "tests/application/app_clock.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

bool active(AppHarness& app, const std::string& step) { return app.getBool("SPDC." + step + ".SFC_STEP"); }
float reference(AppHarness& app) { return app.getReal("SPDC.SPEED_REF.RAMP"); }

// Per step of the chart, its rate group and the number of its transitions.
TEST(SpeedChartTables, SeventeenStartStepsEveryEightyMsAndTheRemoteChainEverySixteenth) {
  const std::map<std::string, std::pair<std::string, int>> expected = {
      {"Z00_STEP", {"_R80", 1}},  {"Z01_STEP", {"_R80", 3}},  {"A00_STEP", {"_R80", 3}},
      {"A00ASTEP", {"_R80", 3}},  {"A01_STEP", {"_R80", 5}},  {"A02_STEP", {"_R80", 9}},
      {"A02ASTEP", {"_R80", 10}}, {"A03_STEP", {"_R80", 5}},  {"A04_STEP", {"_R80", 6}},
      {"A05_STEP", {"_R80", 5}},  {"A06_STEP", {"_R80", 5}},  {"A07_STEP", {"_R80", 8}},
      {"A08_STEP", {"_R80", 7}},  {"A09_STEP", {"_R80", 4}},  {"A10_STEP", {"_R80", 4}},
      {"A11_STEP", {"_R80", 6}},  {"A12_STEP", {"_R80", 7}},  {"B00_STEP", {"_R160", 5}},
      {"B01_STEP", {"_R160", 6}}, {"B02_STEP", {"_R160", 7}}, {"B03_STEP", {"_R160", 7}},
      {"B04_STEP", {"_R160", 7}}, {"B05_STEP", {"_R160", 7}}, {"B06_STEP", {"_R160", 7}},
      {"B07_STEP", {"_R160", 7}}, {"B08_STEP", {"_R160", 7}}, {"B09_STEP", {"_R160", 7}},
  };
  EXPECT_EQ(chartSteps("SPDC"), expected);
}

// The unit delays of the sheet, each in the group that stages it: the reference held for the 10 ms
// group is the sheet's one row in the 10 ms table.
TEST(SpeedChartTables, UnitDelaysInTheirGroups) {
  const std::map<std::string, std::string> expected = {
      {"MN_REF.ZMINUS1", "_R10"},       {"Z_SETPOINT.ZMINUS1", "_R40"}, {"Z_UP.ZMINUS1_B", "_R40"},
      {"ZRATETRACK.ZMINUS1", "_R40"},   {"Z_MN_LD.ZMINUS1_B", "_R80"},  {"Z_HPRP.ZMINUS1_B", "_R160"},
  };
  const DbugHdrEntry* spdc = sheetHeader("SPDC");
  ASSERT_NE(spdc, nullptr);
  std::map<std::string, std::string> found;
  for (int r = spdc->first; r <= spdc->last; ++r) {
    const std::string name = _dbug_var[r].name;
    const std::string field = name.substr(name.find('.') + 1);
    if (field.rfind("ZMINUS1", 0) == 0) found[name] = _dbug_var[r].rateGroup;
  }
  EXPECT_EQ(found, expected);
}

// Minimum governor 2000 rpm, no idle and no automatic sequence: the start goes straight to the
// minimum governor speed at 10 rpm/s. The power-up trip latches at start; a reset clears it.
struct SpeedChart : ::testing::Test {
  AppHarness app;
  std::uint32_t savedMaster = VmeMasterController;

  void SetUp() override {
    VmeMasterController = 1;  // the lagged speed runs only in the controller in charge
    commissionUnit(app);
    setMinGov(app, 2000.0f);
    app.setReal("IFACE_IN_SPEED.MIN_GOV.A_NAME", 2000.0f);
    setMaxGov(app, 3600.0f);
    app.setReal("IFACE_IN_SPEED.MAX_GOV.A_NAME", 3600.0f);
    app.setReal("CNFG_START.RATE_MIN_SPD.IN", 10.0f);
    setOverspeedTrip(app, 3960.0f);
    enterSpeedEntry(app, 1, "OST_LIMIT", 4000.0f);
    runPasses(app, kR10, 250);
  }
  void TearDown() override { VmeMasterController = savedMaster; }
  // A reset once the shutdown pulse has ended (one given during it would be cut short).
  void reset() {
    while (app.getBool("SHUTDOWNS.SD_SHOOT.ONE_SHOT")) runPasses(app, kR10, 1);
    runPasses(app, kR80, 1);
    app.setBool("RESET.DEBUG_RST.TRIGGER", true);
    runPasses(app, kR10, 150);
    app.setBool("RESET.DEBUG_RST.TRIGGER", false);
  }
  // A reset, held until the 80 ms group has seen the shutdowns clear.
  void clearTrips() {
    clearShutdowns(app);
    ASSERT_FALSE(app.getBool("SPDC.A00_SD.B_NAME"));
  }
  // 80 ms passes until the step is active, at most `limit`.
  int passesUntil(const std::string& step, int limit) {
    int n = 0;
    while (!active(app, step) && n < limit) {
      runPasses(app, kR80, 1);
      ++n;
    }
    return n;
  }
  void startPulse() {
    ASSERT_TRUE(serviceStart(app));
  }
  void trip(bool on) { app.setBool("SHUTDOWNS.TUNABLE_TRIP.IN", on); }
};

TEST_F(SpeedChart, ReadyHalfASecondAfterTheShutdownClears) {
  EXPECT_TRUE(active(app, "Z00_STEP"));
  EXPECT_TRUE(active(app, "B00_STEP"));
  EXPECT_EQ(reference(app), -1.0f) << "shut down, the reference stands below every level";
  clearTrips();
  // The pass that saw the shutdown clear started the off-delay; it falls in the pass whose starting
  // time has reached 0.5 s, and the step is active from the next.
  EXPECT_EQ(passesUntil("A00_STEP", 50), timerPasses(0.5f, 0.08f));
  EXPECT_FALSE(active(app, "Z00_STEP"));
}

TEST_F(SpeedChart, StartBelowTheRestartLevelRampsOtherwiseARollingRestart) {
  const struct {
    float speed;
    const char* first;
    const char* then;
  } cases[] = {{300.0f, "A00ASTEP", "A00ASTEP"}, {299.0f, "A01_STEP", "A07_STEP"}};
  for (const auto& c : cases) {
    app.reset();
    SetUp();
    reset();
    setTurbineSpeed(app, c.speed);
    ASSERT_LT(passesUntil("A00_STEP", 50), 50);
    startPulse();
    EXPECT_TRUE(active(app, c.first)) << c.speed;
    runPasses(app, kR80, 1);
    EXPECT_TRUE(active(app, c.then)) << c.speed;
  }
  // From standstill to minimum governor at 10 rpm/s: 0.4 rpm a 40 ms pass.
  runPasses(app, kR40, 2);
  const float from = reference(app);
  runPasses(app, kR40, 25);
  EXPECT_NEAR(reference(app) - from, 10.0f, 1e-3f);
  EXPECT_TRUE(app.getBool("SPDC.SPEED_REF.MOVING_UP"));
  EXPECT_EQ(app.getInt("SPDC.SPEED_REF.POS_SEL"), 7) << "the sequence target";
  EXPECT_EQ(app.getReal("SPDC.SEL_SP.A_MUX_HSS"), 2000.0f);
}

TEST_F(SpeedChart, ATripTakesTheStartCompleteStepToShutdownUntilHalfASecondAfter) {
  app.setReal("CNFG_START.RATE_MIN_SPD.IN", 100.0f);  // a quick start: 20 s to minimum governor
  reset();
  ASSERT_LT(passesUntil("A00_STEP", 50), 50);
  // A start pulse that the valve limiter's chart sees too: the limiter opens, and start complete
  // waits until it no longer holds the valve.
  ASSERT_TRUE(serviceStart(app));
  ASSERT_LT(passesUntil("A07_STEP", 5), 5);
  // The reference and the lagged speed plus 30 reach minimum governor: start complete.
  setTurbineSpeed(app, 1980.0f);
  ASSERT_LT(passesUntil("A08_STEP", 500), 500);
  ASSERT_FALSE(active(app, "A07_STEP"));

  trip(true);
  for (int n = 0; n < 100 && !app.getBool("SHUTDOWNS.ANY_SD.B_NAME"); ++n) runPasses(app, kR10, 1);
  ASSERT_TRUE(app.getBool("SHUTDOWNS.ANY_SD.B_NAME"));
  EXPECT_TRUE(active(app, "A08_STEP"));
  runPasses(app, kR80, 1);
  EXPECT_TRUE(active(app, "Z00_STEP"));
  EXPECT_FALSE(active(app, "A08_STEP"));
  EXPECT_EQ(reference(app), -1.0f) << "at once, whatever the rate";

  trip(false);
  clearTrips();
  EXPECT_EQ(passesUntil("A00_STEP", 50), timerPasses(0.5f, 0.08f));
}

// A unit whose turbine follows the speed reference.
struct FollowingTurbine {
  InCharge inCharge;  // the speed reference's lags advance
  AppHarness app;
  void entry(int k, float v) { app.setReal("CNFG_START.CONFIG_A.IN_" + std::to_string(k), v); }
  // The turbine follows the reference, 10 ms at a time.
  void follow(int passes) {
    for (int n = 0; n < passes; ++n) {
      setCommissionedSpeed(app, app.getReal("IFACE_OUT_SPEED.SPEED_REF.A_NAME"));
      runPasses(app, kR10, 1);
    }
  }
  void pulse(const std::string& name) {
    app.setBool(name, true);
    follow(100);
    app.setBool(name, false);
  }
};

// An automatic start with start temperatures in use (channel 1 gives temperature 1) is held at
// idle 1 by an entered set point past the last configured idle and let go on: the wait that follows
// ends on the hold and the temperatures of that last idle, whatever an unconfigured idle's set
// point says.
TEST(SpeedChartHold, AfterAHoldPastTheIdlesTheStartWaitsForTheLastIdlesTemperatures) {
  const struct {
    int idles;
    float idleSp[3];  // temperature 1 each idle asks for
    float entered;
  } cases[] = {
      {1, {10.0f, 1500.0f, 1500.0f}, 1500.0f},  // idle 3 unconfigured at its factory set point
      {1, {10.0f, 1500.0f, 0.0f}, 1500.0f},     // an unconfigured idle 3 that is always ready
      {2, {1500.0f, 10.0f, 1500.0f}, 2500.0f},
      {3, {1500.0f, 1500.0f, 10.0f}, 2500.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.idles << " idle(s), set points " << c.idleSp[0] << "/" << c.idleSp[1]
                                    << "/" << c.idleSp[2]);
    FollowingTurbine t;
    AppHarness& app = t.app;
    setPowerUpTrip(app, false);
    commissionUnit(app);  // automatic start, minimum governor 3000
    setOverspeedTrip(app, 4000.0f);
    enterSpeedEntry(app, 1, "OST_LIMIT", 4400.0f);
    app.setReal("CNFG_START.RATE_MIN_SPD.IN", 100.0f);
    app.setReal("CNFG_SETPT.SLOW_RATE_OFFLINE.IN", 100.0f);  // to the entered set point at 100 rpm/s
    setOption(app, "CNFG_START.CONFIG_B", 6, true);   // automatic sequence
    setOption(app, "CNFG_START.CONFIG_B", 7, c.idles >= 2);
    setOption(app, "CNFG_START.CONFIG_B", 8, c.idles >= 3);
    setOption(app, "CNFG_START.CONFIG_B", 14, true);  // start temperatures in use
    t.entry(1, 1000.0f);
    t.entry(11, 1500.0f);
    t.entry(18, 2000.0f);
    t.entry(26, 3300.0f);  // hot reset level inside the governor range
    t.entry(33, c.idleSp[0]);
    t.entry(36, c.idleSp[1]);
    t.entry(39, c.idleSp[2]);
    analogin::channelFunction(app, 1, 27);  // start temperature 1
    analogin::channelPercent(app, 1, 5.0f);  // cold: no idle ready
    setCommissionedSpeed(app, 0.0f);
    runPasses(app, kR160, 20);
    sampleConfiguration(app);
    clearShutdowns(app);
    runPasses(app, kR160, 20);
    ASSERT_TRUE(serviceStart(app));
    for (int n = 0; n < 3000 && !active(app, "A02_STEP"); ++n) t.follow(8);
    ASSERT_TRUE(active(app, "A02_STEP")) << "waiting at idle 1";

    // The operator goes to an entered set point past the last idle, which holds the start, then
    // lets the sequence go on.
    app.setReal("ENTR_SETPT.ENTR_SETPT.TUNE", c.entered);
    t.follow(50);
    t.pulse("IFACE_IN_SPEED.GOTO_ENTR_SP.IN");
    t.follow(3000);
    ASSERT_TRUE(active(app, "A02ASTEP"));
    t.pulse("IFACE_IN_START.AUTO_EN.IN");
    t.follow(1000);
    EXPECT_TRUE(active(app, "A12_STEP")) << "cold, the start waits";

    analogin::channelPercent(app, 1, 20.0f);  // warm enough for the last idle
    t.follow(500);
    EXPECT_FALSE(active(app, "A12_STEP"));
    EXPECT_TRUE(active(app, "A07_STEP") || active(app, "A08_STEP")) << "on to rated";
  }
}

// A unit without the automatic sequence and without a start-temperature input, with or without
// start temperatures selected (which the configuration checks then let pass): tripped and reset
// while the rotor still turns, a start takes the rolling restart and the turbine, following the
// reference, reaches minimum governor (3000 rpm). Start temperatures count only with the automatic
// sequence, so they must not hold this restart at a speed no idle check will ever release.
TEST(SpeedChartRollingRestart, ReachesMinimumGovernorWhateverTheStartTemperatureOption) {
  const struct {
    bool startTemperatures;
    float coasting;
  } cases[] = {
      {false, 1500.0f}, {false, 2500.0f}, {false, 3600.0f},
      {true, 1500.0f},  {true, 2500.0f},  {true, 3600.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "start temperatures " << c.startTemperatures << ", coasting at "
                                    << c.coasting << " rpm");
    FollowingTurbine t;
    AppHarness& app = t.app;
    setPowerUpTrip(app, false);
    commissionUnit(app);  // automatic start, no automatic sequence, minimum governor 3000
    setSpeedSetting(app, 1, 4400.0f);
    setSpeedSetting(app, 2, 4000.0f);
    app.setReal("CNFG_START.RATE_MIN_SPD.IN", 100.0f);
    setOption(app, "CNFG_START.CONFIG_B", 14, c.startTemperatures);
    setCommissionedSpeed(app, c.coasting);
    runPasses(app, kR160, 20);
    EXPECT_FALSE(app.getBool("CNFG_CHECK_TEMP.TEMP_CFG.OR")) << "the checks accept the configuration";

    app.setBool("SHUTDOWNS.TUNABLE_TRIP.IN", true);
    for (int n = 0; n < 100 && !app.getBool("SHUTDOWNS.ANY_SD.B_NAME"); ++n) runPasses(app, kR10, 1);
    ASSERT_TRUE(app.getBool("SHUTDOWNS.ANY_SD.B_NAME"));
    app.setBool("SHUTDOWNS.TUNABLE_TRIP.IN", false);
    clearShutdowns(app);
    runPasses(app, kR160, 5);
    ASSERT_TRUE(serviceStart(app));
    ASSERT_TRUE(active(app, "A00ASTEP") || active(app, "A02ASTEP")) << "a rolling restart";

    for (int n = 0; n < 1000 && !active(app, "A08_STEP"); ++n) t.follow(8);
    EXPECT_TRUE(active(app, "A08_STEP")) << "start complete; reference " << reference(app);
    EXPECT_FALSE(active(app, "A12_STEP"));
    EXPECT_GE(reference(app), 3000.0f);
    EXPECT_FALSE(app.getBool("SHUTDOWNS.ANY_SD.B_NAME"));
  }
}

}  // namespace
