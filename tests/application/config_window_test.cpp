// The configuration window of sheet MASTER, the configuration sample pulse of CALMODE and the valve
// driver configuration of CNFG_DRIVER: configuration is taken over only while the window is open.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

const std::string kWindow = "MASTER.IO_LOCK_OR_PWR.B_NAME";
const std::string kIoLockWord = "_MASTER._SYS_INFO.C_PWD";
const std::string kSample = "CALMODE.CFG_SAMPL_OK.B_NAME";
// This name and the two after it are prefixes completed with a number: kSel takes the number of a
// configuration entry, kDmds and kEnables take the number of an output slot.
const std::string kSel = "CNFG_DRIVER.TYPE_DRVR_SEL.IN_";
const std::string kDmds = "CNFG_DRIVER.DRIVER_DMDS.OUT_";
const std::string kEnables = "CNFG_DRIVER.DRIVER_ENABLES.OUT_";

TEST(ConfigWindow, PowerUpOpensItForThirteenPassesAndTheIoLockTwoSecondsBeyondItsRelease) {
  AppHarness app;
  runPasses(app, kR160, 1);
  EXPECT_TRUE(app.getBool(kWindow)) << "open from the first pass";
  // 2.0 s in float32 steps of 0.16 s: the elapsed time is below 2.0 in the first 13 passes.
  EXPECT_EQ(1 + passesWith(app, kR160, 30, kWindow), 13);
  // Twelve steps of 0.16 s reach 1.92 s and the thirteenth reaches 2.08 s, so a 2.0 s timer spans
  // 13 passes. The check ties the literal above to the shared timer helper.
  EXPECT_EQ(timerPasses(2.0f, 0.16f), 13);

  app.setBool(kIoLockWord, true);  // locked for one pass and released
  runPasses(app, kR160, 1);
  EXPECT_TRUE(app.getBool("MASTER.IO_LOCK.B_NAME"));
  app.setBool(kIoLockWord, false);
  // The locked pass is not part of this count, which starts after the release; the power-up count
  // above includes its first pass and so adds 1.
  EXPECT_EQ(passesWith(app, kR160, 30, "MASTER.IO_LOCK.B_NAME"), 13) << "held 2.0 s after the release";
  // The power-up period ran out during the first count, so the lock alone kept the window open and
  // both fall together.
  EXPECT_FALSE(app.getBool(kWindow));
}

TEST(ConfigWindow, ConfigurationWithoutTheLockNeedsTheTunableAndALoadReadingOfZero) {
  AppHarness app;
  runPasses(app, kR160, 20);  // the power-up period is over
  // The tunable stays set while the load reading goes from 12 to 0, so the opening below can only
  // come from the reading.
  app.setBool("MASTER.ENBL_CNFG.IN_2", true);
  app.setInt("_MASTER._SYS_INFO.M_TOT_LOAD", 12);
  runPasses(app, kR160, 1);
  EXPECT_FALSE(app.getBool(kWindow)) << "a measured load means a controller in service";
  app.setInt("_MASTER._SYS_INFO.M_TOT_LOAD", 0);
  runPasses(app, kR160, 1);
  EXPECT_TRUE(app.getBool(kWindow));
}

TEST(ConfigWindow, TheSamplePulseRisesEverySecondPassOnlyWhileTheWindowIsOpen) {
  AppHarness app;
  std::vector<bool> pulse;
  for (int i = 0; i < 5; ++i) {
    runPasses(app, kR160, 1);
    pulse.push_back(app.getBool(kSample));
  }
  // The pulse is on in the very first pass, so configuration is sampled at once and then again in
  // passes 3 and 5.
  EXPECT_EQ(pulse, (std::vector<bool>{true, false, true, false, true}));

  runPasses(app, kR160, 20);  // the window has closed
  // The reference value is taken once, before the loop, and not updated; one pass of the four that
  // differs from it is enough to prove the train still runs.
  bool toggled = false, last = app.getBool("CALMODE.PULSER.NOT");
  for (int i = 0; i < 4; ++i) {
    runPasses(app, kR160, 1);
    EXPECT_FALSE(app.getBool(kSample));
    toggled = toggled || app.getBool("CALMODE.PULSER.NOT") != last;
  }
  EXPECT_TRUE(toggled) << "the pulse train runs on with the window closed";
}

TEST(ConfigWindow, ADriverOrSpeedEntryWrittenOutsideTheWindowWaitsForTheNextWindow) {
  AppHarness app;
  runPasses(app, kR160, 20);
  ASSERT_FALSE(app.getBool(kWindow));
  ASSERT_EQ(app.getInt(kDmds + "2"), 2) << "the HP valve demand on actuator output 1 by default";

  // Entry 2 holds the slot of HP coil A, so 4 asks for demand code 2 to move from slot 2 to slot
  // 4. An idle slot shows code 1.
  app.setInt(kSel + "2", 4);  // HP coil A on analog output 1
  app.setReal("CNFG_SETPT.CONFIG_A.IN_1", 1500.0f);
  runPasses(app, kR160, 3);
  EXPECT_EQ(app.getInt(kDmds + "2"), 2);
  EXPECT_EQ(app.getInt(kDmds + "4"), 1);
  EXPECT_FLOAT_EQ(app.getReal("CNFG_SETPT.OST_LIMIT.A_NAME"), 1100.0f);

  // One pass with the lock set must carry both waiting entries through: the slots swap their
  // codes, and the new speed limit reaches its interface copy in that same pass.
  app.setBool(kIoLockWord, true);
  runPasses(app, kR160, 1);
  EXPECT_EQ(app.getInt(kDmds + "2"), 1);
  EXPECT_EQ(app.getInt(kDmds + "4"), 2);
  EXPECT_FLOAT_EQ(app.getReal("CNFG_SETPT.OST_LIMIT.A_NAME"), 1500.0f);
  EXPECT_FLOAT_EQ(app.getReal("IFACE_IN_ACCEL.OST_LIMIT.A_NAME"), 1500.0f);
}

// The start rates the acceleration set point works from follow the speed entries every pass.
TEST(ConfigWindow, TheOffLineRateIsTheFasterOfTheRateToMinimumAndTheCriticalRateWithItsMargin) {
  AppHarness app;
  app.setReal("CNFG_START.RATE_MIN_SPD.IN", 10.0f);
  runPasses(app, kR160, 1);
  // The larger of 10 and 50 x 2 = 100 wins. With 150 entered below, the entry exceeds 100 and is
  // used as it stands, without the margin.
  EXPECT_FLOAT_EQ(app.getReal("ACCEL_SETPT.MAX_OFF_RATE.A_MAX"), 100.0f) << "critical rate 50, margin 2";
  EXPECT_FLOAT_EQ(app.getReal("ACCEL_SETPT.RAMP_RATE.MULTIPLY"), 5.5f) << "0.5 % of the 1100 rpm test limit";
  app.setReal("CNFG_START.RATE_MIN_SPD.IN", 150.0f);
  runPasses(app, kR160, 1);
  EXPECT_FLOAT_EQ(app.getReal("ACCEL_SETPT.MAX_OFF_RATE.A_MAX"), 150.0f);
}

// --- Valve driver configuration, entered with the I/O locked ------------------------------------------

struct DriverCase {
  const char* what;
  std::vector<std::pair<int, int>> entries;  // TYPE_DRVR_SEL entry, value
  bool steamMap;
  // Names omit the CNFG_DRIVER prefix, which the test adds, and flags are written as 0 or 1 beside
  // the integer codes.
  std::vector<std::pair<std::string, int>> expected;  // CNFG_DRIVER variable, value
};

// Entry 1 is the HP kind, with entries 2 and 3 its coil slots; 6 to 8 do the same for LP, 4 and 5
// for HP2. Entries 13, 14 and 17 name an analog backup for slots 12, 13 and 16, which repeats the
// main slot's code: in the last row slot 13 carries 12 and so does slot 6. A slot that is not
// needed falls back to 1.
const DriverCase kDriverCases[] = {
    {"defaults: single-coil HP valve on actuator output 1",
     {},
     false,
     {{"DRIVER_DMDS.OUT_1", 1}, {"DRIVER_DMDS.OUT_2", 2}, {"DRIVER_DMDS.OUT_3", 1}, {"DRIVER_DMDS.OUT_4", 1},
      {"DRIVER_DMDS.OUT_19", 1}, {"HP_B_REQ.OR", 0}, {"DRIVER_ENABLES.OUT_2", 1}, {"DRIVER_ENABLES.OUT_1", 1},
      {"DRIVER_ENABLES.OUT_3", 0}, {"HPACT_TYPE.B_OUT_1", 1}, {"HP_SINGL_COIL.B_NAME", 1}}},
    {"dual-coil HP valve on analog outputs 1 and 2",
     {{1, 3}, {2, 4}, {3, 5}},
     false,
     {{"DRIVER_DMDS.OUT_4", 3}, {"DRIVER_DMDS.OUT_5", 4}, {"DRIVER_DMDS.OUT_2", 1}, {"HP_DUAL_COIL.B_NAME", 1},
      {"HP_B_REQ.OR", 1}, {"DRIVER_ENABLES.OUT_5", 1}}},
    {"a coil-B slot that the single-coil kind does not need stays unused",
     {{3, 5}},
     false,
     {{"HP_B_DRIVE_USE_CHK.I_SW", 1}, {"DRIVER_DMDS.OUT_5", 1}, {"DRIVER_ENABLES.OUT_5", 0}}},
    {"analog-only CAN unit 1 as HP valve, its backup on analog output 3, its primary on analog output 2",
     {{1, 6}, {2, 16}, {3, 5}, {17, 6}},
     false,
     {{"DRIVER_DMDS.OUT_16", 16}, {"DRIVER_DMDS.OUT_6", 16}, {"DRIVER_DMDS.OUT_5", 15}, {"HP_ON_RX4_AN.B_NAME", 1},
      {"RX4_1_AI_USE.I_SW", 6}, {"RX4_PRIM_CNFGD.I_OUT_1", 5}, {"RX4_PRIM_CNFGD.B_OUT_1", 1},
      {"ENA_N1_PRIM.AND", 1}, {"TYPE_DRVR_SEL.LIST_21", 5}, {"RX4_HP.OR", 1}}},
    {"dual-coil LP valve on a steam-map turbine",
     {{6, 3}, {7, 6}, {8, 7}},
     true,
     {{"LP_B_IS_REQ.AND", 1}, {"LP_A_DRIVE_USE_CHK.I_SW", 6}, {"LP_B_DRIVE_USE_CHK.I_SW", 7}, {"LP_A_SEL.I_MUX_N_1", 8},
      {"LP_B_SEL.I_MUX_N_1", 9}, {"DRIVER_DMDS.OUT_6", 8}, {"DRIVER_DMDS.OUT_7", 9}, {"LP_DUAL_COIL.B_NAME", 1}}},
    {"the same LP valve on a single-valve turbine drives nothing",
     {{6, 3}, {7, 6}, {8, 7}},
     false,
     {{"LP_REQ.B_NAME", 0}, {"LP_A_DRIVE_USE_CHK.I_SW", 1}, {"LP_B_DRIVE_USE_CHK.I_SW", 1}, {"DRIVER_DMDS.OUT_6", 1},
      {"DRIVER_DMDS.OUT_7", 1}}},
    {"an HP2 valve not used ignores its slot",
     {{4, 1}, {5, 8}},
     false,
     {{"HP2_USED.B_NAME", 0}, {"HP2_A_DRIVE_SEL.I_SW", 1}, {"HP2_A_DRIVE_USE_CHK.I_SW", 1}, {"DRIVER_DMDS.OUT_8", 1}}},
    {"a single-coil HP2 valve on analog output 5",
     {{4, 2}, {5, 8}},
     false,
     {{"HP2_USED.B_NAME", 1}, {"DRIVER_DMDS.OUT_8", 12}, {"HP2ACT_TYPE.B_OUT_1", 1}}},
    {"a servo controller's analog slot counts only once the controller drives",
     {{16, 6}},
     false,
     {{"DRX12_AI_USE.I_SW", 1}, {"DRIVER_DMDS.OUT_6", 1}}},
    {"servo controller 2 as HP2 valve, backed up on analog output 3",
     {{4, 8}, {5, 13}, {14, 6}},
     false,
     {{"DRX12_AI_USE.I_SW", 6}, {"DRIVER_DMDS.OUT_13", 12}, {"DRIVER_DMDS.OUT_6", 12}, {"DRIVER_ENABLES.OUT_13", 1}}},
};

// The codes, slots and list entries are integers; the flags booleans.
std::int32_t readValue(AppHarness& app, const std::string& name) {
  // The variable's type is taken from its name alone, so a new row with an integer variable must
  // match one of these patterns or it is read as a boolean.
  const bool integer = name.find("DRIVER_DMDS") != std::string::npos || name.find(".I_") != std::string::npos ||
                       name.find(".LIST_") != std::string::npos;
  return integer ? app.getInt(name) : (app.getBool(name) ? 1 : 0);
}

TEST(DriverConfig, EachValveKindAndSlotGivesItsDemandCodesAndFlags) {
  for (const DriverCase& c : kDriverCases) {
    SCOPED_TRACE(c.what);
    // A fresh unit for each row keeps codes and flags of the previous row from satisfying the next
    // one.
    AppHarness app;
    // The turbine type decides whether an LP valve is required at all, so identical LP entries
    // give codes 8 and 9 on a steam map and 1 without it.
    setTurbineType(app, c.steamMap ? 1 : 0);
    enterDriverConfig(app, c.entries);
    for (const auto& [name, value] : c.expected) EXPECT_EQ(readValue(app, "CNFG_DRIVER." + name), value) << name;
  }
}

TEST(DriverConfig, TheTripThrottleSlotWritesCodeFourteenUnlessALaterPairNamesTheSlot) {
  AppHarness app;
  // The lock stays set to the end of the test, which keeps the window open so that each later
  // entry is taken over.
  app.setBool(kIoLockWord, true);
  app.setInt("CNFG_DRIVER.DRIVER_DMDS.SEL_7", 7);
  app.setInt(kSel + "4", 2);  // a single-coil HP2 valve on the same slot: an earlier pair
  app.setInt(kSel + "5", 7);
  runPasses(app, kR160, 2);
  // Two pairs write slot 7: the HP2 valve's code 12 comes first and the trip throttle's 14
  // replaces it. The enable still follows from the HP2 selection.
  EXPECT_EQ(app.getInt(kDmds + "7"), 14);
  EXPECT_TRUE(app.getBool(kEnables + "7")) << "named by the HP2 valve";

  app.setInt(kSel + "4", 8);  // the HP2 valve on servo controller 1, whose analog backup is slot 7
  app.setInt(kSel + "5", 12);
  // Entry 13 makes slot 7 the backup of slot 12. That copy comes after the trip throttle's write,
  // so 12 now replaces 14.
  app.setInt(kSel + "13", 7);
  runPasses(app, kR160, 3);
  EXPECT_EQ(app.getInt(kDmds + "12"), 12);
  EXPECT_EQ(app.getInt(kDmds + "7"), 12) << "the later pair copies the controller's code";

  app.setInt(kSel + "4", 1);
  // Selectors 0 and 20 lie just outside slots 1 to 19 and must write nothing.
  for (int sel : {0, 20}) {
    app.setInt("CNFG_DRIVER.DRIVER_DMDS.SEL_7", sel);
    runPasses(app, kR160, 3);
    // The check starts at slot 3 because slot 2 still carries the default HP demand. Entries 5 and
    // 13 still hold 12 and 7, so a 1 in those slots also shows that an unused HP2 valve ignores
    // them.
    for (int k = 3; k <= 19; ++k) EXPECT_EQ(app.getInt(kDmds + std::to_string(k)), 1) << "slot " << k << " sel " << sel;
  }
}

TEST(DriverConfig, AKindOutsideTheListClearsTheFlagsAndKeepsTheLastCode) {
  AppHarness app;
  app.setBool(kIoLockWord, true);
  // These passes establish a valid kind and its code 2 first; without them there would be no
  // earlier code to keep.
  runPasses(app, kR160, 2);
  app.setInt(kSel + "1", 9);  // only a stored file can hold it: the entry's range ends at 8
  runPasses(app, kR160, 2);
  for (int k = 1; k <= 7; ++k) EXPECT_FALSE(app.getBool("CNFG_DRIVER.HPACT_TYPE.B_OUT_" + std::to_string(k))) << k;
  // The selection holds its last output when no kind matches, so slot 2 goes on receiving code 2
  // although all seven kind flags are off.
  EXPECT_EQ(app.getInt("CNFG_DRIVER.HP_A_SEL.I_MUX_N_1"), 2);
  EXPECT_EQ(app.getInt(kDmds + "2"), 2);
}

}  // namespace
