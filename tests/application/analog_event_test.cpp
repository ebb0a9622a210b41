// The analog-input event blocks of sheet AI_EVENT: their fixed instance numbers, the wiring of
// each instance, the delayed latch and the speed enable, run through the harness in virtual time.
#include <gtest/gtest.h>

#include <string>

#include "data/vartables.h"
#include "tests/application/analog_inputs.h"
#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

// The shutdown and alarm sheets read these instances by number. Each is fed here by a function of
// its own, served by remote channel `channel` ranged 0 .. 100: the events take the value, the range
// and the fault of the channel that serves the function, a remote one as a controller one.
struct Instance {
  const char* name;
  const char* sheet;
  int function;
  int channel;
};

const Instance kInstances[] = {
    {"AI_EVENT.EXH_PRESS", "_ub1", 18, 1},
    {"AI_EVENT.INLET_PRESS", "_ub2", 12, 2},
    {"AI_EVENT.PV1", "_ub3", 3, 3},
    {"AI_EVENT.PV2", "_ub4", 30, 4},
    {"AI_EVENT.PV3", "_ub5", 2, 5},
};

void value(AppHarness& app, const Instance& i, float v) { analogin::remoteValue(app, i.channel, i.function, v, 100.0f); }
void fault(AppHarness& app, const Instance& i, bool failed) { analogin::remoteFault(app, i.channel, failed); }

TEST(AnalogEventNumbers, TheFiveInstancesHoldTheLowestNumbersAndTheDeadbandsFollow) {
  for (const Instance& i : kInstances) EXPECT_EQ(instanceSheet(i.name), i.sheet) << i.name;
  for (const char* deadband : {"AUX_CTRL.AUX_DB", "EXH_CTRL.EXH_DB", "INL_CTRL.INL_DB"})
    EXPECT_GT(std::stoi(instanceSheet(deadband).substr(3)), 5) << deadband;
  AppHarness app;
  for (const Instance& i : kInstances)
    for (const char* output : {".TRIP_LVL2.B_NAME", ".ALARM_LVL1.B_NAME", ".ALARM_LVL2.B_NAME"})
      EXPECT_FALSE(app.getBool(std::string(i.sheet) + output)) << i.sheet << output;
}

// One instance with healthy input, range 0 .. 100, the turbine at 200 rpm and the levels enabled.
struct AnalogEvent : ::testing::Test {
  AppHarness app;
  const Instance& in = kInstances[1];
  std::string var(const std::string& blockField) { return std::string(in.sheet) + "." + blockField; }

  void SetUp() override {
    value(app, in, 50.0f);
    setTurbineSpeed(app, 200.0f);
    app.setBool(var("USE_SP1.IN"), true);
    runPasses(app, kR80, 40);  // past the power-up reset
    ASSERT_TRUE(app.getBool(var("SPDENA.A_COMPARE")));
    ASSERT_FALSE(app.getBool(var("OVRD1.NAND")));
  }
  // A reset request held until the reset pulse (1 s) is on.
  void startReset() {
    app.setBool("RESET.AT_RST.IN", true);
    for (int i = 0; i < 10 && !app.getBool("RESET.RESET.B_NAME"); ++i) runPasses(app, kR80, 1);
    ASSERT_TRUE(app.getBool("RESET.RESET.B_NAME"));
    app.setBool("RESET.AT_RST.IN", false);
  }
  // Passes of the 40 ms group until the value has reached the level, then until it latches.
  int passesToLatch(int limit) {
    while (!app.getBool(var("ALM_LVL1.A_COMPARE"))) runPasses(app, kR40, 1);
    int passes = 1;
    while (!app.getBool(var("ALARM_LVL1.B_NAME")) && passes < limit) {
      runPasses(app, kR40, 1);
      ++passes;
    }
    return passes;
  }
};

TEST_F(AnalogEvent, LevelOneLatchesInTheFiftySecondPassOfItsCondition) {
  value(app, in, 61.0f);
  EXPECT_EQ(passesToLatch(100), 52);  // 50 float steps of 0.04 stay below 2.0
  EXPECT_TRUE(app.getBool(var("LVL1_ALM.HORN")));
  EXPECT_FALSE(app.getBool(var("ALARM_LVL2.B_NAME"))) << "level 2 is not in use";

  value(app, in, 58.0f);  // within the hysteresis: still there
  startReset();
  runPasses(app, kR40, 3);
  EXPECT_TRUE(app.getBool(var("ALARM_LVL1.B_NAME")));
  value(app, in, 56.0f);
  runPasses(app, kR40, 3);
  EXPECT_FALSE(app.getBool(var("ALARM_LVL1.B_NAME")));
}

TEST_F(AnalogEvent, ALevelGoneBeforeTheDelayRaisesNothing) {
  value(app, in, 61.0f);
  runPasses(app, kR40, 40);
  value(app, in, 56.0f);
  runPasses(app, kR40, 2);
  value(app, in, 61.0f);
  EXPECT_EQ(passesToLatch(100), 52) << "the waiting starts again";
}

TEST_F(AnalogEvent, BelowTheEnableSpeedTheLevelsAreOverriddenUntilAbove110) {
  struct Step {
    float speed;
    bool enabled;
  } steps[] = {{150, true}, {105, true}, {100, true}, {99.5f, false}, {105, false}, {109.9f, false}, {110, true}};
  for (const Step& s : steps) {
    setTurbineSpeed(app, s.speed);
    runPasses(app, kR40, 1);
    EXPECT_EQ(app.getBool(var("SPDENA.A_COMPARE")), s.enabled) << s.speed;
    EXPECT_EQ(app.getBool(var("OVRD1.NAND")), !s.enabled) << s.speed;
  }

  // A latched level stays while overridden and goes with a reset, the value still high.
  value(app, in, 61.0f);
  passesToLatch(100);
  setTurbineSpeed(app, 50.0f);
  runPasses(app, kR40, 3);
  EXPECT_TRUE(app.getBool(var("ALARM_LVL1.B_NAME")));
  startReset();
  runPasses(app, kR40, 3);
  EXPECT_FALSE(app.getBool(var("ALARM_LVL1.B_NAME")));
}

// Each instance on its own input: level 2 set to trip, no delay, a set point above the range.
TEST(AnalogEventWiring, EachInstanceTripsOnItsOwnInputAtItsRangeMaximumAndNotWhileItFailed) {
  AppHarness app;
  app.setInt("AI_EVENT.PV1_SEL.IN", 3);
  app.setInt("AI_EVENT.PV2_SEL.IN", 30);
  app.setInt("AI_EVENT.PV3_SEL.IN", 2);
  app.setReal("MPU.PWR_UP_DLY.DLY_TIME", 0.0f);  // the speed counts from the first passes
  setTurbineSpeed(app, 200.0f);
  for (const Instance& i : kInstances) {  // the failed inputs in place before the levels are armed
    fault(app, i, true);
    value(app, i, 100.0f);
  }
  for (const Instance& i : kInstances) {
    const std::string ub = i.sheet;
    app.setBool(ub + ".USE_SP2.IN", true);
    app.setBool(ub + ".TRIP_SP2.IN", true);
    app.setReal(ub + ".ALM_DLY.IN", 0.0f);
    app.setReal(ub + ".ALM_SP2.IN", 500.0f);
  }
  runPasses(app, kR160, 2);  // the range maxima come from the 160 ms group
  for (const Instance& i : kInstances) {
    const std::string ub = i.sheet;
    EXPECT_EQ(app.getReal(ub + ".ALM_SP2_MAX.A_MIN"), 100.0f) << i.name;
    EXPECT_FALSE(app.getBool(ub + ".TRIP_LVL2.B_NAME")) << i.name << ": the input has failed";
  }
  for (const Instance& i : kInstances) {
    fault(app, i, false);
    runPasses(app, kR40, 2);
    for (const Instance& j : kInstances) {
      const std::string ub = j.sheet;
      const bool healthy = &j <= &i;
      EXPECT_EQ(app.getBool(ub + ".TRIP_LVL2.B_NAME"), healthy) << i.name << " healthy, " << j.name;
      EXPECT_FALSE(app.getBool(ub + ".ALARM_LVL2.B_NAME")) << j.name;
    }
  }
  EXPECT_EQ(app.getText("_ub1.MSG.LIST_2"), "Exhaust Steam PR ALM2");
  EXPECT_EQ(app.getText("_ub5.MSG.LIST_1"), "PV3 Event1 Message");
}

}  // namespace
