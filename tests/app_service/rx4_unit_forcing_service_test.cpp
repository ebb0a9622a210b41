// Unit 3's demand as the service tool forces it and shuts the unit down: the forced demand starts at
// 0 in the pass that takes the enable, the held raise moves it at the start rate, and the selected
// demand comes back in the pass that ends forcing; the tool's service shutdown reaches the unit's
// shutdown command until the tool clears it.
#include <string>

#include "tests/app_service/commissioning.h"
#include "tests/application/app_clock.h"
#include "tests/application/speed_settings.h"
#include "tests/service/rig.h"

namespace {

using namespace appclock;

// A commissioned unit past the start-up with no shutdown standing: a unit that is not forced takes no demand while the
// turbine is shut down.
struct UnitThreeForcing : ::testing::Test {
  rig::Commissioning session;
  rig::Controller& c = session.c;

  void SetUp() override {
    commissionUnit(c.app);
    setPowerUpTrip(c.app, false);
    runPasses(c.app, kR160, 3);
    clearShutdowns(c.app);
    runPasses(c.app, kR160, 2);
    ASSERT_FALSE(c.app.getBool("SHUTDOWNS.ANY_SD.B_NAME"));
  }

  void write(const std::string& name, bool on) { session.write(name, on); }
  float read(const std::string& name) { return session.read(name); }
  float demand() { return read("RX4_DATA_N3.ACTUAL_DMD.A_SW"); }
  bool forcing() { return read("RX4_DATA_N3.DMD_FORCE.FORCEMODE_ENA") != 0.0f; }
};

TEST_F(UnitThreeForcing, TheForcedDemandStartsAtZeroRisesWhileRaisedAndGivesBackTheSignal) {
  // Forcing allowed by the inhibit's manual override; the unit's selected demand at 40 % (its
  // configuration selects no demand, so the selector keeps what it was given).
  write("RX4_DATA_N3.N3_FORCE_INH.CTRL", true);
  c.app.setReal("CNFG_RX4.FUNCT_NODE3.A_MUX_N_1", 40.0f);
  runPasses(c.app, kR160, 2);
  ASSERT_EQ(demand(), 40.0f);
  ASSERT_FALSE(forcing());

  write("RX4_DATA_N3.DMD_FORCE.QT_FORCE_EN", true);
  runPasses(c.app, kR10, 1);
  EXPECT_TRUE(forcing());
  EXPECT_EQ(demand(), 0.0f) << "the force set point, at 0 since the start";

  // 2.0 s of held raise at 5 %/s, 0.05 a pass in float32; the release stops it in its pass.
  write("RX4_DATA_N3.DMD_FORCE.QT_FORCE_RAISE", true);
  runPasses(c.app, kR10, 200);
  write("RX4_DATA_N3.DMD_FORCE.QT_FORCE_RAISE", false);
  runPasses(c.app, kR10, 1);
  const float raised = demand();
  EXPECT_NEAR(raised, 10.0f, 1e-4f);
  runPasses(c.app, kR10, 10);
  EXPECT_EQ(demand(), raised);
  EXPECT_EQ(read("RX4_DATA_N3.DMD_FORCE.FORCE_SETPT.RAMP"), raised);

  write("RX4_DATA_N3.DMD_FORCE.QT_FORCE_DIS", true);
  runPasses(c.app, kR10, 1);
  EXPECT_FALSE(forcing());
  EXPECT_EQ(demand(), 40.0f) << "the selected demand in the pass that ends forcing";
  runPasses(c.app, kR10, 1);
  EXPECT_EQ(read("RX4_DATA_N3.DMD_FORCE.FORCE_SETPT.RAMP"), 0.0f) << "the set point back at 0 for the next forcing";
}

// The service shutdown set and cleared by the tool's momentary commands; while it stands the unit's
// shutdown command is 1, with no shutdown of the turbine.
TEST_F(UnitThreeForcing, TheServiceShutdownHoldsFromItsCommandUntilItsClear) {
  runPasses(c.app, kR160, 2);
  ASSERT_EQ(read("RX4_DATA_N3.SD_ACT_OR.OR"), 0.0f);

  // The 10 ms group takes the 160 ms value from the next frame on.
  write("RX4_DATA_N3.QT_SD_CMD", true);
  runPasses(c.app, kR160, 2);
  EXPECT_EQ(read("RX4_DATA_N3.SERVICE_SD.B_ACTION"), 1.0f);
  EXPECT_EQ(read("RX4_DATA_N3.SD_ACT_OR.OR"), 1.0f);
  EXPECT_EQ(read("RX4_DATA_N3.N3_CALMODE.B_SW"), 1.0f) << "the unit strokes as in calibration";
  runPasses(c.app, kR160, 10);
  EXPECT_EQ(read("RX4_DATA_N3.SD_ACT_OR.OR"), 1.0f) << "held past the command's 1 s";
  EXPECT_EQ(read("RX4_DATA_N3.GUI_SD.IN_1"), 0.0f) << "the command lapsed";

  write("RX4_DATA_N3.QT_SD_CLR", true);
  runPasses(c.app, kR160, 2);
  EXPECT_EQ(read("RX4_DATA_N3.SERVICE_SD.B_ACTION"), 0.0f);
  EXPECT_EQ(read("RX4_DATA_N3.SD_ACT_OR.OR"), 0.0f);
}

}  // namespace
