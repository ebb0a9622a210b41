// Sheet RESET: the power-up pulse, the reset pulse and the requests that start it.
#include <gtest/gtest.h>

#include <string>

#include "tests/application/app_clock.h"
#include "tests/application/speed_settings.h"
#include "tests/application/contacts.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;
using namespace contacts;

const std::string kReset = "RESET.RESET.B_NAME";

// A commissioned application with the power-up trip option off: that trip, or a configuration
// error's, would cut the start-up reset.
struct ResetApp : AppHarness {
  ResetApp() {
    setPowerUpTrip(*this, false);
    commissionUnit(*this);
  }
};

// Passes of the 80 ms group, counted while the reset pulse is 1, until it has been 0 for a while.
int resetPulseLength(AppHarness& app) {
  int length = 0;
  for (int i = 0; i < 40; ++i) {
    runPasses(app, kR80, 1);
    length += app.getBool(kReset) ? 1 : 0;
  }
  return length;
}

TEST(ResetSheet, StartUpGivesTwoSecondsOfPowerUpAndOneSecondOfReset) {
  ResetApp app;
  int powerUp = 0, reset = 0;
  for (int i = 0; i < 40; ++i) {
    app.runPass(kR80);
    if (i == 0) {
      EXPECT_TRUE(app.getBool("RESET.PWR_UP_RST.ONE_SHOT")) << "no power-up delay by default";
      EXPECT_TRUE(app.getBool(kReset)) << "the power-up pulse is a reset request";
    }
    EXPECT_NE(app.getBool("RESET.PWR_UP_N.NOT"), app.getBool("RESET.PWR_UP_RST.ONE_SHOT"));
    EXPECT_EQ(app.getBool("RESET.RST_NOT.NOT"), !app.getBool(kReset));
    powerUp += app.getBool("RESET.PWR_UP_RST.ONE_SHOT") ? 1 : 0;
    reset += app.getBool(kReset) ? 1 : 0;
  }
  EXPECT_EQ(powerUp, 25);  // 2 s in 0.08 s steps: the pass that reaches 2.0 still counts
  EXPECT_EQ(reset, 13);
}

TEST(ResetSheet, AShutdownCutsTheResetPulseUntilTheRequestDrops) {
  ResetApp app;
  runPasses(app, kR80, 40);  // the power-up reset is over
  ASSERT_FALSE(app.getBool(kReset));

  app.setBool("RESET.AT_RST.IN", true);  // a request that stays, from the 160 ms group
  for (int i = 0; i < 6 && !app.getBool(kReset); ++i) runPasses(app, kR80, 1);
  ASSERT_TRUE(app.getBool(kReset));

  app.setBool("CNFG_BI.BI_01_VORN.BI_NOT", true);  // input 1 open, a trip: its shutdown pulse cuts the reset
  runPasses(app, kR80, 2);
  EXPECT_FALSE(app.getBool(kReset));
  EXPECT_EQ(resetPulseLength(app), 0) << "a request held across the trip must not reset it";

  app.setBool("RESET.AT_RST.IN", false);
  runPasses(app, kR80, 4);
  app.setBool("RESET.AT_RST.IN", true);
  EXPECT_EQ(resetPulseLength(app), 13);
}

TEST(ResetSheet, ModbusResetIsOnePassOnTheRisingCoilAndNeedsALiveLink) {
  ResetApp app;
  runPasses(app, kR80, 40);
  const std::string pulse = "RESET.RST_M1.B_ACTION";

  app.setBool("MOD_BW.BW_CMD.SEL_5", true);
  runPasses(app, kR80, 1);
  EXPECT_TRUE(app.getBool(pulse));
  runPasses(app, kR80, 1);
  EXPECT_FALSE(app.getBool(pulse)) << "a held coil gives no second pulse";
  EXPECT_TRUE(app.getBool(kReset)) << "but the reset pulse it started runs on";

  app.setBool("MOD_BW.BW_CMD.SEL_5", false);
  runPasses(app, kR80, 20);
  app.setBool("MOD_LNK_STAT.ALL_LNK_FAIL.B_NAME", true);
  runPasses(app, kR80, 2);  // the 160 ms flag reaches the 80 ms group
  app.setBool("MOD_BW.BW_CMD.SEL_5", true);
  EXPECT_EQ(resetPulseLength(app), 0);
  app.setBool("MOD_LNK_STAT.ALL_LNK_FAIL.B_NAME", false);
  EXPECT_EQ(resetPulseLength(app), 0) << "the edge that came while the links were down is spent";
}

TEST(ResetSheet, ClearedTripCausesGiveOneResetAFrameLater) {
  ResetApp app;
  runPasses(app, kR80, 40);
  std::string causes[] = {"CNFG_BI.BI_01_VORN.BI_VORN", "CNFG_OPERATE.RST_CLRS_TRIP.B_NAME"};
  for (const std::string& c : causes) app.setBool(c, true);
  setOption(app, "CNFG_OPERATE.CONFIG_B", 15, true);  // a reset clears the trip
  // External trips 2 .. 10 are discrete-input functions 33 .. 41; a closed contact is healthy. The
  // open one trips the unit, but with external trips kept off the trip relay the relay stays
  // energised (SHUTDOWNS.RELY_NOT.NOT, the last cause, stays 1).
  app.setBool("CNFG_OPERATE.CONFIG_B.IN_14", false);
  app.setBool("CNFG_OPERATE.CONFIG_B.LIST_14", false);
  app.setBool("CNFG_OPERATE.EXT_TRIPS_RELAY.B_NAME", false);
  for (int f = 33; f <= 40; ++f) setContact(app, f, true);
  setContact(app, 41, false);
  runPasses(app, kR80, 20);  // past the shutdown pulse, which would cut any reset short
  ASSERT_TRUE(app.getBool("SHUTDOWNS.ANY.SEL_23"));
  ASSERT_TRUE(app.getBool("SHUTDOWNS.RELY_NOT.NOT"));
  EXPECT_FALSE(app.getBool("RESET.AUTO_RESET.AND")) << "one external trip input is still missing";
  EXPECT_FALSE(app.getBool(kReset));

  setContact(app, 41, true);
  runPasses(app, kR10, 1);  // the contact's function, before the next 80 ms pass takes it over
  runPasses(app, kR80, 1);
  EXPECT_TRUE(app.getBool("RESET.RST_TRP_CI.ONE_SHOT"));
  EXPECT_FALSE(app.getBool(kReset));
  runPasses(app, kR80, 1);
  EXPECT_TRUE(app.getBool(kReset));
  // The automatic-reset pulse itself lasts 13 passes and feeds the request all that time: still
  // one reset, which ends with it, and none while the causes stay cleared.
  int length = 1;
  for (int i = 0; i < 60; ++i) {
    runPasses(app, kR80, 1);
    length += app.getBool(kReset) ? 1 : 0;
  }
  EXPECT_EQ(length, 13);
  EXPECT_FALSE(app.getBool("SHUTDOWNS.ANY.LATCH_AE")) << "the reset cleared the trip whose contact closed";
}

}  // namespace
