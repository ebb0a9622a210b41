// Sheets DRVR_FLTS and RX4_DATA_N1 .. N3: the fault of the output behind each driver's analog
// demand, and the CAN actuator units 1 to 3 treated as shut down. The configuration and the faults
// of the other sheets are held where the test puts them.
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

}  // namespace
