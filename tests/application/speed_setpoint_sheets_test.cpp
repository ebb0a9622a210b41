// The set points around the speed reference as the sheets compute them: the lower contact's
// debounce and latch, the below-sync set point a start samples, and the idle/rated request.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "executive/runwords.h"
#include "tests/application/app_clock.h"
#include "tests/application/contacts.h"
#include "tests/application/exhaust_control.h"
#include "tests/application/held_values.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;
using namespace contacts;

TEST(SpeedRaiseLower, ALowerContactCountsOnlyOnItsSecondPassAndLatchesUntilItOpens) {
  AppHarness app;
  app.setBool("IFACE_OUT_RATIO.S_CTRL_MODE.B_NAME", true);  // speed in control
  acceptContacts(app);                                      // contacts select the reference
  commissionSpeeds(app);
  setStartMode(app, 2);
  runPasses(app, kR10, 250);  // the lower latch is held off until the unit has been started
  clearShutdowns(app);
  ASSERT_TRUE(serviceStart(app));
  runPasses(app, kR80, 2);
  ASSERT_TRUE(app.getBool("SPD_R_L.SPD_CNTL_ACTIVE.OR"));

  // One pass of bounce.
  setContact(app, 4, true);
  runPasses(app, kR80, 1);
  setContact(app, 4, false);
  EXPECT_EQ(passesWith(app, kR80, 4, "SPD_R_L.DI_LWR_DLY.DELAY"), 0);
  EXPECT_FALSE(app.getBool("SPD_R_L.LWR_LTCH.LATCH"));

  setContact(app, 4, true);
  runPasses(app, kR80, 1);
  EXPECT_FALSE(app.getBool("SPD_R_L.DI_LWR_DLY.DELAY"));
  runPasses(app, kR80, 1);
  EXPECT_TRUE(app.getBool("SPD_R_L.LWR_OS.ONE_SHOT"));
  EXPECT_TRUE(app.getBool("SPD_R_L.LWR.AND"));
  EXPECT_TRUE(app.getBool("SPD_R_L.RSE_LWR.OR"));
  EXPECT_FALSE(app.getBool("SPD_R_L.RAISE.OR"));
  runPasses(app, kR80, 3);  // the pulse is over, the latch holds
  EXPECT_FALSE(app.getBool("SPD_R_L.LWR_OS.ONE_SHOT"));
  EXPECT_TRUE(app.getBool("SPD_R_L.LWR.AND"));

  // Opening needs its second pass too; then the latch lets go.
  setContact(app, 4, false);
  runPasses(app, kR80, 1);
  EXPECT_TRUE(app.getBool("SPD_R_L.LWR.AND"));
  runPasses(app, kR80, 1);
  EXPECT_FALSE(app.getBool("SPD_R_L.LWR_LTCH.LATCH"));
  EXPECT_FALSE(app.getBool("SPD_R_L.RSE_LWR.OR"));
}

TEST(SpeedRaiseLower, NothingMovesTheReferenceWhileSpeedIsNotInControl) {
  InCharge inCharge;
  AppHarness app;
  HeldValues held(app);
  exhaust::configureController(app, held);
  app.setBool("IFACE_OUT_RATIO.S_CTRL_MODE.B_NAME", true);
  setTurbineType(app, 0);  // a single valve: no ratio limiter to hand it over
  // A remote controller takes the set point: the exhaust controller enabled by its command, the
  // remote chain leaves its rest step for the exhaust controller's, and stays there while its
  // return is suppressed.
  app.setBool("EXH_ENBL.OR_ENABLE.IN_5", true);
  for (int n = 0; n < 8 && !app.getBool("EXH_ACTIVE.USE_EXH.AND"); ++n) runPasses(app, kR160, 1);
  app.setBool("EXH_ENBL.OR_ENABLE.IN_5", false);
  ASSERT_TRUE(app.getBool("EXH_ACTIVE.USE_EXH.AND"));
  app.setBool("RCTRL.B00_C5.IN_2", true);
  app.setBool("RCTRL.B08_C1.RST_1", true);
  runPasses(app, kR160, 1);
  app.setBool("RCTRL.B00_C5.IN_2", false);
  ASSERT_FALSE(app.getBool("SPDC.B00_STEP.SFC_STEP"));
  serviceWrite(app, "IFACE_IN_SPEED", "RSE_LWR.IN_1");  // the service tool's raise
  runPasses(app, kR160, 2);
  EXPECT_FALSE(app.getBool("SPD_R_L.SPD_CNTL_ACTIVE.OR"));
  EXPECT_TRUE(app.getBool("SPD_R_L.RAISE.OR")) << "the raise is timed ungated";
  EXPECT_FALSE(app.getBool("SPD_R_L.RSE_LWR.OR"));

  app.setBool("RCTRL.B08_C1.RST_1", false);  // the remote chain back at rest gives it back
  // The step changes in one 160 ms pass and reaches the faster groups at the next release.
  runPasses(app, kR160, 3);
  EXPECT_TRUE(app.getBool("SPD_R_L.RSE_LWR.OR"));
}

TEST(BelowSyncSetPoint, EachStartSamplesRatedLessTheOffsetWithinTheGovernorRange) {
  struct Case {
    const char* what;
    float minGov;
    bool holdChanges;
    float expected;
    bool limited;
  };
  const Case cases[] = {
      {"rated less the offset", 3000.0f, false, 3500.0f, false},
      {"raised to the minimum governor speed", 3550.0f, false, 3550.0f, true},
      {"the saved value kept", 2900.0f, true, 3000.0f, false},
  };
  const std::uint32_t savedRunWord = AllRgExecutedwMMM;
  for (const Case& k : cases) {
    AppHarness app;
    AllRgExecutedwMMM = 1;  // every group has run: the limiter clamps (a start clears the word)
    app.setReal("DROOP.RATED_USED.MULTIPLY", 3600.0f);
    app.setReal("DROOP.RATED.A_NAME", 3600.0f);
    setMinGov(app, k.minGov);
    app.setBool("IFACE_IN_SPEED.HOLD_CHANGES_BRKR.IN", k.holdChanges);
    app.setReal("SPD_SETPT.RTD_SUB.IN_2", 100.0f);
    runPasses(app, kR160, 4);
    EXPECT_EQ(app.getReal("SPD_SETPT.BELOW_SYNC.SAMP_TUNE"), k.expected) << k.what;
    EXPECT_EQ(app.getReal("SPD_SETPT.BELOW_SYNC.TUNE"), k.expected) << k.what;
    EXPECT_EQ(app.getBool("SPD_SETPT.BELOW_SYNC.LIMITED"), k.limited) << k.what;
    EXPECT_EQ(app.getReal("SPD_SETPT.BELOW_SYNC.HI_LIM_OUT"), 3600.0f) << k.what;
  }
  AllRgExecutedwMMM = savedRunWord;
}

TEST(IdleRated, ARatedCommandLatchesAndPulsesAgainWhenRepeatedAndIdleWinsATie) {
  AppHarness app;
  app.setBool("CNFG_START.CONFIG_B.IN_5", true); app.setBool("CNFG_START.CONFIG_B.LIST_5", true);
  runPasses(app, kR160, 2);
  // The trip every start latches drops the rated request with its pulse: let that pass.
  while (app.getBool("SHUTDOWNS.SD_SHOOT.ONE_SHOT")) runPasses(app, kR10, 1);
  runPasses(app, kR80, 2);
  EXPECT_TRUE(app.getBool("IDLE_RATE.IDLE.AND"));

  app.setBool("IFACE_IN_START.IR_EN.B_NAME", true);
  EXPECT_EQ(passesWith(app, kR80, 6, "IDLE_RATE.RATED_PLS.OR"), 1);
  EXPECT_TRUE(app.getBool("IDLE_RATE.RATED.LATCH_R"));
  EXPECT_FALSE(app.getBool("IDLE_RATE.IDLE.AND"));

  app.setBool("IFACE_IN_START.IR_EN.B_NAME", false);
  runPasses(app, kR160, 2);
  app.setBool("IFACE_IN_START.IR_EN.B_NAME", true);
  EXPECT_EQ(passesWith(app, kR80, 6, "IDLE_RATE.REPEAT_ON.AND"), 1);
  EXPECT_TRUE(app.getBool("IDLE_RATE.RATED.LATCH_R"));

  app.setBool("IFACE_IN_START.IR_EN.B_NAME", false);
  app.setBool("IFACE_IN_START.IR_DIS.B_NAME", true);
  EXPECT_EQ(passesWith(app, kR80, 6, "IDLE_RATE.IDLE_PLS.OR"), 1);
  EXPECT_FALSE(app.getBool("IDLE_RATE.RATED.LATCH_R"));

  // Rated and idle in the same pass: the idle command wins.
  app.setBool("IFACE_IN_START.IR_DIS.B_NAME", false);
  runPasses(app, kR160, 2);
  app.setBool("IFACE_IN_START.IR_EN.B_NAME", true);
  app.setBool("IFACE_IN_START.IR_DIS.B_NAME", true);
  EXPECT_EQ(passesWith(app, kR80, 6, "IDLE_RATE.RATED.LATCH_R"), 0);
}

}  // namespace
