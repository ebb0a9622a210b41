// Configuration checks of the speed settings, the speed probes and the steam map's point order,
// as entries of the configuration-error list (CNFG_LATCH.ANY), run in virtual time.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/application/map_entries.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

bool entry(AppHarness& app, int n) { return app.getBool("CNFG_LATCH.ANY.SEL_" + std::to_string(n)); }

// A commissioned extraction turbine with the steam map as delivered.
void commission(AppHarness& app) {
  commissionSpeeds(app);
  setTurbineType(app, 1);
}

// Critical band 1 from 1500 to 2000 rpm in use, with the idle/rated start sequence.
void useBandOne(AppHarness& app, float idle1) {
  setOption(app, "CNFG_START.CONFIG_B", 5, true);
  setOption(app, "CNFG_SETPT.CONFIG_B", 1, true);
  setSpeedSetting(app, 7, 2000.0f);
  setSpeedSetting(app, 8, 1500.0f);
  app.setReal("CNFG_START.CONFIG_A.IN_1", idle1);  // idle 1, entered and taken by the window
  app.setReal("CNFG_START.CONFIG_A.LIST_1", idle1);
}

// An entry of the start list (1 idle 1, 3 and 4 cold and hot start hours, 8 .. 10 the cold, warm
// and hot rates to idle 2, 11 idle 2), as the configuration window takes it.
void setStartEntry(AppHarness& app, int k, float value) {
  app.setReal("CNFG_START.CONFIG_A.IN_" + std::to_string(k), value);
  app.setReal("CNFG_START.CONFIG_A.LIST_" + std::to_string(k), value);
}

// Critical band 2 from 1500 to 2000 rpm in use, band 1 (at 500 to 600 rpm) in use or not, idle 1
// inside band 2, with the idle/rated start sequence.
void useBandTwo(AppHarness& app, bool bandOne) {
  setOption(app, "CNFG_START.CONFIG_B", 5, true);
  setOption(app, "CNFG_SETPT.CONFIG_B", 1, bandOne);
  setOption(app, "CNFG_SETPT.CONFIG_B", 2, true);
  setSpeedSetting(app, 7, 600.0f);
  setSpeedSetting(app, 8, 500.0f);
  setSpeedSetting(app, 9, 2000.0f);
  setSpeedSetting(app, 10, 1500.0f);
  setStartEntry(app, 1, 1700.0f);
}

// The automatic start sequence through idle 2.
void autoSequenceWithIdle2(AppHarness& app) {
  setOption(app, "CNFG_START.CONFIG_B", 6, true);
  setOption(app, "CNFG_START.CONFIG_B", 7, true);
}

// Cascade control in use with its speed set point range.
void useCascadeRange(AppHarness& app, float minimum, float maximum) {
  setOption(app, "CNFG_CASC.CONFIG_B", 1, true);
  for (const auto& [k, rpm] : {std::pair{4, minimum}, std::pair{5, maximum}}) {
    app.setReal("CNFG_CASC.CONFIG_A.IN_" + std::to_string(k), rpm);
    app.setReal("CNFG_CASC.CONFIG_A.LIST_" + std::to_string(k), rpm);
  }
}

void idleRatedWith(AppHarness& app, bool idle2, bool idle3) {
  setOption(app, "CNFG_START.CONFIG_B", 5, true);
  setOption(app, "CNFG_START.CONFIG_B", 7, idle2);
  setOption(app, "CNFG_START.CONFIG_B", 8, idle3);
}

TEST(SpeedMapChecks, EachSettingLatchesItsOwnEntryAndTheSparesNever) {
  struct Case {
    const char* what;
    std::function<void(AppHarness&)> change;
    std::vector<int> latched, clear;
  } cases[] = {
      {"commissioned", [](AppHarness&) {}, {}, {79, 93, 94, 95, 96, 97, 98, 99, 101, 76, 120, 129}},
      {"maximum governor equal to minimum",
       [](AppHarness& a) {
         setSpeedSetting(a, 3, 3000.0f);
         setRated(a, 3000.0f);
       }, {93}, {94, 95, 96}},
      {"maximum governor equal to the test limit", [](AppHarness& a) { setSpeedSetting(a, 3, 3960.0f); }, {96}, {93, 95, 97}},
      {"overspeed trip equal to the test limit", [](AppHarness& a) { setSpeedSetting(a, 2, 3960.0f); }, {97}, {96}},
      {"rated equal to maximum governor", [](AppHarness& a) { setRated(a, 3780.0f); }, {}, {94, 95}},
      {"rated equal to minimum governor", [](AppHarness& a) { setRated(a, 3000.0f); }, {}, {94, 95}},
      {"rated above maximum governor", [](AppHarness& a) { setRated(a, 3781.0f); }, {95}, {94}},
      {"minimum governor above rated", [](AppHarness& a) { setMinGov(a, 3601.0f); }, {94}, {93, 95}},
      {"minimum governor at probe 1's failed level", [](AppHarness& a) { setMinGov(a, 250.0f); }, {79}, {}},
      {"60 teeth at ratio 1 and 35000 rpm", [](AppHarness& a) { setProbeMaximum(a, 35000.0f); }, {99}, {}},
      {"60 teeth at ratio 1 and 34999 rpm", [](AppHarness& a) { setProbeMaximum(a, 34999.0f); }, {}, {99, 100}},
      {"probe 2 at 35000 rpm, not used", [](AppHarness& a) { a.setReal("CNFG_SPEED.SPD2_MAXSPD.IN", 35000.0f); },
       {}, {99, 100}},
      {"probe 2 at 35000 rpm, used",
       [](AppHarness& a) {
         a.setReal("CNFG_SPEED.SPD2_MAXSPD.IN", 35000.0f);
         a.setBool("CNFG_SPEED.SPD2_USED.IN", true);
         a.setBool("CNFG_SPEED.CONFIG_B.LIST_1", true);
       },
       {100}, {99}},
      {"test limit at the probes' maximum", [](AppHarness& a) { setProbeMaximum(a, 3960.0f); }, {98}, {99}},
      {"idle 1 on the band's minimum", [](AppHarness& a) { useBandOne(a, 1500.0f); }, {76}, {}},
      {"idle 1 on the band's maximum", [](AppHarness& a) { useBandOne(a, 2000.0f); }, {76}, {}},
      {"idle 1 below the band", [](AppHarness& a) { useBandOne(a, 1499.0f); }, {}, {76}},
      {"idle/rated with idle 2", [](AppHarness& a) { idleRatedWith(a, true, false); }, {129}, {}},
      {"idle/rated with idle 3", [](AppHarness& a) { idleRatedWith(a, false, true); }, {129}, {}},
      {"idle/rated alone", [](AppHarness& a) { idleRatedWith(a, false, false); }, {}, {129}},
      {"idle 1 in band 2 with band 1 unused", [](AppHarness& a) { useBandTwo(a, false); }, {}, {76, 90}},
      {"idle 1 in band 2 with band 1 used", [](AppHarness& a) { useBandTwo(a, true); }, {76, 90}, {}},
      {"critical band rate down to the off-line slow rate",
       [](AppHarness& a) {
         useBandOne(a, 1000.0f);
         setSpeedSetting(a, 6, 5.0f);
       },
       {88}, {89}},
      {"critical band without an idle sequence",
       [](AppHarness& a) {
         useBandOne(a, 1000.0f);
         setOption(a, "CNFG_START.CONFIG_B", 5, false);
       },
       {89}, {76, 90}},
      {"automatic sequence, idles in order", autoSequenceWithIdle2, {}, {80, 81, 83, 85, 106, 129}},
      {"idle 2 at minimum governor",
       [](AppHarness& a) {
         autoSequenceWithIdle2(a);
         setStartEntry(a, 11, 3000.0f);
       },
       {81}, {83}},
      {"idle 1 at idle 2",
       [](AppHarness& a) {
         autoSequenceWithIdle2(a);
         setStartEntry(a, 1, 1500.0f);
       },
       {83}, {81}},
      {"hot rate to idle 2 below the cold rate",
       [](AppHarness& a) {
         autoSequenceWithIdle2(a);
         setStartEntry(a, 10, 4.0f);
       },
       {85}, {}},
      {"warm rate to idle 2 above the hot rate, warm starts unused",
       [](AppHarness& a) {
         autoSequenceWithIdle2(a);
         setStartEntry(a, 9, 6.0f);
       },
       {}, {85}},
      {"warm rate to idle 2 above the hot rate, warm starts used",
       [](AppHarness& a) {
         autoSequenceWithIdle2(a);
         setOption(a, "CNFG_START.CONFIG_B", 13, true);
         setStartEntry(a, 9, 6.0f);
       },
       {85}, {}},
      {"cascade speed set point minimum below minimum governor", [](AppHarness& a) { useCascadeRange(a, 2999.0f, 3780.0f); },
       {109}, {}},
      {"cascade speed set point range on the governor range", [](AppHarness& a) { useCascadeRange(a, 3000.0f, 3780.0f); },
       {}, {109}},
      {"cascade speed set point maximum above maximum governor",
       [](AppHarness& a) { useCascadeRange(a, 3000.0f, 3781.0f); }, {109}, {}},
      {"cold start sooner than a hot start",
       [](AppHarness& a) {
         autoSequenceWithIdle2(a);
         setStartEntry(a, 4, 2.0f);
         setStartEntry(a, 3, 1.0f);
       },
       {106}, {}},
  };
  for (const Case& c : cases) {
    AppHarness app;
    commission(app);
    c.change(app);
    runPasses(app, kR160, 3);
    for (int n : c.latched) EXPECT_TRUE(entry(app, n)) << c.what << ": entry " << n;
    for (int n : c.clear) EXPECT_FALSE(entry(app, n)) << c.what << ": entry " << n;
    for (int n : {63, 116, 135}) EXPECT_FALSE(entry(app, n)) << c.what << ": spare " << n;
  }
}

// The overspeed trip, maximum governor and band limits the speed and start sheets read are the
// entries a configuration window took, and keep them while the window is shut.
TEST(SpeedMapChecks, TheSpeedSheetsReadTheLimitsTheWindowTook) {
  const struct {
    int entry;
    const char* published;
  } limits[] = {
      {2, "CNFG_SETPT.OSPD_TRIP.A_NAME"},   {3, "CNFG_SETPT.MAX_GOV.A_NAME"},
      {7, "CNFG_SETPT.CRIT_SPD_1_MAX.A_NAME"}, {7, "IFACE_IN_START.SET_HIGH1.A_NAME"},
      {8, "CNFG_SETPT.CRIT_SPD_1_MIN.A_NAME"}, {8, "IFACE_IN_START.SET_LOW1.A_NAME"},
      {9, "CNFG_SETPT.CRIT_SPD_2_MAX.A_NAME"}, {9, "IFACE_IN_START.SET_HIGH2.A_NAME"},
      {10, "CNFG_SETPT.CRIT_SPD_2_MIN.A_NAME"}, {10, "IFACE_IN_START.SET_LOW2.A_NAME"},
      {11, "CNFG_SETPT.CRIT_SPD_3_MAX.A_NAME"}, {11, "IFACE_IN_START.SET_HIGH3.A_NAME"},
      {12, "CNFG_SETPT.CRIT_SPD_3_MIN.A_NAME"}, {12, "IFACE_IN_START.SET_LOW3.A_NAME"},
  };
  AppHarness app;
  runPasses(app, kR160, 1);
  auto enter = [&](float base) {
    for (const auto& l : limits)
      app.setReal("CNFG_SETPT.CONFIG_A.IN_" + std::to_string(l.entry), base + 10.0f * static_cast<float>(l.entry));
  };
  enter(1000.0f);
  holdConfigWindow(app, true);
  runPasses(app, kR160, 1);
  holdConfigWindow(app, false);
  enter(2000.0f);
  runPasses(app, kR160, 2);
  for (const auto& l : limits)
    EXPECT_EQ(app.getReal(l.published), 1000.0f + 10.0f * static_cast<float>(l.entry)) << l.published;
}

// As delivered the speed settings contradict each other, and the list says so from the first pass.
TEST(SpeedMapChecks, TheDeliveredSpeedSettingsAreReported) {
  AppHarness app;
  runPasses(app, kR160, 1);
  for (int n : {79, 93, 95, 98}) EXPECT_TRUE(entry(app, n)) << n;
  for (int n : {94, 96, 97, 99, 101}) EXPECT_FALSE(entry(app, n)) << n;
}

// The map's points are checked after the list has run, so a point out of order reaches the list
// one pass after the map took it; without a map in use it never does.
TEST(SpeedMapChecks, HcAboveHaLatchesOnePassAfterTheMapTookIt) {
  for (const bool noMap : {false, true}) {
    AppHarness app;
    commission(app);
    app.setBool("CNFG_CHECK_EXT.NO_MAP.IN_2", noMap);
    runPasses(app, kR160, 3);
    ASSERT_FALSE(app.getBool("CNFG_CHECK_EXT.ERROR.OR"));
    enterMapPoint(app, "HC", 40000.0f);
    int n = 0;
    while (app.getReal("IFACE_IN_RATIO.HC.A_NAME") != 40000.0f && n++ < 5) runPasses(app, kR160, 1);
    ASSERT_EQ(app.getReal("IFACE_IN_RATIO.HC.A_NAME"), 40000.0f);
    EXPECT_TRUE(app.getBool("CNFG_CHECK_EXT.ERROR.OR")) << noMap;
    EXPECT_FALSE(entry(app, 120)) << noMap;
    runPasses(app, kR160, 1);
    EXPECT_EQ(entry(app, 120), !noMap) << noMap;
    EXPECT_EQ(app.getBool("CNFG_CHECK_EXT.MAP_ENTRY_ERR.B_SW"), !noMap) << noMap;
  }
}

// Point C with negative HP flow and positive power: the HP side switches on at -0.1 and off only
// above 0, so a point in between keeps what the last one decided.
TEST(SpeedMapChecks, PointCBelowZeroHpFlowSwitchesWithHysteresis) {
  AppHarness app;
  commission(app);
  HeldValues map(app);
  map.hold("IFACE_IN_RATIO.SC.A_NAME", 1.0f);
  const struct {
    float hc;
    bool invalid;
  } steps[] = {{0.5f, false}, {-0.05f, false}, {-0.1f, true}, {-0.05f, true}, {0.0f, true}, {0.01f, false}};
  for (const auto& step : steps) {
    map.hold("IFACE_IN_RATIO.HC.A_NAME", step.hc);
    runPasses(app, kR160, 1);
    EXPECT_EQ(app.getBool("CNFG_CHECK_EXT.INV_PT_C.AND"), step.invalid) << step.hc;
  }
}

// A wrong sign in an alternative mode's coefficients reaches the list only through a configuration
// window; found while the window is shut, it shows as an on-line map error instead.
TEST(SpeedMapChecks, AnAlternativeModeErrorIsListedOnlyThroughTheWindow) {
  AppHarness app;
  trimKValues(app, {1.0f, 1.0f, 0.0f, 1.0f, -1.0f, 0.0f});  // modes 3 and 4 with the signs they need
  holdConfigWindow(app, false);
  HeldValues flags(app);
  for (const char* flag : {"CNFG_EXHAUST.USE_EXH.B_NAME", "AI_MUX.EXH_PRESS_USED.B_NAME", "CNFG_EXT_DMD.USE_EXT_DMD.B_NAME"})
    flags.hold(flag, true);
  app.setBool("IFACE_IN_RATIO.USE_ALT_MODES.IN", true);
  runPasses(app, kR160, 2);
  ASSERT_FALSE(app.getBool("CNFG_CHECK_MAP.MAP_VLV_ERROR.OR"));
  app.setReal("K_VALS.K1_ADJ.TUNE", -1.0f);  // mode 4's D1 = K1 / K4 below 0
  runPasses(app, kR160, 2);
  EXPECT_FALSE(app.getBool("CNFG_CHECK_MAP.MODE4_MAP_OK.NOT"));
  EXPECT_TRUE(app.getBool("CNFG_CHECK_MAP.ONLINE_MAP_ERR.AND"));
  EXPECT_FALSE(entry(app, 59));
  holdConfigWindow(app, true);
  runPasses(app, kR160, 1);
  EXPECT_TRUE(entry(app, 59));
  EXPECT_FALSE(app.getBool("CNFG_CHECK_MAP.ONLINE_MAP_ERR.AND"));
}

// A servo position controller and its healthy contact come together or not at all.
TEST(SpeedMapChecks, AServoControllerAndItsHealthyContactAreConfiguredTogether) {
  const struct {
    bool used, contact, error;
  } cases[] = {{false, false, false}, {true, true, false}, {true, false, true}, {false, true, true}};
  for (const auto& c : cases) {
    AppHarness app;
    commission(app);
    HeldValues config(app);
    config.hold("CNFG_DRX.DRX13_USED.B_NAME", c.used);
    config.hold("BI_MUX.DRX13_DI_USED.B_NAME", c.contact);
    runPasses(app, kR160, 3);
    EXPECT_EQ(entry(app, 130), c.error) << c.used << c.contact;
  }
}

}  // namespace
