// User block PID_DEADBAND: the set-point deadband width of the inlet, exhaust and auxiliary
// controllers, run through its instances.
#include <gtest/gtest.h>

#include <string>

#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

struct Member {
  const char* instance;
  const char* error;
  const char* moving;
  const char* optimiser;
  const char* width;
};

const Member kInlet = {"INL_CTRL.INL_DB", "INL_CTRL.INL_PID.PROC_ERR", "INL_CTRL.SP_MV.OR",
                       "INL_CTRL.ENA_OPTI.B_ACTION", "CNFG_INLET.INL_DB.IN"};
const Member kMembers[] = {
    kInlet,
    // The exhaust PID computes its error: the set point, with the process value and droop at 0.
    {"EXH_CTRL.EXH_DB", "EXH_CTRL.SP.A_SW", "EXH_CTRL.SP_MV.OR", "EXH_CTRL.ENA_OPTI.B_ACTION",
     "CNFG_EXHAUST.EXH_DB.IN"},
    {"AUX_CTRL.AUX_DB", "AUX_CTRL.AUX_PID.PROC_ERR", "AUX_CTRL.SP_MV.OR", "AUX_CTRL.ENA_OPTI.B_ACTION",
     "IFACE_IN_AUX.PV_DB.IN"},
};

// The inlet member with a configured width, run until the band is fully in. The controller's
// error, set-point movement and learn window are held where the test puts them, whatever the
// controller's own blocks compute.
struct Deadband : ::testing::Test {
  AppHarness app;
  HeldValues held{app};
  std::string ub = instanceSheet(kInlet.instance);
  std::string var(const std::string& blockField) { return ub + "." + blockField; }
  float band() { return app.getReal(var("DB_RAMP.RAMP")); }
  void bandIn(float width) {
    app.setReal(kInlet.width, width);
    runPasses(app, kR80, 200);
    ASSERT_EQ(band(), width);
  }
};

TEST_F(Deadband, TheBandRampsInOverFiveSeconds) {
  app.setReal(kInlet.width, 10.0f);
  while (app.getReal(var("DB_SETPT.A_NAME")) != 10.0f) runPasses(app, kR80, 1);
  int passes = 1;  // the pass that took the width has made the first step
  while (!app.getBool(var("DB_RAMP.P_LIM_2")) && passes < 200) {
    EXPECT_EQ(app.getInt(var("DB_RAMP.POS_SEL")), 2);
    runPasses(app, kR80, 1);
    ++passes;
    EXPECT_NE(app.getBool(var("DB_RAMP.P_LIM_2")), app.getBool(var("DB_RAMP.MOVING_UP")));
  }
  EXPECT_EQ(passes, 63);  // 0.16 a pass, the last step cut at the width
  EXPECT_EQ(band(), 10.0f);
  EXPECT_FALSE(app.getBool(var("DB_RAMP.MOVING_UP")));
}

TEST_F(Deadband, ASetPointMoveOfOnePassRemovesTheBandForThreeSecondsAfter) {
  bandIn(10.0f);
  held.hold(kInlet.moving, true);
  runPasses(app, kR80, 1);
  held.hold(kInlet.moving, false);
  EXPECT_EQ(band(), 0.0f) << "10 is gone in one pass";
  EXPECT_EQ(app.getInt(var("DB_RAMP.POS_SEL")), 1);
  runPasses(app, kR80, 36);  // 2.9 s
  EXPECT_EQ(band(), 0.0f);
  EXPECT_TRUE(app.getBool(var("MV_DLY.DELAY")));
  runPasses(app, kR80, 6);
  EXPECT_GT(band(), 0.0f);
}

TEST_F(Deadband, ErrorToleranceSwitchesAtTheToleranceAndBackBelowHalfOfIt) {
  struct Step {
    float error;
    bool large, equal;
  } steps[] = {{0.3f, false, false}, {0.5f, true, true},   {0.3f, true, false}, {-0.3f, true, false},
               {0.24f, false, false}, {0.3f, false, false}, {-0.6f, true, false}};
  for (const Step& s : steps) {
    held.hold(kInlet.error, s.error);
    runPasses(app, kR80, 1);
    EXPECT_EQ(app.getBool(var("ERR_TOL.A_COMPARE")), s.large) << s.error;
    EXPECT_EQ(app.getBool(var("ERR_TOL.A_EQUAL")), s.equal) << s.error;
  }
}

TEST_F(Deadband, ALargeErrorRemovesTheBandAfterTwoSecondsAndASmallOneLetsItBackAfterOne) {
  bandIn(10.0f);
  held.hold(kInlet.error, 1.0f);
  runPasses(app, kR80, 20);  // 1.6 s
  EXPECT_EQ(band(), 10.0f);
  runPasses(app, kR80, 10);
  EXPECT_EQ(band(), 0.0f);
  held.hold(kInlet.error, 0.1f);
  runPasses(app, kR80, 10);  // 0.8 s
  EXPECT_EQ(band(), 0.0f);
  runPasses(app, kR80, 6);
  EXPECT_GT(band(), 0.0f);
}

TEST_F(Deadband, WithRemovalDisabledTheBandStaysAtItsWidth) {
  app.setBool(var("ENA_DB_RAMP.IN"), false);
  bandIn(10.0f);
  held.hold(kInlet.moving, true);
  held.hold(kInlet.optimiser, true);
  held.hold(kInlet.error, 5.0f);
  runPasses(app, kR80, 50);
  EXPECT_TRUE(app.getBool(var("DB_OFF.OR")));
  EXPECT_EQ(band(), 10.0f);
}

TEST_F(Deadband, WidthsOfZeroAndAboveOnePassOfRemoval) {
  runPasses(app, kR80, 5);
  EXPECT_EQ(band(), 0.0f);
  EXPECT_TRUE(app.getBool(var("DB_RAMP.P_LIM_1")));
  EXPECT_TRUE(app.getBool(var("DB_RAMP.P_LIM_2"))) << "a width of 0 is both at 0 and at the width";

  // With no reason to remove it, a band in force leaves when its width is set to 0.
  bandIn(10.0f);
  app.setReal(kInlet.width, 0.0f);
  runPasses(app, kR80, 5);
  EXPECT_EQ(app.getInt(var("DB_RAMP.POS_SEL")), 2);
  EXPECT_EQ(band(), 0.0f);
  EXPECT_TRUE(app.getBool(var("DB_RAMP.P_LIM_1")));
  EXPECT_TRUE(app.getBool(var("DB_RAMP.P_LIM_2")));
  EXPECT_FALSE(app.getBool(var("DB_RAMP.MOVING_DN")));

  bandIn(100.0f);
  held.hold(kInlet.optimiser, true);
  while (band() == 100.0f) runPasses(app, kR80, 1);
  EXPECT_NEAR(band(), 20.0f, 1e-4f);
  EXPECT_TRUE(app.getBool(var("DB_RAMP.MOVING_DN")));
  runPasses(app, kR80, 1);
  EXPECT_EQ(band(), 0.0f);
  EXPECT_FALSE(app.getBool(var("DB_RAMP.MOVING_DN")));
}

TEST(DeadbandMembers, EachControllerFeedsItsOwnInstance) {
  for (const Member& m : kMembers) {
    SCOPED_TRACE(m.instance);
    AppHarness app;
    HeldValues held(app);
    const std::string ub = instanceSheet(m.instance);
    app.setReal(m.width, 4.0f);
    runPasses(app, kR80, 200);
    EXPECT_EQ(app.getReal(ub + ".DB_RAMP.RAMP"), 4.0f);
    app.setReal(m.width, 0.0f);
    runPasses(app, kR80, 5);
    EXPECT_EQ(app.getReal(ub + ".DB_RAMP.RAMP"), 0.0f) << m.width;
    app.setReal(m.width, 4.0f);
    runPasses(app, kR80, 200);
    for (const char* reason : {m.moving, m.optimiser}) {
      held.hold(reason, true);
      runPasses(app, kR80, 5);
      EXPECT_EQ(app.getReal(ub + ".DB_RAMP.RAMP"), 0.0f) << reason;
      held.hold(reason, false);
      runPasses(app, kR80, 200);
    }
    held.hold(m.error, 2.0f);
    runPasses(app, kR80, 40);
    EXPECT_EQ(app.getReal(ub + ".DB_RAMP.RAMP"), 0.0f) << m.error;
  }
}

// The auxiliary member takes its tolerance (with the absolute error and the set-point delay) one
// piece ahead of the rest of its blocks; the other members run whole in their own piece.
TEST(DeadbandMembers, EachMemberRunsInItsPieces) {
  struct Case {
    const char* instance;
    int tolerancePiece, restPiece;
  };
  for (const Case& c : {Case{"AUX_CTRL.AUX_DB", 64, 65}, Case{"EXH_CTRL.EXH_DB", 66, 66},
                        Case{"INL_CTRL.INL_DB", 67, 67}}) {
    SCOPED_TRACE(c.instance);
    AppHarness app;
    const std::string ub = instanceSheet(c.instance);
    app.setReal(ub + ".ERROR_TOL.IN", 3.0f);
    app.runPiece(kR80, c.tolerancePiece);
    EXPECT_EQ(app.getReal(ub + ".ERROR_TOL.A_NAME"), 3.0f);
    EXPECT_EQ(app.getReal(ub + ".TOL_HYS.DIVIDE"), c.tolerancePiece == c.restPiece ? -1.5f : 0.0f);
    app.runPiece(kR80, c.restPiece);
    EXPECT_EQ(app.getReal(ub + ".TOL_HYS.DIVIDE"), -1.5f);
  }
}

}  // namespace
