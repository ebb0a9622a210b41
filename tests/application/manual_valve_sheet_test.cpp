// Sheets MAN_ENBL, HP_MAN_RAMP, LP_MAN_RAMP and the manual-valve interfaces: the operator's valve
// demands, enabled without a bump, moved at the manual rate, dropped after a time without movement
// and released softly while in control.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/application/analog_inputs.h"
#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

const std::string kManualRamp = "HP_MAN_RAMP.MAN_DMD.RAMP";
const std::string kManOut = "IFACE_OUT_MAN.HP_MAN_OUT.A_NAME";
const std::string kEnabled = "MAN_ENBL.ENABLED.LATCH_R";
const std::string kSelectOut = "IFACE_OUT_VLV.HP_LSS_OUT.A_NAME";
const std::string kManInControl = "HP_DRIVER.HP_LSS_SEL_3_Z.ZMINUS1_B";

// A ramp rising at `rate` %/s from `from`, after `steps` 10 ms passes, stepped as the ramp steps.
float rampAfter(float from, float rate, int steps) {
  for (int k = 0; k < steps; ++k) from = std::fmaf(rate, 0.01f, from);
  return from;
}

// The 10 ms passes a ramp at `rate` %/s needs from `from` up to `to`.
int rampPasses(float from, float to, float rate) {
  int n = 0;
  for (float v = from; v < to; ++n) v = std::fmaf(rate, 0.01f, v);
  return n;
}

// The 160 ms passes an on-delay of `seconds` needs, its elapsed time summed in float32: the
// output comes up in the pass that finds the sum already at the delay.
int delayPasses(float seconds) {
  int n = 1;
  for (float elapsed = 0.0f; elapsed < seconds; elapsed = elapsed + 0.16f) ++n;
  return n;
}

// A commissioned unit running on the governor (800 rpm, its rated speed, within 500 .. 900; start
// complete), manual control configured, the HP limiter opened by an automatic start and the
// auxiliary controller in command, so the speed PID has stepped out of the select and the HP
// select output stands at the auxiliary demand.
struct ManualValve : ::testing::Test {
  InCharge inCharge;  // the limiter lag follows only in the controller in charge
  AppHarness app;
  HeldValues held{app};  // the auxiliary controller's demand, whatever its loop computes

  void SetUp() override {
    setPowerUpTrip(app, false);  // no power-up trip
    app.setBool("IFACE_IN_HP_MAN.USE_MAN_DMD.IN", true);
    commissionGovernorRange(app, 500.0f, 900.0f, 800.0f);
    setStartMode(app, 2);
    setTurbineSpeed(app, 800.0f);
    app.setBool("SPDC.A08_STEP.SFC_STEP", true);
    runPasses(app, kR10, 250);
    // The start-up reset is cut by the power-up trip's pulse: a reset by hand once it has ended.
    while (app.getBool("SHUTDOWNS.SD_SHOOT.ONE_SHOT")) runPasses(app, kR10, 1);
    runPasses(app, kR80, 1);
    app.setBool("RESET.DEBUG_RST.TRIGGER", true);
    runPasses(app, kR10, 150);
    app.setBool("RESET.DEBUG_RST.TRIGGER", false);
    runPasses(app, kR10, 20);
    ASSERT_FALSE(app.getBool("SHUTDOWNS.ANY_SD.B_NAME")) << app.getInt("SHUTDOWNS.ANY.FIRST_ALM");

    analogin::auxiliaryTransmitter(app, 1);
    enableAuxiliaryControl(app);
    app.setReal("CNFG_START.VLV_LIM_RATE.IN", 20.0f);
    app.setReal("CNFG_START.VLV_LIM_RATE.A_NAME", 20.0f);
    ASSERT_TRUE(serviceStart(app));
    runPasses(app, kR160, 50);  // 8 s at 20 %/s: the limiter is open
    ASSERT_GE(app.getReal("IFACE_OUT_VLV.V1LMTR_VAL.A_NAME"), 100.0f);
    ASSERT_EQ(app.getReal("IFACE_IN_VLV.SPD_PID.A_NAME"), 101.0f) << "the speed PID stepped out";
  }

  // The auxiliary controller's demand, which the select passes on while nothing lower competes.
  void selectOutput(float percent) {
    held.hold("AUX_CTRL.AUX_USE_IT.A_SW", percent);
    runPasses(app, kR160, 3);
  }
  void enable() {
    app.setBool("IFACE_IN_HP_MAN.ENABLE.IN", true);
    runPasses(app, kR160, 3);
    app.setBool("IFACE_IN_HP_MAN.ENABLE.IN", false);
    runPasses(app, kR160, 1);
  }
};

TEST_F(ManualValve, EnablingTakesTheSelectOutputWithoutABump) {
  selectOutput(37.0f);
  EXPECT_EQ(app.getReal(kManualRamp), 37.0f) << "disabled, the ramp sits on the select output";
  EXPECT_EQ(app.getReal(kManOut), 101.0f) << "and the demand stays out of the select";
  EXPECT_FALSE(app.getBool(kEnabled));

  enable();
  ASSERT_TRUE(app.getBool(kEnabled));
  EXPECT_TRUE(app.getBool("IFACE_OUT_MAN.ENABLED.B_NAME"));
  EXPECT_EQ(app.getReal(kManOut), 37.0f);
  EXPECT_EQ(app.getReal("HP_MAN_RAMP.ENTR_SETPT.TUNE"), 37.0f) << "the entry starts at the demand";
  selectOutput(45.0f);  // the select output now follows the manual demand, not the reverse
  EXPECT_EQ(app.getReal(kManualRamp), 37.0f);
  EXPECT_EQ(app.getInt("HP_MAN_RAMP.MAN_DMD.POS_SEL"), 0);
}

TEST_F(ManualValve, GoToSixtyFromFortyTakesEightySecondsAtTheManualRate) {
  selectOutput(40.0f);
  enable();
  ASSERT_EQ(app.getReal(kManualRamp), 40.0f);
  app.setReal("HP_MAN_RAMP.ENTR_SETPT.TUNE", 60.0f);
  app.setBool("HP_MAN_RAMP.GOTO_OS.TRIGGER", true);
  int passes = 0;
  while (app.getReal(kManualRamp) == 40.0f && passes < 100) {
    runPasses(app, kR10, 1);
    ++passes;
  }
  ASSERT_GT(app.getReal(kManualRamp), 40.0f);
  app.setBool("HP_MAN_RAMP.GOTO_OS.TRIGGER", false);
  const int start = app.passes(kR10) - 1;  // the pass before the first step
  runPasses(app, kR10, 100);
  EXPECT_EQ(app.getReal(kManualRamp), rampAfter(40.0f, 0.25f, app.passes(kR10) - start)) << "0.25 %/s";
  EXPECT_TRUE(app.getBool("HP_MAN_RAMP.MAN_DMD.MOVING_UP"));
  EXPECT_EQ(app.getInt("HP_MAN_RAMP.MAN_DMD.POS_SEL"), 5);
  while (app.getReal(kManualRamp) < 60.0f && app.passes(kR10) - start < 9000) runPasses(app, kR10, 1);
  EXPECT_EQ(app.getReal(kManualRamp), 60.0f);
  EXPECT_EQ(app.passes(kR10) - start, rampPasses(40.0f, 60.0f, 0.25f)) << "80 s of 10 ms passes";
  EXPECT_LT(app.getReal(kManOut), 60.0f) << "the demand is the ramp of the previous pass";
  runPasses(app, kR160, 3);
  EXPECT_FALSE(app.getBool("HP_MAN_RAMP.GOTO_CMD.B_ACTION")) << "the go-to ends on arrival";
  EXPECT_EQ(app.getReal(kManOut), 60.0f);
  EXPECT_TRUE(app.getBool(kEnabled));
}

// A go-to starts from wherever the last one left the ramp: the arrival flag still standing from
// that go-to must not cancel the next one before the new entry has reached the ramp.
TEST_F(ManualValve, ASecondGoToLeavesThePositionTheFirstReached) {
  selectOutput(40.0f);
  enable();
  // The go pulse as stored (two passes) and at its shortest that still gives one (a single pass).
  for (const auto& [sheet, pulseTime] : {std::pair<std::string, float>{"HP_MAN_RAMP", 0.32f},
                                         {"LP_MAN_RAMP", 0.32f}, {"HP_MAN_RAMP", 0.16f}, {"LP_MAN_RAMP", 0.16f}}) {
    SCOPED_TRACE(sheet + " go pulse " + std::to_string(pulseTime));
    app.setReal(sheet + ".GOTO_OS.DLY_TIME", pulseTime);
    for (int k = 0; k < 400 && app.getBool(sheet + ".GOTO_CMD.B_ACTION"); ++k) runPasses(app, kR160, 1);
    const std::string ramp = sheet + ".MAN_DMD.RAMP";
    const std::string command = sheet + ".GOTO_CMD.B_ACTION";
    const std::string pulse = sheet + ".GOTO_OS.ONE_SHOT";
    // The entry first, then the go command, as the operator gives them.
    const auto goTo = [&](float entry) {
      app.setReal(sheet + ".ENTR_SETPT.TUNE", entry);
      runPasses(app, kR160, 1);
      app.setBool(sheet + ".GOTO_OS.TRIGGER", true);
      runPasses(app, kR160, 1);
      app.setBool(sheet + ".GOTO_OS.TRIGGER", false);
    };

    const float first = app.getReal(ramp) + 1.0f;
    goTo(first);
    for (int k = 0; k < 100 && app.getReal(ramp) != first; ++k) runPasses(app, kR160, 1);
    ASSERT_EQ(app.getReal(ramp), first);
    runPasses(app, kR160, 3);
    ASSERT_FALSE(app.getBool(command)) << "the first go-to ended on arrival";

    // An entry where the ramp already stands: nothing moves and the go-to ends within three passes of
    // the go command, once the arrival flag has seen the entry.
    goTo(first);
    runPasses(app, kR160, 3);
    EXPECT_FALSE(app.getBool(pulse));
    EXPECT_FALSE(app.getBool(command));
    EXPECT_EQ(app.getReal(ramp), first);

    // Again, and a go-to elsewhere as soon as the go command can give a new pulse (three passes after
    // the first with a pulse of one pass).
    goTo(first);
    while (app.getBool(pulse)) runPasses(app, kR160, 1);
    goTo(first + 5.0f);
    for (int k = 0; k < 3 && !app.getBool(command); ++k) runPasses(app, kR160, 1);
    EXPECT_TRUE(app.getBool(command));
    runPasses(app, kR160, 30);
    EXPECT_TRUE(app.getBool(command)) << "held on the way";
    EXPECT_TRUE(app.getBool(sheet + ".MAN_DMD.MOVING_UP"));
    EXPECT_EQ(app.getInt(sheet + ".MAN_DMD.POS_SEL"), 5);
    EXPECT_GT(app.getReal(ramp), first);
    EXPECT_LT(app.getReal(ramp), first + 5.0f);
  }
}

TEST_F(ManualValve, ALowerCommandWinsOverRaiseCancelsTheGoToAndLastsAMinute) {
  selectOutput(40.0f);
  enable();
  app.setReal("HP_MAN_RAMP.ENTR_SETPT.TUNE", 60.0f);
  app.setBool("HP_MAN_RAMP.GOTO_OS.TRIGGER", true);
  runPasses(app, kR160, 10);
  ASSERT_TRUE(app.getBool("HP_MAN_RAMP.GOTO_CMD.B_ACTION"));
  ASSERT_TRUE(app.getBool("HP_MAN_RAMP.MAN_DMD.MOVING_UP"));

  serviceWrite(app, "IFACE_IN_HP_MAN", "RSE_LWR.IN_1");
  serviceWrite(app, "IFACE_IN_HP_MAN", "RSE_LWR.IN_2");
  runPasses(app, kR160, 3);
  EXPECT_FALSE(app.getBool("HP_MAN_RAMP.GOTO_CMD.B_ACTION"));
  EXPECT_FALSE(app.getBool("HP_MAN_RAMP.RAISE.B_ACTION"));
  EXPECT_TRUE(app.getBool("HP_MAN_RAMP.LOWER.B_ACTION"));
  EXPECT_EQ(app.getInt("HP_MAN_RAMP.MAN_DMD.POS_SEL"), 3);
  EXPECT_TRUE(app.getBool("HP_MAN_RAMP.MAN_DMD.MOVING_DN"));

  runPasses(app, kR160, 375);  // the commands' minute
  EXPECT_FALSE(app.getBool("HP_MAN_RAMP.LOWER.B_ACTION"));
  const float held = app.getReal(kManualRamp);
  EXPECT_NEAR(held, 40.0f - 15.0f, 1.0f) << "a minute down at 0.25 %/s";
  runPasses(app, kR160, 10);
  EXPECT_EQ(app.getReal(kManualRamp), held);
  EXPECT_TRUE(app.getBool(kEnabled)) << "the commands counted as movement";
}

TEST_F(ManualValve, ThreeHundredSecondsWithoutACommandDropManualControl) {
  selectOutput(40.0f);
  app.setBool("IFACE_IN_HP_MAN.ENABLE.IN", true);
  while (!app.getBool("MAN_ENBL.PLS_ON.B_ACTION")) runPasses(app, kR160, 1);
  // The enable pulse counts as a movement: the time-out runs from the pass after it.
  runPasses(app, kR160, 1);
  ASSERT_TRUE(app.getBool("MAN_ENBL.NO_MV.NOT"));
  const int quiet = app.passes(kR160);
  runPasses(app, kR160, 625);  // 100 s
  ASSERT_TRUE(app.getBool(kEnabled));
  EXPECT_NEAR(app.getInt("IFACE_OUT_MAN.DIS_TIMEOUT.I_NAME"), 200, 1);
  while (!app.getBool("MAN_ENBL.DLY_NOMOV.DELAY") && app.passes(kR160) - quiet < 2000) {
    EXPECT_TRUE(app.getBool(kEnabled));
    runPasses(app, kR160, 1);
  }
  EXPECT_EQ(app.passes(kR160) - quiet + 1, delayPasses(300.0f));
  EXPECT_TRUE(app.getBool("MAN_ENBL.SH_OFF.ONE_SHOT"));
  runPasses(app, kR160, 1);
  EXPECT_FALSE(app.getBool(kEnabled));
  EXPECT_TRUE(app.getBool("MAN_ENBL.QT_STATUS.DELAY")) << "the status holds for its off-delay";
  runPasses(app, kR160, 25);
  EXPECT_FALSE(app.getBool("MAN_ENBL.QT_STATUS.DELAY"));
  EXPECT_FALSE(app.getBool(kEnabled)) << "the enable command left at 1 does not enable again";
}

TEST_F(ManualValve, DisabledInControlTheDemandRisesAtHalfRateUntilThePidWins) {
  // The auxiliary controller kept in control: enabling manual control would disable it. The
  // fixture's holder keeps it, as a second holder would take the harness's hook from the first.
  held.hold("AUX_ACTIVE.AUX_PERM.AND", true);
  selectOutput(50.0f);
  enable();
  // The manual demand at 50 wins the select against the auxiliary controller at 70.
  const float pid = 70.0f;
  selectOutput(pid);
  ASSERT_TRUE(app.getBool(kManInControl));
  ASSERT_EQ(app.getReal(kSelectOut), 50.0f);
  app.setBool("IFACE_IN_HP_MAN.DISABLE.IN", true);
  while (app.getBool(kEnabled)) runPasses(app, kR10, 1);
  const int start = app.passes(kR10) - 1;
  int released = 0;
  for (int k = 0; k < 20000 && released == 0; ++k) {
    runPasses(app, kR10, 1);
    // A later input of the select wins only when strictly lower.
    const float manual = app.getReal(kManOut);
    EXPECT_EQ(app.getBool("HP_DRIVER.HP_LSS.SEL_3"), manual < pid) << manual;
    EXPECT_EQ(app.getReal(kSelectOut), std::fmin(manual, pid));
    if (k == 800) {
      EXPECT_EQ(app.getReal(kManualRamp), rampAfter(50.0f, 0.125f, app.passes(kR10) - start)) << "0.125 %/s";
      EXPECT_TRUE(app.getBool("HP_MAN_RAMP.SOFT_DIS.B_NAME"));
      EXPECT_EQ(app.getInt("HP_MAN_RAMP.MAN_DMD.POS_SEL"), 1);
    }
    if (!app.getBool("HP_DRIVER.HP_LSS.SEL_3")) released = app.passes(kR10);
  }
  ASSERT_NE(released, 0);
  // The output switch shows the ramp one pass late: the PID wins the pass after the ramp passes 70.
  EXPECT_EQ(released - start, rampPasses(50.0f, pid, 0.125f) + 1);
  runPasses(app, kR10, 1);
  EXPECT_EQ(app.getReal(kManOut), 101.0f);
  EXPECT_FALSE(app.getBool("HP_MAN_RAMP.SOFT_DIS.B_NAME"));
  runPasses(app, kR10, 1);
  EXPECT_EQ(app.getReal(kManualRamp), pid) << "back on the select output at once";
}

// The unit delays of the manual ramps close the 10 ms pass: one real, one boolean each.
TEST(ManualValveTables, EachRampHasItsTwoTenMillisecondUnitDelays) {
  for (const char* sheet : {"HP_MAN_RAMP", "LP_MAN_RAMP"}) {
    const DbugHdrEntry* header = sheetHeader(sheet);
    ASSERT_NE(header, nullptr) << sheet;
    std::vector<std::string> delays;
    for (int k = header->first; k <= header->last; ++k) {
      const std::string name = _dbug_var[k].name;
      const std::string field = name.substr(name.find('.') + 1);
      if (field.rfind("ZMINUS1", 0) == 0) {
        EXPECT_STREQ(_dbug_var[k].rateGroup, "_R10") << name;
        delays.push_back(name);
      }
    }
    EXPECT_EQ(delays, (std::vector<std::string>{"MAN_DMD_Z.ZMINUS1", "P_LIM_5_Z.ZMINUS1_B"})) << sheet;
  }
}

}  // namespace

namespace {

// The manual enable latch on its own: every other reason to disable held off, the unit at 800 rpm
// between a minimum governor of 500 and a maximum of 900. The disable inputs of the slower groups
// reach the 10 ms latch at their frame boundaries, so each change runs a few 160 ms passes.
struct ManualEnableLatch {
  AppHarness app;
  HeldValues held{app};

  ManualEnableLatch() {
    commissionUnit(app);
    held.hold("IFACE_IN_HP_MAN.DISABLE.B_NAME", false);
    held.hold("MAN_ENBL.NOT_USED.NOT", false);
    held.hold("SHUTDOWNS.ANY_SD.B_NAME", false);
    held.hold("MAN_ENBL.START_COMP_NOT.NOT", false);
    held.hold("MAN_ENBL.SH_OFF.ONE_SHOT", false);
    held.hold("IFACE_IN_HP_MAN.MIN_GOV.A_NAME", 500.0f);
    held.hold("IFACE_IN_HP_MAN.MAX_GOV.A_NAME", 900.0f);
    held.hold("MAN_ENBL.PLS_ON.B_ACTION", false);
    speed(800.0f);
  }
  void speed(float rpm) {
    held.hold("MPU.TURB_SPD.A_NAME", rpm);
    runPasses(app, kR160, 2);
  }
  void breakers(bool genset, bool generator, bool tie) {
    held.hold("IFACE_IN_HP_MAN.USE_GENSET.B_NAME", genset);
    held.hold("BRKR_LOGIC.GEN_BRKR.B_NAME", generator);
    held.hold("BRKR_LOGIC.UTIL_TIE.B_NAME", tie);
    runPasses(app, kR160, 2);
  }
  bool pressEnable() {
    held.hold("MAN_ENBL.PLS_ON.B_ACTION", true);
    runPasses(app, kR160, 2);
    held.hold("MAN_ENBL.PLS_ON.B_ACTION", false);
    runPasses(app, kR160, 2);
    EXPECT_EQ(app.getBool("IFACE_OUT_MAN.ENABLED.B_NAME"), app.getBool(kEnabled));
    return app.getBool(kEnabled);
  }
};

// A generator set is positioned by hand only while it runs on both breakers; any other unit
// whatever its breakers.
TEST(ManualEnable, OnAGeneratorSetOnlyWithBothBreakersClosed) {
  const struct {
    const char* what;
    bool genset, generator, tie, enabled;
  } cases[] = {
      {"generator set on both breakers", true, true, true, true},
      {"generator set, generator breaker open", true, false, true, false},
      {"generator set, utility tie open", true, true, false, false},
      {"generator set, both open", true, false, false, false},
      {"mechanical drive, both open", false, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ManualEnableLatch unit;
    unit.breakers(c.genset, c.generator, c.tie);
    EXPECT_EQ(unit.app.getBool("BRKR_LOGIC.BOTH_BRKRS.AND"), c.generator && c.tie);
    EXPECT_EQ(unit.app.getBool("IFACE_IN_HP_MAN.BOTH_BRKRS.B_NAME"), c.generator && c.tie);
    EXPECT_EQ(unit.pressEnable(), c.enabled);
  }
  // A breaker that opens drops manual control on a generator set, and closing it again is not
  // enough: the operator enables anew.
  ManualEnableLatch unit;
  unit.breakers(true, true, true);
  ASSERT_TRUE(unit.pressEnable());
  unit.breakers(true, true, false);
  EXPECT_FALSE(unit.app.getBool(kEnabled));
  unit.breakers(true, true, true);
  EXPECT_FALSE(unit.app.getBool(kEnabled));
  EXPECT_TRUE(unit.pressEnable());
}

// The speed window: below the minimum governor speed from 10 rpm under it until the speed is above
// it again, above the maximum from the maximum until 1 rpm under it. On either limit exactly the
// comparison keeps its state.
TEST(ManualEnable, SpeedWindowWithItsHysteresis) {
  ManualEnableLatch unit;
  unit.breakers(false, false, false);
  const struct {
    float rpm;
    bool below, belowEqual, above, aboveEqual;
  } steps[] = {
      {500.0f, false, true, false, false}, {491.0f, false, false, false, false},
      {490.0f, true, false, false, false}, {500.0f, true, true, false, false},
      {500.5f, false, false, false, false}, {900.0f, false, false, true, true},
      {899.5f, false, false, true, false}, {898.9f, false, false, false, false},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.rpm);
    unit.speed(s.rpm);
    EXPECT_EQ(unit.app.getBool("MAN_ENBL.LT_MIN_GOV.A_COMPARE"), s.below);
    EXPECT_EQ(unit.app.getBool("MAN_ENBL.LT_MIN_GOV.A_EQUAL"), s.belowEqual);
    EXPECT_EQ(unit.app.getBool("MAN_ENBL.GT_MAX_GOV.A_COMPARE"), s.above);
    EXPECT_EQ(unit.app.getBool("MAN_ENBL.GT_MAX_GOV.A_EQUAL"), s.aboveEqual);
  }
  unit.speed(800.0f);
  ASSERT_TRUE(unit.pressEnable());
  unit.speed(900.0f);
  EXPECT_FALSE(unit.app.getBool(kEnabled));
  unit.speed(800.0f);
  EXPECT_FALSE(unit.app.getBool(kEnabled)) << "back in the window, still disabled";
}

}  // namespace
