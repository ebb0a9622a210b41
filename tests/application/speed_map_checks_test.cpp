// Configuration checks of the speed settings, the speed probes and the steam map's point order,
// as entries of the configuration-error list (CNFG_LATCH.ANY), run in virtual time.
#include <gtest/gtest.h>

#include <functional>
#include <string>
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
