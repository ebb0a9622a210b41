// The trip-and-throttle valve's block CNFG_TTV.HP_INLET_TTV: the operator's commands, the demand
// ramp between its targets at its rates, the demand sent to the valve, the position feedback, the
// valve's mode and the partial stroke, driven as the service tool and the plant drive them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/application/app_clock.h"
#include "tests/application/full_arc.h"
#include "tests/application/held_values.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

std::string V(const std::string& blockField) { return instanceSheet("CNFG_TTV.HP_INLET_TTV") + "." + blockField; }

// The valve used on a standing unit without shutdowns, its position on analog input 8 (configured
// before the trips were reset) at 0 %.
struct TtvValve : ::testing::Test {
  InCharge inCharge;  // the analog input's filter runs
  AppHarness app;

  void SetUp() override {
    app.setBool("CNFG_TTV.TTV_USED.IN", true);
    analogPosition(app, 0.0f);
    standWithoutShutdowns(app);
    ASSERT_FALSE(app.getBool(V("UNIT_SD.B_NAME")));
  }
  float demand() { return app.getReal(V("THROTTLE__DMD.RAMP")); }
  int mode() { return app.getInt(V("MODE_INT.I_OUT_1")); }
  void pass20(int n = 1) { runPasses(app, kR20, n); }
  // A command of the service tool: written 1 it holds for 60 s, written 0 it ends in the next pass.
  void command(int k, bool on) {
    serviceWrite(app, instanceSheet("CNFG_TTV.HP_INLET_TTV"), "COMMANDS.IN_" + std::to_string(k), on);
  }
  // Raised by the operator until the demand has reached `percent`, then let go; the raise ends in
  // every group.
  void raiseTo(float percent) {
    command(1, true);
    for (int n = 0; n < 10000 && demand() < percent; ++n) pass20();
    command(1, false);
    runPasses(app, kR160, 2);
  }
};

// Raise and lower at the opening and closing rates, the demand holding between them, and a
// shutdown closing the valve in the pass that sees it, after which no raise opens it.
TEST_F(TtvValve, TheOperatorMovesTheValveAtItsRatesAndAShutdownClosesItInOnePass) {
  app.setReal(V("OPEN_RATE.IN"), 10.0f);   // 0.2 % a pass
  app.setReal(V("CLOSE_RATE.IN"), 20.0f);  // 0.4 % a pass
  runPasses(app, kR80, 2);
  command(1, true);
  for (int n = 0; n < 20 && demand() == 0.0f; ++n) pass20();  // through the 80 ms go-to-maximum
  ASSERT_GT(demand(), 0.0f);
  float before = demand();
  pass20();
  EXPECT_NEAR(demand() - before, 0.2f, 1e-5f);
  EXPECT_TRUE(app.getBool(V("THROTTLE__DMD.MOVING_UP")));
  EXPECT_EQ(app.getInt(V("THROTTLE__DMD.POS_SEL")), 2);

  raiseTo(30.0f);
  const float held = demand();
  pass20(10);
  EXPECT_EQ(demand(), held) << "no command, no move";
  EXPECT_EQ(app.getInt(V("THROTTLE__DMD.POS_SEL")), 0);
  EXPECT_EQ(app.getReal(V("DMD_AT_TTV.A_SW")), held);
  EXPECT_EQ(app.getReal("CNFG_TTV.DMD_OUT.A_NAME"), held);

  command(2, true);
  pass20();
  EXPECT_NEAR(demand(), held - 0.4f, 1e-5f) << "down in the pass the command comes";
  EXPECT_EQ(app.getInt(V("THROTTLE__DMD.POS_SEL")), 1);
  pass20(5);
  command(2, false);
  pass20();
  const float lowered = demand();
  pass20(10);
  EXPECT_EQ(demand(), lowered);

  app.setBool("SHUTDOWNS.TUNABLE_TRIP.IN", true);
  for (int n = 0; n < 30 && !app.getBool(V("UNIT_SD.B_NAME")); ++n) {
    EXPECT_EQ(demand(), lowered);
    pass20();
  }
  ASSERT_TRUE(app.getBool(V("UNIT_SD.B_NAME")));
  EXPECT_EQ(demand(), 0.0f) << "closed in the pass that saw the shutdown";
  EXPECT_EQ(app.getReal("CNFG_TTV.DMD_OUT.A_NAME"), 0.0f);
  command(1, true);
  pass20(20);
  EXPECT_TRUE(app.getBool(V("COMMANDS.OUT_1")));
  EXPECT_FALSE(app.getBool(V("FRC_RSE.B_ACTION")));
  EXPECT_EQ(demand(), 0.0f);
}

// A released raise or lower holds its action off for 0.32 s of 20 ms passes, even while command 3
// asks for both.
TEST_F(TtvValve, AReleasedRaiseOrLowerHoldsItsActionOffForAPulse) {
  const struct {
    int command;
    const char* action;
  } cases[] = {{2, "FRC_LWR.B_ACTION"}, {1, "FRC_RSE.B_ACTION"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    command(3, true);
    command(c.command, true);
    pass20(2);
    ASSERT_TRUE(app.getBool(V(c.action)));
    command(c.command, false);
    EXPECT_EQ(40 - passesWith(app, kR20, 40, V(c.action)), timerPasses(0.32f, 0.02f));
    EXPECT_TRUE(app.getBool(V(c.action))) << "command 3 still holds it";
    command(3, false);
    pass20(20);
  }
}

// The target is the first selected of closed, the maximum, the stroke demand and the position; the
// rate the first selected of the stroke rate, the closing rate, the opening rate, at once (10000
// %/s) and the full-arc-done rate, else the opening rate. The slower groups' selections are held,
// the commands written; from 0 the step of one pass shows the rate.
TEST_F(TtvValve, TheDemandTakesItsTargetAndItsRateInTheirOrder) {
  const std::string go = "GO_MAX.OR", stroke = "GOTO_CMD.B_ACTION", follow = "FOLLOW.AND",
                    stroking = "PST_ACTIV.LATCH", done = "FARC_RAZ2.AND", relays = "DI_CMDS_ONLY.B_NAME";
  struct Case {
    const char* what;
    std::vector<std::string> selected;
    std::vector<int> commands;
    bool lowerAllowed;
    int position;
    float step;
    bool atTarget;  // there already: closed, or at the maximum of 80 %
  };
  const Case cases[] = {
      {"nothing: holds", {}, {}, true, 0, 0.0f, false},
      {"the position", {follow}, {}, true, 4, 0.04f, false},
      {"the stroke demand over the position", {follow, stroke}, {}, true, 3, 0.04f, false},
      {"the maximum over the stroke demand", {follow, stroke, go}, {}, true, 2, 0.04f, false},
      {"closed over the maximum", {follow, stroke, go}, {2}, true, 1, 0.0f, true},
      {"the full-arc-done rate", {go, done}, {}, true, 2, 0.12f, false},
      {"at once over the full-arc-done rate", {go, done, relays}, {}, true, 2, 0.0f, true},
      {"the opening rate over at once", {go, done, relays}, {1}, true, 2, 0.04f, false},
      {"the closing rate over the opening rate", {go}, {3}, false, 2, 0.1f, false},
      {"the stroke rate over the closing rate", {go, stroking}, {2}, false, 2, 0.14f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app.reset();
    SetUp();
    app.setReal(V("OPEN_RATE.IN"), 2.0f);
    app.setReal(V("CLOSE_RATE.IN"), 5.0f);
    app.setReal(V("FARCDONE_RATE.IN_2"), 3.0f);
    app.setReal(V("PST_RATE.IN"), 7.0f);
    analogPosition(app, 40.0f);
    HeldValues held(app);
    held.hold(V("MAX_WARMUP.A_SW"), 80.0f);
    for (const std::string& s : c.selected) held.hold(V(s), true);
    if (!c.lowerAllowed) held.hold(V("LWR_OK.OR"), false);
    for (int k : c.commands) command(k, true);
    runPasses(app, kR160, 3);
    const float before = demand();
    pass20();
    EXPECT_EQ(app.getInt(V("THROTTLE__DMD.POS_SEL")), c.position);
    EXPECT_NEAR(demand() - before, c.step, 1e-5f);
    if (c.atTarget) {
      EXPECT_EQ(demand(), c.position == 1 ? 0.0f : 80.0f);
    }
  }
}

// The position from actuator unit 9 while its link is good, else from the analog input while it is
// configured and healthy, else 0; the feedback is available with either.
TEST(TtvFeedback, UnitNineWinsOverTheAnalogInputAndWithNeitherThePositionIsZero) {
  InCharge inCharge;
  AppHarness app;
  analogPosition(app, 70.0f);
  const struct {
    bool link, analogFault;
    float position;
  } cases[] = {{true, false, 30.0f}, {false, false, 70.0f}, {false, true, 0.0f}, {true, true, 30.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "link " << c.link << ", analog fault " << c.analogFault);
    unit9Position(app, 30.0f, c.link);
    analogin::channelFault(app, 8, c.analogFault);
    runPasses(app, kR160, 3);
    const float position = app.getReal(V("AI_POSFDBK.A_NAME"));
    EXPECT_NEAR(position, c.position, 0.01f);
    if (c.link) {
      EXPECT_EQ(position, app.getReal("_ub168.ID2414_CALC.A_OUT_1"));
    } else if (!c.analogFault) {
      EXPECT_EQ(position, app.getReal("AI_MUX.TTV_POS_FDBK.A_NAME"));
    }
    EXPECT_EQ(app.getReal("CNFG_TTV.TTVFDBK.A_SW"), position);
    EXPECT_EQ(app.getBool(V("TTV_CAN_OK.B_NAME")), c.link);
    EXPECT_EQ(app.getBool(V("FDBKAVAIL.B_NAME")), c.link || !c.analogFault);
  }
}

// The valve's mode follows its state: ready when closed without a shutdown, warm-up, throttling,
// fully open in run, shut down; the later state in that list wins (throttling over a shutdown the
// 80 ms group still reports), and with none the mode stays.
TEST_F(TtvValve, TheModeFollowsTheValvesStateAndHoldsWithoutOne) {
  app.setReal(V("OPEN_RATE.IN"), 10.0f);
  runPasses(app, kR80, 2);
  EXPECT_EQ(mode(), 2);
  ASSERT_TRUE(warmUpValve(app));
  pass20();
  EXPECT_EQ(mode(), 3) << "ready and warming up: warm-up";
  app.setReal(V("WUP_STRT_DLY.IN"), 0.0f);
  app.setBool("CNFG_TTV.WARMUP_CMD.IN_1", false);
  runPasses(app, kR80, 20);  // past the close pulse at the end of the warm-up
  EXPECT_EQ(mode(), 2);

  raiseTo(50.0f);
  EXPECT_EQ(mode(), 4);
  {
    HeldValues held(app);
    held.hold(V("SD_STATE.AND"), true);
    pass20(4);
    EXPECT_EQ(mode(), 4);
  }
  raiseTo(100.0f);
  EXPECT_EQ(mode(), 6);
  EXPECT_TRUE(app.getBool(V("P_LIM_2_RUN.AND")));
  EXPECT_TRUE(app.getBool(pinVariable("CNFG_TTV.HP_INLET_TTV.RUN_TTV_FULLOPEN")));

  app.setBool("SHUTDOWNS.TUNABLE_TRIP.IN", true);
  int heldPasses = 0;  // the valve shut down and closed, the 80 ms group not yet aware
  for (int n = 0; n < 40 && mode() != 1; ++n) {
    EXPECT_EQ(mode(), 6);
    pass20();
    if (app.getBool(V("UNIT_SD.B_NAME")) && !app.getBool(V("P_LIM_2_RUN.AND")) && mode() == 6) ++heldPasses;
  }
  EXPECT_EQ(mode(), 1);
  EXPECT_GT(heldPasses, 0) << "with no state the mode held";
  EXPECT_EQ(app.getInt(pinVariable("CNFG_TTV.HP_INLET_TTV.TTV_MODE")), 1);
}

// A partial stroke from full open: down to the stroke demand at the stroke rate, held there while
// the command stands, and back to full open once it ends.
TEST_F(TtvValve, APartialStrokeGoesToItsDemandAndBackAtItsRate) {
  app.setReal(V("OPEN_RATE.IN"), 10.0f);
  app.setReal(V("PST_RATE.IN"), 5.0f);  // 0.1 % a pass
  raiseTo(100.0f);
  ASSERT_EQ(mode(), 6);
  command(4, true);
  for (int n = 0; n < 20 && !app.getBool(V("PST_ACTIV.LATCH")); ++n) pass20();
  runPasses(app, kR80, 1);  // the 20 ms group sees it
  ASSERT_TRUE(app.getBool(V("PST_ACTIV.LATCH")));
  float before = demand();
  pass20();
  EXPECT_NEAR(before - demand(), 0.1f, 1e-5f);
  EXPECT_EQ(mode(), 5);
  for (int n = 0; n < 1000 && demand() > 85.0f; ++n) pass20();
  runPasses(app, kR80, 3);
  EXPECT_EQ(demand(), 85.0f) << "held at the stroke demand";
  EXPECT_FALSE(app.getBool(V("GOTO_CMD.B_ACTION"))) << "ended on arrival";

  command(4, false);
  runPasses(app, kR80, 2);
  before = demand();
  pass20();
  EXPECT_NEAR(demand() - before, 0.1f, 1e-5f) << "back up at the stroke rate";
  for (int n = 0; n < 1000 && demand() < 100.0f; ++n) pass20();
  runPasses(app, kR80, 2);
  EXPECT_FALSE(app.getBool(V("PST_ACTIV.LATCH")));
  EXPECT_EQ(mode(), 6);
}

// A stroke cancelled on its way down turns back at once, and its end resets the stroke action one
// 80 ms frame later, through the unit delay of the end of command.
TEST_F(TtvValve, ACancelledStrokeTurnsBackAndItsActionEndsAFrameLater) {
  app.setReal(V("OPEN_RATE.IN"), 10.0f);
  raiseTo(100.0f);
  command(4, true);
  for (int n = 0; n < 200 && demand() > 95.0f; ++n) pass20();
  ASSERT_TRUE(app.getBool(V("GOTO_CMD.B_ACTION")));
  command(4, false);
  for (int n = 0; n < 5 && !app.getBool(V("PST_DONE.NOT")); ++n) runPasses(app, kR80, 1);
  ASSERT_TRUE(app.getBool(V("PST_DONE.NOT")));
  EXPECT_TRUE(app.getBool(V("GOTO_CMD.B_ACTION"))) << "the frame that saw the end";
  EXPECT_TRUE(app.getBool(V("GO_MAX.OR")));
  runPasses(app, kR80, 1);
  EXPECT_TRUE(app.getBool(V("DEACT_PST.ZMINUS1_B")));
  EXPECT_FALSE(app.getBool(V("GOTO_CMD.B_ACTION"))) << "the next frame";
  const float before = demand();
  pass20();
  EXPECT_GT(demand(), before);
}

}  // namespace
