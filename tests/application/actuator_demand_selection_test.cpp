// Sheets ACT_MUX, DRVR_FLTS, DRVR_SCALE, DRVR_EVENTS and RX4_DATA_N4: the demand list the output
// drivers choose from, the fault of each valve-driver role taken from the output the driver
// configuration assigns to it, the coil demand split, the drivers' shutdown requests and CAN
// actuator unit 4 treated as shut down. The channels and the driver configuration are entered in
// the configuration window.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "data/appcode.h"
#include "tests/application/app_clock.h"
#include "tests/application/contacts.h"
#include "tests/application/held_values.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;
using namespace contacts;

// The fault signal of each drive selection 1 .. 19 that has one of its own ("" for none).
std::string faultSource(int selection) {
  if (selection == 2) return "CNFG_ACT.ACT_01_FLT_ANY.IN_3";
  if (selection == 3) return "CNFG_ACT.ACT_02_FLT_ANY.IN_3";
  if (selection >= 4 && selection <= 9) return "CNFG_AO.AO_0" + std::to_string(selection - 3) + "_VORN.RB_SRC_FLT";
  // A servo controller's fault summary is its fault list's latch, which override and no reset
  // leave as the test sets it (servoFaultsByHand).
  if (selection >= 12 && selection <= 15) return "_ub" + std::to_string(selection + 147) + ".DRVR_FAULTS.LATCH1";
  return "";
}

// The status word of CAN actuator unit 1 .. 4 (drive selections 16 .. 19): its bit 0 reports the
// unit shut down, which counts while the link is good, as it is for a unit not in use.
std::string unitStatus(int unit) { return "_ub" + std::to_string(163 + unit) + ".ID2416.IOUT"; }

// The analog outputs in use (function 2, taken while the configuration window was open), so that a
// readback fault of their hardware blocks counts.
void useAnalogOutputs(AppHarness& app) {
  for (int n = 1; n <= 6; ++n) app.setInt(pinVariable("CNFG_AO.AO_0" + std::to_string(n) + ".FUNCT_C"), 2);
  runPasses(app, kR160, 2);
}

// Both actuator channels in use (as readouts), so that a readback fault injected at their fault
// flag's spare input reaches their used-channel fault; the 10 ms half sees it after a 160 ms frame.
void useActuatorChannels(AppHarness& app) {
  app.setInt(pinVariable("CNFG_ACT.ACT_01.FUNCT_C"), 2);
  app.setInt(pinVariable("CNFG_ACT.ACT_02.FUNCT_C"), 2);
}

// The servo controllers' fault lists overridden, so that no entry of theirs latches and their
// summaries stand as the test sets them.
void servoFaultsByHand(AppHarness& app) {
  for (int ub = 159; ub <= 162; ++ub) app.setBool("_ub" + std::to_string(ub) + ".OVRD.IN_2", true);
}

// Every output's fault at once; the CAN units are shut down through a shutdown each reports.
void allFaults(AppHarness& app, bool on) {
  for (int s = 1; s <= 15; ++s)
    if (!faultSource(s).empty()) app.setBool(faultSource(s), on);
  for (int unit = 1; unit <= 4; ++unit) app.setInt(unitStatus(unit), on ? 1 : 0);
}

void oneFault(AppHarness& app, int selection) {
  allFaults(app, false);
  if (selection >= 16) {
    app.setInt(unitStatus(selection - 15), 1);
  } else if (!faultSource(selection).empty()) {
    app.setBool(faultSource(selection), true);
  }
}

// A valve-driver role: its fault, the valve-kind entry and a kind that needs the role, and the
// entry of its drive selection. The LP roles count only where a steam map splits the demand.
struct Role {
  const char* fault;
  int kindEntry, kind, selectionEntry;
};
constexpr Role kHpA{"ACT_MUX.HP_A_FLT.B_NAME", 1, 2, 2}, kHpB{"ACT_MUX.HP_B_FLT.B_NAME", 1, 3, 3},
    kHp2{"ACT_MUX.HP2_FAULT.B_NAME", 4, 2, 5}, kLpA{"ACT_MUX.LP_A_FLT.B_NAME", 6, 2, 7},
    kLpB{"ACT_MUX.LP_B_FLT.B_NAME", 6, 3, 8}, kLp2{"ACT_MUX.LP2_FAULT.B_NAME", 9, 2, 10};

// The role's drive selection, entered in the configuration window with the kind that needs it.
void configure(AppHarness& app, const Role& r, int selection) {
  setTurbineType(app, 1);
  enterDriverConfig(app, {{r.kindEntry, r.kind}, {r.selectionEntry, selection}});
}

TEST(ActuatorRoleFaults, EachRoleReadsTheFaultOfTheOutputItsSelectionNames) {
  AppHarness app;
  servoFaultsByHand(app);
  useActuatorChannels(app);
  useAnalogOutputs(app);
  for (const Role& r : {kHpA, kHpB, kHp2, kLpA, kLpB, kLp2}) {
    for (int s = 1; s <= 19; ++s) {
      SCOPED_TRACE(::testing::Message() << r.fault << " selection " << s);
      configure(app, r, s);
      const bool own = s != 1 && s != 10 && s != 11;
      oneFault(app, s);
      if (!own) allFaults(app, true);  // no output of its own: nothing reaches the role
      runPasses(app, kR10, 1);
      EXPECT_EQ(app.getBool(r.fault), own);
      allFaults(app, false);
      runPasses(app, kR10, 1);
      EXPECT_FALSE(app.getBool(r.fault));
    }
    configure(app, r, 1);
  }
  // The two copies of the HP2 and LP2 roles.
  configure(app, kHp2, 4);
  configure(app, kLp2, 4);
  app.setBool("CNFG_AO.AO_01_VORN.RB_SRC_FLT", true);
  runPasses(app, kR10, 1);
  EXPECT_TRUE(app.getBool("ACT_MUX.HP2_FLT_ACTOUT.B_NAME"));
  EXPECT_TRUE(app.getBool("ACT_MUX.LP2_FLT_ACTOUT.B_NAME"));
}

TEST(ActuatorRoleFaults, ASelectionOutsideTheListHoldsTheLastFault) {
  AppHarness app;
  useActuatorChannels(app);
  configure(app, kHpB, 2);
  app.setBool("CNFG_ACT.ACT_01_FLT_ANY.IN_3", true);
  runPasses(app, kR10, 1);
  ASSERT_TRUE(app.getBool("ACT_MUX.HP_B_FLT.B_NAME"));
  for (int s : {20, 0}) {  // beyond what the service tool accepts, as a damaged stored entry
    configure(app, kHpB, s);
    app.setBool("CNFG_ACT.ACT_01_FLT_ANY.IN_3", false);
    runPasses(app, kR10, 3);
    EXPECT_TRUE(app.getBool("ACT_MUX.HP_B_FLT.B_NAME")) << s;
  }
}

// HP A and HP B both on actuator channel 1, a dual-coil HP actuator.
struct HpCoilOnChannelOne : ::testing::Test {
  AppHarness app;
  void SetUp() override {
    useActuatorChannels(app);
    enterDriverConfig(app, {{1, 3}, {2, 2}, {3, 2}});
    ASSERT_TRUE(app.getBool("CNFG_DRIVER.HP_DUAL_COIL.B_NAME"));
    ASSERT_FALSE(app.getBool("ALARMS.ALM_130.B_ALARM"));
  }
};

TEST_F(HpCoilOnChannelOne, AReadbackFaultRaisesTheRoleFaultAndTheCoilAlarmInTheSamePass) {
  app.setBool("CNFG_ACT.ACT_01_FLT_ANY.IN_3", true);
  runPasses(app, kR10, 1);
  EXPECT_TRUE(app.getBool("ACT_MUX.HP_A_FLT.B_NAME"));
  EXPECT_TRUE(app.getBool("DRVR_EVENTS.HP_COIL_A_FLT.AND"));
  EXPECT_TRUE(app.getBool("ALARMS.ALM_130.B_ALARM"));
  EXPECT_TRUE(app.getBool("ALARMS.ALM_131.B_ALARM"));
  // No redundant actuators and no health input: no actuator event unless the fault counts alone.
  EXPECT_FALSE(app.getBool("DRVR_EVENTS.HP_A_FLT.B_SW"));
  enterDriverConfig(app, {{1, 7}});  // a QX-7 actuator
  ASSERT_TRUE(app.getBool("CNFG_DRIVER.HP_ON_QX_7.B_NAME"));
  EXPECT_TRUE(app.getBool("DRVR_EVENTS.HP_A_FLT.B_SW"));
  EXPECT_TRUE(app.getBool("DRVR_EVENTS.HP_B_FLT.B_SW"));
}

TEST_F(HpCoilOnChannelOne, TheSimulatorsFaultDisableClearsOnlyTheHpARole) {
  app.setBool("SPEED_SIM.ENA_SIM.B_ACTION", true);
  runPasses(app, kR160, 2);
  ASSERT_FALSE(app.getBool("SPEED_SIM.ACTFLTS_DIS.NOT"));
  app.setBool("CNFG_ACT.ACT_01_FLT_ANY.IN_3", true);
  runPasses(app, kR10, 1);
  EXPECT_FALSE(app.getBool("ACT_MUX.HP_A_FLT.B_NAME"));
  EXPECT_FALSE(app.getBool("ALARMS.ALM_130.B_ALARM"));
  EXPECT_TRUE(app.getBool("ACT_MUX.HP_B_FLT.B_NAME"));
}

// A unit ready to stroke with the driver entries given, channel 1 of function f1 and channel 2 of
// f2, each a driver or a readout; a configuration error would end the stroke.
void strokeTheChannels(AppHarness& app, int turbineType, const std::vector<std::pair<int, int>>& drivers,
                       int f1, int f2, bool channelOneDrives, bool channelTwoDrives) {
  commissionSpeeds(app);
  setStartMode(app, 2);
  if (turbineType != 0) setTurbineType(app, turbineType);
  enterDriverConfig(app, drivers);
  ASSERT_EQ(app.getBool("_ub8.DRVR_ENA.B_NAME"), channelOneDrives);
  ASSERT_EQ(app.getBool("_ub9.DRVR_ENA.B_NAME"), channelTwoDrives);
  ASSERT_EQ(app.getInt(pinVariable("CNFG_ACT.ACT_01.FUNCT_INT_OUT")), f1);
  ASSERT_EQ(app.getInt(pinVariable("CNFG_ACT.ACT_02.FUNCT_INT_OUT")), f2);
  ASSERT_TRUE(startStroking(app));
}

// Output n of the forcing set points carries the set point of the actuator channel driving the
// valve function n; a function outside 1 .. 13 forces nothing. Both channels are valve drivers
// here, as the driver configuration assigns them: a readout channel's number belongs to the
// readout list and forces no output (below), so readouts cannot stand in for valve functions. Two
// drivers never share a function, so channel 2's win of a tie is not reached from outside.
TEST(ActuatorDemandList, ForcingSetPointsGoToTheOutputOfEachChannelsFunction) {
  const struct {
    const char* what;
    std::vector<std::pair<int, int>> drivers;  // driver entries
    int ttvOutput;                             // the trip-and-throttle valve's output (0: none)
    int turbineType;
    int f1, f2;
    int out30, out40;  // the outputs showing channel 1's 30 % and channel 2's 40 % (0: none)
  } cases[] = {
      {"HP valve on 1, second HP valve on 2", {{4, 2}, {5, 3}}, 0, 0, 2, 12, 2, 12},
      // The HP valve on analog output 1; a steam map needs the LP valve.
      {"LP valve on 1, second LP valve on 2", {{2, 4}, {6, 2}, {7, 2}, {9, 2}, {10, 3}}, 0, 1, 7, 13, 7, 13},
      // No HP valve fitted (kind 1) leaves its output function 1; the trip-and-throttle valve's 14
      // has no forcing output.
      {"no HP valve on 1, trip-and-throttle valve on 2", {{1, 1}}, 3, 0, 1, 14, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AppHarness app;
    app.setInt("CNFG_DRIVER.DRIVER_DMDS.SEL_7", c.ttvOutput);
    app.setInt("CNFG_DRIVER.DRIVER_ENABLES.SEL_7", c.ttvOutput);
    ASSERT_NO_FATAL_FAILURE(strokeTheChannels(app, c.turbineType, c.drivers, c.f1, c.f2, true, true));
    ASSERT_TRUE(forceSetPoint(app, "CNFG_ACT.ACT_01", 30.0f));
    ASSERT_TRUE(forceSetPoint(app, "CNFG_ACT.ACT_02", 40.0f));
    for (int k = 1; k <= 13; ++k) {
      const float expected = k == c.out40 ? 40.0f : k == c.out30 ? 30.0f : 0.0f;
      EXPECT_EQ(app.getReal("ACT_MUX.FRC_SEL.OUT_" + std::to_string(k)), expected) << k;
    }
  }
}

// An actuator channel that is no driver carries a readout function, numbered from another list:
// "Actual Shaft Speed" is 2 there as "HP Valve Demand" is among the driver functions, 12 and 7 are
// readouts as well as the second HP valve and the LP valve. Such a readout on channel 2 must
// neither take the stroke of the valve driven from channel 1 nor be able to move it when forced.
TEST(ActuatorDemandList, AReadoutChannelForcesNoValve) {
  const struct {
    const char* valve;
    int function;  // the valve's driver function, and channel 2's readout of the same number
    const char* stroke;  // the valve's demand while stroking
    std::vector<std::pair<int, int>> drivers;  // the driver entries that put the valve on channel 1
    int turbineType;
  } cases[] = {
      {"HP", 2, "HP_DRIVER.STRK_SW.A_SW", {}, 0},
      // The HP valve on analog output 1, the second HP valve (single coil) on channel 1.
      {"HP2", 12, "HP2_DRIVER.STRK_SW.A_SW", {{2, 4}, {4, 2}, {5, 2}}, 0},
      // The LP valve (single coil) on channel 1, which a steam map needs; the HP valve on analog
      // output 1.
      {"LP", 7, "LP_DRIVER.STRK_SW.A_SW", {{2, 4}, {6, 2}, {7, 2}}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.valve);
    AppHarness app;
    app.setInt(pinVariable("CNFG_ACT.ACT_02.FUNCT_C"), c.function);
    ASSERT_NO_FATAL_FAILURE(strokeTheChannels(app, c.turbineType, c.drivers, c.function, c.function, true, false));
    const std::string out = "ACT_MUX.FRC_SEL.OUT_" + std::to_string(c.function);
    ASSERT_TRUE(forceSetPoint(app, "CNFG_ACT.ACT_01", 42.0f));
    runPasses(app, kR160, 1);
    EXPECT_EQ(app.getReal(out), 42.0f) << "channel 1 strokes its own valve";
    EXPECT_EQ(app.getReal(c.stroke), 42.0f);
    ASSERT_TRUE(forceSetPoint(app, "CNFG_ACT.ACT_02", 80.0f));  // checking the readout's meter
    runPasses(app, kR160, 1);
    EXPECT_EQ(app.getReal(out), 42.0f) << "the readout moves no valve";
    EXPECT_EQ(app.getReal(c.stroke), 42.0f);
  }
}

// Channel 1 as a readout alike: with the HP valve on analog output 1, "Actual Shaft Speed" on
// channel 1 forced while stroking leaves the HP valve's stroke where it is.
TEST(ActuatorDemandList, AReadoutOnChannelOneForcesNoValveEither) {
  AppHarness app;
  app.setInt(pinVariable("CNFG_ACT.ACT_01.FUNCT_C"), 2);
  ASSERT_NO_FATAL_FAILURE(strokeTheChannels(app, 0, {{2, 4}}, 2, 1, false, false));
  ASSERT_TRUE(forceSetPoint(app, "CNFG_ACT.ACT_01", 80.0f));
  runPasses(app, kR160, 1);
  EXPECT_EQ(app.getReal("ACT_MUX.FRC_SEL.OUT_2"), 0.0f);
  EXPECT_EQ(app.getReal("HP_DRIVER.STRK_SW.A_SW"), 0.0f);
}

TEST(ActuatorDemandList, LpCoilsShareTheDemandUntilThePartnersAlarmStoodOnThePreviousPass) {
  AppHarness app;
  useActuatorChannels(app);
  configure(app, kLpB, 3);  // a dual-coil LP actuator, coil B on channel 2
  ASSERT_TRUE(app.getBool("CNFG_DRIVER.LP_DUAL_COIL.B_NAME"));
  HeldValues lpDemand(app);  // the fitted LP actuator's demand computed each pass: held instead
  lpDemand.hold("LP_DRIVER.LP.A_LIMITER", 60.0f);
  app.setReal("IFACE_OUT_VLV.HP_DMD.A_NAME", 0.0f);
  runPasses(app, kR10, 1);
  const std::vector<float> shared = {60.0f, 30.0f, 30.0f};
  for (int k = 0; k < 3; ++k) EXPECT_EQ(app.getReal("ACT_MUX.DRVR_SEL.LIST_" + std::to_string(k + 4)), shared[k]);
  EXPECT_EQ(app.getReal("ACT_MUX.DRVR_SEL.LIST_10"), 0.0f);

  app.setBool("CNFG_ACT.ACT_02_FLT_ANY.IN_3", true);  // LP coil B fails
  runPasses(app, kR10, 1);
  ASSERT_TRUE(app.getBool("ALARMS.ALM_135.B_ALARM"));
  EXPECT_EQ(app.getReal("IFACE_OUT_VLV.LP_DMD_COIL_A.A_NAME"), 30.0f) << "the alarm counts from the next pass";
  runPasses(app, kR10, 1);
  EXPECT_EQ(app.getReal("IFACE_OUT_VLV.LP_DMD_COIL_A.A_NAME"), 60.0f);
  EXPECT_EQ(app.getReal("IFACE_OUT_VLV.LP_DMD_COIL_B.A_NAME"), 30.0f);
  EXPECT_EQ(app.getReal("ACT_MUX.DRVR_SEL.LIST_5"), 60.0f);
}

// The drivers' shutdown requests follow the trip relay one pass late, never in calibration mode.
TEST(ActuatorDriverShutdown, ATripShutsTheDriversDownThePassAfterTheRelayOpens) {
  AppHarness app;
  commissionSpeeds(app);  // a configuration error would keep the unit tripped
  setStartMode(app, 2);
  useActuatorChannels(app);
  setPowerUpTrip(app, false);
  runPasses(app, kR10, 250);
  clearShutdowns(app);
  runPasses(app, kR160, 2);
  ASSERT_FALSE(app.getBool("SHUTDOWNS.SD_REL_SW.B_SW"));
  const char* requests[] = {"DRVR_SCALE.SDDRV_HP.B_NAME", "DRVR_SCALE.SDDRV_LP.B_NAME", "DRVR_SCALE.N_SD_DRVB.AND"};
  for (const char* r : requests) ASSERT_FALSE(app.getBool(r)) << r;

  app.setBool("SHUTDOWNS.TUNABLE_TRIP.IN", true);
  int n = 0;
  for (; n < 50 && !app.getBool("SHUTDOWNS.SD_REL_SW.B_SW"); ++n) runPasses(app, kR10, 1);
  ASSERT_TRUE(app.getBool("SHUTDOWNS.SD_REL_SW.B_SW"));
  for (const char* r : requests) EXPECT_FALSE(app.getBool(r)) << r;
  runPasses(app, kR10, 1);
  for (const char* r : requests) EXPECT_TRUE(app.getBool(r)) << r;

  // A warm start keeps the HP and LP drivers running (its release reaches the shutdown requests
  // through the 40 and 160 ms values of the pass).
  app.setBool("START.SD_WARM_ON.B_NAME", true);
  app.setBool("DRVR_SCALE.DISABL_SD.OR", true);
  _rg_movers[kR10][kR40]();
  _rg_movers[kR10][kR160]();
  app.runPiece(kR10, 18);
  EXPECT_FALSE(app.getBool("DRVR_SCALE.SDDRV_HP.B_NAME"));
  EXPECT_FALSE(app.getBool("DRVR_SCALE.SDDRV_LP.B_NAME"));
  EXPECT_TRUE(app.getBool("DRVR_SCALE.N_SD_DRVB.AND"));

  ASSERT_TRUE(setCalibrationMode(app, true));
  runPasses(app, kR160, 2);
  for (const char* r : requests) EXPECT_FALSE(app.getBool(r)) << r << " in calibration mode";
}

// CAN actuator unit 4 is treated as shut down when it reports a shutdown over a good link (a lost
// receive PDO of the unit in use loses the link), its health input is lost, or it has no usable
// demand left. Its backup analog demand rides on analog
// output 2 (selection 5) and its primary on analog output 3 (selection 6).
TEST(ActuatorUnitFour, ShutDownWhenItSaysSoOrHasNoUsableDemandLeft) {
  const struct {
    const char* what;
    bool reported, healthyInput, healthUsed, canDemand, backup, primary, canFailed, backupFlt, primaryFlt;
    bool shutDown;
  } cases[] = {
      {"reported over a good link", true, true, false, false, false, false, false, false, false, true},
      {"reported over a lost link", true, true, false, true, true, false, true, false, false, false},
      {"health input lost", false, false, true, false, false, false, false, false, false, true},
      {"health input not configured", false, false, false, false, false, false, false, false, false, false},
      {"CAN demand lost, no backup", false, true, false, true, false, false, true, false, false, true},
      {"CAN demand lost, backup healthy", false, true, false, true, true, false, true, false, false, false},
      {"CAN demand lost, backup faulted", false, true, false, true, true, false, true, true, false, true},
      {"primary faulted, backup healthy", false, true, false, false, true, true, false, false, true, false},
      {"primary and backup faulted", false, true, false, false, true, true, false, true, true, true},
      {"primary faulted, no backup", false, true, false, false, false, true, false, false, true, true},
  };
  AppHarness app;
  useActuatorChannels(app);
  useAnalogOutputs(app);
  enterDriverConfig(app, {{kHpA.selectionEntry, 19}, {20, 5}});  // entry 20: unit 4's backup analog slot
  HeldValues primary(app);  // unit 4's primary analog slot, as an enabled primary selection gives it
  primary.hold("CNFG_DRIVER.RX4_4_AIP_USE.I_SW", std::int32_t{6});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    app.setInt("_ub167.ID2416.IOUT", c.reported ? 1 : 0);
    // A remote node input routes the contact without counting it as used.
    removeContact(app, 104);
    app.setInt("CLVN_OUTS.ZN_BINS_FUN.LIST_1", c.healthUsed ? 0 : 104);
    app.setBool("CLVN_OUTS.ZN_BINS.LIST_1", c.healthyInput);
    if (c.healthUsed) setContact(app, 104, c.healthyInput);
    app.setBool("CNFG_RX4.CNFG_USED.LIST_4", c.canDemand);
    app.setBool("CNFG_RX4.CNFG_USED.LIST_8", c.backup);
    app.setBool("CNFG_RX4.CNFG_USED.LIST_12", c.primary);
    app.setBool("_ub167.RXPDO1.MSG_TO", c.canFailed);  // a lost receive PDO of the unit in use
    app.setBool("CNFG_AO.AO_02_VORN.RB_SRC_FLT", c.backupFlt);
    app.setBool("CNFG_AO.AO_03_VORN.RB_SRC_FLT", c.primaryFlt);
    // The unit in use reaches its 40 ms fault summary a frame later, and the 10 ms pieces after it.
    runPasses(app, kR160, 3);
    EXPECT_EQ(app.getBool("DRVR_FLTS.NODE4_BKUP_AI_FLT.B_NAME"), c.backupFlt);
    EXPECT_EQ(app.getBool("DRVR_FLTS.NODE4_PRIM_AI_FLT.B_NAME"), c.primaryFlt);
    EXPECT_EQ(app.getBool("RX4_DATA_N4.CAN_OK.NOT"), !c.canFailed);
    EXPECT_EQ(app.getBool("RX4_DATA_N4.RX4_IS_SD.B_NAME"), c.shutDown);
    EXPECT_EQ(app.getBool("ACT_MUX.HP_A_FLT.B_NAME"), c.shutDown) << "drive selection 19 reads it in the same pass";
  }
}

// The unit delays whose inputs the late actuator piece stages: each a 10 ms delay of its sheet.
TEST(ActuatorLateStaging, TheElevenDelaysAreTenMillisecondUnitDelays) {
  const char* const delays[] = {
      "ACCEL.LP_BRKR.ZMINUS1",          "MPU_OVRD.S_PWRACT_O.ZMINUS1_B", "ACCEL.MEM.ZMINUS1",
      "HP_DRIVER.LSS_SEL_5_Z.ZMINUS1_B", "SPEED_SIM.SPD_Z5.ZMINUS1",      "SD_LOGIC.PSHBTN_Z.ZMINUS1_B",
      "MPU_OVRD.NOT_SD_Z.ZMINUS1_B",    "SD_LOGIC.HP_FLT_Z.ZMINUS1_B",   "SD_LOGIC.HP2_FLT_Z.ZMINUS1_B",
      "SD_LOGIC.LP_FLT_Z.ZMINUS1_B",    "SD_LOGIC.LP2_FLT_Z.ZMINUS1_B",
  };
  for (const std::string name : delays) {
    const std::string sheet = name.substr(0, name.find('.'));
    const std::string var = name.substr(name.find('.') + 1);
    const DbugHdrEntry* h = sheetHeader(sheet);
    ASSERT_NE(h, nullptr) << sheet;
    std::string group = "none";
    for (int r = h->first; r <= h->last; ++r)
      if (var == _dbug_var[r].name) group = _dbug_var[r].rateGroup;
    EXPECT_EQ(group, "_R10") << name;
  }
}

// The shutdown logic reads the HP2 role fault through its delay: one pass after it is formed.
TEST(ActuatorLateStaging, TheShutdownLogicSeesTheHp2RoleFaultOnePassLate) {
  AppHarness app;
  useActuatorChannels(app);
  configure(app, kHp2, 2);
  app.setBool("CNFG_ACT.ACT_01_FLT_ANY.IN_3", true);
  for (int piece = 1; piece <= 30; ++piece) app.runPiece(kR10, piece);
  ASSERT_TRUE(app.getBool("ACT_MUX.HP2_FAULT.B_NAME"));
  EXPECT_FALSE(app.getBool("SD_LOGIC.HP2_FLT_Z.ZMINUS1_B"));
  runPasses(app, kR10, 1);
  EXPECT_TRUE(app.getBool("SD_LOGIC.HP2_FLT_Z.ZMINUS1_B"));
}

}  // namespace
