// Unit 1's demand forcing: the service commands, each held at most 60 s; the enable and disable of
// forcing under the forcing inhibit; the force set point the commands move and the demand that
// follows it while forcing and returns to the selected demand when forcing ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

const std::string kInstance = "RX4_DATA_N1.DMD_FORCE";
const std::string kSignal = "CNFG_RX4.FUNCT_NODE1.A_MUX_N_1";

// Unit 1 with its selected demand and a value entered beforehand, past the start-up (every group
// has run, the start-up lowering of the set point is over), forcing switched on by a momentary
// enable command.
struct Forced {
  AppHarness app;
  const std::string ub = instanceSheet(kInstance);
  const std::string demand = pinVariable(kInstance + ".DMD_OUT");
  const std::string forcing = pinVariable(kInstance + ".FORCEMODE_ENA");
  explicit Forced(float signal, float entered = 0.0f) {
    app.setReal(kSignal, signal);
    runPasses(app, kR160, 4);
    app.setReal(ub + ".ENTR_SETPT.TUNE", entered);
    command(6, true);
    runPasses(app, kR10, 1);
    command(6, false);
  }
  void command(int k, bool on) { serviceWrite(app, ub, "COMMANDS.IN_" + std::to_string(k), on); }
  float setPoint() { return app.getReal(ub + ".FORCE_SETPT.RAMP"); }
};

// The block's variables: its settings, the pulse times that are fixed fold into the code. Two more
// than the delivered application's block has: the raise is gated by forcing before it cancels a
// lower (RSE_FRC), so a raise standing when forcing ends does not keep the set point at the forced
// value; and the selected demand is held at 0 % in simulation (SIM_HOLD), so the simulated loop does
// not move the unit's valve.
TEST(Rx4DemandForce, SeventySixVariablesWithSevenCommandsAndAFixedDisable) {
  AppHarness app;
  const std::string ub = instanceSheet(kInstance);
  const DbugHdrEntry* sheet = sheetHeader(ub);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->last - sheet->first + 1, 76);
  int commands = 0;
  for (int k = sheet->first; k <= sheet->last; ++k)
    commands += std::string(_dbug_var[k].name).rfind("COMMANDS.IN_", 0) == 0;
  EXPECT_EQ(commands, 7);
  EXPECT_FALSE(app.getBool(ub + ".FRC_DIS.IN_3"));
}

// A written command lasts 60 s counted in 0.01 s steps; then output and input drop together.
TEST(Rx4DemandForce, HeldEnableCommandDropsWithItsInputAfterSixtySeconds) {
  AppHarness app;
  const std::string ub = instanceSheet(kInstance);
  runPasses(app, kR10, 5);
  serviceWrite(app, ub, "COMMANDS.IN_6", true);
  const int held = timerPasses(60.0f, 0.01f);
  EXPECT_EQ(passesWith(app, kR10, held + 50, ub + ".COMMANDS.OUT_6"), held);
  EXPECT_FALSE(app.getBool(ub + ".COMMANDS.IN_6")) << "the input is cleared with the output";
  EXPECT_FALSE(app.getBool(ub + ".FRC_EN.AND"));
  EXPECT_TRUE(app.getBool(ub + ".FRC_ENBL.LATCH_R")) << "forcing outlasts the command that started it";
}

// The inhibit (taken from the unit's 160 ms forcing inhibit) blocks the enable and forces the disable.
TEST(Rx4DemandForce, InhibitBlocksEnableAndForcesDisableWhateverTheCommands) {
  const struct {
    bool inhibit, enable, disable, fixedDisable, frcEn, frcDis;
  } cases[] = {
      {false, true, false, false, true, false}, {false, false, true, false, false, true},
      {false, false, false, true, false, true}, {false, false, false, false, false, false},
      {true, true, false, false, false, true},  {true, true, true, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.inhibit << c.enable << c.disable << c.fixedDisable);
    AppHarness app;
    const std::string ub = instanceSheet(kInstance);
    app.setBool("RX4_DATA_N1.N1_FORCE_INH.CTRL", true);  // the manual override of the inhibit
    app.setBool("RX4_DATA_N1.N1_FORCE_INH.NO", c.inhibit);
    runPasses(app, kR160, 2);
    serviceWrite(app, ub, "COMMANDS.IN_6", c.enable);
    serviceWrite(app, ub, "COMMANDS.IN_7", c.disable);
    app.setBool(ub + ".FRC_DIS.IN_3", c.fixedDisable);
    runPasses(app, kR10, 1);
    EXPECT_EQ(app.getBool(ub + ".FORCE_FINH.B_NAME"), c.inhibit);
    EXPECT_EQ(app.getBool(ub + ".FRC_EN.AND"), c.frcEn);
    EXPECT_EQ(app.getBool(ub + ".FRC_DIS.OR"), c.frcDis);
  }
}

// Forcing replaces the demand by the set point (0 at first); a held raise moves it at the force rate
// and stops in the pass of the release; the disable gives the demand back and lowers the set point.
TEST(Rx4DemandForce, HeldRaiseMovesTheForcedDemandAndTheDisableGivesItBack) {
  Forced f(20.0f);
  EXPECT_TRUE(f.app.getBool(f.forcing));
  EXPECT_EQ(f.app.getReal(f.demand), 0.0f);

  f.command(1, true);
  runPasses(f.app, kR10, 200);  // 2 s at 5 %/s
  const float released = f.setPoint();
  EXPECT_NEAR(released, 10.0f, 1e-4f);
  f.command(1, false);
  runPasses(f.app, kR10, 1);
  EXPECT_EQ(f.setPoint(), released) << "no step in the pass of the release";
  runPasses(f.app, kR10, 50);
  EXPECT_EQ(f.setPoint(), released);
  EXPECT_EQ(f.app.getReal(f.demand), released);

  f.command(7, true);
  runPasses(f.app, kR10, 1);
  EXPECT_FALSE(f.app.getBool(f.forcing));
  EXPECT_EQ(f.app.getReal(f.demand), 20.0f) << "back on the selected demand in the same pass";
  EXPECT_EQ(f.setPoint(), 0.0f);
}

// While the controller simulates the plant the unit is sent 0 % in place of its selected demand,
// and the demand again once the simulation ends.
TEST(Rx4DemandForce, InSimulationTheUnitIsSentZeroPercent) {
  AppHarness app;
  const std::string demand = pinVariable(kInstance + ".DMD_OUT");
  app.setReal(kSignal, 20.0f);
  runPasses(app, kR160, 4);
  ASSERT_EQ(app.getReal(demand), 20.0f);
  // Simulation is entered while the power-up trip holds the unit shut down, as on a bench.
  app.setInt("IFACE_MODE.LOCAL_LVL.IN_2", 0);  // no display logged in: simulation permitted
  appclock::serviceWrite(app, "SPEED_SIM", "INTERNAL_SIM.IN_1");
  runPasses(app, kR80, 20);  // past the command's 1 s hold
  ASSERT_TRUE(app.getBool("SPEED_SIM.ENA_SIM.B_ACTION"));
  EXPECT_EQ(app.getReal(demand), 0.0f);
  appclock::serviceWrite(app, "SPEED_SIM", "INTERNAL_SIM.IN_2");  // simulation off
  runPasses(app, kR80, 20);
  ASSERT_FALSE(app.getBool("SPEED_SIM.ENA_SIM.B_ACTION"));
  EXPECT_EQ(app.getReal(demand), 20.0f);
}

// Go-to takes the entered value (reset to 0 by the enable), runs there and ends one pass after its
// arrival; lower-to-0 then runs down at the force rate.
TEST(Rx4DemandForce, GoToRunsToTheEnteredValueAndLowerRunsToZero) {
  Forced f(20.0f, 30.0f);
  EXPECT_EQ(f.app.getReal(f.ub + ".ENTR_SETPT.TUNE"), 0.0f);
  f.app.setReal(f.ub + ".ENTR_SETPT.TUNE", 42.5f);
  f.command(5, true);
  int passes = 0;
  for (; passes < 2000 && f.setPoint() != 42.5f; ++passes) runPasses(f.app, kR10, 1);
  f.command(5, false);
  // 851 steps of 0.05 in float32, one pass late: the arrival flag of the pass before the command
  // (set point and captured value both 0) still stands and resets the go-to once.
  EXPECT_EQ(passes, 852);
  EXPECT_TRUE(f.app.getBool(f.ub + ".FORCE_SETPT.P_LIM_3"));
  EXPECT_TRUE(f.app.getBool(f.ub + ".GOTO_CMD.B_ACTION"));
  runPasses(f.app, kR10, 1);
  EXPECT_FALSE(f.app.getBool(f.ub + ".GOTO_CMD.B_ACTION"));

  f.command(4, true);
  runPasses(f.app, kR10, 100);
  EXPECT_NEAR(f.setPoint(), 37.5f, 1e-3f);
  EXPECT_TRUE(f.app.getBool(f.ub + ".FORCE_SETPT.MOVING_DN"));
  for (int n = 0; n < 800 && f.setPoint() != 0.0f; ++n) runPasses(f.app, kR10, 1);
  EXPECT_EQ(f.setPoint(), 0.0f);
  EXPECT_EQ(f.app.getReal(f.demand), 0.0f);
  EXPECT_TRUE(f.app.getBool(f.ub + ".FRC_LWR.B_ACTION")) << "the arrival ends the lower a pass late";
  runPasses(f.app, kR10, 1);
  EXPECT_FALSE(f.app.getBool(f.ub + ".FRC_LWR.B_ACTION"));
}

// A raise arriving while a lower runs stops both; the set point holds until one command is
// withdrawn, and the other then moves it.
TEST(Rx4DemandForce, RaiseAndLowerTogetherHoldTheSetPointUntilOneIsWithdrawn) {
  Forced f(20.0f);
  f.command(1, true);
  runPasses(f.app, kR10, 200);
  f.command(1, false);
  f.command(4, true);
  runPasses(f.app, kR10, 20);
  ASSERT_TRUE(f.app.getBool(f.ub + ".FRC_LWR.B_ACTION"));
  const float lowered = f.setPoint();
  ASSERT_LT(lowered, 10.0f);

  f.command(3, true);
  for (int n = 0; n < 50; ++n) {
    runPasses(f.app, kR10, 1);
    ASSERT_FALSE(f.app.getBool(f.ub + ".FRC_LWR.B_ACTION")) << "pass " << n;
    ASSERT_FALSE(f.app.getBool(f.ub + ".FRC_RSE.B_ACTION")) << "pass " << n;
    ASSERT_EQ(f.setPoint(), lowered) << "pass " << n;
  }
  f.command(4, false);
  runPasses(f.app, kR10, 1);
  EXPECT_TRUE(f.app.getBool(f.ub + ".FRC_RSE.B_ACTION"));
  EXPECT_NEAR(f.setPoint(), lowered + 0.05f, 1e-5f);
}

// A raise or a lower given while the go-to runs cancels the go-to in its first pass; the go-to of
// the pass before still holds the new movement off once, so it takes over a pass later.
TEST(Rx4DemandForce, ARaiseOrLowerCancelsARunningGoTo) {
  const struct {
    int command, position;
  } cases[] = {{1, 2}, {2, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    Forced f(20.0f);
    f.app.setReal(f.ub + ".ENTR_SETPT.TUNE", 50.0f);
    f.command(5, true);
    runPasses(f.app, kR10, 100);
    ASSERT_TRUE(f.app.getBool(f.ub + ".GOTO_CMD.B_ACTION"));
    ASSERT_GT(f.setPoint(), 4.0f);
    f.command(c.command, true);
    runPasses(f.app, kR10, 1);
    EXPECT_FALSE(f.app.getBool(f.ub + ".GOTO_CMD.B_ACTION"));
    EXPECT_EQ(f.app.getInt(f.ub + ".FORCE_SETPT.POS_SEL"), 0);
    runPasses(f.app, kR10, 1);
    EXPECT_EQ(f.app.getInt(f.ub + ".FORCE_SETPT.POS_SEL"), c.position);
  }
}

// The inhibit rising while forced ends forcing in the pass it arrives, whatever the forced value.
TEST(Rx4DemandForce, InhibitEndsForcingInThePassItArrives) {
  Forced f(20.0f);
  f.command(3, true);
  runPasses(f.app, kR10, 300);
  ASSERT_GT(f.app.getReal(f.demand), 14.0f);
  f.app.setBool("RX4_DATA_N1.N1_FORCE_INH.CTRL", true);
  f.app.setBool("RX4_DATA_N1.N1_FORCE_INH.NO", true);
  for (int n = 0; n < 40 && !f.app.getBool(f.ub + ".FORCE_FINH.B_NAME"); ++n) runPasses(f.app, kR10, 1);
  ASSERT_TRUE(f.app.getBool(f.ub + ".FORCE_FINH.B_NAME"));
  EXPECT_FALSE(f.app.getBool(f.forcing));
  EXPECT_EQ(f.app.getReal(f.demand), 20.0f);
}

// A raise still standing when forcing ends (a command lasts up to 60 s) does not keep the set point
// at the forced value: it is 0 by the pass after the disable, and a later enable starts the unit's
// demand from 0, not from the old forced position.
TEST(Rx4DemandForce, EndOfForcingLowersTheSetPointWhileARaiseStands) {
  const int raises[] = {3, 1};  // raise to 100, raise while held
  for (const int raise : raises) {
    SCOPED_TRACE(raise);
    Forced f(20.0f);
    f.command(raise, true);
    runPasses(f.app, kR10, 300);
    ASSERT_GT(f.setPoint(), 14.0f);
    f.command(7, true);
    runPasses(f.app, kR10, 2);
    EXPECT_FALSE(f.app.getBool(f.forcing));
    EXPECT_EQ(f.setPoint(), 0.0f);
    EXPECT_EQ(f.app.getReal(f.demand), 20.0f);

    f.command(7, false);
    runPasses(f.app, kR10, 100);
    f.command(raise, false);
    runPasses(f.app, kR10, 100);
    EXPECT_EQ(f.setPoint(), 0.0f);
    f.command(6, true);
    runPasses(f.app, kR10, 1);
    EXPECT_TRUE(f.app.getBool(f.forcing));
    EXPECT_EQ(f.app.getReal(f.demand), 0.0f);
  }
}

// The entered value is held within 0 .. 110 once every group has run, and says so.
TEST(Rx4DemandForce, EnteredValueHeldWithinItsLimits) {
  const struct {
    float entered, held;
    bool limited;
  } cases[] = {{-5.0f, 0.0f, true}, {110.0f, 110.0f, true}, {50.0f, 50.0f, false}};
  AppHarness app;
  const std::string ub = instanceSheet(kInstance);
  runPasses(app, kR160, 2);
  // Every group has run, as the controller's groups report it; the harness leaves the word alone.
  struct AllGroupsRun {
    std::uint32_t saved = AllRgExecutedwMMM;
    AllGroupsRun() { AllRgExecutedwMMM = 1; }
    ~AllGroupsRun() { AllRgExecutedwMMM = saved; }
    AllGroupsRun(const AllGroupsRun&) = delete;
    AllGroupsRun& operator=(const AllGroupsRun&) = delete;
  } allRun;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entered);
    app.setReal(ub + ".ENTR_SETPT.TUNE", c.entered);
    runPasses(app, kR10, 1);
    EXPECT_EQ(app.getReal(ub + ".ENTR_SETPT.SAMP_TUNE"), c.held);
    EXPECT_EQ(app.getBool(ub + ".ENTR_SETPT.LIMITED"), c.limited);
  }
}

}  // namespace
