// Sheet EXTRACT_SIM: the plant model of the extraction turbine used in simulation (10 ms, with its
// ranges from the 160 ms group).
#include <gtest/gtest.h>

#include <string>

#include "tests/application/app_clock.h"
#include "tests/application/contacts.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

const std::string kValve = "SPEED_SIM.VLV_PERCENT.ZMINUS1";  // the speed simulator's valve position
const std::string kDemand = "EXTRACT_SIM.SPD_LAG_LAG_2.LAG_2";  // the lagged speed-side demand

// The valve position is the speed simulator's unit delay of the HP demand: held here ahead of the
// extraction simulator's piece in every pass.
AppHarness* held = nullptr;
float heldValve = 0.0f;
void holdValve(int group, int piece) {
  if (group == kR10 && piece == 1 && held != nullptr) held->setReal(kValve, heldValve);
}

// Rated speed 3600 as delivered and overspeed limit 4000; the settings reach the 10 ms group at
// the next frame.
void speedSettings(AppHarness& app) {
  enterSpeedEntry(app, 1, "OST_LIMIT", 4000.0f);
  runPasses(app, kR160, 2);
}

// The generator breaker (function 5) and the utility tie (function 6) contacts.
void breakers(AppHarness& app, bool closed) {
  contacts::setContact(app, 5, closed);
  contacts::setContact(app, 6, closed);
}

TEST(ExtractionSimulator, OfflineSpeedFollowsTheValveThroughTheCurve) {
  AppHarness app;
  speedSettings(app);
  const struct {
    float valve, speed;
  } cases[] = {{5.0f, 1800.0f}, {55.0f, 3800.0f}, {100.0f, 4000.0f}};
  for (const auto& c : cases) {
    app.setReal(kValve, c.valve);
    runPasses(app, kR10, 1);
    EXPECT_FLOAT_EQ(app.getReal("EXTRACT_SIM.OFFLINE_SPEED.CURVES_2"), c.speed) << c.valve;
  }
  EXPECT_FALSE(app.getBool("EXTRACT_SIM.OFFLINE_SPEED.LIMIT_ALM"));
}

// A zero-speed position at either end of the valve range is pulled inside it and flagged.
TEST(ExtractionSimulator, ZeroSpeedPositionAtTheEndsIsFlagged) {
  const struct {
    float zero;
    int firstMoved;
  } cases[] = {{10.0f, 0}, {100.0f, 2}, {0.0f, 1}};
  for (const auto& c : cases) {
    AppHarness app;
    app.setReal("EXTRACT_SIM.ZERO_S_VAL.IN", c.zero);
    speedSettings(app);
    runPasses(app, kR10, 1);
    EXPECT_EQ(app.getInt("EXTRACT_SIM.OFFLINE_SPEED.FIRST_X_A"), c.firstMoved) << c.zero;
    EXPECT_EQ(app.getBool("EXTRACT_SIM.OFFLINE_SPEED.LIMIT_ALM"), c.firstMoved != 0) << c.zero;
  }
}

// On a controller not in charge the lags hold, so the demand is set as the lags left it.
TEST(ExtractionSimulator, LoadRunsFromTheDemandThatClosedTheBreakers) {
  AppHarness app;
  setGeneratorSet(app, true);
  app.setReal("CNFG_OPERATE.CONFIG_A.IN_1", 10000.0f); app.setReal("CNFG_OPERATE.CONFIG_A.LIST_1", 10000.0f);  // the maximum load
  breakers(app, false);  // wired before the settings' frames, which bring the routing
  speedSettings(app);
  app.setReal(kDemand, 30.0f);
  runPasses(app, kR10, 1);
  EXPECT_FLOAT_EQ(app.getReal("EXTRACT_SIM.KW_LOAD_SIM.A_NAME"), 0.1f) << "the off-line load";

  breakers(app, true);
  runPasses(app, kR10, 1);
  EXPECT_FLOAT_EQ(app.getReal("EXTRACT_SIM.SAMP_HOLD.OUT_1"), 30.0f);
  EXPECT_FLOAT_EQ(app.getReal("EXTRACT_SIM.KW_LOAD_SIM.A_NAME"), 0.0f);
  EXPECT_FLOAT_EQ(app.getReal("EXTRACT_SIM.SPEED_SIM.A_NAME"), 3600.0f) << "rated speed on line";

  app.setReal(kDemand, 65.0f);
  runPasses(app, kR10, 1);
  EXPECT_FLOAT_EQ(app.getReal("EXTRACT_SIM.SAMP_HOLD.OUT_1"), 30.0f) << "taken once, at the closing";
  EXPECT_FLOAT_EQ(app.getReal("EXTRACT_SIM.KW_LOAD_SIM.A_NAME"), 5000.0f);
}

// A mechanical drive: the speed is the demand scaled to the maximum speed, 0 at or below the
// low-speed level.
TEST(ExtractionSimulator, SpeedAtTheLowSpeedLevelReadsZero) {
  AppHarness app;
  app.setBool("EXTRACT_SIM.MAX_SPD.CTRL", true);
  app.setReal("EXTRACT_SIM.MAX_SPD.NO", 100.0f);
  runPasses(app, kR160, 2);
  app.setReal(kDemand, 37.0f);
  runPasses(app, kR10, 1);
  const float speed = app.getReal("EXTRACT_SIM.SPD.A_SW");
  EXPECT_NEAR(speed, 37.0f, 1e-4f);
  EXPECT_EQ(app.getReal("EXTRACT_SIM.SPEED_SIM.A_NAME"), speed);

  app.setReal("EXTRACT_SIM.LOW_SPD.IN_1", speed);
  runPasses(app, kR10, 1);
  EXPECT_TRUE(app.getBool("EXTRACT_SIM.LOW_SPD.A_EQUAL"));
  EXPECT_EQ(app.getReal("EXTRACT_SIM.SPEED_SIM.A_NAME"), 0.0f);
}

TEST(ExtractionSimulator, PressuresAreTheLaggedTermsScaledToTheirRanges) {
  AppHarness app;
  const struct {
    const char* config;
    const char* lag;
    const char* output;
    float min, max, term, pressure;
  } cases[] = {
      {"CNFG_EXHAUST", "EXH_LAG_LAG_2", "SIM_EXH", 100.0f, 200.0f, 50.0f, 150.0f},
      {"CNFG_EXTRACT", "EXT_LAG_LAG_2", "SIM_EXT", 10.0f, 60.0f, 20.0f, 20.0f},
      {"CNFG_INLET", "INL_LAG_LAG_2", "SIM_INL", 5.0f, 1005.0f, 40.0f, 105.0f},  // with the gain 0.25
  };
  for (const auto& c : cases) {
    // The limits as a configuration window leaves them: the entries and the list's copies.
    for (const char* field : {".CONFIG_A.IN_1", ".CONFIG_A.LIST_1"}) app.setReal(std::string(c.config) + field, c.min);
    for (const char* field : {".CONFIG_A.IN_2", ".CONFIG_A.LIST_2"}) app.setReal(std::string(c.config) + field, c.max);
    app.setReal(std::string("EXTRACT_SIM.") + c.lag + ".LAG_2", c.term);
  }
  runPasses(app, kR160, 2);
  for (const auto& c : cases) EXPECT_FLOAT_EQ(app.getReal(std::string("EXTRACT_SIM.") + c.output + ".A_NAME"), c.pressure);
}

// The reverse map turns the valve position back into the speed-side demand; its lags advance only
// on the controller in charge.
TEST(ExtractionSimulator, SpeedPathSettlesInChargeAndHoldsOtherwise) {
  AppHarness app;
  trimKValues(app, {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f});  // a map where S is the HP position
  app.setBool("EXTRACT_SIM.MAX_SPD.CTRL", true);
  app.setReal("EXTRACT_SIM.MAX_SPD.NO", 5000.0f);
  held = &app;
  heldValve = 30.0f;
  app.setPieceHook(holdValve);
  runPasses(app, kR160, 2);
  const std::string map = instanceSheet("EXTRACT_SIM.REV_MAP_SIM");
  EXPECT_FLOAT_EQ(app.getReal(map + "._C_FUNC.A_OUT_1"), 30.0f);
  EXPECT_FLOAT_EQ(app.getReal(map + "._C_FUNC.A_OUT_4"), 70.0f) << "the inlet term";
  {
    InCharge inCharge;
    runPasses(app, kR10, 1000);
    EXPECT_NEAR(app.getReal("EXTRACT_SIM.SPD_SCALE.MULTIPLY"), 1500.0f, 0.01f);
  }
  heldValve = 80.0f;
  runPasses(app, kR10, 100);
  EXPECT_NEAR(app.getReal("EXTRACT_SIM.SPD_SCALE.MULTIPLY"), 1500.0f, 0.01f);
  app.setPieceHook(nullptr);
  held = nullptr;
}

}  // namespace
