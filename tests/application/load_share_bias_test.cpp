// The load-sharing bias computed with the alarm tasks: a 0 .. 100 % share input mapped onto
// -range .. +range, the range narrowed while the generator is off the grid, and the gain and the
// scaling held while no sync or load-share input is in use.
#include <gtest/gtest.h>

#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

TEST(LoadShareBias, MapsTheShareOntoTheRangeAndHoldsWhileNoInputIsInUse) {
  AppHarness app;
  app.setBool("CNFG_CHECK.SYNC_LDSHR.OR", true);
  app.setReal("AI_MUX.SYNC_LD_SHARE_PCT.A_NAME", 75.0f);
  app.setReal("AI_MUX.SYNC_INPUT_PCT.A_NAME", 10.0f);  // not selected: no sync input configured
  app.setReal("LOAD_SHARE.LS_RPM_RANGE.MULTIPLY", 0.5f);
  app.setBool("BRKR_LOGIC.GEN_OPEN.NOT", false);
  runPasses(app, kR160, 2);
  EXPECT_EQ(app.getReal("LOAD_SHARE.LD_SHARE.ADD"), 50.0f);  // -100 + 75 % of 200
  EXPECT_EQ(app.getReal("AO_MUX.LD_SHARE.A_NAME"), 25.0f);

  app.setBool("BRKR_LOGIC.GEN_OPEN.NOT", true);  // off the grid: the 20 % range
  runPasses(app, kR40, 2);
  EXPECT_EQ(app.getReal("LOAD_SHARE.LD_SHARE.ADD"), 10.0f);
  EXPECT_EQ(app.getReal("AO_MUX.LD_SHARE.A_NAME"), 5.0f);

  app.setBool("CNFG_CHECK.SYNC_LDSHR.OR", false);
  runPasses(app, kR160, 2);
  app.setReal("AI_MUX.SYNC_LD_SHARE_PCT.A_NAME", 25.0f);
  app.setBool("BRKR_LOGIC.GEN_OPEN.NOT", false);
  runPasses(app, kR160, 2);
  EXPECT_EQ(app.getReal("LOAD_SHARE.GAIN_LS.MULTIPLY"), 30.0f) << "held";
  EXPECT_EQ(app.getReal("LOAD_SHARE.LD_SHARE.ADD"), -70.0f) << "the offset follows the range";
  EXPECT_EQ(app.getReal("AO_MUX.LD_SHARE.A_NAME"), 5.0f) << "held";
}

}  // namespace
