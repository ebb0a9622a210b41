// The configuration setting sheets: the sizes of their lists, the options a controller without a
// saved configuration runs with, the configuration window that applies the lists, and the few
// settings these sheets derive.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "data/varlookup.h"
#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

bool exists(const std::string& name) {
  char type = 0;
  void* address = nullptr;
  return get_dbug_address(name.c_str(), &type, 0, &address, nullptr) == kLookupFound;
}

// Each list has exactly its entries: the last one and no further one.
TEST(SettingSheetTables, ListLengths) {
  const struct {
    const char* list;
    int entries;
  } lists[] = {
      {"CNFG_EXTRACT.CONFIG_B", 9}, {"CNFG_EXTRACT.CONFIG_A", 3}, {"CNFG_EXTRACT.CONFIG_I", 1},
      {"CNFG_INLET.CONFIG_B", 7},   {"CNFG_INLET.CONFIG_A", 3},   {"CNFG_INLET.CONFIG_I", 1},
      {"CNFG_EXHAUST.CONFIG_B", 7}, {"CNFG_EXHAUST.CONFIG_A", 3}, {"CNFG_EXHAUST.CONFIG_I", 1},
      {"CNFG_EXT_DMD.CONFIG_B", 7}, {"CNFG_EXT_DMD.CONFIG_A", 3}, {"CNFG_EXT_DMD.CONFIG_I", 1},
      {"CNFG_COM_TVRX.CONFIG_B", 6}, {"CNFG_COM_TVRX.CONFIG_I", 5}, {"CNFG_COM_PXLR.CONFIG_B", 5},
      {"CNFG_COM_PXLR.CONFIG_I", 5}, {"CNFG_SETPT.CONFIG_B", 3},  {"CNFG_DRIVER.CONFIG_A", 2},
      {"CNFG_DRIVER.CONFIG_B", 6},  {"CNFG_SPEED.CONFIG_B", 1},   {"CNFG_RX4.CNFG_USED", 12},
      {"CNFG_RX4.NODE_RO", 5},      {"CNFG_START.CONFIG_A", 41},
  };
  for (const auto& l : lists) {
    const std::string list = l.list;
    const std::string last = std::to_string(l.entries), beyond = std::to_string(l.entries + 1);
    EXPECT_TRUE(exists(list + ".LIST_" + last)) << list;
    EXPECT_FALSE(exists(list + ".LIST_" + beyond)) << list;
    EXPECT_FALSE(exists(list + ".IN_" + beyond)) << list;
  }
}

// Without a saved configuration the option lists hold these entries, and the options the control
// reads follow them once the power-up window has applied the lists.
TEST(SettingSheetDefaults, OptionListsAndWhatTheControlReads) {
  const struct {
    const char* list;
    std::vector<bool> entries;
  } lists[] = {
      {"CNFG_EXTRACT.CONFIG_B", {0, 0, 0, 1, 1, 1, 0, 1, 0}}, {"CNFG_INLET.CONFIG_B", {0, 0, 1, 0, 1, 1, 0}},
      {"CNFG_EXHAUST.CONFIG_B", {0, 0, 0, 0, 1, 1, 0}},       {"CNFG_EXT_DMD.CONFIG_B", {0, 0, 0, 0, 1, 1, 0}},
      {"CNFG_COM_TVRX.CONFIG_B", {0, 0, 0, 1, 0, 0}},         {"CNFG_COM_PXLR.CONFIG_B", {0, 0, 0, 1, 0}},
  };
  AppHarness app;
  runPasses(app, kR160, 3);
  for (const auto& l : lists)
    for (std::size_t k = 1; k <= l.entries.size(); ++k) {
      EXPECT_EQ(app.getBool(std::string(l.list) + ".IN_" + std::to_string(k)), l.entries[k - 1]) << l.list << k;
      EXPECT_EQ(app.getBool(std::string(l.list) + ".LIST_" + std::to_string(k)), l.entries[k - 1]) << l.list << k;
    }
  const struct {
    const char* name;
    bool value;
  } flags[] = {
      {"CNFG_EXTRACT.EXT_CTRL_EN.B_NAME", true},    {"CNFG_EXTRACT.TIE_OPEN_EXT_DIS.B_NAME", true},
      {"CNFG_EXTRACT.GEN_OPEN_EXT_DIS.B_NAME", true}, {"CNFG_EXTRACT.AUTO_ENBL.B_NAME", true},
      {"CNFG_INLET.INV.B_NAME", true},              {"CNFG_EXHAUST.USE_EXH.B_NAME", false},
      {"CNFG_EXT_DMD.DMD_CTRL_EN.B_NAME", true},    {"CNFG_EXT_DMD.GEN_OPEN_DIS.B_NAME", true},
      {"CNFG_COM_TVRX.USE_LDS.B_NAME", true},       {"CNFG_COM_PXLR.USE_LDS.B_NAME", true},
      {"CNFG_OPERATE.EXT_TRIPS_RELAY.B_NAME", true}, {"CNFG_OPERATE.TIE_OPEN_ACCEL.B_NAME", true},
      {"CNFG_SPEED.OWT_AT_START.B_NAME", true},
  };
  for (const auto& f : flags) EXPECT_EQ(app.getBool(f.name), f.value) << f.name;
  EXPECT_EQ(app.getReal("CNFG_EXTRACT.MAX_SP.A_NAME"), 100.0f);
  EXPECT_EQ(app.getReal("CNFG_EXT_DMD.DMD_RATE.A_NAME"), 0.5f);
  EXPECT_EQ(app.getInt("CNFG_COM_TVRX.SLAV_ADDR.I_NAME"), 1);
  EXPECT_EQ(app.getInt("CNFG_COM_PXLR.SLAV_ADDR.I_NAME"), 247);
}

// A configuration entry waits for the configuration window; the extraction demand limits and the
// direct settings follow their entry in the next pass.
TEST(SettingSheetWindow, GatedListsWaitDirectSettingsFollow) {
  AppHarness app;
  holdConfigWindow(app, false);
  app.setReal("CNFG_INLET.CONFIG_A.IN_2", 80.0f);
  serviceWrite(app, "CNFG_EXTRACT", "CONFIG_B.IN_1", true);
  app.setReal("CNFG_EXT_DMD.CONFIG_A.IN_2", 90.0f);
  app.setReal("CNFG_EXHAUST.SP_RATE.IN", 7.0f);
  app.setReal("CNFG_START.CONFIG_A.IN_1", 1200.0f);  // idle 1 changed while the turbine runs
  runPasses(app, kR160, 1);
  EXPECT_EQ(app.getReal("CNFG_START.IDLE_1_SP.A_NAME"), 1000.0f);
  EXPECT_EQ(app.getReal("IFACE_IN_SPEED.IDLE_1.A_NAME"), 1000.0f);
  EXPECT_EQ(app.getReal("CNFG_INLET.MAX_SP.A_NAME"), 100.0f);
  EXPECT_FALSE(app.getBool("CNFG_EXTRACT.USE_EXT.B_NAME"));
  EXPECT_EQ(app.getReal("CNFG_EXT_DMD.MAX_DMD_SETPT.A_NAME"), 90.0f);
  EXPECT_EQ(app.getReal("CNFG_EXHAUST.SP_RATE.A_NAME"), 7.0f);
  holdConfigWindow(app, true);
  runPasses(app, kR160, 1);
  EXPECT_EQ(app.getReal("CNFG_INLET.MAX_SP.A_NAME"), 80.0f);
  EXPECT_TRUE(app.getBool("CNFG_EXTRACT.USE_EXT.B_NAME"));
  EXPECT_EQ(app.getReal("CNFG_START.IDLE_1_SP.A_NAME"), 1200.0f);
  EXPECT_EQ(app.getReal("IFACE_IN_SPEED.IDLE_1.A_NAME"), 1200.0f);
}

// A remote set point counts only for a controller in use.
TEST(SettingSheetFlags, RemoteSetPointOnlyWithItsController) {
  const struct {
    const char* sheet;
    int useEntry;
  } controllers[] = {{"CNFG_EXTRACT", 1}, {"CNFG_INLET", 1}, {"CNFG_EXHAUST", 1}};
  for (bool used : {false, true})
    for (bool remote : {false, true}) {
      AppHarness app;
      for (const auto& c : controllers) {
        setOption(app, std::string(c.sheet) + ".CONFIG_B", c.useEntry, used);
        setOption(app, std::string(c.sheet) + ".CONFIG_B", 7, remote);
      }
      runPasses(app, kR160, 1);
      for (const auto& c : controllers) {
        EXPECT_EQ(app.getBool(std::string(c.sheet) + ".USE_RMT_SP.B_NAME"), remote) << c.sheet;
        EXPECT_EQ(app.getBool(std::string(c.sheet) + ".RMT_SP_USED.B_SW"), used && remote) << c.sheet;
      }
    }
}

// Extraction control is enabled on every turbine; the exhaust and inlet controllers, the extraction
// demand and its remote set point go with the steam map; the automatic LP enable with admission or
// with the extraction option.
TEST(SettingSheetFlags, SteamMapAndTurbineType) {
  const struct {
    int type;
    bool map, autoEnable, noAutoEnable;
  } cases[] = {{0, false, false, false}, {1, true, true, false}, {2, true, true, false}, {3, true, true, false}};
  for (const auto& c : cases) {
    AppHarness app;
    setTurbineType(app, c.type);
    app.setBool("CNFG_EXT_DMD.CONFIG_B.IN_7", true);
    runPasses(app, kR160, 2);
    SCOPED_TRACE(c.type);
    EXPECT_TRUE(app.getBool("CNFG_EXTRACT.EXT_CTRL_EN.B_NAME"));
    EXPECT_EQ(app.getBool("CNFG_EXHAUST.EXH_CTRL_EN.B_NAME"), c.map);
    EXPECT_EQ(app.getBool("CNFG_INLET.INL_CTRL_EN.B_NAME"), c.map);
    EXPECT_EQ(app.getBool("CNFG_EXT_DMD.USE_EXT_DMD.B_NAME"), c.map);
    EXPECT_EQ(app.getBool("CNFG_EXT_DMD.EXT_RMT.B_NAME"), c.map);
    EXPECT_EQ(app.getBool("CNFG_EXTRACT.USE_AUTO_ENBL.OR"), c.autoEnable);
    EXPECT_EQ(app.getBool("CNFG_EXTRACT.NO_AUTO_ENBL.AND"), c.noAutoEnable);
  }
  // An extraction turbine without the automatic enable option.
  AppHarness app;
  setTurbineType(app, 1);
  setOption(app, "CNFG_EXTRACT.CONFIG_B", 8, false);
  runPasses(app, kR160, 2);
  EXPECT_FALSE(app.getBool("CNFG_EXTRACT.USE_AUTO_ENBL.OR"));
  EXPECT_TRUE(app.getBool("CNFG_EXTRACT.NO_AUTO_ENBL.AND"));
}

// The probes' allowed difference is a percentage of probe 1's maximum speed; each probe measures
// down to a fiftieth of its maximum.
TEST(SettingSheetSpeed, DeviationAndLowestSpeeds) {
  AppHarness app;
  app.setReal("CNFG_SPEED.SPD1_MAXSPD.IN", 5000.0f);
  app.setReal("CNFG_SPEED.SPD2_MAXSPD.IN", 4000.0f);
  app.setReal("CNFG_SS1.DEVIATION.IN_2", 3.0f);
  runPasses(app, kR160, 1);
  EXPECT_FLOAT_EQ(app.getReal("CNFG_SS1.DEVIATION.MULTIPLY"), 150.0f);
  EXPECT_FLOAT_EQ(app.getReal("CNFG_SPEED.SPD1_MINSPD.DIVIDE"), 100.0f);
  EXPECT_FLOAT_EQ(app.getReal("CNFG_SPEED.SPD2_MINSPD.DIVIDE"), 80.0f);
}

// Rated and minimum governor speed as the speed sheets read them: the delivered entries from the
// start, so that the faster groups have them before the first 160 ms pass; an entry typed outside
// the configuration window waits for it, and the 160 ms pass that takes it into the list hands it
// on to the droop's rated speed, the start chart's target and the speed checks.
TEST(SettingSheetSpeed, RatedAndMinimumGovernorFollowTheirEntriesInTheWindow) {
  AppHarness app;
  EXPECT_EQ(app.getReal("CNFG_SETPT.RATED.A_NAME"), 3600.0f);
  EXPECT_EQ(app.getReal("CNFG_SETPT.MIN_GOV.A_NAME"), 1.0f);
  holdConfigWindow(app, false);
  app.setReal("CNFG_SETPT.CONFIG_A.IN_4", 3000.0f);
  app.setReal("CNFG_SETPT.CONFIG_A.IN_5", 3200.0f);  // above rated: a configuration error
  runPasses(app, kR160, 1);
  EXPECT_EQ(app.getReal("CNFG_SETPT.RATED.A_NAME"), 3600.0f);
  EXPECT_EQ(app.getReal("DROOP.RATED_STD.A_NAME"), 3600.0f);
  EXPECT_EQ(app.getReal("CNFG_SETPT.MIN_GOV.A_NAME"), 1.0f);
  EXPECT_FALSE(app.getBool("CNFG_CHECK_SPEED.GEN_RTD_MN_AND.AND"));

  app.setBool("_MASTER._SYS_INFO.C_PWD", true);
  for (int n = 0; n < 50 && app.getReal("CNFG_SETPT.CONFIG_A.LIST_4") != 3000.0f; ++n) runPasses(app, kR160, 1);
  ASSERT_EQ(app.getReal("CNFG_SETPT.CONFIG_A.LIST_4"), 3000.0f);
  EXPECT_EQ(app.getReal("CNFG_SETPT.RATED.A_NAME"), 3000.0f);
  EXPECT_EQ(app.getReal("DROOP.RATED_STD.A_NAME"), 3000.0f);
  EXPECT_EQ(app.getReal("CNFG_SETPT.MIN_GOV.A_NAME"), 3200.0f);
  ASSERT_TRUE(app.getBool("SPDC.NO_IDLE.AND"));
  EXPECT_EQ(app.getReal("SPDC.RATED_SELD.A_SW"), 3200.0f) << "without idles the start goes to minimum governor";
  EXPECT_TRUE(app.getBool("CNFG_CHECK_SPEED.GEN_RTD_MN_AND.AND"));
}

// The cascade's initial set point and set-point tracking option are list entries too: they wait
// for the configuration window like the rest of its lists.
TEST(SettingSheetCascade, InitialSetPointAndTrackingWaitForTheWindow) {
  AppHarness app;
  holdConfigWindow(app, false);
  app.setReal("CNFG_CASC.CONFIG_A.IN_3", 42.0f);
  app.setBool("CNFG_CASC.CONFIG_B.IN_3", true);
  runPasses(app, kR160, 1);
  EXPECT_EQ(app.getReal("CNFG_CASC.SP_INI.A_NAME"), 0.0f);
  EXPECT_FALSE(app.getBool("CNFG_CASC.USE_SP_TRACK.B_NAME"));
  holdConfigWindow(app, true);
  EXPECT_EQ(app.getReal("CNFG_CASC.SP_INI.A_NAME"), 42.0f);
  EXPECT_TRUE(app.getBool("CNFG_CASC.USE_SP_TRACK.B_NAME"));
  runPasses(app, kR80, 2);
  EXPECT_TRUE(app.getBool("CASC_RATE.EN_TRACK.AND")) << "tracking while the cascade is not enabled";
}

// The forced-demand rate is held within 0.1 .. 100 only once every group has run.
TEST(SettingSheetDrx, ForceRateIsLimitedOnlyOnceEveryGroupHasRun) {
  AppHarness app;
  const std::uint32_t saved = AllRgExecutedwMMM;
  {
    InCharge early;
    app.setReal("CNFG_DRX.DRX_FORCE_RATE.TUNE", 150.0f);
    runPasses(app, kR160, 1);
    EXPECT_EQ(app.getReal("CNFG_DRX.DRX_FORCE_RATE.SAMP_TUNE"), 150.0f);
    EXPECT_FALSE(app.getBool("CNFG_DRX.DRX_FORCE_RATE.LIMITED"));
  }
  AllRgExecutedwMMM = 1;
  runPasses(app, kR160, 1);
  EXPECT_EQ(app.getReal("CNFG_DRX.DRX_FORCE_RATE.SAMP_TUNE"), 100.0f);
  EXPECT_TRUE(app.getBool("CNFG_DRX.DRX_FORCE_RATE.LIMITED"));
  AllRgExecutedwMMM = saved;
}

// The second HP valve's kind raises exactly its own flag, kinds 3 and 4 also the dual-coil and
// redundant flags; the kinds without a flag (1 none, 7, 8) raise none.
TEST(SettingSheetDriver, SecondHpValveKindFlags) {
  AppHarness app;
  for (std::int32_t kind = 1; kind <= 8; ++kind) {
    SCOPED_TRACE(kind);
    app.setInt("CNFG_DRIVER.TYPE_DRVR_SEL.IN_4", kind);
    app.setInt("CNFG_DRIVER.TYPE_DRVR_SEL.LIST_4", kind);
    runPasses(app, kR160, 1);
    for (int k = 1; k <= 5; ++k)
      EXPECT_EQ(app.getBool("CNFG_DRIVER.HP2ACT_TYPE.B_OUT_" + std::to_string(k)), kind == k + 1) << k;
    EXPECT_EQ(app.getBool("CNFG_DRIVER.HP2_DUAL_COIL.B_NAME"), kind == 3);
    EXPECT_EQ(app.getBool("CNFG_DRIVER.HP2_REDUND_ACT.B_NAME"), kind == 4);
    EXPECT_EQ(app.getReal("CNFG_DRIVER.HP2ACT_TYPE.A_OUT_1"), 0.0f);
    EXPECT_FALSE(app.getBool("CNFG_DRIVER.HP2ACT_TYPE.ALM"));
  }
}

// A CAN actuator unit counts as configured from its drive enable, its backup and primary analog
// demands from their selections; a unit only read from is shown all the same; a primary demand
// whose slot is not enabled counts as none.
TEST(SettingSheetRx4, UnitsConfiguredShownAndTheirAnalogDemands) {
  AppHarness app;
  HeldValues held(app);
  held.hold("CNFG_RX4.Z_DIS1.AND", true);
  held.hold("CNFG_RX4.ENA_RX4_CAN.B_NAME", true);
  // Unit 2 on its drive, with its backup demand on an analog input.
  held.hold("CNFG_DRIVER.DRIVER_ENABLES.OUT_17", true);
  held.hold("CNFG_DRIVER.TYPE_DRVR_SEL.LIST_18", std::int32_t{7});
  held.hold("CNFG_DRIVER.TYPE_DRVR_SEL.LIST_21", std::int32_t{5});
  held.hold("CNFG_DRIVER.ENA_N1_PRIM.AND", false);
  app.setBool("CNFG_RX4.NODE_RO.IN_3", true);
  runPasses(app, kR160, 2);
  EXPECT_EQ(app.getInt("CNFG_DRIVER.RX4_1_AIP_USE.I_SW"), 1) << "slot not enabled";
  EXPECT_FALSE(app.getBool("CNFG_DRIVER.RX4_1_AP_USED.B_NAME"));
  EXPECT_TRUE(app.getBool("CNFG_DRIVER.RX4_2_AB_USED.B_NAME"));
  EXPECT_TRUE(app.getBool("CNFG_RX4.CNFG_USED.LIST_6"));
  EXPECT_TRUE(app.getBool("CNFG_RX4.RX4_2_USED.B_NAME")) << "configured unit shown";
  EXPECT_TRUE(app.getBool("CNFG_RX4.RX4_3_USED.B_NAME")) << "read-only node shown";
  EXPECT_FALSE(app.getBool("CNFG_RX4.RX4_4_USED.B_NAME"));
  // The units' own enables follow within the same pass.
  EXPECT_TRUE(app.getBool("_ub165.ENABLE_NODE.B_NAME"));
  EXPECT_TRUE(app.getBool("_ub166.ENABLE_NODE.B_NAME"));
  EXPECT_FALSE(app.getBool("_ub167.ENABLE_NODE.B_NAME"));
  held.hold("CNFG_DRIVER.ENA_N1_PRIM.AND", true);
  runPasses(app, kR160, 1);
  EXPECT_EQ(app.getInt("CNFG_DRIVER.RX4_1_AIP_USE.I_SW"), 5);
  EXPECT_TRUE(app.getBool("CNFG_DRIVER.RX4_1_AP_USED.B_NAME"));
  runPasses(app, kR160, 1);
  EXPECT_TRUE(app.getBool("CNFG_RX4.N1_ANAPRIM.B_NAME"));
}

}  // namespace
