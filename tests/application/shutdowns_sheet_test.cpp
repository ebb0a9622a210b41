// Sheets SHUTDOWNS and SD_LOGIC: the trips, the shutdown list over them, the first-out record
// and the shutdown text of the display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <regex>
#include <set>
#include <string>

#include "data/listtexts.h"
#include "executive/iohooks.h"
#include "executive/masterclock.h"
#include "executive/runwords.h"
#include "tests/application/app_clock.h"
#include "tests/application/contacts.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;
using namespace contacts;

std::string SD(const std::string& blockField) { return "SHUTDOWNS." + blockField; }

// A trip cause by name: a contact function (BI_MUX.CONT_MUX.OUT_f) through an input channel, any
// other signal written as it stands.
void setCause(AppHarness& app, const std::string& name, bool value) {
  const std::string contact = "BI_MUX.CONT_MUX.OUT_";
  if (name.rfind(contact, 0) == 0)
    setContact(app, std::stoi(name.substr(contact.size())), value);
  else
    app.setBool(name, value);
}

// The passes a ONE_SHOT of `seconds` stays on at 10 ms, its elapsed time summed in float32.
int pulsePasses(float seconds) {
  int n = 0;
  for (float elapsed = 0.0f; elapsed < seconds; elapsed = elapsed + 0.01f) ++n;
  return n;
}

TEST(ShutdownTables, FiftyFiveTripsInListOneAndThreeOverrideTunables) {
  const DbugHdrEntry* shutdowns = sheetHeader("SHUTDOWNS");
  ASSERT_NE(shutdowns, nullptr);
  const std::regex trip("SD_[0-9]{2}\\.B_ALARM"), override_("SD_([0-9]{2})\\.OVRD");
  int trips = 0;
  std::set<std::string> overrides;
  for (int r = shutdowns->first; r <= shutdowns->last; ++r) {
    const DbugVarEntry& v = _dbug_var[r];
    std::cmatch m;
    if (std::regex_match(v.name, trip)) ++trips;
    if (std::regex_match(v.name, m, override_) && v.kind != kKindPlain) overrides.insert(m[1]);
  }
  EXPECT_EQ(trips, 55);
  EXPECT_EQ(overrides, (std::set<std::string>{"34", "47", "48"}));

  const LatchListTexts* list = nullptr;
  for (int k = 0; _latch_list_texts[k].list[0] != '\0'; ++k)
    if (std::string(_latch_list_texts[k].list) == "SHUTDOWNS.ANY") list = &_latch_list_texts[k];
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->entries, 55);
  EXPECT_STREQ(latchListDescriptor("SHUTDOWNS.ANY", 1), "SHUTDOWNS.ANY.SEL_1,TRIP_001 External Trip Input 1,,500");
  EXPECT_STREQ(latchListDescriptor("SHUTDOWNS.ANY", 34), "SHUTDOWNS.ANY.SEL_34,TRIP_034 Tunable Trip,,500");
  EXPECT_STREQ(latchListDescriptor("SHUTDOWNS.ANY", 55), "SHUTDOWNS.ANY.SEL_55,TRIP_055 spare_55,,500");
  EXPECT_STREQ(latchListDescriptor("SHUTDOWNS.ANY", 56), "SHUTDOWNS.ANY,Reset command activated,,1");
}

// The controller from start-up: the power-up trip latches at once (its option is on by default)
// and the start-up reset is cut by the shutdown it raises, so a reset is given by hand.
struct Shutdowns : ::testing::Test {
  AppHarness app;
  Shutdowns() { commissionUnit(app); }

  // A reset given while the shutdown pulse runs would be cut short: it waits for the pulse to end.
  void reset() {
    while (app.getBool(SD("SD_SHOOT.ONE_SHOT"))) runPasses(app, kR10, 1);
    runPasses(app, kR80, 1);
    app.setBool("RESET.DEBUG_RST.TRIGGER", true);
    runPasses(app, kR10, 150);
    app.setBool("RESET.DEBUG_RST.TRIGGER", false);
    runPasses(app, kR10, 20);
  }
  void tunableTrip(bool on) {
    app.setBool(SD("TUNABLE_TRIP.IN"), on);
    runPasses(app, kR10, 50);
  }
};

TEST_F(Shutdowns, PowerUpTripLatchesAtStartAndNeedsAReset) {
  runPasses(app, kR10, pulsePasses(0.8f));  // within the power-up trip pulse
  EXPECT_TRUE(app.getBool(SD("SD_08.B_ALARM")));
  EXPECT_TRUE(app.getBool(SD("ANY.LATCH_AE")));
  EXPECT_EQ(app.getInt(SD("ANY.FIRST_ALM")), 8);

  runPasses(app, kR10, 250 - app.passes(kR10));
  EXPECT_TRUE(app.getBool(SD("ANY.SEL_8"))) << "the start-up reset was cut by the shutdown pulse";
  reset();
  EXPECT_FALSE(app.getBool(SD("SD_08.B_ALARM")));
  EXPECT_FALSE(app.getBool(SD("ANY.LATCH_AE")));
  EXPECT_FALSE(app.getBool(SD("ANY_SD.B_NAME")));
  EXPECT_FALSE(app.getBool("IFACE_IN_VLV.ANY_SD.B_NAME"));
}

TEST_F(Shutdowns, TunableTripIsRecordedWithItsTextAndClearedOnlyOnceGone) {
  runPasses(app, kR10, 250);
  reset();
  runPasses(app, kR10, 1100 - app.passes(kR10));  // past the 10 s before shutdowns are counted
  ASSERT_FALSE(app.getBool(SD("ANY.LATCH_AE")));

  const TimeValue tripTime{5000, 250};
  app.setTime("VORNTARN_IO.RTC.TOD", tripTime);
  tunableTrip(true);
  app.setTime("VORNTARN_IO.RTC.TOD", {6000, 0});
  runPasses(app, kR160, 2);
  EXPECT_TRUE(app.getBool(SD("SD_34.B_ALARM")));
  EXPECT_TRUE(app.getBool(SD("ANY.SEL_34")));
  EXPECT_TRUE(app.getBool(SD("ANY_SD.B_NAME")));
  EXPECT_EQ(app.getInt(SD("FIRST_OUT.I_NAME")), 34);
  EXPECT_EQ(app.getInt(SD("LAST_5_SD.I_OUT_1")), 34) << "the first shutdown fills slot 2";
  EXPECT_EQ(app.getInt(SD("LAST_5_SD.I_OUT_2")), 8) << "slot 1 took the power-up trip while counting waited";
  EXPECT_EQ(app.getText(SD("SD_FO_NOW.S_MUX_N_1")), "SD_34 - ZED tunable for test");
  EXPECT_EQ(app.getTime(SD("ANY.EV_TM_34")).sec, tripTime.sec);
  EXPECT_EQ(app.getTime(SD("TIME_STAMP_SD2.T_NAME")).sec, tripTime.sec) << "the slot's time stays where it filled";
  EXPECT_EQ(app.getTime(SD("TIME_STAMP_SD2.T_NAME")).usec, tripTime.usec);
  EXPECT_EQ(app.getTime(SD("TIME_STAMP_SD3.T_NAME")).sec, 6000u) << "an empty slot follows the time of day";

  reset();
  EXPECT_TRUE(app.getBool(SD("SD_34.B_ALARM"))) << "a reset while the condition is there keeps the trip";
  EXPECT_TRUE(app.getBool(SD("ANY.SEL_34")));

  tunableTrip(false);
  EXPECT_TRUE(app.getBool(SD("ANY.LATCH_AE"))) << "a trip stays latched after its condition goes";
  reset();
  EXPECT_FALSE(app.getBool(SD("SD_34.B_ALARM")));
  EXPECT_FALSE(app.getBool(SD("ANY.SEL_34")));
  EXPECT_FALSE(app.getBool(SD("ANY.LATCH_AE")));
  EXPECT_EQ(app.getInt(SD("ANY.FIRST_ALM")), 0);
  EXPECT_EQ(app.getInt(SD("LAST_5_SD.I_OUT_1")), 34) << "the record outlives the reset";

  app.setBool(SD("SD_34.OVRD"), true);
  tunableTrip(true);
  EXPECT_FALSE(app.getBool(SD("SD_34.B_ALARM"))) << "its override keeps it from latching";
}

// Trip level 3960 rpm and test limit 4000 rpm; the trip at the level itself, the test limit also
// through the speed reference, and neither while the trip is disarmed. The governor range ends at
// 3900 rpm, below the test limit: the reference gets to the test limit only in the external
// overspeed test, which disarms the trip at the level.
TEST_F(Shutdowns, OverspeedTripsAtTheLevelAndAtTheTestLimitOfSpeedOrReference) {
  const float governor = 3900.0f;
  struct Case {
    const char* what;
    float speed, reference;
    bool armed;
    bool overspeed, testLimit;
  } cases[] = {
      {"below both", 3959.0f, 3900.0f, true, false, false},
      {"at the trip level", 3960.0f, 3900.0f, true, true, false},
      {"at the trip level, disarmed", 3960.0f, 3900.0f, false, false, false},
      // The test-limit trip ends the external test, which arms the trip at the level again.
      {"speed at the test limit, disarmed", 4000.0f, 3900.0f, false, true, true},
      {"reference at the test limit, disarmed", 3000.0f, 4000.0f, false, false, true},
  };
  // The lagged speed that completes the start runs only in the controller in charge.
  struct InCharge {
    std::uint32_t saved = VmeMasterController;
    InCharge() { VmeMasterController = 1; }
    ~InCharge() { VmeMasterController = saved; }
  } inCharge;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app.reset();
    commissionUnit(app);
    setCommissionedSpeed(app, 0.0f);
    enterSpeedEntry(app, 2, "OSPD_TRIP", 3960.0f);
    enterSpeedEntry(app, 1, "OST_LIMIT", 4000.0f);
    // Minimum governor at the governor level, rated with it, maximum governor half a rpm above:
    // a quick start takes the reference there, close enough to maximum governor for the external
    // test.
    setMinGov(app, governor);
    enterSpeedEntry(app, 3, "MAX_GOV", governor + 0.5f);
    setRated(app, governor);
    app.setReal("CNFG_START.RATE_MIN_SPD.IN", 1000.0f);
    app.setReal("SPDC.LAG_SPEED.LAG_TAU", 0.5f);  // the start completes soon after the speed
    runPasses(app, kR10, 250);
    reset();
    ASSERT_FALSE(app.getBool(SD("ANY.LATCH_AE")));
    // The arming and the reference come from slower groups: they are in place before the speed.
    ASSERT_TRUE(serviceStart(app));
    runPasses(app, kR80, 2);  // ramping from standstill, the speed may follow
    setCommissionedSpeed(app, governor);
    for (int n = 0; n < 100 && app.getReal("IFACE_OUT_SPEED.SPEED_REF.A_NAME") < governor; ++n)
      runPasses(app, kR80, 1);
    ASSERT_EQ(app.getReal("IFACE_OUT_SPEED.SPEED_REF.A_NAME"), governor);
    if (!c.armed) {
      // An external overspeed test in progress, asked for once the start is complete at maximum
      // governor, disarms the trip at the level.
      for (int n = 0; n < 200 && !app.getBool("SPDC.A08_STEP.SFC_STEP"); ++n) runPasses(app, kR80, 1);
      ASSERT_TRUE(app.getBool("SPDC.A08_STEP.SFC_STEP"));
      app.setBool("IFACE_IN_SPEED.ENABLE_EXT_OST.IN", true);
      for (int n = 0; n < 20 && !app.getBool("IFACE_OUT_SPEED.OSPD_TEST_EN.B_NAME"); ++n) runPasses(app, kR80, 1);
      ASSERT_TRUE(app.getBool("IFACE_OUT_SPEED.OSPD_TEST_EN.B_NAME"));
    }
    if (c.reference > governor) {
      // The operator raises the reference through the test toward the test limit, the speed below.
      setCommissionedSpeed(app, c.speed);
      serviceWrite(app, "IFACE_IN_SPEED", "RSE_LWR.IN_1");
      for (int n = 0; n < 2000 && app.getReal("IFACE_OUT_SPEED.SPEED_REF.A_NAME") < c.reference; ++n)
        runPasses(app, kR80, 1);
      ASSERT_EQ(app.getReal("IFACE_OUT_SPEED.SPEED_REF.A_NAME"), c.reference);
    } else {
      runPasses(app, kR160, 3);
      ASSERT_EQ(app.getBool("OSPD.NAND_TEST.NAND"), c.armed);
      setCommissionedSpeed(app, c.speed);
    }
    runPasses(app, kR80, 4);
    EXPECT_EQ(app.getBool(SD("SD_03.B_ALARM")), c.overspeed);
    EXPECT_EQ(app.getBool(SD("SD_39.B_ALARM")), c.testLimit);
    EXPECT_EQ(app.getBool(SD("ANY_SD.B_NAME")), c.overspeed || c.testLimit);
  }
}

// Minimum control speed 1000 rpm (minimum governor without an idle, taken at the power-up pulse):
// reached 3 s after the speed first gets there, kept once reached whatever the speed, until the chart is back at its
// start step.
TEST_F(Shutdowns, MinimumSpeedReachedThreeSecondsAfterTheLevelAndKeptUntilTheStartStep) {
  setMinGov(app, 1000.0f);
  runPasses(app, kR10, 400);
  setCommissionedSpeed(app, 999.0f);
  runPasses(app, kR10, 400);
  EXPECT_FALSE(app.getBool("IFACE_OUT_SPEED.MIN_SPD_REACHED.B_NAME"));
  setCommissionedSpeed(app, 1000.0f);
  int passes = 0;
  while (!app.getBool("IFACE_OUT_SPEED.MIN_SPD_REACHED.B_NAME") && passes < 1000) {
    runPasses(app, kR10, 1);
    ++passes;
  }
  EXPECT_EQ(passes, pulsePasses(3.0f) + 1) << "the delay's passes, then the copy";
  setCommissionedSpeed(app, 0.0f);
  runPasses(app, kR10, 50);
  EXPECT_TRUE(app.getBool("IFACE_OUT_SPEED.MIN_SPD_REACHED.B_NAME"));
  reset();  // the power-up trip ends; half a second later the chart is at its start step
  runPasses(app, kR80, 10);
  ASSERT_TRUE(app.getBool("SPDC.A00_STEP.SFC_STEP"));
  runPasses(app, kR10, 2);
  EXPECT_FALSE(app.getBool("IFACE_OUT_SPEED.MIN_SPD_REACHED.B_NAME"));
}

TEST_F(Shutdowns, PowerUpOverrideHoldsAnExternalTripUntilItEnds) {
  app.setBool("CNFG_BI.BI_01_VORN.BI_NOT", true);  // input 1 open from start-up
  const int held = pulsePasses(0.5f);
  for (int pass = 1; pass <= held; ++pass) {
    runPasses(app, kR10, 1);
    ASSERT_FALSE(app.getBool(SD("SD_01.B_ALARM"))) << "pass " << pass;
  }
  runPasses(app, kR10, 1);
  EXPECT_TRUE(app.getBool(SD("SD_01.B_ALARM")));
  EXPECT_TRUE(app.getBool(SD("ANY.SEL_1")));
  EXPECT_EQ(app.getInt(SD("ANY.FIRST_ALM")), 8) << "the power-up trip, not held, came first";
}

// At standstill a start-up trips nothing but the power-up trip, however short the override is set:
// the trips that compare against values of the slower groups stay held until those have arrived.
TEST(ShutdownPowerUp, ShortOverrideTripsNothingAtStandstill) {
  const struct {
    float overrideTime;
    bool powerUpTrip;
  } cases[] = {{0.01f, true}, {0.1f, true}, {0.2f, true}, {0.5f, true}, {0.1f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("override " + std::to_string(c.overrideTime) + " s, power-up trip " + std::to_string(c.powerUpTrip));
    InCharge inCharge;
    AppHarness app;
    app.setReal(SD("PWR_UP_OVRD.DLY_TIME"), c.overrideTime);
    setPowerUpTrip(app, c.powerUpTrip);
    commissionUnit(app);
    runPasses(app, kR10, 400);
    for (const char* trip : {"SD_03", "SD_12", "SD_39", "SD_49"})
      EXPECT_FALSE(app.getBool(SD(std::string(trip) + ".B_ALARM"))) << trip;
    EXPECT_EQ(app.getBool(SD("ANY.LATCH_AE")), c.powerUpTrip);
    EXPECT_EQ(app.getInt(SD("ANY.FIRST_ALM")), c.powerUpTrip ? 8 : 0);
    EXPECT_FALSE(app.getBool("ALARMS.ALM_057.B_ALARM")) << "overspeed alarm";
    EXPECT_FALSE(app.getBool("ALARMS.ALM_104.B_ALARM")) << "linearization curve alarm";
  }
}

// However short the power-up trip pulse is set, and with the power-up trip on or off, a start at
// standstill fails no speed probe: the probes' standstill override comes from the 160 ms group some
// tenths of a second after the start.
TEST(ShutdownPowerUp, ShortPowerUpTripPulseFailsNoProbe) {
  const struct {
    float pulse;
    bool powerUpTrip;
  } cases[] = {{0.1f, true}, {0.3f, true}, {0.0f, true}, {0.1f, false}, {0.3f, false}, {0.5f, false}, {0.01f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("pulse " + std::to_string(c.pulse) + " s, power-up trip " + std::to_string(c.powerUpTrip));
    InCharge inCharge;
    AppHarness app;
    app.setReal("SD_LOGIC.PWR_UP_SD.DLY_TIME", c.pulse);
    setPowerUpTrip(app, c.powerUpTrip);
    commissionUnit(app);
    runPasses(app, kR10, 400);
    EXPECT_FALSE(app.getBool(SD("SD_04.B_ALARM"))) << "all speed probes failed";
    EXPECT_NE(app.getInt(SD("ANY.FIRST_ALM")), 4);
    EXPECT_FALSE(app.getBool("ALARMS.ALM_001.B_ALARM")) << "speed probe 1 failed";
  }
}

// An external trip contact is stamped with the edge time its input captured, except while the
// power-up override (and 0.1 s after it) runs: then with the time of day.
// External trip 2 wired to controller input 5: its entry takes the time of day while the inputs
// settle after start, then the input's trip edge (falling, rising when inverted); a later input
// given the same trip slot wins.
TEST(ShutdownStamps, ExternalTripTakesItsEdgeTimeOnceTheInputsHaveSettled) {
  struct Case {
    const char* what;
    int openAtPass;
    bool inverted, input9Too;
    std::uint32_t expectedSec;
  } cases[] = {
      {"while the inputs settle", 0, false, false, 9000},
      {"the falling edge", 100, false, false, 7000},
      {"inverted: the rising edge", 100, true, false, 7100},
      {"input 9 on the same slot", 100, false, true, 7200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppHarness app;
    app.setTime("VORNTARN_IO.RTC.TOD", {9000, 0});
    // Inputs 5 (and 9) at function 33, external trip 2, its contact closed while healthy; the
    // inverted input's level is open then.
    const auto trip2 = [&](int input, bool closed) {
      contacts::setFunction(app, input, 33);
      contacts::setLevel(app, input, closed != (input == 5 && c.inverted));
    };
    trip2(5, true);
    app.setTime("CNFG_BI.BI_05_VORN.LO_TIME", {7000, 42});
    app.setTime("CNFG_BI.BI_05_VORN.HI_TIME", {7100, 0});
    app.setBool(pinVariable("CNFG_BI.BI_05.INVRT_IN"), c.inverted);  // taken in the power-up window
    if (c.input9Too) {
      trip2(9, true);
      app.setTime("CNFG_BI.BI_09_VORN.LO_TIME", {7200, 0});
    }
    runPasses(app, kR10, c.openAtPass);
    // External trip 2 opens; its edges are reported in the frame that reads it open.
    trip2(5, false);
    app.setBool("CNFG_BI.BI_05_VORN.LO_TSEVENT", true);
    app.setBool("CNFG_BI.BI_05_VORN.HI_TSEVENT", true);
    if (c.input9Too) {
      trip2(9, false);
      app.setBool("CNFG_BI.BI_09_VORN.LO_TSEVENT", true);
    }
    runPasses(app, kR10, 100);
    EXPECT_TRUE(app.getBool(SD("SD_15.B_ALARM")));
    EXPECT_EQ(app.getTime(SD("ANY.EV_TM_15")).sec, c.expectedSec);
    EXPECT_FALSE(app.getBool(SD("ANY.SEL_16"))) << "the other contacts stay closed";
    EXPECT_EQ(app.getTime("BI_MUX.BI_TRIP_TS.OUT_3").sec, 9000u) << "a slot no input takes keeps the time of day";
    EXPECT_EQ(app.getTime("BI_MUX.BI_TRIP_TS.OUT_16").sec, 9000u)
        << "the inputs that are no trip take the time of day, as no edge is captured for them";
  }
}

// The driver counts its millisecond stamps from each 160 ms release. The clock block's time of day
// is the last 10 ms pass's, one period before the release, so the driver's base is that time 10 ms
// on, carried into the next second (and day); the system's published release time stays the clock
// block's.
TEST(ShutdownStamps, TheDriverCountsFromTheTimeOfDayAtThe160msRelease) {
  static TimeValue given;
  IoHooks hooks;
  hooks.timeBase = [](const TimeValue& tod) { given = tod; };
  InstallIoHooks(hooks);
  AppHarness app;
  const struct {
    TimeValue tod, base;
  } cases[] = {{{9000, 7}, {9000, 10007}}, {{9000, 990000}, {9001, 0}}, {{86399, 995000}, {86400, 5000}}};
  for (const auto& c : cases) {
    app.setTime("VORNTARN_IO.RTC.TOD", c.tod);
    runPasses(app, kR160, 1);
    EXPECT_EQ(given.sec, c.base.sec) << c.tod.sec << "." << c.tod.usec;
    EXPECT_EQ(given.usec, c.base.usec) << c.tod.sec << "." << c.tod.usec;
    EXPECT_EQ(_SYS_INFO_TS_CLOCK.sec, c.tod.sec);
    EXPECT_EQ(_SYS_INFO_TS_CLOCK.usec, c.tod.usec);
  }
  InstallIoHooks({});
}

// Six shutdowns fill the slots 2, 3, 4, 5, 6 and then 1; the record shows them newest first.
TEST_F(Shutdowns, LastSixRecordCyclesThroughItsSlotsNewestFirst) {
  runPasses(app, kR10, 250);
  reset();
  runPasses(app, kR10, 1100 - app.passes(kR10));
  const char* trips[] = {"CNFG_BI.BI_01_VORN.BI_NOT", "SHUTDOWNS.TUNABLE_TRIP.IN", "BI_MUX.CONT_MUX.OUT_33",
                         "CNFG_BI.BI_01_VORN.BI_NOT", "SHUTDOWNS.TUNABLE_TRIP.IN", "BI_MUX.CONT_MUX.OUT_34"};
  for (int k = 0; k < 6; ++k) {
    const bool contact = std::string(trips[k]).rfind("BI_MUX", 0) == 0;
    setCause(app, trips[k], !contact);
    runPasses(app, kR10, 50);
    setCause(app, trips[k], contact);
    runPasses(app, kR10, 10);
    reset();
  }
  const int expected[] = {16, 34, 1, 15, 34, 1};
  for (int j = 0; j < 6; ++j)
    EXPECT_EQ(app.getInt(SD("LAST_5_SD.I_OUT_" + std::to_string(j + 1))), expected[j]) << j + 1;
  EXPECT_EQ(app.getInt(SD("LAST5SD.OUT_1")), 16) << "the sixth lands in slot 1";
  EXPECT_EQ(app.getReal(SD("COUNTER.COUNTER")), 1.0f);
}

// The trip relay drops on a shutdown, except, where the option keeps external trips off it, on
// one whose first-out is trip input 1 or external trip 2 .. 10 (trips 11 .. 15 are not among them).
TEST(ShutdownRelay, ExternalTripsOneToTenLeaveTheRelayEnergisedWhenKeptOffIt) {
  struct Case {
    const char* cause;
    bool value, externalOnRelay, energised;
  } cases[] = {
      {"BI_MUX.CONT_MUX.OUT_33", false, false, true},     // external trip 2
      {"CNFG_BI.BI_01_VORN.BI_NOT", true, false, true},   // trip input 1 (open)
      {"BI_MUX.CONT_MUX.OUT_89", false, false, false},    // external trip 11
      {"SHUTDOWNS.TUNABLE_TRIP.IN", true, false, false},  // not external
      {"BI_MUX.CONT_MUX.OUT_33", false, true, false},     // the option off: every trip drops it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cause) + (c.externalOnRelay ? " on relay" : ""));
    AppHarness app;
    commissionUnit(app);
    setPowerUpTrip(app, false);
    app.setBool("CNFG_OPERATE.CONFIG_B.IN_14", c.externalOnRelay);
    app.setBool("CNFG_OPERATE.CONFIG_B.LIST_14", c.externalOnRelay);
    app.setBool("CNFG_OPERATE.EXT_TRIPS_RELAY.B_NAME", c.externalOnRelay);
    runPasses(app, kR10, 100);
    ASSERT_TRUE(app.getBool(SD("RELY_NOT.NOT")));
    setCause(app, c.cause, c.value);
    runPasses(app, kR10, 50);
    ASSERT_TRUE(app.getBool(SD("ANY_SD.B_NAME")));
    EXPECT_EQ(app.getBool(SD("RELY_NOT.NOT")), c.energised);
  }
}

// With the option that a reset clears the trip relay, the relay follows its latch instead of the
// shutdown: a reset picks it up while the shutdown stays, and only a new shutdown drops it again.
TEST_F(Shutdowns, ResetClearsTripPicksTheRelayUpWhileTheShutdownStays) {
  setPowerUpTrip(app, false);
  app.setBool("CNFG_OPERATE.CONFIG_B.IN_15", true);
  app.setBool("CNFG_OPERATE.CONFIG_B.LIST_15", true);
  app.setBool("CNFG_OPERATE.RST_CLRS_TRIP.B_NAME", true);
  runPasses(app, kR10, 250);
  ASSERT_TRUE(app.getBool(SD("RELY_NOT.NOT")));
  tunableTrip(true);
  EXPECT_FALSE(app.getBool(SD("RELY_NOT.NOT")));
  reset();
  EXPECT_TRUE(app.getBool(SD("ANY_SD.B_NAME")));
  EXPECT_TRUE(app.getBool(SD("RELY_NOT.NOT")));

  tunableTrip(false);
  reset();
  ASSERT_FALSE(app.getBool(SD("ANY_SD.B_NAME")));
  tunableTrip(true);
  EXPECT_FALSE(app.getBool(SD("RELY_NOT.NOT")));
}

// CAN network A silent while this controller is in charge: the link error rises after the
// configured time-out and trips the unit where tripping is enabled and not overridden.
TEST(ShutdownNetwork, SilentCanNetworkTripsOnlyWhereEnabledAndNotOverridden) {
  const std::uint32_t savedMaster = VmeMasterController;
  struct Case {
    bool enabled, overridden, trips;
  } cases[] = {{true, false, true}, {false, false, false}, {true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.enabled) + std::to_string(c.overridden));
    AppHarness app;
    VmeMasterController = 0;
    app.setBool("CNFG_CAN1.FOR_TESTING.IN_1", true);  // in use with nothing on it
    app.setInt("CNFG_DRIVER.TYPE_DRVR_SEL.IN_1", 5);  // the HP actuator on the network
    app.setInt("CNFG_DRIVER.TYPE_DRVR_SEL.LIST_1", 5);
    app.setBool("CNFG_CAN1.ENA_TRIP.IN_2", c.enabled);
    app.setInt("CNFG_CAN1.CAN_TO.IN", 100);
    app.setBool(SD("SD_47.OVRD"), c.overridden);
    runPasses(app, kR10, 100);  // the settings have reached the 10 ms group; nothing counts yet
    ASSERT_FALSE(app.getBool("CNFG_CAN1.P_STAT.LNK_ERR"));

    VmeMasterController = 1;
    runPasses(app, kR10, 9);
    EXPECT_FALSE(app.getBool("CNFG_CAN1.P_STAT.LNK_ERR")) << "90 ms of silence";
    runPasses(app, kR10, 1);
    EXPECT_TRUE(app.getBool("CNFG_CAN1.P_STAT.LNK_ERR"));
    runPasses(app, kR10, 1);
    EXPECT_EQ(app.getBool("CNFG_CAN1.CAN1_FAULT.NC"), !c.enabled) << "a fault that may not trip is reported";
    EXPECT_EQ(app.getBool(SD("SD_47.B_ALARM")), c.trips);
    EXPECT_EQ(app.getBool(SD("ANY.SEL_47")), c.trips);
  }
  VmeMasterController = savedMaster;
}

// Conditions 5 and 6 keep the time of day of their latest rising edge: taken at 10:00:00.000 and
// held while the condition stands and after it clears, until the next rising edge.
TEST(ShutdownStamps, ConditionsFiveAndSixHoldTheTimeOfTheirLatestRisingEdge) {
  for (const std::string n : {"5", "6"}) {
    SCOPED_TRACE("condition " + n);
    AppHarness app;
    const auto step = [&](bool condition, std::uint32_t sec) {
      app.setBool(SD("SD" + n + ".AND"), condition);
      app.setTime("VORNTARN_IO.RTC.TOD", {sec, 0});
      app.runPiece(kR10, 46);
      return app.getTime(SD("TIME_STAMP_SD" + n + ".T_NAME")).sec;
    };
    EXPECT_EQ(step(false, 35990), 35990u) << "with no condition the stamp follows the time of day";
    EXPECT_EQ(step(true, 36000), 36000u);
    EXPECT_EQ(step(true, 36010), 36000u);
    EXPECT_EQ(step(false, 36020), 36000u) << "the latch stays set after the condition clears";
    EXPECT_TRUE(app.getBool(SD("SD" + n + "_LCH.LATCH_R")));
    EXPECT_EQ(step(true, 37000), 37000u) << "the next rising edge takes the new time";
    EXPECT_EQ(app.getTime(SD("SD" + n + "_TIME.T_SW")).sec, 37000u);
  }
}

}  // namespace
