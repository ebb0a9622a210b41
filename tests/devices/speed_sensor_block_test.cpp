// The speed-sensor block on the speed driver and the board's probe model: the wheel settings
// turned into the driver's maximum frequency and teeth per period, the rpm the block shows for a
// tooth frequency and for a lost signal, what the start-up passes fix, and the open-wire reset.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "blocks/deviceblocks.h"
#include "drivers/VornTurbineSpeed.h"
#include "drivers/driverlayer.h"
#include "executive/layerhooks.h"
#include "executive/runwords.h"
#include "image/boardsim.h"
#include "image/emulator.h"
#include "platform/qmosproc.h"
#include "tests/support/harness.h"

namespace {

const std::string kBlock = "VORNTARN_IO.TSS_01.";

struct SpeedSensorBlock : ::testing::Test {
  vx::Emulator emu;
  std::unique_ptr<AppHarness> app;

  void SetUp() override {
    ClearDeviceBlocks();
    ASSERT_TRUE(InstallDriverLayer());
    start();
  }
  void TearDown() override {
    RunLayerHooks(LayerStage::StopTasks);  // the speed inputs' tasks that the block start began
    AllRgExecutedwMMM = 0;
    ClearDeviceBlocks();
  }
  // A new start of the controller: the start-up passes configure the wheel.
  void start() {
    vx::board::reset();
    ResetVornTssState();
    AllRgExecutedwMMM = 0;
    if (app)
      app->reset();
    else
      app = std::make_unique<AppHarness>();
  }
  void wheel(std::int32_t teeth, float gear, float maxRpm) {
    app->setInt("PROBE.TEETH.I_NAME", teeth);
    app->setReal("PROBE.GEAR.A_NAME", gear);
    app->setReal("PROBE.MAX_SPD.A_NAME", maxRpm);
  }
  // 10 ms passes of the block, the driver filtering the probe every 5 ms before them.
  void passes(int n) {
    for (int i = 0; i < n; ++i) {
      for (int t = 0; t < 2; ++t) {
        vx::board::advanceProbes(5'000'000);
        FilterVornTss(0);
      }
      app->runPiece(0, 3);
    }
  }
  float real(const std::string& field) { return app->getReal(kBlock + field); }
  bool flag(const std::string& field) { return app->getBool(kBlock + field); }
};

// Without pulses for 100 s the driver reports both minimum speeds: control sees the minimum speed
// (maximum frequency / 50) in rpm, the monitor reads 0 and a pickup arms its open-wire test.
TEST_F(SpeedSensorBlock, TheWheelSetsTheDriversRangeAndALostSignalReadsTheMinimumSpeed) {
  struct Case {
    std::int32_t teeth;
    float gear, maxRpm;
    float maxHz;
    std::int32_t teethPerPeriod;
    float minRpm;
  };
  const Case cases[] = {
      {60, 1.0f, 1000.0f, 1000.0f, 1, 20.0f},
      {300, 100.0f, 32000.0f, 35000.0f, 7, 1.4f},     // limited to 35 kHz
      {1, 0.1f, 10.0f, 5.0f, 1, 60.0f},               // raised to 5 Hz
      {60, 0.0f, 1000.0f, 5.0f, 1, 100000.0f},        // no factor: one millionth
      {60, 1.0f, 5000.0f, 5000.0f, 1, 100.0f},
      {60, 1.0f, 5001.0f, 5001.0f, 2, 100.02f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.teeth << " teeth, gear " << c.gear << ", " << c.maxRpm << " rpm");
    start();
    wheel(c.teeth, c.gear, c.maxRpm);
    vx::board::setToothFrequency(0, 0.0);
    passes(1);
    EXPECT_EQ(stVornTssData[0].MaxSpeed, c.maxHz);
    EXPECT_EQ(stVornTssData[0].TeethPerPeriod, c.teethPerPeriod);
    AllRgExecutedwMMM = 1;
    vx::board::advanceProbes(100'000'000'000);
    passes(3);
    EXPECT_TRUE(flag("MIN_SPEED"));
    EXPECT_FLOAT_EQ(real("TSS_VORN"), c.minRpm);
    EXPECT_EQ(real("MONITOR"), 0.0f);
    EXPECT_EQ(real("DERIV"), 0.0f);
    EXPECT_EQ(app->getInt(kBlock + "MPU_OPENW_STATUS"), 1);
  }
}

// A wheel setting that is no number (the service refuses one, a partner's mirror may bring it):
// the driver's range stays within its limits and its teeth per period within what it counts.
TEST_F(SpeedSensorBlock, AWheelSettingThatIsNoNumberKeepsTheDriversRangeWithinItsLimits) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float gear, maxRpm, maxHz;
    std::int32_t teethPerPeriod;
  } cases[] = {{nan, 1000.0f, 5.0f, 1}, {1.0f, nan, 35000.0f, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "gear " << c.gear << ", " << c.maxRpm << " rpm");
    start();
    wheel(60, c.gear, c.maxRpm);
    vx::board::setToothFrequency(0, 0.0);
    passes(1);
    EXPECT_EQ(stVornTssData[0].MaxSpeed, c.maxHz);
    EXPECT_EQ(stVornTssData[0].TeethPerPeriod, c.teethPerPeriod);
  }
}

// 60 teeth, gear 1, 1000 rpm: 1 Hz per rpm, readings limited to 1100 rpm; below the driver's
// minimum speed (20 Hz) control sees 20 rpm while the monitor shows the measured speed.
TEST_F(SpeedSensorBlock, AToothFrequencyReadsInRpmLimitedToTenPercentOverTheMaximum) {
  struct Case {
    double hz;
    float speed, monitor;
    bool minSpeed;
  };
  const Case cases[] = {{1200.0, 1100.0f, 1100.0f, false}, {500.0, 500.0f, 500.0f, false}, {10.0, 20.0f, 10.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hz);
    start();
    vx::board::setToothFrequency(0, c.hz);
    passes(1);
    AllRgExecutedwMMM = 1;
    passes(300);
    EXPECT_NEAR(real("TSS_VORN"), c.speed, 0.01f);
    EXPECT_NEAR(real("MONITOR"), c.monitor, 0.01f);
    EXPECT_EQ(flag("MIN_SPEED"), c.minSpeed);
    EXPECT_EQ(flag("TOOTH_DET"), c.hz >= 100.0) << "a tooth in every pass";
    EXPECT_EQ(app->getInt(kBlock + "MPU_OPENW_STATUS"), 0);
  }
}

TEST_F(SpeedSensorBlock, TheStartUpPassesFixTheWheelAndTheOpenWireResetClearsOnItsEdgeOnly) {
  vx::board::setToothFrequency(0, 600.0);
  passes(2);
  AllRgExecutedwMMM = 1;
  passes(300);
  EXPECT_FALSE(flag("HI_LATCH"));
  // Later settings reach the driver at the next start; the high latch reads the maximum at once,
  // and without a latch delay sets in the condition's first pass.
  wheel(120, 1.0f, 500.0f);
  passes(1);
  EXPECT_TRUE(flag("HI_LATCH"));
  EXPECT_TRUE(flag("LATCH_OR"));
  passes(10);
  EXPECT_EQ(stVornTssData[0].MaxSpeed, 1000.0f);
  EXPECT_NEAR(real("TSS_VORN"), 600.0f, 0.01f);

  // The supervision task's finding, and a reset held at 1: cleared once, not again.
  stVornTssData[0].OpenWire = 1;
  passes(1);
  EXPECT_TRUE(flag("MPU_OPENW_FAULT"));
  app->setBool("PROBE.OW_RST.B_NAME", true);
  passes(1);
  EXPECT_FALSE(flag("MPU_OPENW_FAULT"));
  stVornTssData[0].OpenWire = 1;
  passes(2);
  EXPECT_TRUE(flag("MPU_OPENW_FAULT"));
  app->setBool("PROBE.OW_RST.B_NAME", false);
  passes(1);
  EXPECT_TRUE(flag("MPU_OPENW_FAULT"));
  app->setBool("PROBE.OW_RST.B_NAME", true);
  passes(1);
  EXPECT_FALSE(flag("MPU_OPENW_FAULT"));
}

}  // namespace
