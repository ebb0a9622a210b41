// Sheet SPEED_SIM: the internal plant model. With the simulation permissive and enabled during a
// shutdown, the HP demand, lagged twice and put through the curve of the overspeed-test limit,
// becomes the turbine speed five passes late; a probe that sees speed ends the simulation.
#include <gtest/gtest.h>

#include <string>

#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

const std::string kSimSpeed = "SPEED_SIM.ENA_SIMSPD.A_SW";
const std::string kEnabled = "SPEED_SIM.ENA__SIM.B_NAME";

// The HP demand the valve-demand module gives, held from its piece on.
AppHarness* harness = nullptr;
float demand = 0.0f;
void holdDemand(int group, int piece) {
  if (group == kR10 && piece == 16) harness->setReal("IFACE_OUT_VLV.HP_DMD.A_NAME", demand);
}

// Rated speed 3600 and overspeed-test limit 4000, the simulation permitted and enabled during the
// shutdown after the start.
struct SpeedSimulator : ::testing::Test {
  AppHarness app;
  InCharge charge;

  void SetUp() override {
    demand = 0.0f;
    harness = &app;
    enterSpeedEntry(app, 1, "OST_LIMIT", 4000.0f);
    app.setReal("CNFG_SPEED.SPD1_MAXSPD.IN", 32000.0f);
    app.setInt("IFACE_MODE.LOCAL_LVL.IN_2", 0);  // no display logged in: simulation permitted
    runPasses(app, kR160, 20);  // past the speed's power-up delay
    ASSERT_TRUE(app.getBool("SHUTDOWNS.ANY_SD.B_NAME"));
    serviceWrite(app, "SPEED_SIM", "INTERNAL_SIM.IN_1");
    runPasses(app, kR80, 2);
    ASSERT_TRUE(app.getBool(kEnabled));
    app.setPieceHook(holdDemand);
  }
  void TearDown() override {
    app.setPieceHook(nullptr);
    harness = nullptr;
  }
};

TEST_F(SpeedSimulator, HalfDemandSettlesAtThreeQuartersOfTheOverspeedTestLimit) {
  demand = 50.0f;
  runPasses(app, kR10, 800);
  EXPECT_NEAR(app.getReal("MPU.TURB_SPD.A_NAME"), 0.75f * 4000.0f, 0.5f);
  demand = 100.0f;
  runPasses(app, kR10, 800);
  EXPECT_NEAR(app.getReal(kSimSpeed), 4000.0f, 0.5f);
}

// The curve is flat above its last point: a demand beyond it, or a last point tuned below 100 %,
// gives the overspeed-test limit, never the last segment carried on past it.
TEST_F(SpeedSimulator, ADemandAboveTheLastPointGivesTheOverspeedTestLimit) {
  const struct {
    const char* what;
    float x7, x8, demand;
  } cases[] = {{"demand 110 %", 95.0f, 100.0f, 110.0f}, {"last points at 70 and 80 %, demand 100 %", 70.0f, 80.0f, 100.0f}};
  for (const auto& c : cases) {
    app.setReal("SPEED_SIM.CURVES_2.X_7", c.x7);
    app.setReal("SPEED_SIM.CURVES_2.X_8", c.x8);
    demand = c.demand;
    runPasses(app, kR10, 800);
    EXPECT_NEAR(app.getReal(kSimSpeed), 4000.0f, 0.5f) << c.what;
  }
}

// One pass of the valve position's unit delay and five of the transport delay.
TEST_F(SpeedSimulator, ADemandStepShowsSixPassesLater) {
  app.setReal("SPEED_SIM.CURVES_2.Y_2", 300.0f);  // any demand above 0 gives speed
  runPasses(app, kR10, 10);
  ASSERT_FLOAT_EQ(app.getReal(kSimSpeed), 0.0f);
  demand = 50.0f;
  runPasses(app, kR10, 1);
  int later = 0;
  while (later < 20 && app.getReal(kSimSpeed) == 0.0f) {
    runPasses(app, kR10, 1);
    ++later;
  }
  EXPECT_EQ(later, 6);
}

// A probe at 1 rpm ends the simulation; calibration mode only hides the simulated speed.
TEST_F(SpeedSimulator, AProbeSeeingSpeedEndsItAndCalibrationHidesIt) {
  demand = 50.0f;
  runPasses(app, kR10, 300);
  const struct {
    const char* what;
    float probe;
    bool calibration, enabled;
  } cases[] = {{"probe below 1 rpm", 0.9f, false, true}, {"calibration", 0.0f, true, true}, {"probe at 1 rpm", 1.0f, false, false}};
  for (const auto& c : cases) {
    app.setReal("VORNTARN_IO.TSS_01.TSS_VORN", c.probe);
    app.setReal("VORNTARN_IO.TSS_01.MONITOR", c.probe);
    app.setBool("CALMODE.CALMODE.B_NAME", c.calibration);
    runPasses(app, kR80, 2);
    EXPECT_EQ(app.getBool(kEnabled), c.enabled) << c.what;
    EXPECT_EQ(app.getReal(kSimSpeed) > 1000.0f, c.enabled && !c.calibration) << c.what;
  }
}

TEST(SpeedSimulatorTables, CurveOfEightPointsAndLinkAreasOfTwoCoilsAndOneRegister) {
  EXPECT_TRUE(variableExists("SPEED_SIM.CURVES_2.X_8"));
  EXPECT_FALSE(variableExists("SPEED_SIM.CURVES_2.X_9"));
  EXPECT_TRUE(variableExists("SIM.XFER_TO_SIM.BW_V_2"));
  EXPECT_FALSE(variableExists("SIM.XFER_TO_SIM.BW_V_3"));
  EXPECT_TRUE(variableExists("SIM.XFER_TO_SIM.AW_V_1"));
  EXPECT_FALSE(variableExists("SIM.XFER_TO_SIM.AW_V_2"));
}

}  // namespace
