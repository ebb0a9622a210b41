// Sheets ALARMS and ALM_LOGIC: the alarm catalogue and its list, the horn that acknowledges
// itself, the reset, and conditions that take more than one signal.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "data/listtexts.h"
#include "data/vartables.h"
#include "tests/application/analog_inputs.h"
#include "tests/application/app_clock.h"
#include "tests/application/speed_settings.h"
#include "tests/application/full_arc.h"
#include "tests/application/held_values.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

TEST(AlarmTables, OneHundredSixtyAlarmsOneHundredFiftyOverridesAndTheirList) {
  const DbugHdrEntry* alarms = sheetHeader("ALARMS");
  ASSERT_NE(alarms, nullptr);
  int outputs = 0, overrides = 0;
  for (int k = alarms->first; k <= alarms->last; ++k) {
    const std::string name = _dbug_var[k].name;
    if (name.rfind("ALM_", 0) != 0 || name.size() < 8) continue;
    const std::string field = name.substr(8);
    if (field == "B_ALARM") ++outputs;
    if (field == "OVRD" && _dbug_var[k].kind == kKindTunable) ++overrides;
  }
  EXPECT_EQ(outputs, 160);
  EXPECT_EQ(overrides, 150);

  const LatchListTexts* list = nullptr;
  for (int k = 0; k < numLatchListTexts; ++k)
    if (std::strcmp(_latch_list_texts[k].list, "ALARMS.ANY") == 0) list = &_latch_list_texts[k];
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->entries, 160);
  const struct {
    int entry;
    const char* descriptor;
  } cases[] = {
      {1, "ALARMS.ANY.SEL_1,ALM_001 Speed Probe #1 Failed,,500"},
      {68, "ALARMS.ANY.SEL_68,ALM_068 TARN Display Comm Fault,,500"},
      {82, "ALARMS.ANY.SEL_82,ALM_082 Tunable Alarm,,500"},
      {152, "ALARMS.ANY.SEL_152,ALM_152,,500"},  // the spares carry their number alone
      {161, "ALARMS.ANY,Reset command activated,,1"},
      {163, "ALARMS.ANY,Acknowledge command activated,,1"},
  };
  for (const auto& c : cases) EXPECT_STREQ(latchListDescriptor("ALARMS.ANY", c.entry), c.descriptor) << c.entry;
}

// A started, commissioned controller whose power-up reset is over, so that an alarm latches and
// stays.
struct AlarmList : ::testing::Test {
  AppHarness app;
  void SetUp() override {
    commissionUnit(app);
    runPasses(app, kR80, 40);
    ASSERT_FALSE(app.getBool("RESET.RESET.B_NAME"));
    ASSERT_FALSE(app.getBool("ALARMS.ANY.LATCH_AE")) << "no alarm at start: " << app.getInt("ALARMS.ANY.FIRST_ALM");
  }
  void reset() {
    app.setBool("RESET.AT_RST.IN", true);
    runPasses(app, kR80, 20);
    app.setBool("RESET.AT_RST.IN", false);
    runPasses(app, kR80, 20);
  }
};

TEST_F(AlarmList, TheTunableAlarmLatchesAndItsHornAcknowledgesItselfAfterSevenPasses) {
  app.setBool("ALARMS.TUNABLE_ALARM.IN", true);
  int horn = 0, setPass = -1, firstHornPass = -1;
  for (int pass = 0; pass < 60; ++pass) {
    runPasses(app, kR40, 1);
    if (setPass < 0 && app.getBool("ALARMS.ALM_082.B_ALARM")) setPass = pass;
    if (app.getBool("ALARMS.ANY.HORN")) {
      if (firstHornPass < 0) firstHornPass = pass;
      ++horn;
    }
  }
  ASSERT_GE(setPass, 0);
  EXPECT_EQ(firstHornPass, setPass) << "the list takes the alarm in the pass it sets";
  EXPECT_EQ(horn, 7);
  EXPECT_TRUE(app.getBool("ALARMS.ANY.SEL_82"));
  EXPECT_TRUE(app.getBool("ALARMS.ANY.LATCH_AE"));
  EXPECT_EQ(app.getInt("ALARMS.ANY.ALM_NO_82"), 1) << "the first to arrive";
  EXPECT_EQ(app.getInt("ALARMS.FIRST_OUT.I_NAME"), 82);
  EXPECT_EQ(app.getReal("ALARMS.FIRSTOUT_A.OUT_1"), 82.0f);
  EXPECT_TRUE(app.getBool("ALARMS.BLINK.B_SW")) << "a steady lamp without the blink option";
  EXPECT_FALSE(app.getBool("ALARMS.ALL_CLEAR.NOT"));
}

TEST_F(AlarmList, AResetClearsTheAlarmOnlyOnceItsConditionHasGone) {
  app.setBool("ALARMS.TUNABLE_ALARM.IN", true);
  runPasses(app, kR40, 10);
  ASSERT_TRUE(app.getBool("ALARMS.ALM_082.B_ALARM"));

  reset();  // the condition is still there
  EXPECT_TRUE(app.getBool("ALARMS.ALM_082.B_ALARM"));
  EXPECT_TRUE(app.getBool("ALARMS.ANY.SEL_82"));

  app.setBool("ALARMS.TUNABLE_ALARM.IN", false);
  runPasses(app, kR40, 10);
  EXPECT_TRUE(app.getBool("ALARMS.ALM_082.B_ALARM")) << "an alarm outlives its condition";
  reset();
  EXPECT_FALSE(app.getBool("ALARMS.ALM_082.B_ALARM"));
  EXPECT_FALSE(app.getBool("ALARMS.ANY.SEL_82"));
  EXPECT_FALSE(app.getBool("ALARMS.ANY.LATCH_AE"));
  EXPECT_EQ(app.getInt("ALARMS.ANY.FIRST_ALM"), 0);
  EXPECT_TRUE(app.getBool("ALARMS.ALL_CLEAR.NOT"));
}

// A redundant load input: an alarm names the input that failed while the other still holds, and
// only while the pair is configured.
TEST(AlarmConditions, PrimaryAndBackupLoadInputFailures) {
  const struct {
    bool prime, backup, pair;
    bool primary, secondary;  // ALM_092, ALM_147
  } cases[] = {
      {true, false, true, true, false},
      {false, true, true, false, true},
      {true, true, true, false, false},
      {true, false, false, false, false},
  };
  for (const auto& c : cases) {
    AppHarness app;
    analogin::peerLoad(app, 0.0f, c.prime);  // the primary from the PXLR2, the backup from the Tovrex
    analogin::kwSource(app, 2, c.pair ? 5 : 1);  // kW signal 2 from the Tovrex, or none
    analogin::peerTestMode(app, "IFACE_TVRX", 0.0f, c.backup);
    runPasses(app, kR40, 12);
    EXPECT_EQ(app.getBool("ALARMS.ALM_092.B_ALARM"), c.primary) << c.prime << c.backup << c.pair;
    EXPECT_EQ(app.getBool("ALARMS.ALM_147.B_ALARM"), c.secondary) << c.prime << c.backup << c.pair;
  }
}

// An analog input's failure is an alarm only while the input is configured and its check enabled.
TEST(AlarmConditions, AnAnalogInputFailureNeedsItsInputConfiguredAndItsCheckEnabled) {
  const struct {
    bool used, enabled, alarm;
  } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
  for (const auto& c : cases) {
    AppHarness app;
    analogin::peerLoad(app, 0.0f, true);
    if (!c.used) analogin::kwSource(app, 1, 1);  // kW signal 1 not used
    app.setBool("ALM_LOGIC.KW_FLT.IN_2", c.enabled);
    runPasses(app, kR40, 12);
    EXPECT_EQ(app.getBool("ALARMS.ALM_006.B_ALARM"), c.alarm) << c.used << c.enabled;
  }
}

// The HP valve's position difference: 5 % allowed, strictly exceeded for the 5 s delay, which at
// 0.16 s a pass is reached in the 33rd pass of the condition; a readback fault holds it off.
TEST(AlarmConditions, HpPositionDifferenceAlarmsAfterItsDelay) {
  const struct {
    float feedback;
    bool readbackFault;
    int setInPass;  // of the 160 ms passes with the difference, 0: never within 60
  } cases[] = {{54.0f, false, 33}, {55.0f, false, 0}, {54.0f, true, 0}};
  for (const auto& c : cases) {
    AppHarness app;
    commissionUnit(app);
    app.setBool("ALM_LOGIC.ENA_HP_DIFF.IN", true);
    // The HP demand of 60 %, as a trip-and-throttle-valve start hands it to the valve: the start's
    // HP ramp, opened by its force command at 75 %/s, moves 6 % an 80 ms frame of the command; the
    // 20 ms group sees the withdrawal a frame later, so a withdrawal at 54 stops it on 60.
    runPasses(app, kR10, 250);
    clearShutdowns(app);
    forceFullArc(app, true);
    app.setReal("TTV_START.XFER_RATE.IN", 75.0f);
    runPasses(app, kR160, 2);
    app.setBool("TTV_START.GO_MAX_HP.IN_2", true);
    for (int n = 0; n < 200 && app.getReal("TTV_START.FARC_HP.RAMP") < 54.0f; ++n) runPasses(app, kR20, 1);
    app.setBool("TTV_START.GO_MAX_HP.IN_2", false);
    // The valve catches up with its demand: no difference, and the alarm's delay starts afresh.
    analogin::channelFunction(app, 1, 20);  // the readback fault's channel; the value comes remote
    analogin::remoteValue(app, 1, 20, 60.0f);
    runPasses(app, kR160, 2);
    ASSERT_EQ(app.getReal("TTV_START.FARC_HPDMD.HSS_BUS"), 60.0f);
    ASSERT_FALSE(app.getBool("ALM_LOGIC.HP_DIFF.OR"));
    analogin::remoteValue(app, 1, 20, c.feedback);
    analogin::channelFault(app, 1, c.readbackFault);
    int difference = 0, setIn = 0;
    for (int pass = 0; pass < 80 && difference < 60 && setIn == 0; ++pass) {
      runPasses(app, kR160, 1);
      if (app.getBool("ALM_LOGIC.HP_DIFF.OR")) ++difference;
      if (app.getBool("ALM_LOGIC.HP_POS_ERR.B_ALARM")) setIn = difference;
    }
    EXPECT_EQ(setIn, c.setInPass) << c.feedback << c.readbackFault;
    runPasses(app, kR40, 8);
    EXPECT_EQ(app.getBool("ALARMS.ALM_069.B_ALARM"), c.setInPass != 0);
  }
}

// The reset that empties the shutdown list also clears the single-coil actuator alarm whose fault
// is still present; the fault sets it again once the short override is over.
TEST_F(AlarmList, TheResetThatEmptiesTheShutdownListClearsAnActuatorAlarmForAMoment) {
  app.setBool("SHUTDOWNS.NOT_SD.NOT", false);  // a trip is latched
  HeldValues fault(app);
  fault.hold("DRVR_EVENTS.HP_SINGLCOIL_FLT.AND", true);
  runPasses(app, kR40, 5);
  ASSERT_TRUE(app.getBool("ALARMS.ALM_043.B_ALARM"));

  app.setBool("RESET.AT_RST.IN", true);
  bool cleared = false;
  for (int pass = 0; pass < 10 && !cleared; ++pass) {
    runPasses(app, kR40, 1);
    if (app.getBool("RESET.RESET.B_NAME")) app.setBool("SHUTDOWNS.NOT_SD.NOT", true);  // the reset empties it
    cleared = !app.getBool("ALARMS.ALM_043.B_ALARM");
  }
  EXPECT_TRUE(cleared);
  app.setBool("RESET.AT_RST.IN", false);
  runPasses(app, kR40, 40);
  EXPECT_TRUE(app.getBool("ALARMS.ALM_043.B_ALARM")) << "the fault is still there";
}

// The same with the unit tripped at power-up and reset by the service reset, the fault held from
// the start: the reset clears the alarm for at least one pass however short the override is set,
// whenever in the 40 ms frame the reset comes. An override of 0 leaves the alarm set.
TEST(AlarmConditions, TheResetThatEmptiesTheShutdownListClearsAnActuatorAlarmHoweverShortItsOverride) {
  for (const float overrideTime : {0.01f, 0.02f, 0.04f, 0.2f, 0.0f}) {
    for (int phase = 0; phase < 4; ++phase) {  // 10 ms passes into the 40 ms frame
      SCOPED_TRACE("override " + std::to_string(overrideTime) + " s, phase " + std::to_string(phase));
      InCharge inCharge;
      AppHarness app;
      app.setReal("ALARMS.RST_SD_OVRD.DLY_TIME", overrideTime);
      setPowerUpTrip(app, true);
      commissionUnit(app);
      HeldValues fault(app);
      fault.hold("DRVR_EVENTS.HP_SINGLCOIL_FLT.AND", true);
      runPasses(app, kR10, 300 + phase);
      ASSERT_TRUE(app.getBool("SHUTDOWNS.SD_08.B_ALARM")) << "the power-up trip";
      ASSERT_TRUE(app.getBool("ALARMS.ALM_043.B_ALARM"));
      app.setBool("RESET.DEBUG_RST.TRIGGER", true);
      bool cleared = false;
      for (int pass = 0; pass < 100; ++pass) {
        runPasses(app, kR10, 1);
        cleared = cleared || !app.getBool("ALARMS.ALM_043.B_ALARM");
      }
      app.setBool("RESET.DEBUG_RST.TRIGGER", false);
      runPasses(app, kR10, 50);
      EXPECT_FALSE(app.getBool("SHUTDOWNS.ANY_SD.B_NAME")) << "the reset emptied the shutdown list";
      EXPECT_EQ(cleared, overrideTime > 0.0f);
      EXPECT_TRUE(app.getBool("ALARMS.ALM_043.B_ALARM")) << "the fault is still there";
    }
  }
}

// The maintenance alarm: raised when the run hours reach the service interval (15000 h), and
// cleared by the service reset only once the trigger pulse is over.
TEST(AlarmConditions, MaintenanceIntervalAlarmAndItsServiceReset) {
  AppHarness app;
  app.setBool("ALM_LOGIC.ENA_MAINT_ALM.IN", true);
  app.setInt("COND_MON.RIHOURS.OUT_1", 14999);
  runPasses(app, kR160, 3);
  EXPECT_FALSE(app.getBool("ALM_LOGIC.MAINT_ALARM1.B_NAME"));
  app.setInt("COND_MON.RIHOURS.OUT_1", 15000);
  runPasses(app, kR160, 1);
  EXPECT_TRUE(app.getBool("ALM_LOGIC.MAINT_ALARM1.B_NAME"));
  serviceWrite(app, "QT_ALM_LOGIC", "SERVONLY_RSET.IN_1");  // within the 1 s trigger pulse
  runPasses(app, kR160, 3);
  EXPECT_TRUE(app.getBool("ALM_LOGIC.MAINT_ALARM1.B_NAME"));
  app.setInt("COND_MON.RIHOURS.OUT_1", 15001);
  runPasses(app, kR160, 10);
  serviceWrite(app, "QT_ALM_LOGIC", "SERVONLY_RSET.IN_1");
  runPasses(app, kR160, 2);
  EXPECT_FALSE(app.getBool("ALM_LOGIC.MAINT_ALARM1.B_NAME"));
  runPasses(app, kR40, 4);
  EXPECT_TRUE(app.getBool("ALARMS.ALM_093.B_ALARM")) << "the list's alarm waits for a reset of its own";
}

}  // namespace
