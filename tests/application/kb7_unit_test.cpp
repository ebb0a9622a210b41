// The KB-7 breaker-control unit on CAN network C: its configuration, taken only in the
// configuration window, and the check of its real-power signal.
#include <gtest/gtest.h>

#include <string>

#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

const std::string kTimedOut = "_ub66.RD_00.MSG_TO";
const std::string kPower = "IFACE_KB7.REAL_POWER.A_NAME";

// Whole 160 ms frames, so that 160 ms values have reached the 20 ms group and it has used them.
void frames(AppHarness& app, int n = 2) { runPasses(app, kR160, n); }

// The power-up period is a window too: the stored node number is in force from the start.
TEST(Kb7Configuration, TakesTheTunablesOnlyInTheConfigurationWindow) {
  AppHarness app;
  EXPECT_EQ(app.getInt("CNFG_CAN3.KB7_NOD_ID.I_NAME"), 0) << "nothing taken before a window";
  frames(app);
  const int stored = app.getInt("CNFG_CAN3.CNFG_I_KB7.IN_1");
  EXPECT_EQ(app.getInt("CNFG_CAN3.KB7_NOD_ID.I_NAME"), stored) << "taken in the power-up window";
  ASSERT_NE(stored, 5);
  holdConfigWindow(app, false);
  frames(app);

  app.setBool("CNFG_CAN3.CNFG_B_KB7.IN_1", true);
  app.setInt("CNFG_CAN3.CNFG_I_KB7.IN_1", 5);
  frames(app);
  EXPECT_FALSE(app.getBool("CNFG_CAN3.USE_KB7.B_NAME")) << "outputs unlocked: the change waits";
  EXPECT_EQ(app.getInt("CNFG_CAN3.KB7_NOD_ID.I_NAME"), stored);

  holdConfigWindow(app, true);
  frames(app);
  EXPECT_TRUE(app.getBool("CNFG_CAN3.USE_KB7.B_NAME"));
  EXPECT_EQ(app.getInt("CNFG_CAN3.KB7_NOD_ID.I_NAME"), 5);
  EXPECT_EQ(app.getInt("CNFG_CAN3.CNFG_I_KB7.LIST_2"), 0);

  holdConfigWindow(app, false);
  frames(app);  // the 20 ms group sees the window close at the next 160 ms frame boundary
  app.setBool("CNFG_CAN3.CNFG_B_KB7.IN_1", false);
  app.setInt("CNFG_CAN3.CNFG_I_KB7.IN_1", 9);
  frames(app);
  EXPECT_TRUE(app.getBool("CNFG_CAN3.USE_KB7.B_NAME")) << "the window's values stay";
  EXPECT_EQ(app.getInt("CNFG_CAN3.KB7_NOD_ID.I_NAME"), 5);
}

TEST(Kb7Signal, TimedOutMessageIsALinkFaultOnlyWhileTheUnitIsUsed) {
  AppHarness app;
  app.setBool(kTimedOut, true);
  frames(app);
  EXPECT_FALSE(app.getBool("IFACE_KB7.COMM_FLT.B_NAME")) << "unit not used";
  EXPECT_FALSE(app.getBool("IFACE_KB7.KW_FAULT.OR"));

  app.setBool("CNFG_CAN3.CNFG_B_KB7.IN_1", true);
  holdConfigWindow(app, true);
  frames(app);
  EXPECT_TRUE(app.getBool("IFACE_KB7.KB7_LINK_FLT.AND"));
  EXPECT_TRUE(app.getBool("IFACE_KB7.COMM_FLT.B_NAME"));
  EXPECT_TRUE(app.getBool("IFACE_KB7.KW_FAULT.OR")) << "whatever the power reads";

  app.setBool(kTimedOut, false);
  runPasses(app, kR20, 1);
  EXPECT_FALSE(app.getBool("IFACE_KB7.COMM_FLT.B_NAME")) << "the same 20 ms pass";
  frames(app);
  EXPECT_TRUE(app.getBool("IFACE_KB7.KW_FAULT.OR")) << "the kW read 0 since the time-out, until its code comes";

  holdConfigWindow(app, false);
  frames(app);
  app.setBool("CNFG_CAN3.CNFG_B_KB7.IN_1", false);
  holdConfigWindow(app, true);
  frames(app, 4);  // the window reaches the 20 ms group, then the wait's 160 ms copy reaches it
  EXPECT_FALSE(app.getBool("IFACE_KB7.KW_FAULT.OR")) << "unit taken out of use";
}

// The range check sets at the maximum load plus 100 and clears only below the maximum load.
TEST(Kb7Signal, PowerAboveTheMaximumLoadIsAFaultWithHysteresis) {
  AppHarness app;
  HeldValues held{app};  // the unit's power, in place of its message
  frames(app);
  const float maxLoad = app.getReal("IFACE_IN_SPEED.MAX_LOAD.A_NAME");
  const struct {
    float power;
    bool fault;
  } steps[] = {
      {maxLoad - 1.0f, false},   {maxLoad + 99.9f, false}, {maxLoad + 100.0f, true},
      {maxLoad + 50.0f, true},   {maxLoad, true},          {maxLoad - 0.5f, false},
      {maxLoad + 99.9f, false},
  };
  for (const auto& s : steps) {
    held.hold(kPower, s.power);
    frames(app);
    EXPECT_EQ(app.getBool("IFACE_KB7.RANGE_CHK.A_COMPARE"), s.fault) << s.power - maxLoad;
    EXPECT_EQ(app.getBool("IFACE_KB7.KW_FAULT.OR"), s.fault) << s.power - maxLoad;
    EXPECT_EQ(app.getBool("IFACE_KB7.RANGE_CHK.A_EQUAL"), s.power == maxLoad) << s.power - maxLoad;
  }
}

}  // namespace
