// A servo position controller's configuration block: the demand its driver function selects, the
// forced demand the service commands move while the HP valve is being stroked, and the shut-down
// request with the healthy contact's latch.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/application/app_clock.h"
#include "tests/application/contacts.h"
#include "tests/application/held_values.h"
#include "tests/application/servo_controllers.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;
using namespace servos;

constexpr float kSelected = 50.0f;  // the HP valve demand DRX11's function 2 selects

// DRX11 on the HP valve demand, held at 50 %, in a commissioned unit that may stroke its valve.
struct Drx11 {
  AppHarness app;
  HeldValues held{app};
  const std::string ub = configSheet(11);
  const std::string demand = pinVariable("CNFG_DRX.DRX11.DRVR_DMD_OUT");
  const std::string forcing = pinVariable("CNFG_DRX.DRX11.FRC_ACTIVE");
  Drx11() {
    commissionSpeeds(app);  // a configuration error would end the stroke
    setStartMode(app, 2);
    enterDriverConfig(app, {{1, 1}, {2, 1}});  // no HP actuator, so no drive is missing
    pastConfigWindow(app);
    app.setInt("CNFG_DRX.CNFG_FUNC.LIST_1", 2);
    held.hold("ACT_MUX.DRVR_SEL.LIST_1", kSelected);
    runPasses(app, kR160, 2);
  }
  // Stroking started as the commissioning engineer starts it; true once the 10 ms block forces.
  bool stroke() {
    if (!startStroking(app)) return false;
    for (int n = 0; n < 20 && !app.getBool(forcing); ++n) runPasses(app, kR10, 1);
    return app.getBool(forcing);
  }
  void command(int k, bool on) { serviceWrite(app, ub, "COMMANDS.IN_" + std::to_string(k), on); }
  float setPoint() { return app.getReal(ub + ".FORCE_SETPT.RAMP"); }
};

// The forced demand moving at the default 1 %/s: one step of 0.01 a pass, in float32.
float raisedFor(int passes) {
  float value = 0.0f;
  for (int n = 0; n < passes; ++n) value = std::fmaf(1.0f, 0.01f, value);
  return value;
}

// Stroking replaces the selected demand by the forced one, 0 at first; a raise held for 10 s takes
// it to 10 % and stops in the pass of the release; the end of stroking gives the selected demand
// back in the pass it is seen, with the set point down to 0.
TEST(DrxDemandForcing, HeldRaiseTakesTheForcedDemandToTenPercentAndTheEndOfStrokingGivesItBack) {
  Drx11 d;
  EXPECT_EQ(d.app.getReal(d.demand), kSelected);
  EXPECT_FALSE(d.app.getBool(d.forcing));
  ASSERT_TRUE(d.stroke());
  EXPECT_EQ(d.app.getReal(d.demand), 0.0f);

  d.command(1, true);
  runPasses(d.app, kR10, 1000);
  const float raised = d.app.getReal(d.demand);
  EXPECT_EQ(raised, raisedFor(1000));
  EXPECT_NEAR(raised, 10.0f, 1e-3f);
  d.command(1, false);
  runPasses(d.app, kR10, 1);
  EXPECT_EQ(d.app.getReal(d.demand), raised) << "no step in the pass of the release";
  runPasses(d.app, kR10, 50);
  EXPECT_EQ(d.app.getReal(d.demand), raised);

  d.app.setBool("IFACE_IN_VLV.HP_STRK_DISBL.IN", true);
  int passes = 0;
  for (; passes < 40 && d.app.getBool(d.ub + ".FRC_ENBL_NAME.B_NAME"); ++passes) runPasses(d.app, kR10, 1);
  ASSERT_LT(passes, 40);
  EXPECT_FALSE(d.app.getBool(d.forcing));
  EXPECT_EQ(d.app.getReal(d.demand), kSelected) << "back on the selected demand in the same pass";
  EXPECT_EQ(d.setPoint(), 0.0f);
}

// Go-to-maximum, written once, climbs at 1 %/s to exactly 100, ends one pass after its arrival,
// and the set point holds there.
TEST(DrxDemandForcing, GoToMaximumReachesExactlyOneHundredAndHolds) {
  Drx11 d;
  ASSERT_TRUE(d.stroke());
  d.command(3, true);
  runPasses(d.app, kR10, 1);
  d.command(3, false);
  int passes = 1;
  for (; passes < 12000 && d.setPoint() != 100.0f; ++passes) runPasses(d.app, kR10, 1);
  EXPECT_EQ(passes, steppedRampPasses(1.0f, 0.0f, 100.0f, 0.01f));
  EXPECT_EQ(d.app.getReal(d.demand), 100.0f);
  EXPECT_TRUE(d.app.getBool(d.ub + ".FORCE_SETPT.P_LIM_2"));
  EXPECT_TRUE(d.app.getBool(d.ub + ".FRC_RSE.B_ACTION")) << "the arrival ends the action a pass late";
  runPasses(d.app, kR10, 1);
  EXPECT_FALSE(d.app.getBool(d.ub + ".FRC_RSE.B_ACTION"));
  runPasses(d.app, kR10, 100);
  EXPECT_EQ(d.app.getReal(d.demand), 100.0f);
}

// Without stroking a raise or a go-to leaves the selected demand and the set point alone.
TEST(DrxDemandForcing, WithoutStrokingCommandsLeaveTheSelectedDemand) {
  Drx11 d;
  for (int k : {1, 3}) {
    SCOPED_TRACE(k);
    d.command(k, true);
    runPasses(d.app, kR10, 100);
    d.command(k, false);
    EXPECT_EQ(d.app.getReal(d.demand), kSelected);
    EXPECT_EQ(d.setPoint(), 0.0f);
  }
}

// The healthy contact opened for one pass shuts the controller down until the control's reset,
// and latches entry 12 of its fault list; the turbine's own shutdown is switched off here.
TEST(DrxDemandForcing, AHealthyContactOpenForOnePassShutsDownUntilTheReset) {
  AppHarness app;
  app.setBool("CNFG_CAN1.ANY_SD.CTRL", true);  // the CAN drivers' shutdown fixed at NO = 0
  pastConfigWindow(app);
  useController(app, 11, true);
  contacts::setContact(app, 83, true);  // "DRX11 is Healthy"
  runPasses(app, kR160, 1);
  resetControl(app);
  const std::string sd = pinVariable("CNFG_DRX.DRX11.DRVR_SD_OR");
  const std::string faults = statusSheet(11) + ".DRVR_FAULTS";
  ASSERT_FALSE(app.getBool(sd));
  ASSERT_FALSE(app.getBool(faults + ".LATCH1"));

  const int channel = contacts::channelOf(app, 83);
  contacts::setLevel(app, channel, false);
  runPasses(app, kR10, 1);
  contacts::setLevel(app, channel, true);
  EXPECT_TRUE(app.getBool(sd));
  EXPECT_EQ(passesWith(app, kR10, 300, sd), 300) << "held after the contact closed";
  EXPECT_TRUE(app.getBool(faults + ".SEL_12"));
  EXPECT_EQ(app.getInt(faults + ".FIRST_ALM"), 12);
  EXPECT_TRUE(app.getBool("DRX11.FAULT_SUM.B_NAME"));

  resetControl(app);
  EXPECT_FALSE(app.getBool(sd));
  EXPECT_FALSE(app.getBool(faults + ".SEL_12"));
  EXPECT_FALSE(app.getBool("DRX11.FAULT_SUM.B_NAME"));
}

// The manual request and the CAN drivers' shutdown switch reach the request without a latch.
TEST(DrxDemandForcing, ManualRequestAndShutdownSwitchFollowTheirInputs) {
  const struct {
    bool manual, switchOn, fixedValue, request;
  } cases[] = {{false, true, false, false}, {true, true, false, true}, {false, true, true, true}};
  AppHarness app;
  pastConfigWindow(app);
  for (int n = 11; n <= 14; ++n) contacts::setContact(app, n + 72, true);
  runPasses(app, kR160, 1);
  resetControl(app);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.manual << c.switchOn << c.fixedValue);
    app.setBool("CNFG_CAN1.ANY_SD.CTRL", c.switchOn);
    app.setBool("CNFG_CAN1.ANY_SD.NO", c.fixedValue);
    for (int n = 11; n <= 14; ++n) app.setBool(pinVariable("CNFG_DRX." + sheet(n) + ".DRVR_SD_IN_2"), c.manual);
    runPasses(app, kR10, 1);
    for (int n = 11; n <= 14; ++n) EXPECT_EQ(app.getBool(pinVariable("CNFG_DRX." + sheet(n) + ".DRVR_SD_OR")), c.request) << n;
  }
}

}  // namespace
