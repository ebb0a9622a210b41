// Sheets START, AUTO_SEQ, SERVICE and the start interfaces: a start refused for its permissives,
// with its reasons on the service screen and as an alarm, and a start that latches the run.
#include <gtest/gtest.h>

#include <string>

#include "data/listtexts.h"
#include "data/vartables.h"
#include "tests/application/app_clock.h"
#include "tests/application/contacts.h"
#include "tests/application/full_arc.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;
using namespace contacts;

// 80 ms passes until the power-up checks have passed and no shutdown ended within the last 1.5 s.
void awaitStartPermitted(AppHarness& app) {
  for (int n = 0; n < 100 && (app.getBool("START.STRT_PRM_D.DELAY") || !app.getBool("PWR_UP_MSG.N_ERR_DLY.DELAY"));
       ++n)
    runPasses(app, kR80, 1);
}

// Manual start configured, the power-up trip reset, and the shutdowns clear for the start
// permissive's 1.5 s with the power-up checks passed.
struct StartPermissive : ::testing::Test {
  AppHarness app;
  void SetUp() override {
    commissionUnit(app, 1);
    setMinGov(app, 1000.0f);  // standstill is below minimum governor
    runPasses(app, kR10, 250);
    clearShutdowns(app);
    awaitStartPermitted(app);
  }
  // The start key held `passes` 80 ms passes; true when the inhibits showed on the display list
  // while the start pulse was refused.
  bool holdStartKey(int passes) {
    bool shown = false;
    app.setBool("IFACE_IN_START.START_KEY.IN", true);
    for (int n = 0; n < passes; ++n) {
      runPasses(app, kR80, 1);
      shown = shown || app.getBool("START.ALM_DSPL.LATCH1");
    }
    app.setBool("IFACE_IN_START.START_KEY.IN", false);
    return shown;
  }
  std::string screenText() { return app.getText("SERVICE.SW_M_NSTR.B_TO_STR"); }
};

TEST_F(StartPermissive, AnOpenContactRefusesTheStartAndAClosedOneLatchesTheRun) {
  setContact(app, 9, false);
  EXPECT_TRUE(holdStartKey(10)) << "the refused start pulse shows its inhibits";
  EXPECT_FALSE(app.getBool("START.RUN_CMD.LATCH_R"));
  EXPECT_TRUE(app.getBool("START.STRT_IH.SEL_3"));
  EXPECT_TRUE(app.getBool("IFACE_OUT_START.STRT_INH.B_NAME"));
  runPasses(app, kR160, 2);
  EXPECT_EQ(screenText(), "\"  Start Perm Not Closed\"") << "the quotes belong to the text";
  EXPECT_EQ(app.getInt("SERVICE.SW_M_NSTR.MSG_SEL"), 1);
  runPasses(app, kR160, 2);  // the pulse's end comes back through the 160 ms and 80 ms groups
  EXPECT_TRUE(app.getBool("ALARMS.ALM_045.B_ALARM"));
  EXPECT_TRUE(app.getBool("ALARMS.ANY.SEL_45"));
  EXPECT_STREQ(latchListDescriptor("ALARMS.ANY", 45), "ALARMS.ANY.SEL_45,ALM_045 Start Perm Not Closed,,500");
  EXPECT_FALSE(app.getBool("START.ALM_DSPL.SEL_3")) << "the display list clears with the pulse";

  setContact(app, 9, true);
  runPasses(app, kR160, 2);
  EXPECT_FALSE(app.getBool("START.STRT_IH.LATCH1"));
  EXPECT_EQ(screenText(), "\"  Start Perms Not Met  \"");
  EXPECT_EQ(app.getInt("SERVICE.SW_M_NSTR.MSG_SEL"), 0);

  app.setBool("IFACE_IN_START.START_KEY.IN", true);
  int pulse = 0, continued = 0;
  for (int n = 0; n < 30; ++n) {
    runPasses(app, kR80, 1);
    pulse += app.getBool("START.PULSE.ONE_SHOT") ? 1 : 0;
    continued += app.getBool("AUTO_SEQ.START.B_ACTION") ? 1 : 0;
  }
  app.setBool("IFACE_IN_START.START_KEY.IN", false);
  EXPECT_TRUE(app.getBool("START.RUN_CMD.LATCH_R"));
  EXPECT_EQ(pulse, timerPasses(1.0f, 0.08f)) << "the start pulse lasts 1.0 s";
  EXPECT_EQ(continued, 1) << "the automatic sequence's continue pulse is one pass";
  EXPECT_TRUE(app.getBool("IFACE_OUT_START.STARTED.B_NAME"));
  EXPECT_TRUE(app.getBool("IFACE_OUT_START.UNIT_STARTED.B_NAME"));

  // Once latched clean, the list freezes: an opening contact no longer counts.
  setContact(app, 9, false);
  runPasses(app, kR80, 5);
  EXPECT_FALSE(app.getBool("START.STRT_IH.SEL_3"));
  EXPECT_TRUE(app.getBool("START.RUN_CMD.LATCH_R"));
}

// The list numbers the present inhibits in entry order; the screen names the first of its two
// texts whose entry is set.
TEST_F(StartPermissive, InhibitsAreNumberedInEntryOrderAndTheScreenNamesTheFirst) {
  const struct {
    bool permissiveOpen, valveWarmUp;
    int first, numberOf3, numberOf6, msgSel;
    const char* text;
  } cases[] = {
      {true, false, 3, 1, 0, 1, "\"  Start Perm Not Closed\""},
      {false, true, 6, 0, 1, 3, "\"Speed in Critical      \""},
      {true, true, 3, 1, 2, 1, "\"  Start Perm Not Closed\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    app.reset();
    SetUp();
    setContact(app, 9, !c.permissiveOpen);
    if (c.valveWarmUp) {
      ASSERT_TRUE(warmUpValve(app));
    }
    holdStartKey(6);
    EXPECT_FALSE(app.getBool("START.RUN_CMD.LATCH_R"));
    EXPECT_EQ(app.getInt("START.STRT_IH.FIRST_ALM"), c.first);
    EXPECT_EQ(app.getInt("START.STRT_IH.ALM_NO_3"), c.numberOf3);
    EXPECT_EQ(app.getInt("START.STRT_IH.ALM_NO_6"), c.numberOf6);
    runPasses(app, kR160, 2);
    EXPECT_EQ(app.getInt("SERVICE.SW_M_NSTR.MSG_SEL"), c.msgSel);
    EXPECT_EQ(screenText(), c.text);
  }
}

// After a shutdown clears, a start is refused (entry 1) until the 160 ms off-delay has counted
// 1.5 s: the first pass without the shutdown and nine more. At standstill the started flag's reset
// is the shutdown as the 160 ms group sees it.
TEST_F(StartPermissive, AStartWithinOneAndAHalfSecondsOfAShutdownIsRefused) {
  app.setBool("SHUTDOWNS.TUNABLE_TRIP.IN", true);
  for (int n = 0; n < 100 && !app.getBool("IFACE_IN_START.ANY_SD.B_NAME"); ++n) runPasses(app, kR10, 1);
  ASSERT_TRUE(app.getBool("IFACE_IN_START.ANY_SD.B_NAME"));
  holdStartKey(6);
  EXPECT_FALSE(app.getBool("START.RUN_CMD.LATCH_R")) << "refused during the shutdown";
  EXPECT_TRUE(app.getBool("START.STRT_IH.SEL_1"));

  app.setBool("SHUTDOWNS.TUNABLE_TRIP.IN", false);
  while (app.getBool("SHUTDOWNS.SD_SHOOT.ONE_SHOT")) runPasses(app, kR10, 1);
  app.setBool("RESET.DEBUG_RST.TRIGGER", true);
  int held = 0;
  for (int n = 0; n < 40 && (held == 0 || app.getBool("START.STRT_PRM_D.DELAY")); ++n) {
    runPasses(app, kR160, 1);
    if (!app.getBool("IFACE_IN_START.ANY_SD.B_NAME")) app.setBool("RESET.DEBUG_RST.TRIGGER", false);
    held += app.getBool("START.STRT_PRM_D.DELAY") && !app.getBool("START.STRT_RST.OR") ? 1 : 0;
  }
  EXPECT_EQ(held, timerPasses(1.5f, 0.16f));
  holdStartKey(6);
  EXPECT_TRUE(app.getBool("START.RUN_CMD.LATCH_R"));
}

// The shutdown warm-up latches only while it is configured, a shutdown is present and the speed is
// under its limit; it drops once the shutdown clears.
TEST_F(StartPermissive, TheShutdownWarmUpLatchesOnlyDuringAShutdown) {
  app.setBool("CNFG_START.CONFIG_B.IN_18", true);
  app.setBool("CNFG_START.CONFIG_B.LIST_18", true);
  app.setBool("CNFG_START.USE_SD_WARM.B_NAME", true);
  setMinGov(app, 1000.0f);
  runPasses(app, kR160, 2);
  serviceWrite(app, "IFACE_IN_START", "SD_WARM.IN_1");
  runPasses(app, kR160, 3);
  EXPECT_FALSE(app.getBool("START.SD_WARM_ON.B_NAME")) << "no shutdown";

  app.setBool("SHUTDOWNS.TUNABLE_TRIP.IN", true);
  runPasses(app, kR160, 2);
  serviceWrite(app, "IFACE_IN_START", "SD_WARM.IN_1");
  runPasses(app, kR160, 3);
  EXPECT_TRUE(app.getBool("START.SD_WARM_ON.B_NAME"));

  app.setBool("SHUTDOWNS.TUNABLE_TRIP.IN", false);
  clearShutdowns(app);
  runPasses(app, kR160, 2);
  EXPECT_FALSE(app.getBool("START.SD_WARM_ON.B_NAME"));
}

// Any warm-up speed limit the tunable allows lets the warm-up on at standstill, including one
// below the comparison's hysteresis, with the limit stored before power-up so that the compare
// has never been set by an earlier, higher limit.
TEST_F(StartPermissive, EveryWarmUpSpeedLimitLetsTheWarmUpOnAtStandstill) {
  for (const float limit : {10.0f, 15.0f, 19.9f, 20.0f, 25.0f, 250.0f}) {
    SCOPED_TRACE(limit);
    app.reset();
    app.setReal("IFACE_IN_START.PSW_SPD_SP.IN", limit);
    SetUp();
    app.setBool("CNFG_START.CONFIG_B.IN_18", true);
    sampleConfiguration(app);
    app.setBool("SHUTDOWNS.TUNABLE_TRIP.IN", true);
    runPasses(app, kR160, 2);
    serviceWrite(app, "IFACE_IN_START", "SD_WARM.IN_1");
    runPasses(app, kR160, 3);
    EXPECT_FLOAT_EQ(app.getReal("START.WU_SPD_LMT.A_MIN"), limit);
    EXPECT_TRUE(app.getBool("START.LO_SPDCHECK.A_COMPARE"));
    EXPECT_TRUE(app.getBool("START.SD_WARM_ON.B_NAME"));
  }
}

// A start command stored as a permanent 1 meets the controller's first pass: the inhibit list is
// live from then on, so the command is refused like any other before the power-up checks pass, with
// the power-up trip off or on: no run, no started relay, no start step of the chart and no start
// recorded. The command pulses only as it rises, so it takes a write of 1 again once the checks
// have passed, and that starts the unit.
TEST(StartAtPowerUp, AStoredPermanentStartIsRefusedUntilThePowerUpChecksPass) {
  for (const bool powerUpTrip : {false, true}) {
    SCOPED_TRACE(powerUpTrip ? "power-up trip" : "no power-up trip");
    AppHarness app;
    if (!powerUpTrip) setPowerUpTrip(app, false);
    commissionUnit(app, 1);
    setMinGov(app, 1000.0f);
    app.setBool("START.START.IN_3", true);
    int run = 0, relay = 0, startStep = 0, started = 0, recorded = 0, inhibitedAtOnce = 0, checksShown = 0;
    for (int n = 0; n < 40; ++n) {
      runPasses(app, kR80, 1);
      run += app.getBool("START.RUN_CMD.LATCH_R") ? 1 : 0;
      relay += app.getBool("BO_MUX.STARTED.B_NAME") ? 1 : 0;
      startStep += app.getBool("SPDC.A00ASTEP.SFC_STEP") ? 1 : 0;
      started += app.getBool("START.STARTED.LATCH") ? 1 : 0;
      recorded += app.getBool("IFACE_OUT_START.STARTED.B_NAME") || app.getBool("COND_MON.START.B_NAME") ? 1 : 0;
      if (n <= 1) inhibitedAtOnce += app.getBool("START.STRT_IH.LATCH1") ? 1 : 0;
      checksShown += app.getBool("START.STRT_IH.SEL_5") ? 1 : 0;
    }
    EXPECT_EQ(run, 0);
    EXPECT_EQ(relay, 0);
    EXPECT_EQ(startStep, 0);
    EXPECT_EQ(started, 0);
    EXPECT_EQ(recorded, 0);
    EXPECT_GT(inhibitedAtOnce, 0) << "the list is evaluated from the first passes";
    EXPECT_GT(checksShown, 0) << "the checks not yet passed show as their entry";
    EXPECT_FALSE(app.getBool("PWR_UP_MSG.N_ERR_DLY.DELAY"));

    clearShutdowns(app);
    awaitStartPermitted(app);
    runPasses(app, kR160, 2);
    EXPECT_FALSE(app.getBool("START.STRT_IH.LATCH1"));
    app.setBool("START.START.IN_3", false);
    runPasses(app, kR80, 1);
    app.setBool("START.START.IN_3", true);
    runPasses(app, kR80, 2);
    EXPECT_TRUE(app.getBool("START.RUN_CMD.LATCH_R"));
    EXPECT_TRUE(app.getBool("BO_MUX.STARTED.B_NAME"));
  }
}

// Both inhibit lists have six entries; entry 4 has no source but keeps 5 and 6 in place.
TEST(StartTables, TheInhibitListsHaveSixEntries) {
  const DbugHdrEntry* sheet = sheetHeader("START");
  ASSERT_NE(sheet, nullptr);
  int inhibit = 0, display = 0;
  for (int k = sheet->first; k <= sheet->last; ++k) {
    const std::string name = _dbug_var[k].name;
    inhibit += name.rfind("STRT_IH.SEL_", 0) == 0 ? 1 : 0;
    display += name.rfind("ALM_DSPL.SEL_", 0) == 0 ? 1 : 0;
  }
  EXPECT_EQ(inhibit, 6);
  EXPECT_EQ(display, 6);
}

// Both lists are re-evaluated every pass through a reset of their own, which the service tool can
// reach as it can every other inhibit list's.
TEST(StartTables, TheInhibitListsResetFromBooleanTunables) {
  const DbugHdrEntry* sheet = sheetHeader("START");
  ASSERT_NE(sheet, nullptr);
  int resets = 0;
  for (int k = sheet->first; k <= sheet->last; ++k) {
    const std::string name = _dbug_var[k].name;
    if (name != "STRT_IH.RST" && name != "ALM_DSPL.RST") continue;
    ++resets;
    EXPECT_EQ(_dbug_var[k].type, kTypeBool) << name;
    EXPECT_EQ(_dbug_var[k].kind, kKindTunable) << name;
  }
  EXPECT_EQ(resets, 2);
}

}  // namespace
