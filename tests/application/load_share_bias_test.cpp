// The load-sharing bias computed with the alarm tasks: a 0 .. 100 % share input mapped onto
// -range .. +range, the range narrowed while the generator is off the grid, scaled to speed at
// the load-share gain in percent of rated speed, and the gain and the scaling held while no sync
// or load-share input is in use.
#include <gtest/gtest.h>

#include "tests/application/app_clock.h"
#include "tests/application/contacts.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;
using namespace contacts;

// The PXLR2 link and its load-share function, as the configuration window takes them.
void usePxlr2LoadShare(AppHarness& app, bool on) {
  setOption(app, "CNFG_COM_PXLR.CONFIG_B", 1, on);
  setOption(app, "CNFG_COM_PXLR.CONFIG_B", 4, on);
}

// The load-share input as the PXLR2 unit gives it (sync/load-share source 3).
void shareInput(AppHarness& app, float percent) {
  app.setInt("CNFG_OPERATE.CONFIG_I.IN_6", 3); app.setInt("CNFG_OPERATE.CONFIG_I.LIST_6", 3);
  app.setReal("IFACE_PXLR2.TCP_LINK.AR_V_1_49", percent);  // the bias register, the link task not running
}

TEST(LoadShareBias, MapsTheShareOntoTheRangeAndHoldsWhileNoInputIsInUse) {
  AppHarness app;
  commissionUnit(app);
  setGeneratorSet(app, true);
  setContact(app, 6, false);  // the utility tie breaker a generator set has wired
  usePxlr2LoadShare(app, true);
  shareInput(app, 75.0f);
  app.setInt("IFACE_TVRX.SPDBIAS_CHAN.IN", 2);  // the bias of register 69: no sync input configured
  app.setReal("IFACE_TVRX.TCP_LINK.AR_V_1_69", 10.0f);
  runPasses(app, kR160, 1);  // the channels take their start functions: the breaker finds a free one
  setContact(app, 5, true);
  runPasses(app, kR160, 3);
  // Gain 5 % (the droop of 5 % sampled at power-up) of rated 3600 per 100 %.
  EXPECT_FLOAT_EQ(app.getReal("LOAD_SHARE.LS_RPM_RANGE.MULTIPLY"), 1.8f);
  EXPECT_EQ(app.getReal("LOAD_SHARE.LD_SHARE.ADD"), 50.0f);  // -100 + 75 % of 200
  const float range = app.getReal("LOAD_SHARE.LS_RPM_RANGE.MULTIPLY");
  EXPECT_EQ(app.getReal("AO_MUX.LD_SHARE.A_NAME"), 50.0f * range);

  setContact(app, 5, false);  // off the grid: the 20 % range
  runPasses(app, kR40, 2);
  EXPECT_EQ(app.getReal("LOAD_SHARE.LD_SHARE.ADD"), 10.0f);
  EXPECT_EQ(app.getReal("AO_MUX.LD_SHARE.A_NAME"), 10.0f * range);

  usePxlr2LoadShare(app, false);
  runPasses(app, kR160, 2);
  shareInput(app, 25.0f);
  setContact(app, 5, true);
  runPasses(app, kR160, 2);
  EXPECT_EQ(app.getReal("LOAD_SHARE.GAIN_LS.MULTIPLY"), 30.0f) << "held";
  EXPECT_EQ(app.getReal("LOAD_SHARE.LD_SHARE.ADD"), -70.0f) << "the offset follows the range";
  EXPECT_EQ(app.getReal("AO_MUX.LD_SHARE.A_NAME"), 10.0f * range) << "held";
}

// The bias follows the lagged share only once it moves further than the deadband from it: an
// isochronous generator on an isolated bus, load sharing in control.
TEST(LoadShareBias, TheDeadbandHoldsTheBiasUntilTheShareMovesBeyondIt) {
  InCharge inCharge;  // the lag advances only in the controller in charge
  AppHarness app;
  setPowerUpTrip(app, false);  // no power-up trip
  setGeneratorSet(app, true);
  setContact(app, 6, false);  // the utility tie breaker a generator set has wired
  usePxlr2LoadShare(app, true);
  commissionUnit(app);  // minimum governor 3000
  setMaxGov(app, 4000.0f);
  setOverspeedTrip(app, 4000.0f);  // trip levels above rated speed
  enterSpeedEntry(app, 1, "OST_LIMIT", 4400.0f);
  setTurbineSpeed(app, 3600.0f);  // at rated: above minimum governor, no sync inhibit
  app.setReal("IFACE_IN_LOAD.LS_BIAS_DB.IN", 2.0f);
  shareInput(app, 50.0f);
  runPasses(app, kR160, 1);  // the channels take their start functions: the breaker finds a free one
  setContact(app, 5, true);
  runPasses(app, kR160, 18);
  ASSERT_TRUE(app.getBool("LOAD_SHARE.LS_CTRL.AND"));
  const float range = app.getReal("LOAD_SHARE.LS_RPM_RANGE.MULTIPLY");
  const auto bias = [&](float speed) {
    shareInput(app, 50.0f + speed / range / 2.0f);
    runPasses(app, kR40, 100);  // the lag settles
    return app.getReal("IFACE_OUT_LOAD.LD_SHR_BIAS.A_NAME");
  };
  EXPECT_EQ(bias(0.0f), 0.0f);
  EXPECT_EQ(bias(1.5f), 0.0f);
  EXPECT_NEAR(bias(3.0f), 1.0f, 1e-3f);
}

}  // namespace
