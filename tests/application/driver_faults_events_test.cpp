// Sheets DRVR_FLTS, RX4_DATA_N1 .. N3, DRVR_EVENTS, DRVR_REDUN, DRVR_LP and DRVR_SCALE: the fault of
// the output behind each driver's analog demand, the CAN actuator units 1 to 3 treated as shut
// down, the HP and LP actuator fault events, the shutdown-free delay, the driver-shutdown commands
// for the CAN network and the self-powered actuator's release after a trip. The configuration and
// the faults of the other sheets are held where the test puts them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

std::string aoFault(int n) { return "CNFG_AO.AO_0" + std::to_string(n) + "_RDBK_FLT.AND"; }
std::string actFault(int n) { return "CNFG_ACT.ACT_0" + std::to_string(n) + "_FLT.AND"; }

// The fault each selection names: the drive selections of the servo controllers and units 1 to 4
// (1 .. 11: none, the two actuator channels, the six analog outputs, two remote outputs), and the
// trip-and-throttle valve's channel numbers of unit 9 (1 .. 9: the analog outputs, the actuator
// channels, none). "" where the selection names no fault.
std::string driveFault(int s) {
  if (s == 2 || s == 3) return actFault(s - 1);
  if (s >= 4 && s <= 9) return aoFault(s - 3);
  return "";
}
std::string ttvFault(int s) {
  if (s >= 1 && s <= 6) return aoFault(s);
  if (s == 7 || s == 8) return actFault(s - 6);
  return "";
}

struct Selection {
  std::string index, fault;
};

const std::vector<Selection>& driveSelections() {
  static const std::vector<Selection> all = [] {
    std::vector<Selection> v;
    for (int n = 11; n <= 14; ++n) {
      const std::string drx = "DRX" + std::to_string(n);
      v.push_back({"CNFG_DRIVER." + drx + "_AI_USE.I_SW", "DRVR_FLTS." + drx + "_BKUP_AI_FLT.B_NAME"});
    }
    for (int n = 1; n <= 3; ++n) {
      const std::string u = std::to_string(n);
      v.push_back({"CNFG_DRIVER.RX4_" + u + "_AI_USE.I_SW", "DRVR_FLTS.NODE" + u + "_BKUP_AI_FLT.B_NAME"});
      v.push_back({"CNFG_DRIVER.RX4_" + u + "_AIP_USE.I_SW", "DRVR_FLTS.NODE" + u + "_PRIM_AI_FLT.B_NAME"});
    }
    return v;
  }();
  return all;
}
const std::vector<Selection> kTtvSelections = {{"DRVR_FLTS.TTV_DMD1.I_SW", "DRVR_FLTS.NODE9_BKUP_AI_FLT.B_NAME"},
                                               {"DRVR_FLTS.TTV_DMD2.I_SW", "DRVR_FLTS.NODE9_PRIM_AI_FLT.B_NAME"}};

struct DriverFaults : ::testing::Test {
  AppHarness app;
  HeldValues held{app};
  // Every output's fault at once, or only the one named.
  void faults(bool on, const std::string& only = "") {
    for (int n = 1; n <= 6; ++n) held.hold(aoFault(n), on || aoFault(n) == only);
    for (int n = 1; n <= 2; ++n) held.hold(actFault(n), on || actFault(n) == only);
  }
  void select(const std::vector<Selection>& selections, int s) {
    for (const Selection& sel : selections) held.hold(sel.index, std::int32_t{s});
  }
  // The selections are 160 ms values; the 10 ms pieces take them at the next frame.
  void settle() { runPasses(app, kR160, 2); }
};

// Each selection follows the fault of the output it names and no other; a selection without an
// output of its own reads 0 whatever faults stand.
TEST_F(DriverFaults, EachSelectionFollowsTheFaultOfTheOutputItNames) {
  const struct {
    const std::vector<Selection>& selections;
    int count;
    std::string (*fault)(int);
  } tables[] = {{driveSelections(), 11, driveFault}, {kTtvSelections, 9, ttvFault}};
  for (const auto& t : tables) {
    for (int s = 1; s <= t.count; ++s) {
      select(t.selections, s);
      const std::string own = t.fault(s);
      faults(own.empty(), own);
      settle();
      for (const Selection& sel : t.selections)
        EXPECT_EQ(app.getBool(sel.fault), !own.empty()) << sel.index << " = " << s << " faulted";
      faults(false, own == aoFault(1) ? aoFault(2) : aoFault(1));  // another output's fault
      settle();
      for (const Selection& sel : t.selections) EXPECT_FALSE(app.getBool(sel.fault)) << sel.index << " = " << s;
    }
  }
}

// A selection outside the table keeps the fault it last read.
TEST_F(DriverFaults, ASelectionOutsideTheTableKeepsTheLastFault) {
  const struct {
    const std::vector<Selection>& selections;
    int faulted;
    std::vector<int> outside;
  } tables[] = {{driveSelections(), 5, {0, 12, -1}}, {kTtvSelections, 7, {0, 10}}};
  for (const auto& t : tables) {
    select(t.selections, t.faulted);
    faults(true);
    settle();
    for (const Selection& sel : t.selections) ASSERT_TRUE(app.getBool(sel.fault)) << sel.index;
    for (int s : t.outside) {
      select(t.selections, s);
      settle();  // the index reaches the 10 ms pieces before the faults go
      faults(false);
      settle();
      for (const Selection& sel : t.selections) EXPECT_TRUE(app.getBool(sel.fault)) << sel.index << " = " << s;
    }
    select(t.selections, 1);
    settle();
  }
}

// CAN actuator units 1 to 3 treated as shut down: a shutdown the unit reports over a good link, its
// health input lost where it is used and enabled, its CAN demand lost with no usable analog
// backup, or, on a unit with an analog primary demand, both analog demands unusable. The backup
// rides on analog output 2 (selection 5), the primary on analog output 3 (selection 6).
TEST_F(DriverFaults, CanUnitsOneToThreeAreShutDownWhenTheySaySoOrHaveNoUsableDemandLeft) {
  const struct Case {
    const char* what;
    std::int32_t status = 0;
    bool commFault = false, healthy = true, healthUsed = false, healthShutdown = true, canDemand = false,
         backup = false, primary = false, backupFault = false, primaryFault = false;
    bool shutDown = false;
  } cases[] = {
      {.what = "nothing wrong"},
      {.what = "status bit 0 over a good link", .status = 0x01, .shutDown = true},
      {.what = "status bit 3 over a good link", .status = 0x08, .shutDown = true},
      {.what = "status bits 4 to 7 alone", .status = 0xF0},
      {.what = "status bit 0 over a lost link, backup healthy",
       .status = 0x01, .commFault = true, .canDemand = true, .backup = true},
      {.what = "status bit 0 over a lost link, no backup",
       .status = 0x01, .commFault = true, .canDemand = true, .shutDown = true},
      {.what = "link lost without a CAN demand", .commFault = true},
      {.what = "health input lost", .healthy = false, .healthUsed = true, .shutDown = true},
      {.what = "health input lost, not wired", .healthy = false},
      {.what = "health input lost, its shutdown disabled", .healthy = false, .healthUsed = true, .healthShutdown = false},
      {.what = "CAN demand lost, backup faulted",
       .commFault = true, .canDemand = true, .backup = true, .backupFault = true, .shutDown = true},
      {.what = "primary faulted, backup healthy", .backup = true, .primary = true, .primaryFault = true},
      {.what = "primary and backup faulted",
       .backup = true, .primary = true, .backupFault = true, .primaryFault = true, .shutDown = true},
      {.what = "primary faulted, no backup", .primary = true, .primaryFault = true, .shutDown = true},
      {.what = "both faulted, no primary configured", .backup = true, .backupFault = true, .primaryFault = true},
  };
  for (int unit = 1; unit <= 3; ++unit) {
    const std::string n = std::to_string(unit), ub = "_ub" + std::to_string(163 + unit);
    const std::string sheet = "RX4_DATA_N" + n;
    held.hold("CNFG_DRIVER.RX4_" + n + "_AI_USE.I_SW", std::int32_t{5});
    held.hold("CNFG_DRIVER.RX4_" + n + "_AIP_USE.I_SW", std::int32_t{6});
    for (const Case& c : cases) {
      SCOPED_TRACE(sheet + ": " + c.what);
      held.hold(ub + ".ID2416.IOUT", c.status);
      held.hold(ub + ".COMM_FLT_USE.AND", c.commFault);
      held.hold("BI_MUX.RX4_NODE" + n + "_HEALTHY.B_NAME", c.healthy);
      held.hold("BI_MUX.NODE" + n + "_DI_USED.B_NAME", c.healthUsed);
      app.setBool(sheet + ".DI_HEALTH.IN_3", c.healthShutdown);
      held.hold("CNFG_RX4.N" + n + "_CANDMD.B_NAME", c.canDemand);
      held.hold("CNFG_RX4.N" + n + "_ANABCKUP.B_NAME", c.backup);
      held.hold("CNFG_RX4.N" + n + "_ANAPRIM.B_NAME", c.primary);
      held.hold(aoFault(2), c.backupFault);
      held.hold(aoFault(3), c.primaryFault);
      settle();
      EXPECT_EQ(app.getBool(sheet + ".CAN_OK.NOT"), !c.commFault);
      EXPECT_EQ(app.getBool(sheet + ".RX4_IS_SD.B_NAME"), c.shutDown);
    }
    held.hold(ub + ".ID2416.IOUT", std::int32_t{0});
    held.hold(ub + ".COMM_FLT_USE.AND", false);
  }
  held.hold("_ub167.COMM_FLT_USE.AND", true);
  settle();
  EXPECT_FALSE(app.getBool("RX4_DATA_N4.CAN_OK.NOT")) << "unit 4's link";
}

// --- Actuator fault events ------------------------------------------------------------------------

// One side's event: the actuator kinds with the faults that make each kind's condition, the
// driver-shutdown command that blanks it, and the single-coil alarm with its option.
struct Kind {
  const char* flag;
  std::vector<const char*> faults;  // all of them needed
};
struct Side {
  const char* name;
  const char* event;
  const char* driverShutdown;
  const char* singleCoilAlarm;
  const char* noFaultShutdown;
  Kind kinds[6];
};
const Side kSides[] = {
    {"HP",
     "DRVR_EVENTS.HP_FLT.AND",
     "DRVR_SCALE.SDDRV_HP.B_NAME",
     "DRVR_EVENTS.HP_SINGLCOIL_FLT.AND",
     "DRVR_EVENTS.NOT1.NOT",
     {{"CNFG_DRIVER.HP_SINGL_COIL.B_NAME", {"ACT_MUX.HP_A_FLT.B_NAME"}},
      {"CNFG_DRIVER.HP_DUAL_COIL.B_NAME", {"ALARMS.ALM_130.B_ALARM", "ALARMS.ALM_131.B_ALARM"}},
      {"CNFG_DRIVER.HP_REDUND_ACT.B_NAME", {"ALARMS.ALM_041.B_ALARM", "DRVR_EVENTS.SD_HP_B.IN"}},
      {"CNFG_DRIVER.RX4_HP.OR", {"ACT_MUX.HP_A_FLT.B_NAME"}},
      {"CNFG_DRIVER.HP_ON_DRX.B_NAME", {"ACT_MUX.HP_A_FLT.B_NAME"}},
      {"CNFG_DRIVER.HP_ON_QX_7.B_NAME", {"DRVR_EVENTS.QX_A_FLT.OR", "DRVR_EVENTS.QX_B_FLT.OR"}}}},
    {"LP",
     "DRVR_EVENTS.LP_FLT.AND",
     "DRVR_SCALE.SDDRV_LP.B_NAME",
     "DRVR_EVENTS.LP_SINGLCOIL_FLT.AND",
     "DRVR_EVENTS.NOTSD_LP.NOT",
     {{"CNFG_DRIVER.LP_SINGL_COIL.B_NAME", {"ACT_MUX.LP_A_FLT.B_NAME"}},
      {"CNFG_DRIVER.LP_DUAL_COIL.B_NAME", {"ALARMS.ALM_134.B_ALARM", "ALARMS.ALM_135.B_ALARM"}},
      {"CNFG_DRIVER.LP_REDUND_ACT.B_NAME", {"DRVR_EVENTS.SD_LP_A.IN", "ALARMS.ALM_137.B_ALARM"}},
      {"CNFG_DRIVER.RX4_LP.OR", {"ACT_MUX.LP_A_FLT.B_NAME"}},
      {"CNFG_DRIVER.LP_ON_DRX.B_NAME", {"ACT_MUX.LP_A_FLT.B_NAME"}},
      {"CNFG_DRIVER.LP_ON_QX_7.B_NAME", {"DRVR_EVENTS.LPAFLT.OR", "DRVR_EVENTS.LPBFLT.OR"}}}},
};

struct ActuatorEvents : ::testing::Test {
  AppHarness app;
  HeldValues held{app};
  ActuatorEvents() {
    for (const Side& side : kSides) {
      held.hold(side.driverShutdown, false);
      for (const Kind& k : side.kinds) {
        held.hold(k.flag, false);
        for (const char* f : k.faults) held.hold(f, false);
      }
    }
  }
  // The kind flags and fault-shutdown options are 160 ms values: the 10 ms pieces take them at the
  // next frame.
  void kind(const Side& side, const Kind* on) {
    for (const Kind& k : side.kinds) held.hold(k.flag, &k == on);
    runPasses(app, kR160, 2);
  }
};

// Each kind of actuator raises its side's event with all of its faults, not with one of two, and
// not while another kind is configured.
TEST_F(ActuatorEvents, EachKindRaisesTheEventWithItsOwnFaults) {
  for (const Side& side : kSides) {
    for (const Kind& k : side.kinds) {
      SCOPED_TRACE(std::string(side.name) + " " + k.flag);
      for (const char* f : k.faults) held.hold(f, true);
      kind(side, nullptr);
      runPasses(app, kR10, 1);
      EXPECT_FALSE(app.getBool(side.event)) << "another kind";
      kind(side, &k);
      runPasses(app, kR10, 1);
      EXPECT_TRUE(app.getBool(side.event));
      if (k.faults.size() == 2) {
        for (const char* f : k.faults) {
          held.hold(f, false);
          runPasses(app, kR10, 1);
          EXPECT_FALSE(app.getBool(side.event)) << "without " << f;
          held.hold(f, true);
        }
      }
      for (const char* f : k.faults) held.hold(f, false);
      runPasses(app, kR10, 1);
      EXPECT_FALSE(app.getBool(side.event));
    }
    kind(side, nullptr);
  }
}

// A driver-shutdown command of one pass blanks the event for that pass and the 2.0 s after it,
// counted in 10 ms passes as the delay adds them in float32. The shutdown logic's unit delay takes
// the event of each pass for the next.
TEST_F(ActuatorEvents, ADriverShutdownBlanksTheEventForTwoSecondsAfterIt) {
  for (const Side& side : kSides) {
    SCOPED_TRACE(side.name);
    const Kind& single = side.kinds[0];
    kind(side, &single);
    held.hold(single.faults[0], true);
    runPasses(app, kR10, 2);
    ASSERT_TRUE(app.getBool(side.event));

    held.hold(side.driverShutdown, true);
    runPasses(app, kR10, 1);
    held.hold(side.driverShutdown, false);
    const std::string staged = std::string("SD_LOGIC.") + side.name + "_FLT_Z.ZMINUS1_B";
    int blank = 1;
    EXPECT_FALSE(app.getBool(side.event));
    for (int n = 0; n < 400 && !app.getBool(side.event); ++n) {
      runPasses(app, kR10, 1);
      if (!app.getBool(side.event)) ++blank;
      EXPECT_EQ(app.getBool(staged), app.getBool(side.event));
    }
    EXPECT_EQ(blank, 1 + timerPasses(2.0f, 0.01f));
    EXPECT_TRUE(app.getBool(side.event));

    held.hold(single.faults[0], false);
    kind(side, nullptr);
  }
}

// A single coil's driver fault raises the alarm-only event only without the fault shutdown; the
// event for the shutdown logic rises either way.
TEST_F(ActuatorEvents, ASingleCoilFaultIsAnAlarmOnlyWithoutTheFaultShutdown) {
  for (const Side& side : kSides) {
    const Kind& single = side.kinds[0];
    kind(side, &single);
    held.hold(single.faults[0], true);
    for (bool faultShutdown : {false, true}) {
      SCOPED_TRACE(std::string(side.name) + (faultShutdown ? " with" : " without") + " the fault shutdown");
      held.hold(side.noFaultShutdown, !faultShutdown);
      runPasses(app, kR160, 2);
      EXPECT_TRUE(app.getBool(side.event));
      EXPECT_EQ(app.getBool(side.singleCoilAlarm), !faultShutdown);
    }
    held.hold(single.faults[0], false);
    kind(side, nullptr);
  }
  held.hold("ACT_MUX.LP2_FAULT.B_NAME", true);
  held.hold("CNFG_DRIVER.LP2_USED.B_NAME", true);
  for (bool faultShutdown : {false, true}) {
    held.hold("DRVR_EVENTS.NOTSD_LP2.NOT", !faultShutdown);
    runPasses(app, kR160, 2);
    EXPECT_EQ(app.getBool("DRVR_EVENTS.LP2_SINGLCOIL_FLT.AND"), !faultShutdown);
  }
}

// --- Shutdown-free delay and the CAN network's driver-shutdown commands --------------------------

// The redundant actuators' health inputs count once the unit has been free of shutdowns for the
// tunable delay, and no longer from the pass a shutdown stands.
TEST(DriverRedundancy, TheShutdownFreeDelayRisesAfterItsTimeAndFallsAtOnce) {
  AppHarness app;
  HeldValues held(app);
  EXPECT_EQ(app.getReal("DRVR_REDUN.NO_SD.DLY_TIME"), 3.5f);
  for (float delay : {3.5f, 0.2f}) {
    SCOPED_TRACE(delay);
    app.setReal("DRVR_REDUN.NO_SD.DLY_TIME", delay);
    held.hold("SHUTDOWNS.NOT_SD.NOT", true);
    int waited = 0;
    for (runPasses(app, kR10, 1); !app.getBool("DRVR_REDUN.NO_SD.DELAY") && waited < 1000; runPasses(app, kR10, 1))
      ++waited;
    EXPECT_EQ(waited, timerPasses(delay, 0.01f));
    held.hold("SHUTDOWNS.NOT_SD.NOT", false);
    runPasses(app, kR10, 1);
    EXPECT_FALSE(app.getBool("DRVR_REDUN.NO_SD.DELAY"));
  }
}

// Entries 2 and 3 of the CAN network's driver-shutdown list follow the drivers' shutdown, never in
// calibration mode; the LP one only while its tunable lets it through.
TEST(DriverRedundancy, TheCanDriverShutdownCommandsAreGatedByCalibrationMode) {
  const struct {
    bool shutdown, calibration, lpGate;
    bool redundant, lp;
  } cases[] = {
      {false, false, true, false, false}, {true, false, true, true, true},   {true, true, true, false, false},
      {true, false, false, true, false},  {false, true, false, false, false},
  };
  AppHarness app;
  HeldValues held(app);
  EXPECT_TRUE(app.getBool("DRVR_LP.SD_DRV_AND.IN_2"));
  for (const auto& c : cases) {
    held.hold("DRVR_SCALE.SD_DRV.AND", c.shutdown);
    held.hold("CALMODE.CALMODE.B_NAME", c.calibration);
    app.setBool("DRVR_LP.SD_DRV_AND.IN_2", c.lpGate);
    runPasses(app, kR160, 2);
    EXPECT_EQ(app.getBool("DRVR_REDUN.N_SD_DRVB.AND"), c.redundant) << c.shutdown << c.calibration << c.lpGate;
    EXPECT_EQ(app.getBool("DRVR_LP.SDDRV.B_NAME"), c.lp) << c.shutdown << c.calibration << c.lpGate;
  }
}

// --- Self-powered actuator release ----------------------------------------------------------------

// The speed level, 20 % of minimum governor 3000 rpm (just below 600 rpm in float32), with 10 % of
// it as hysteresis above: set at the level or below, cleared once the speed is more than the band
// above it, held in between.
TEST(SelfPoweredRelease, TheSpeedLevelHasItsHysteresisAboveIt) {
  AppHarness app;
  commissionUnit(app);
  HeldValues held(app);
  runPasses(app, kR160, 2);
  const float level = app.getReal("DRVR_SCALE.SLF_PWR_PCT.MULTIPLY");
  const float band = -app.getReal("DRVR_SCALE.SLF_PWR_HYST.MULTIPLY");
  EXPECT_NEAR(level, 600.0f, 1e-3f);
  EXPECT_NEAR(band, 60.0f, 1e-4f);
  const struct {
    float rpm;
    bool below;
  } steps[] = {{level + 100.0f, false}, {level, true},         {level + band - 0.1f, true},
               {level + band + 0.1f, false}, {level + 30.0f, false}, {level, true}};
  for (const auto& s : steps) {
    held.hold("MPU.TURB_SPD.A_NAME", s.rpm);
    runPasses(app, kR10, 1);
    EXPECT_EQ(app.getBool("DRVR_SCALE.SLF_PWR_SPD.A_COMPARE"), s.below) << s.rpm;
  }
}

// After a trip the actuator is released once the shutdown has stood for its delay with the turbine
// coasted down; after an overspeed trip it never is.
TEST(SelfPoweredRelease, ReleasedAfterTheDelayButNeverAfterAnOverspeed) {
  AppHarness app;
  commissionUnit(app);
  setPowerUpTrip(app, false);
  app.setInt("IFACE_IN_VLV.SELFPWR_TDLY.IN", 5);
  runPasses(app, kR10, 250);  // past the power-up pulse
  clearShutdowns(app);
  runPasses(app, kR160, 2);
  ASSERT_FALSE(app.getBool("IFACE_IN_VLV.ANY_SD.B_NAME"));
  ASSERT_EQ(app.getReal("DRVR_SCALE.SLF_PWR_DLY_A.OUT_1"), 5.0f);

  app.setBool("SHUTDOWNS.TUNABLE_TRIP.IN", true);
  for (int n = 0; n < 50 && !app.getBool("IFACE_IN_VLV.ANY_SD.B_NAME"); ++n) runPasses(app, kR10, 1);
  ASSERT_TRUE(app.getBool("IFACE_IN_VLV.ANY_SD.B_NAME"));
  int waited = 0;
  for (; !app.getBool("DRVR_SCALE.SLF_PWR_GO.AND") && waited < 1000; runPasses(app, kR10, 1)) ++waited;
  EXPECT_EQ(waited, timerPasses(5.0f, 0.01f));
  app.setBool("SHUTDOWNS.TUNABLE_TRIP.IN", false);
  clearShutdowns(app);
  runPasses(app, kR10, 2);
  ASSERT_FALSE(app.getBool("DRVR_SCALE.SLF_PWR_GO.AND"));

  for (int n = 0; n < 200 && app.getBool("RESET.RESET.B_NAME"); ++n) runPasses(app, kR10, 1);
  runPasses(app, kR80, 2);  // the end of the reset reaches the 10 ms shutdown list
  setCommissionedSpeed(app, 4000.0f);  // above the 3900 rpm trip
  runPasses(app, kR10, 5);
  setCommissionedSpeed(app, 0.0f);
  ASSERT_TRUE(app.getBool("SHUTDOWNS.SD_03.B_ALARM"));
  EXPECT_EQ(passesWith(app, kR10, 1500, "DRVR_SCALE.SLF_PWR_GO.AND"), 0);
  EXPECT_TRUE(app.getBool("DRVR_SCALE.DELAY.DELAY")) << "the delay has passed";
  EXPECT_TRUE(app.getBool("DRVR_SCALE.SLF_PWR_SPD.A_COMPARE")) << "and the turbine stands";
  EXPECT_TRUE(app.getBool("SHUTDOWNS.SD_03.B_ALARM"));
  EXPECT_FALSE(app.getBool("SHUTDOWNS.SD_04.B_ALARM"));
  EXPECT_FALSE(app.getBool("SHUTDOWNS.SD_37.B_ALARM"));
}

}  // namespace
