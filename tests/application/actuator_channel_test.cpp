// The actuator channels of sheet CNFG_ACT at sheet level: their instance numbers and size, the
// driver and readout functions and the hardware range sampled only inside the configuration window,
// and the 10 ms half's span and shutdown as the configuration and the coil faults set them. The
// driver configuration is entered in the configuration window the I/O lock opens.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "data/vartables.h"
#include "tests/application/app_clock.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

std::string pin(int output, const std::string& name) {
  return pinVariable("CNFG_ACT.ACT_0" + std::to_string(output) + "." + name);
}

// One variable more than the delivered application's channel has: the raise is gated by stroking
// before it cancels a lower (RSE_FRC), so a raise standing when stroking ends does not keep the set
// point where it was forced.
TEST(ActuatorChannelTables, TheTwoInstancesHaveTheirNumbersAnd261VariablesEach) {
  for (const auto& [instance, sheet] : {std::pair{"CNFG_ACT.ACT_01", "_ub8"}, std::pair{"CNFG_ACT.ACT_02", "_ub9"}}) {
    ASSERT_EQ(instanceSheet(instance), sheet);
    const DbugHdrEntry* h = sheetHeader(sheet);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->last - h->first + 1, 261) << instance;
  }
}

struct ActuatorChannel : ::testing::Test {
  AppHarness app;
  // The configuration window as the commissioning engineer uses it: the I/O lock held while the
  // channels sample, then released and its 2 s hold (and the power-up window) waited out, and the
  // 10 ms half seeing the result.
  void window() { driverConfig({}); }
  void windowClosed() {
    holdConfigWindow(app, false);
    runPasses(app, kR160, 2);
  }
  // Valve driver entries (CNFG_DRIVER.TYPE_DRVR_SEL.IN_k, k and value), taken in a window.
  void driverConfig(const std::vector<std::pair<int, int>>& entries) {
    enterDriverConfig(app, entries);
    windowClosed();
  }
  std::string text(const std::string& name) { return app.getText(pin(1, name)); }
};

// The HP actuator kind (entry 1) gives output 1 (entry 2 = 2) its driver function; the trip and
// throttle valve takes an output through its own selector. An RX-4 analog demand's function 16
// lies past the list and is taken as its last entry.
TEST_F(ActuatorChannel, TheDriverFunctionIsSampledWithinItsListOnlyInsideTheWindow) {
  const struct {
    int hpKind, ttvOutput, taken;
    const char* text;
  } cases[] = {
      {2, 0, 2, "HP Valve Demand"},
      {2, 2, 14, "Trip/Throttle Valve (TTV) Demand"},
      {6, 0, 15, "Spare_15"},
      {1, 0, 1, "---Not Used---"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.taken);
    app.setInt("CNFG_DRIVER.DRIVER_DMDS.SEL_7", c.ttvOutput);
    app.setInt("CNFG_DRIVER.DRIVER_ENABLES.SEL_7", c.ttvOutput);
    driverConfig({{1, c.hpKind}, {2, 2}});
    EXPECT_EQ(app.getInt(pin(1, "FUNCT_INT_OUT")), c.taken);
    EXPECT_EQ(text("FUNCT_STRG_OUT"), c.text);
    EXPECT_EQ(app.getBool(pin(1, "ENABLED")), c.taken > 1);
  }
  driverConfig({{1, 3}});
  EXPECT_TRUE(app.getBool(pin(1, "HP_COILA_EQ")));
  app.setInt("CNFG_DRIVER.TYPE_DRVR_SEL.IN_1", 2);
  runPasses(app, kR160, 4);
  EXPECT_EQ(app.getInt(pin(1, "FUNCT_INT_OUT")), 3) << "an entry outside the window is not taken";
  EXPECT_EQ(text("FUNCT_STRG_OUT"), "HP Dual Coil A Vlv Dmd");
}

TEST_F(ActuatorChannel, AReadoutChannelShowsTheReadoutTextAndCountsAsUsedOnceEntered) {
  driverConfig({{2, 1}});  // no valve on output 1
  app.setInt(pin(1, "FUNCT_C"), 2);
  runPasses(app, kR160, 1);
  EXPECT_TRUE(app.getBool(pin(1, "ENABLED")));
  EXPECT_EQ(text("FUNCT_STRG_OUT"), "Actual Shaft Speed");
  EXPECT_EQ(app.getInt(pin(1, "FUNCT_INT_OUT")), 1) << "the function in use waits for the window";
  window();
  EXPECT_EQ(app.getInt(pin(1, "FUNCT_INT_OUT")), 2);

  // The readout follows the analog outputs' signal list.
  setTurbineSpeed(app, 37.5f);
  runPasses(app, kR10, 1);
  EXPECT_EQ(app.getReal(pin(1, "DEMAND_OUT")), 37.5f);
  app.setInt(pin(1, "FUNCT_C"), 19);
  runPasses(app, kR160, 1);
  EXPECT_EQ(text("FUNCT_STRG_OUT"), "HP Valve Demand RO");
}

// The stored range keeps its initial 1 until the first sample (the power-up window's), which
// takes the entered "4-20 ma Range"; a change shows only after the next window, with the other
// range's limits.
TEST_F(ActuatorChannel, TheRangeAndItsMilliampLimitsFollowTheSample) {
  EXPECT_EQ(app.getInt("_ub8.ACT_RANGE_SEL.TUNE"), 1);
  windowClosed();
  EXPECT_EQ(app.getInt(pin(1, "RANGE_OUT")), 0);
  EXPECT_EQ(app.getReal(pin(1, "MA_0_OUT")), 4.0f);
  EXPECT_EQ(app.getReal(pin(1, "MA_100_OUT")), 20.0f);

  app.setInt(pin(1, "RANGE_C"), 2);
  runPasses(app, kR160, 3);
  EXPECT_EQ(app.getInt(pin(1, "RANGE_OUT")), 0);
  window();
  EXPECT_EQ(app.getInt(pin(1, "RANGE_OUT")), 1);
  EXPECT_EQ(app.getReal(pin(1, "MA_0_OUT")), 0.0f);
  EXPECT_EQ(app.getReal(pin(1, "MA_100_OUT")), 200.0f);
}

// HP coil A and B on the two outputs: the healthy pair shares the span; a fault alarm of coil A
// shuts output 1 down from the next pass and gives output 2 the whole backup current at once and
// the full span from the next 160 ms pass on.
TEST_F(ActuatorChannel, ACoilFaultShutsItsOutputDownAndWidensThePartnersSpan) {
  setOption(app, "CNFG_OPERATE.CONFIG_B", 18, false);  // the trip leaves the drivers running
  driverConfig({{1, 3}, {2, 2}, {3, 3}});                // dual coil: A on output 1, B on output 2
  runPasses(app, kR160, 2);
  ASSERT_EQ(app.getReal(pin(2, "MA_0_OUT")), 2.0f);
  ASSERT_EQ(app.getReal(pin(2, "MA_100_OUT")), 18.0f);
  ASSERT_EQ(app.getReal(pin(2, "MA_BACKUP_OUT")), 1.0f);

  // Output 1's readback fault (its hardware block runs as nothing here), which the HP coil A role
  // of the dual-coil actuator takes.
  app.setBool("VORNTARN_IO.ACT_01.RB_SRC_FLT", true);
  const int alarmed = [&] {
    for (int n = 1; n <= 3; ++n) {
      runPasses(app, kR10, 1);
      if (app.getBool("ALARMS.ALM_130.B_ALARM")) return n;
    }
    return -1;
  }();
  ASSERT_GT(alarmed, 0);
  EXPECT_FALSE(app.getBool(pin(1, "SD_OUT")));
  runPasses(app, kR10, 1);
  EXPECT_TRUE(app.getBool(pin(1, "SD_OUT")));
  EXPECT_FALSE(app.getBool(pin(2, "SD_OUT")));
  EXPECT_EQ(app.getReal(pin(2, "MA_BACKUP_OUT")), 2.0f);
  runPasses(app, kR160, 2);
  EXPECT_EQ(app.getReal(pin(2, "MA_0_OUT")), 4.0f);
  EXPECT_EQ(app.getReal(pin(2, "MA_100_OUT")), 20.0f);
}

// A raise still standing when stroking ends (a command lasts up to 60 s) does not keep the forcing
// set point where it was forced: the end of stroking takes it to 0, and the next stroke starts the
// HP valve demand from 0, not from the old forced position.
TEST_F(ActuatorChannel, EndOfStrokingLowersTheSetPointWhileARaiseStands) {
  commissionSpeeds(app);  // a configuration error would end the stroke
  setStartMode(app, 2);
  const std::string ub = instanceSheet("CNFG_ACT.ACT_01");
  const std::string setPoint = ub + ".FORCE_SETPT.RAMP";
  app.setReal("CNFG_ACT.ACT_FORCE_RATE.TUNE", 10.0f);
  for (const int raise : {3, 1}) {  // go to maximum, raise while held
    SCOPED_TRACE(raise);
    const std::string command = "COMMANDS.IN_" + std::to_string(raise);
    ASSERT_TRUE(startStroking(app));
    serviceWrite(app, ub, command, true);
    runPasses(app, kR160, 20);
    ASSERT_GT(app.getReal(setPoint), 20.0f);

    app.setBool("IFACE_IN_VLV.HP_STRK_DISBL.IN", true);
    runPasses(app, kR160, 2);
    ASSERT_FALSE(app.getBool("HP_DRIVER.STRK_LTCH.LATCH_R"));
    EXPECT_EQ(app.getReal(setPoint), 0.0f);

    app.setBool("IFACE_IN_VLV.HP_STRK_DISBL.IN", false);
    runPasses(app, kR160, 10);
    serviceWrite(app, ub, command, false);
    runPasses(app, kR160, 10);
    EXPECT_EQ(app.getReal(setPoint), 0.0f);
    ASSERT_TRUE(startStroking(app));
    EXPECT_EQ(app.getReal("IFACE_OUT_VLV.HP_DMD.A_NAME"), 0.0f);
  }
}

}  // namespace
