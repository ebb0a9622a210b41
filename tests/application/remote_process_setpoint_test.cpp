// Remote set points of the process controllers, shown on the inlet-pressure member: the enable
// latch and what disables it, selection only with the controller in control, and the match that
// ends the not-matched rate.
#include <gtest/gtest.h>

#include <string>

#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

const std::string kMember = "RMT_INL_EN.";

// The inlet controller and its remote set point configured, the controller not in control.
struct RemoteInlet : ::testing::Test {
  AppHarness app;
  void SetUp() override {
    app.setBool("IFACE_IN_INL.INL_RMT.B_NAME", true);
    app.setBool("IFACE_IN_INL.INL_CTRL_EN.B_NAME", true);
    app.setReal("REMOTE_INL.RMT_INLET_D.A_DEADBAND", 100.0f);
    app.setReal("INL_SETPT.SETPT.RAMP", 80.0f);
    runPasses(app, kR160, 20);
  }
  bool get(const std::string& v) { return app.getBool(kMember + v); }
  // A command held for one 160 ms frame, then withdrawn.
  void pulse(const std::string& command) {
    app.setBool(command, true);
    runPasses(app, kR160, 1);
    app.setBool(command, false);
    runPasses(app, kR160, 1);
  }
  void enable() { pulse(kMember + "OR_ENABLE.IN_4"); }
};

TEST_F(RemoteInlet, EnabledItSelectsTheRemoteSetPointOnlyWithTheControllerInControl) {
  ASSERT_FALSE(get("ENABLED.LATCH_R")) << "disabled after start-up";
  enable();
  EXPECT_TRUE(get("ENABLED.LATCH_R"));
  EXPECT_TRUE(app.getBool("IFACE_OUT_INL.RMT_INL_ENABLED.B_NAME"));
  EXPECT_FALSE(get("REM_SEL.AND")) << "the controller is not in control";
  EXPECT_FALSE(get("N_MTCH_RTE.LATCH"));

  app.setBool("INL_ACTIVE.USE_INL.AND", true);  // the inlet controller in control
  runPasses(app, kR160, 1);
  EXPECT_TRUE(get("REM_SEL.AND"));
  EXPECT_TRUE(get("N_MTCH_RTE.LATCH")) << "80 against a remote 100: not matched";
  EXPECT_TRUE(get("ENABLED.LATCH_R")) << "the latch holds without the command";
}

// Each disable clears the latch at once; a failed remote input also shows in the inhibit list.
TEST_F(RemoteInlet, EveryDisableConditionClearsTheLatch) {
  const char* disables[] = {
      "RMT_INL_EN.OR_DISABLE.IN_9",              // the service disable
      "MOD_BW.BW_CMD.SEL_86",                    // Modbus
      "IFACE_IN_INL.RMT_INL_DIS.B_NAME",         // the interface
      "IFACE_IN_INL.RMT_INL_FLT.B_NAME",         // the remote input failed
      "IFACE_IN_INL.INL_PV_FLT.B_NAME",          // the process input failed
      "IFACE_IN_INL.FROM_SPD.NC",                // another set-point source just enabled
  };
  setTurbineType(app, 1);  // with a steam map the other sources count through their tunables
  for (const char* d : disables) {
    enable();
    ASSERT_TRUE(get("ENABLED.LATCH_R")) << d;
    app.setBool(d, true);
    runPasses(app, kR160, 1);
    EXPECT_FALSE(get("ENABLED.LATCH_R")) << d;
    if (std::string(d) == "IFACE_IN_INL.RMT_INL_FLT.B_NAME") {
      EXPECT_TRUE(get("RINL_IH.SEL_4")) << "entry 4: the remote input failed";
      EXPECT_TRUE(get("INHIBITED.OR"));
    }
    app.setBool(d, false);
    runPasses(app, kR160, 1);
  }
  // Without a remote set point configured the member does not enable at all.
  app.setBool("IFACE_IN_INL.INL_RMT.B_NAME", false);
  runPasses(app, kR160, 1);
  enable();
  EXPECT_FALSE(get("ENABLED.LATCH_R"));
  EXPECT_TRUE(get("RINL_IH.SEL_6"));
}

// Within plus or minus 0.05 % of the remote value the set point has matched: in remote control, and
// the not-matched latch released in the same pass (once the selection's 1 s pulse is over).
TEST_F(RemoteInlet, TheSetPointWithinTheWindowEndsTheNotMatchedRate) {
  app.setBool("INL_ACTIVE.USE_INL.AND", true);  // the inlet controller in control
  enable();
  runPasses(app, kR160, 8);
  ASSERT_TRUE(get("N_MTCH_RTE.LATCH"));
  struct Case {
    float setPoint;
    bool matched;
  };
  for (const Case& c : {Case{99.94f, false}, Case{99.96f, true}}) {
    app.setReal("INL_SETPT.SETPT.RAMP", c.setPoint);
    for (int k = 0; k < 3 && !get("IN_RMTCNTRL.AND"); ++k) runPasses(app, kR80, 1);
    EXPECT_EQ(get("IN_RMTCNTRL.AND"), c.matched) << c.setPoint;
    EXPECT_EQ(get("N_MTCH_RTE.LATCH"), !c.matched) << c.setPoint;
  }
}

}  // namespace
