// Which controller is in control of the valves (sheet IN_CNTL_PID), the ratio limiter's exhaust
// priority, and the exhaust controller's breaker permissives, with the relay states that follow
// them. The select flags come from the valve-demand pieces, which run before these; the tests set
// them and run the selector pieces alone, as the 10 ms group does after the valve demand.
#include <gtest/gtest.h>

#include <string>

#include "tests/application/analog_inputs.h"
#include "tests/application/app_clock.h"
#include "tests/application/contacts.h"
#include "tests/application/held_values.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

constexpr int kModePieces[] = {33, 34, 35};

struct InControl : ::testing::Test {
  AppHarness app;
  void SetUp() override { runPasses(app, kR160, 2); }
  void pass() {
    for (int piece : kModePieces) app.runPiece(kR10, piece);
  }
  // The valve-demand selects: which input wins the speed-side and the HP select.
  void selects(int speedSide, int hp) {
    for (int k = 1; k <= 4; ++k) {
      app.setBool("HP_DRIVER.S_LSS.SEL_" + std::to_string(k), k == speedSide);
      app.setBool("HP_DRIVER.HP_LSS.SEL_" + std::to_string(k), k == hp);
    }
    // The auxiliary flag reads the valve module's copy, made with the select.
    app.setBool("IFACE_OUT_VLV.ACT_LSS_SEL_2.B_NAME", speedSide == 2);
  }
  // The passes out of `n` after which `flag` first reads 1 (0: never).
  int passesUntil(const std::string& flag, int n) {
    for (int k = 1; k <= n; ++k) {
      pass();
      if (app.getBool(flag)) return k;
    }
    return 0;
  }
};

// Off the ratio limiter a PID is in control 0.5 s after it wins the selects and loses it 0.5 s
// after it stops winning; a shorter win changes nothing.
TEST_F(InControl, OnAndOffDelaysOfTheSpeedAndAuxiliaryFlags) {
  const struct {
    int speedSide;
    const char* flag;
    const char* relayState;
  } cases[] = {
      {1, "IN_CNTL_PID.SPD_PID_CTRL.B_NAME", "BO_MUX.SEL_STATES.LIST_9"},
      {2, "BO_MUX.AUX_CTRL.B_NAME", "BO_MUX.SEL_STATES.LIST_27"},
  };
  const int delay = timerPasses(0.5f, 0.01f);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flag);
    app.setBool("IFACE_OUT_RATIO.ON_RATIO.B_NAME", false);
    selects(0, 0);
    for (int k = 0; k < 2 * delay; ++k) pass();
    ASSERT_FALSE(app.getBool(c.flag));
    selects(c.speedSide, 1);
    EXPECT_EQ(passesUntil(c.flag, 2 * delay), delay + 1);
    EXPECT_TRUE(app.getBool(c.relayState));
    // The HP valve limiter takes the HP select: out of control after the off-delay.
    selects(c.speedSide, 2);
    int on = 0;
    for (int k = 0; k < 2 * delay; ++k) {
      pass();
      on += app.getBool(c.flag) ? 1 : 0;
    }
    EXPECT_EQ(on, delay);
    EXPECT_FALSE(app.getBool(c.relayState));
    // A win shorter than the on-delay.
    selects(c.speedSide, 1);
    for (int k = 0; k < delay - 1; ++k) pass();
    selects(c.speedSide, 2);
    EXPECT_EQ(passesUntil(c.flag, 2 * delay), 0);
  }
}

// On the ratio limiter: a controlled variable of the mode is in control while the map does not
// limit, or while it has the mode's priority; speed loses its priority at the map's maximum
// speed-side limit, which hands it to the exhaust loop in the speed/exhaust mode (mode 3).
TEST_F(InControl, OnTheRatioLimiterTheMapAndThePriorityDecide) {
  const struct {
    bool mapLimits, speedPriority, atMaxS, speedWins;
    bool speed, exhaust;
  } cases[] = {
      {false, false, false, true, true, true},
      {false, false, false, false, false, true},
      {true, true, false, true, true, false},
      {true, true, true, true, false, true},
      {true, false, false, true, false, true},
  };
  app.setBool("IFACE_OUT_RATIO.ON_RATIO.B_NAME", true);
  app.setInt("RATIO_LIM.MODE_MUX_OFFSET.I_ADD", 4);
  app.setBool("RATIO_MODE.S_CTRL_MODE.B_MUX_N_1", true);
  app.setBool("RATIO_MODE.EXH_CTRL_MODE.B_MUX_N_1", true);
  app.setBool("RATIO_MODE.EXT_CTRL_MODE.B_MUX_N_1", false);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mapLimits << c.speedPriority << c.atMaxS << c.speedWins);
    app.setBool("RATIO_LIM.RATIO_LIM2.MAP_LIMITD", c.mapLimits);
    app.setBool("RATIO_LIM_PRIORITY.MODE_PRIO_SEL.B_MUX_N_1", c.speedPriority);
    app.setBool("RATIO_LIM.RATIO_LIM2.MAX_S_LMT", c.atMaxS);
    selects(c.speedWins ? 1 : 4, 1);
    pass();
    EXPECT_EQ(app.getBool("IN_CNTL_PID.SPD_CTL.B_SW"), c.speed);
    EXPECT_EQ(app.getBool("IN_CNTL_PID.EXH_CTL.B_SW"), c.exhaust);
    EXPECT_FALSE(app.getBool("IN_CNTL_PID.EXT_NOT_LIM_OR.OR"));
  }
}

// The exhaust priority by the limiter's mode plus one: 0 in modes 0, 1, 2, 6, 7; the priority
// selection in mode 4 and its inverse in modes 3 and 5; always in mode 8. An index outside 1 .. 9
// keeps the last value.
TEST_F(InControl, ExhaustPriorityByMode) {
  const struct {
    int index;
    bool select, priority;
  } cases[] = {
      {1, true, false}, {2, true, false}, {3, true, false}, {4, true, false}, {4, false, true},
      {5, true, true},  {5, false, false}, {6, false, true}, {7, true, false}, {8, true, false},
      {9, false, true}, {0, false, true}, {10, false, true}, {7, false, false}, {10, true, false},
  };
  app.setBool("IFACE_OUT_RATIO.ON_RATIO.B_NAME", true);
  app.setBool("RATIO_MODE.EXH_CTRL_MODE.B_MUX_N_1", true);
  app.setBool("RATIO_MODE.S_CTRL_MODE.B_MUX_N_1", false);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.index << " " << c.select);
    app.setInt("RATIO_LIM.MODE_MUX_OFFSET.I_ADD", c.index);
    app.setBool("RATIO_LIM_PRIORITY.MODE_PRIO_SEL.B_MUX_N_1", c.select);
    pass();
    EXPECT_EQ(app.getBool("RATIO_LIM_PRIORITY.EXH_PRIO.B_MUX_N_1"), c.priority);
    EXPECT_EQ(app.getBool("IFACE_OUT_RATIO.EXH_PRIO.B_NAME"), c.priority);
    EXPECT_EQ(app.getBool("IN_CNTL_PID.EXH_PRIO.AND"), c.priority);
  }
}

// A breaker contact counts only where the configuration makes an open breaker disable the exhaust
// controller (on a generator set); the tie contact reaches the controller's inputs in its frame.
// The tie breaker opening under the enabled controller raises its alarm only where it drops it.
// The exhaust function is a controller on an extraction turbine (its steam map), enabled by its
// service command before each case.
TEST(ExhaustPermissives, TheTieBreakerCountsOnlyWhereConfigured) {
  const struct {
    bool tieDisables, tieClosed, enabled, alarm;
  } cases[] = {
      {false, false, true, false},
      {false, true, true, false},
      {true, true, true, false},
      {true, false, false, true},
  };
  AppHarness app;
  setPowerUpTrip(app, false);  // a tripped unit inhibits the controller
  commissionUnit(app);
  setTurbineType(app, 1);
  commissionSteamMap(app);
  setGeneratorSet(app, true);
  contacts::setContact(app, 5, true);  // the generator breaker, closed
  contacts::setContact(app, 6, true);  // and the utility tie breaker
  setOption(app, "CNFG_OPERATE.CONFIG_B", 5, true);  // frequency control disarmed: an open tie leaves it off
  setOption(app, "CNFG_EXHAUST.CONFIG_B", 1, true);  // in use, on its own analog input
  analogin::channelFunctions(app, {{2, 18}});
  HeldValues held(app);
  setOption(app, "CNFG_EXHAUST.CONFIG_B", 6, false);  // an open generator breaker disables nothing
  runPasses(app, kR160, 3);
  clearShutdowns(app);
  ASSERT_FALSE(app.getBool("SHUTDOWNS.ANY_SD.B_NAME"));
  ASSERT_TRUE(app.getBool("IFACE_IN_EXH.EXH_CTRL_EN.B_NAME"));
  const auto enable = [&] {
    serviceWrite(app, "IFACE_IN_EXH", "EXH_ENB.IN", true);
    runPasses(app, kR160, 2);
    serviceWrite(app, "IFACE_IN_EXH", "EXH_ENB.IN", false);
    runPasses(app, kR160, 1);
    ASSERT_TRUE(app.getBool("EXH_ENBL.ENABLED.LATCH_R"));
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tieDisables << c.tieClosed);
    setOption(app, "CNFG_EXHAUST.CONFIG_B", 5, c.tieDisables);
    app.setBool("CNFG_EXHAUST.TIE_OPEN_EXH_DIS.B_NAME", c.tieDisables);
    enable();
    contacts::setContact(app, 6, c.tieClosed);  // the utility tie breaker
    held.hold("IFACE_IN_EXH.TIE_OP_PLS.B_NAME", !c.tieClosed);
    // The opening that drops the controller removes its permissive too; the alarm rides on the
    // permissive's off-delay, so it shows for that delay only.
    const bool alarmed = passesWith(app, kR80, 4, "EXH_ACTIVE.TIE_OPN_AL.AND") > 0;
    EXPECT_EQ(app.getBool("IFACE_IN_EXH.UTIL_TIE.B_NAME"), c.tieClosed);
    EXPECT_EQ(app.getBool("EXH_ACTIVE.USE_EXH.AND"), c.enabled);
    EXPECT_EQ(app.getBool("IFACE_OUT_EXH.EXH_EN_CTL.B_NAME"), c.enabled);
    EXPECT_EQ(app.getBool("BO_MUX.SEL_STATES.LIST_62"), c.enabled);
    EXPECT_EQ(alarmed, c.alarm);
    contacts::setContact(app, 6, true);
    held.release("IFACE_IN_EXH.TIE_OP_PLS.B_NAME", false);
  }
  // A failed process input or an inhibit (here the initial load step) takes the permission away;
  // the failed input disables the controller as well, so that only a new enable brings it back.
  const struct {
    const char* cause;
    bool disables;
  } causes[] = {{"AI_MUX.SIM_EXH_FLT_SW.B_SW", true}, {"IFACE_IN_EXH.INITIAL_LOAD_STEP.B_NAME", false}};
  for (const auto& c : causes) {
    SCOPED_TRACE(c.cause);
    enable();
    held.hold(c.cause, true);
    runPasses(app, kR160, 2);
    EXPECT_FALSE(app.getBool("EXH_ACTIVE.USE_EXH.AND"));
    EXPECT_TRUE(app.getBool("EXH_ACTIVE.DSBL_ENTER.AND"));
    held.release(c.cause, false);
    runPasses(app, kR160, 2);
    EXPECT_EQ(app.getBool("EXH_ACTIVE.USE_EXH.AND"), !c.disables);
  }
}

}  // namespace
