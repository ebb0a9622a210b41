// The analog-output hardware block on the driver records: the trims, the current limits, the
// shutdown and the calibration that turn the channel's current into converter counts.
#include <gtest/gtest.h>

#include <memory>

#include "blocks/deviceblocks.h"
#include "data/namedwords.h"
#include "drivers/VornCalibration.h"
#include "drivers/driverlayer.h"
#include "drivers/driverlink.h"
#include "image/emulator.h"
#include "tests/support/harness.h"

namespace {

// The driver layer is installed before the harness is built, because building it runs the block
// start-up, which needs the registered code. The emulator is declared first so that it outlives
// the application.
struct AnalogOutBlock : ::testing::Test {
  vx::Emulator emu;
  std::unique_ptr<AppHarness> app;
  float* counts = nullptr;

  void SetUp() override {
    ClearDeviceBlocks();
    ASSERT_TRUE(InstallDriverLayer());
    app = std::make_unique<AppHarness>();
    BindHiddenWord(counts, "AO_01_VORN.COUNTS", kTypeReal);
    ASSERT_NE(counts, nullptr);
  }
  void TearDown() override {
    // The last case leaves an intercept of -5, so slope 1 and intercept 0 are put back for
    // whatever test runs next.
    static_cast<void>(put_cal_mb(0, 8, 1.0, 0.0));
    ClearDeviceBlocks();
  }
};

TEST_F(AnalogOutBlock, TrimsLimitsShutdownAndCalibrationGiveTheCounts) {
  struct Case {
    const char* what;
    float in, gain, offset, minCurrent, maxCurrent;
    bool shutdown;
    float slope, intercept;
    // Gain, offset and limits come before this value, calibration after it. With 12 in, 12 * 0.5 +
    // 1 gives 7. With 14 in and slope 2 the record keeps 14, while the calibrated 28 is held to
    // 27.5 before scaling by 568.89.
    float ma;      // the demand in the driver record
    float counts;  // for the next gather
  } cases[] = {
      {"as it stands", 12.0f, 1.0f, 0.0f, 2.0f, 22.0f, false, 1.0f, 0.0f, 12.0f, 12.0f * 568.89f},
      {"gain and offset", 12.0f, 0.5f, 1.0f, 2.0f, 22.0f, false, 1.0f, 0.0f, 7.0f, 7.0f * 568.89f},
      {"below the minimum", 1.0f, 1.0f, 0.0f, 2.0f, 22.0f, false, 1.0f, 0.0f, 2.0f, 2.0f * 568.89f},
      {"above the maximum", 24.0f, 1.0f, 0.0f, 2.0f, 22.0f, false, 1.0f, 0.0f, 22.0f, 22.0f * 568.89f},
      {"maximum held to 27.5", 29.0f, 1.0f, 0.0f, 2.0f, 30.0f, false, 1.0f, 0.0f, 27.5f, 27.5f * 568.89f},
      {"minimum above the maximum", 12.0f, 1.0f, 0.0f, 23.0f, 22.0f, false, 1.0f, 0.0f, 0.0f, 0.0f},
      {"shut down", 12.0f, 1.0f, 0.0f, 2.0f, 22.0f, true, 1.0f, 0.0f, 0.0f, 0.0f},
      {"calibrated above 27.5", 14.0f, 1.0f, 0.0f, 2.0f, 22.0f, false, 2.0f, 0.0f, 14.0f, 15644.476f},
      {"calibrated below 0", 2.0f, 1.0f, 0.0f, 2.0f, 22.0f, false, 1.0f, -5.0f, 2.0f, 0.0f},
  };
  // One application serves all cases, so each sets every input again; a value left out would carry
  // over from the case before.
  for (const Case& c : cases) {
    app->setReal("AOUT.IN.A_NAME", c.in);
    app->setReal("AOUT.GAIN.A_NAME", c.gain);
    app->setReal("AOUT.OFFSET.A_NAME", c.offset);
    app->setReal("AOUT.MIN_CUR.A_NAME", c.minCurrent);
    app->setReal("CNFG_AO.AO_01_VORN.MAX_CUR", c.maxCurrent);
    app->setBool("AOUT.SD.B_NAME", c.shutdown);
    static_cast<void>(put_cal_mb(0, 8, c.slope, c.intercept));
    app->runPiece(0, 4);
    // The display follows the raw input, before gain and limits, and keeps showing it during a
    // shutdown.
    EXPECT_EQ(app->getReal("CNFG_AO.AO_01_VORN.DISPLAY"), c.in) << c.what;
    EXPECT_EQ(stVornActData[0].MaDemand, c.ma) << c.what;
    EXPECT_EQ(stVornActData[0].MaDemandwDither, c.ma) << c.what;
    EXPECT_EQ(stVornActData[0].Shutdown, c.shutdown ? 1u : 0u) << c.what;
    EXPECT_EQ(*counts, c.counts) << c.what;
  }
}

}  // namespace
