// Sheets ACCEL_CTRL, CRIT_SPD and IFACE_IN_SPEED: the acceleration limiter's demand to the valve
// select, the critical speed bands and the speed module's input tags.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>

#include "executive/runwords.h"
#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

std::string AC(const std::string& blockField) { return "ACCEL_CTRL." + blockField; }
std::string CS(const std::string& blockField) { return "CRIT_SPD." + blockField; }

// The passes an on-delay of `seconds` with step `dt` needs before its output rises, the pass that
// rises included.
int onDelayPasses(float seconds, float dt) { return timerPasses(seconds, dt) + 1; }

// A commissioned unit with an automatic start, its overspeed trip above every speed used.
void commission(AppHarness& app) {
  commissionSpeeds(app);
  setStartMode(app, 2);
  app.setReal("CNFG_SETPT.OSPD_TRIP.A_NAME", 3900.0f);
}

// On a commissioned unit, the power-up trip reset once its pulse has ended (a reset given during it
// would be cut short), then a start pulse: from standstill the chart leaves its reset and ready steps
// for the start ramp.
void startFromStandstill(AppHarness& app) {
  setPowerUpTrip(app, false);
  if (app.passes(kR10) < 250) runPasses(app, kR10, 250 - app.passes(kR10));
  while (app.getBool("SHUTDOWNS.SD_SHOOT.ONE_SHOT")) runPasses(app, kR10, 1);
  app.setBool("RESET.DEBUG_RST.TRIGGER", true);
  runPasses(app, kR10, 150);
  app.setBool("RESET.DEBUG_RST.TRIGGER", false);
  ASSERT_TRUE(serviceStart(app));
}

TEST(SpeedInputTables, OneHundredSeventeenTagsFiftyNineOfThemOnTheirOwnTunable) {
  const DbugHdrEntry* sheet = sheetHeader("IFACE_IN_SPEED");
  ASSERT_NE(sheet, nullptr);
  std::set<std::string> tags, tunableTags;
  for (int r = sheet->first; r <= sheet->last; ++r) {
    const std::string name = _dbug_var[r].name;
    const std::string block = name.substr(0, name.find('.'));
    tags.insert(block);
    if (name == block + ".IN" && _dbug_var[r].kind != kKindPlain) tunableTags.insert(block);
  }
  EXPECT_EQ(tags.size(), 117u);
  EXPECT_EQ(tunableTags.size(), 59u);
  EXPECT_TRUE(tags.count("SP_STEP") && tags.count("RSE_LWR") && tags.count("ENA_STEPTEST"));
}

// A raise written by the service tool and never withdrawn lasts 60 s, then withdraws itself.
TEST(SpeedInputs, AServiceRaiseLastsSixtySecondsAndClearsItsOwnCommand) {
  AppHarness app;
  runPasses(app, kR160, 2);
  serviceWrite(app, "IFACE_IN_SPEED", "RSE_LWR.IN_1");
  int on = 0;
  for (int i = 0; i < 400; ++i) {
    runPasses(app, kR160, 1);
    on += app.getBool("IFACE_IN_SPEED.RSE_LWR.OUT_1") ? 1 : 0;
    if (i == 100) {
      runPasses(app, kR80, 1);
      EXPECT_TRUE(app.getBool("IFACE_IN_SPEED.H_SER_RSE.B_NAME"));
    }
  }
  EXPECT_EQ(on, onDelayPasses(60.0f, 0.16f) - 1);
  EXPECT_FALSE(app.getBool("IFACE_IN_SPEED.RSE_LWR.IN_1"));
  EXPECT_FALSE(app.getBool("IFACE_IN_SPEED.H_SER_RSE.B_NAME"));
  EXPECT_FALSE(app.getBool("IFACE_IN_SPEED.RSE_LWR.OUT_2"));
}

// A unit with an overspeed-test limit of 4000 rpm on its start ramp to idle 1 (1400 rpm) at 1000 rpm,
// so the speed PID, 10 % below its reference, asks for about 50 %; the inlet-pressure controller
// holds the valve select at 40 %. The acceleration limiter is put in use once the reference stands
// at idle 1: its PID has tracked the select's output and loses the tie to the inlet controller's
// lower input. The fast reset lets it settle on the output exactly: a slow one stops a few bits
// short, and the bump at the handover would keep ramping it. With the speed below idle 1 the chart
// stays in the ramp to idle 1.
struct AccelLimiter : ::testing::Test {
  AppHarness app;
  HeldValues held{app};  // the inlet controller's demand at the select, whatever its loop computes
  void SetUp() override {
    commission(app);
    enterSpeedEntry(app, 1, "OST_LIMIT", 4000.0f);
    app.setBool("CNFG_START.CONFIG_B.IN_5", true); app.setBool("CNFG_START.CONFIG_B.LIST_5", true);
    app.setReal("CNFG_START.CONFIG_A.IN_1", 1400.0f);
    app.setReal("CNFG_START.CONFIG_A.LIST_1", 1400.0f);
    app.setReal("CNFG_START.RATE_MIN_SPD.IN", 500.0f);
    app.setReal("IFACE_IN_ACCEL.I_GAIN.IN", 5.0f);
    app.setReal("IFACE_IN_ACCEL.SDR.IN", 0.01f);
    held.hold("IFACE_IN_VLV.INL_USE.A_NAME", 40.0f);
    // The acceleration set point held at 0 like the turbine's acceleration, so that the limiter's
    // PID holds where it took over.
    app.setBool("ACCEL_SETPT.ACCEL_REF.R_SEL_1", false);
    app.setReal("ACCEL_SETPT.ACCEL_REF.DFLT_RATE", 0.0f);
    startFromStandstill(app);
    setCommissionedSpeed(app, 1000.0f);
    runPasses(app, kR160, 20);  // 80 rpm a pass: the reference reaches idle 1
    ASSERT_TRUE(app.getBool("SPDC.A01_STEP.SFC_STEP"));
    ASSERT_EQ(app.getReal("IFACE_OUT_SPEED.SPD_REF.A_NAME"), 1400.0f);
    app.setBool("IFACE_IN_ACCEL.ACCEL_USED.IN", true);
    runPasses(app, kR160, 2);
  }
  // The limiter acts on the ramp to idle 1 only while its gate on that ramp is on.
  void gateRampToIdle(bool on) { app.setBool("IFACE_IN_ACCEL.START_TO_L1_OVRD.IN_3", on); }
  // The inlet controller lets go; the limiter takes the select without a bump.
  void takeControl() {
    held.hold("IFACE_IN_VLV.INL_USE.A_NAME", 101.0f);
    runPasses(app, kR10, 1);
  }
  float demand() { return app.getReal(AC("ACCEL_DIS_SW.A_SW")); }
  bool selected() { return app.getBool("HP_DRIVER.S_LSS.SEL_5"); }
};

TEST_F(AccelLimiter, SoftDisableLiftsTheDemandAtItsRateAndReleaseFollowsThePidAtOnce) {
  ASSERT_FALSE(selected());
  takeControl();
  runPasses(app, kR10, 100);
  ASSERT_TRUE(selected());
  ASSERT_FALSE(app.getBool(AC("SOFT_DISABLE.OR")));
  ASSERT_EQ(app.getReal(AC("INV_MX_SPD.DIVIDE")), 0.025f);
  const float pid = app.getReal(AC("ACCEL_PID.PID_2"));
  ASSERT_EQ(pid, 40.0f) << "held where it took over";
  EXPECT_EQ(demand(), pid);
  EXPECT_EQ(app.getReal("HP_DRIVER.S_LSS.LSS_BUS"), pid);
  EXPECT_EQ(app.getReal("IFACE_OUT_ACCEL.ACCEL_PID_LSS.A_NAME"), pid);

  gateRampToIdle(false);  // the start ramp no longer counts
  float before = demand();
  for (int i = 0; i < 100 && app.getInt(AC("ACCEL_EN.POS_SEL")) != 1; ++i) {
    before = demand();
    runPasses(app, kR10, 1);
  }
  ASSERT_EQ(app.getInt(AC("ACCEL_EN.POS_SEL")), 1);
  EXPECT_TRUE(app.getBool(AC("SOFT_DISABLE.OR")));
  float expected = std::fmaf(5.0f, 0.01f, before);
  int passes = 1;
  while (!app.getBool(AC("ACCEL_EN.P_LIM_1")) && passes < 2000) {
    ASSERT_EQ(demand(), expected) << "pass " << passes;
    ASSERT_TRUE(app.getBool(AC("ACCEL_EN.MOVING_UP")));
    runPasses(app, kR10, 1);
    ++passes;
    expected = std::fmaf(5.0f, 0.01f, expected);
  }
  EXPECT_EQ(demand(), 101.0f);
  EXPECT_FALSE(app.getBool(AC("ACCEL_EN.MOVING_UP")));
  EXPECT_NEAR(passes * 0.01f, (101.0f - before) / 5.0f, 0.011f);  // 12.2 s from 40 %

  gateRampToIdle(true);
  for (int i = 0; i < 100 && app.getInt(AC("ACCEL_EN.POS_SEL")) != 2; ++i) runPasses(app, kR10, 1);
  ASSERT_EQ(app.getInt(AC("ACCEL_EN.POS_SEL")), 2);
  EXPECT_EQ(demand(), app.getReal(AC("ACCEL_PID.PID_2")));
  EXPECT_TRUE(app.getBool(AC("ACCEL_EN.P_LIM_2")));
}

// With no rate the soft-disabled demand holds where it stood, still asking to move up.
TEST_F(AccelLimiter, SoftDisableWithoutRateHoldsTheDemand) {
  takeControl();
  runPasses(app, kR10, 100);
  ASSERT_TRUE(selected());
  app.setReal(AC("ACCEL_EN.R_SP_1"), 0.0f);
  gateRampToIdle(false);
  for (int i = 0; i < 100 && app.getInt(AC("ACCEL_EN.POS_SEL")) != 1; ++i) runPasses(app, kR10, 1);
  ASSERT_EQ(app.getInt(AC("ACCEL_EN.POS_SEL")), 1);
  const float held = demand();
  runPasses(app, kR10, 50);
  EXPECT_EQ(demand(), held);
  EXPECT_LT(held, 101.0f);
  EXPECT_TRUE(app.getBool(AC("ACCEL_EN.MOVING_UP")));
}

// Taken out of use, a limiter that has been in control less than 20 s drops out at once; one in
// control longer lets go at its rate until the select no longer picks it.
TEST_F(AccelLimiter, OutOfUseDropsAtOnceUnlessInControlForTwentySeconds) {
  struct Case {
    float inControl;
    bool atOnce;
  } cases[] = {{10.0f, true}, {25.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inControl);
    app.reset();
    SetUp();
    ASSERT_FALSE(selected());
    takeControl();
    ASSERT_TRUE(selected());
    runPasses(app, kR10, static_cast<int>(c.inControl * 100.0f));

    app.setBool("IFACE_IN_ACCEL.ACCEL_USED.IN", false);
    int i = 0;
    while (!app.getBool(AC("NOT_USED.NOT")) && i++ < 100) runPasses(app, kR10, 1);
    ASSERT_TRUE(app.getBool(AC("NOT_USED.NOT")));
    EXPECT_EQ(app.getBool(AC("NO_ACCEL.AND")), c.atOnce);
    if (c.atOnce) {
      EXPECT_EQ(demand(), 101.0f);
      continue;
    }
    EXPECT_LT(demand(), 101.0f);
    runPasses(app, kR10, 100);
    EXPECT_NEAR(demand(), 45.0f, 0.1f) << "5 %/s from 40 %";
    while (selected() && i++ < 1000) runPasses(app, kR10, 1);
    ASSERT_FALSE(selected());
    EXPECT_NEAR(demand(), app.getReal("IFACE_IN_VLV.SPD_PID.A_NAME"), 0.05f) << "past the speed PID's demand";
    runPasses(app, kR10, 1);  // the limiter sees the select's flag of the pass before
    EXPECT_TRUE(app.getBool(AC("NO_ACCEL.AND")));
    EXPECT_EQ(demand(), 101.0f);
  }
}

// The peak holds keep the highest acceleration through their unit delays: the hold until its
// reset (given at every power-up as well), the peak until the display's reset pulse.
TEST(AccelPeaks, EachPeakHoldsTheHighestAccelerationUntilItsOwnReset) {
  struct InCharge {  // the acceleration filter runs only in the controller in charge
    std::uint32_t saved = VmeMasterController;
    InCharge() { VmeMasterController = 1; }
    ~InCharge() { VmeMasterController = saved; }
  } inCharge;
  AppHarness app;
  app.setBool("CNFG_SPEED.SPD2_USED.IN", true);  // probe 2 in use, as the configuration window took it
  app.setBool("CNFG_SPEED.CONFIG_B.LIST_1", true);
  runPasses(app, kR160, 20);  // past the power-up reset
  app.setReal("VORNTARN_IO.TSS_01.DERIV", 300.0f);
  runPasses(app, kR10, 50);
  const float top = app.getReal("ACCEL_CTRL.ACCEL_PV.A_NAME");
  ASSERT_NEAR(top, 300.0f, 0.01f);
  app.setReal("VORNTARN_IO.TSS_02.DERIV", 120.0f);  // the faster probe counts
  app.setReal("VORNTARN_IO.TSS_01.DERIV", 100.0f);
  runPasses(app, kR10, 50);
  const float now = app.getReal("ACCEL_CTRL.ACCEL_PV.A_NAME");
  ASSERT_NEAR(now, 120.0f, 0.01f);
  EXPECT_EQ(app.getReal("ACCEL.MAX_RATE.A_NAME"), top);
  EXPECT_EQ(app.getReal("ACCEL.PEAK.A_NAME"), top);

  app.setBool("IFACE_IN_SPEED.RESET_HOLD.IN", true);
  runPasses(app, kR160, 2);
  runPasses(app, kR10, 1);  // the held value of the pass that saw the reset is gone a pass later
  EXPECT_EQ(app.getReal("ACCEL.MAX_RATE.A_NAME"), now);
  EXPECT_EQ(app.getReal("ACCEL.PEAK.A_NAME"), top);
  app.setBool("X_RESET.BLINK_RST2.ONE_SHOT", true);
  runPasses(app, kR160, 2);
  runPasses(app, kR10, 1);
  EXPECT_EQ(app.getReal("ACCEL.PEAK.A_NAME"), now);
}

// Band 2 from 1000 to 1010.5 rpm with the default margin of 0.5 rpm: 10 rpm wide for the speed. The
// speed counts once its power-up delay has passed and while the run command is latched.
struct CriticalBand : ::testing::Test {
  AppHarness app;
  void SetUp() override {
    commission(app);
    setSpeedSetting(app, 10, 1000.0f);  // band 2
    setSpeedSetting(app, 9, 1010.5f);
    enterSpeedEntry(app, 6, "CRIT_SPD_RATE", 100.0f);
    setOption(app, "CNFG_SETPT.CONFIG_B", 1, true);  // bands 1 and 2 in use
    setOption(app, "CNFG_SETPT.CONFIG_B", 2, true);
    // The bands as configured (band 1 from 2400 to 2500 rpm), between the first idle and minimum
    // governor: critical bands need a start sequence with idles, the first below every band.
    setSpeedSetting(app, 7, 2500.0f);
    setSpeedSetting(app, 8, 2400.0f);
    setSpeedSetting(app, 9, 1010.5f);
    setSpeedSetting(app, 10, 1000.0f);
    // The automatic sequence: its first idle, and the hot reset level it checks inside the
    // governor range.
    setOption(app, "CNFG_START.CONFIG_B", 6, true);
    app.setReal("CNFG_START.CONFIG_A.IN_1", 900.0f); app.setReal("CNFG_START.CONFIG_A.LIST_1", 900.0f);
    app.setReal("CNFG_START.CONFIG_A.IN_26", 3400.0f); app.setReal("CNFG_START.CONFIG_A.LIST_26", 3400.0f);
    // A slow start ramp: the reference leaves the stop value -1, which would drop the run command
    // after 3 s, and stays far below the band.
    app.setReal("CNFG_START.RATE_MIN_SPD.IN", 0.01f);
    setCommissionedSpeed(app, 500.0f);
    runPasses(app, kR160, 15);
  }
  // 40 ms passes that read the given reference: the chart's published reference of the pass before
  // is replaced ahead of each.
  void referencePasses(float reference, int n) {
    for (int i = 0; i < n; ++i) {
      app.setReal("SPDC.Z_SETPOINT.ZMINUS1", reference);
      runPasses(app, kR40, 1);
    }
  }
};

TEST_F(CriticalBand, EdgesOfTheBandBySpeedLessItsMarginAndByReference) {
  struct Case {
    float speed, reference;
    bool bySpeed, byReference;
  } cases[] = {
      {1010.0f, 1010.5f, true, true},    // at the upper limit less the margin; reference at the limit
      {1010.0001f, 1010.6f, false, false},
      {1000.0f, 1000.0f, true, true},    // the lower limits belong to the band
      {999.99f, 999.99f, false, false},
  };
  // The speed counts in a band only while the run command is latched.
  runPasses(app, kR10, 250);
  clearShutdowns(app);
  ASSERT_TRUE(serviceStart(app));
  runPasses(app, kR80, 1);  // the run command reaches the 10 ms group at the next frame
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    setCommissionedSpeed(app, c.speed);
    referencePasses(c.reference, 2);
    EXPECT_EQ(app.getBool(CS("CRIT_PROB2.AND")), c.bySpeed);
    EXPECT_EQ(app.getBool(CS("CRIT_BAND.OR")), c.byReference);
    EXPECT_EQ(app.getBool("IFACE_IN_ACCEL.CRIT_BAND.B_NAME"), c.byReference);
    EXPECT_EQ(app.getBool(CS("CRIT.OR")), c.bySpeed || c.byReference);
    EXPECT_EQ(app.getBool("IFACE_OUT_START.IN_CRIT.B_NAME"), c.bySpeed || c.byReference);
  }
}

// 10 rpm at 100 rpm/s over the factor 5 crosses in 0.5 s; a band may hold the turbine for 15 s at
// least. Stuck longer, the chart is told to go to minimum, unless it is in its reset step: first on a
// start from standstill, then tripped.
TEST_F(CriticalBand, StuckBeyondItsAllowedTimeTheBandSendsTheReferenceToMinimum) {
  EXPECT_EQ(app.getReal(CS("MAX_MIN_2.SUBTRACT")), 10.0f);
  EXPECT_EQ(app.getReal(CS("CRITRATEX3.DIVIDE")), 20.0f);
  EXPECT_EQ(app.getReal(CS("MAXTIME_2.DIVIDE")), 0.5f);
  EXPECT_EQ(app.getReal(CS("MAX_TIME_2.A_SW")), 15.0f);

  for (bool chartInReset : {false, true}) {
    SCOPED_TRACE(chartInReset);
    if (chartInReset) {
      app.setBool("SHUTDOWNS.TUNABLE_TRIP.IN", true);
      for (int n = 0; n < 100 && !app.getBool("SHUTDOWNS.ANY_SD.B_NAME"); ++n) runPasses(app, kR10, 1);
      ASSERT_TRUE(app.getBool("SHUTDOWNS.ANY_SD.B_NAME"));
      runPasses(app, kR80, 1);
    } else {
      setCommissionedSpeed(app, 0.0f);
      startFromStandstill(app);
      runPasses(app, kR80, 1);  // the run command reaches the 10 ms group at the next frame
    }
    ASSERT_EQ(app.getBool("SPDC.Z00_STEP.SFC_STEP"), chartInReset);
    ASSERT_FALSE(app.getBool("SPDC.A00_STEP.SFC_STEP"));
    setCommissionedSpeed(app, 1005.0f);
    runPasses(app, kR10, 1);
    if (chartInReset) {
      // The trip dropped the run command; without it the speed does not count in the band.
      runPasses(app, kR80, 1);
      EXPECT_FALSE(app.getBool(CS("CRIT_PROB2.AND")));
      continue;
    }
    ASSERT_TRUE(app.getBool(CS("CRIT_PROB2.AND")));
    int passes = 0, pulse = 0;
    bool stuck = false;
    while (!stuck && passes < 200) {
      runPasses(app, kR160, 1);
      if (passes > 0 || app.getInt(CS("CRIT_DLY2.R_TIME")) > 0) ++passes;  // from the timer's first pass
      stuck = app.getBool(CS("IN_CRIT.OR"));
    }
    EXPECT_EQ(passes, onDelayPasses(15.0f, 0.16f));
    for (int i = 0; i < 5; ++i) {
      pulse += app.getBool(CS("FRC_TOMIN.B_ACTION")) ? 1 : 0;
      runPasses(app, kR160, 1);
    }
    EXPECT_EQ(pulse, chartInReset ? 0 : 2);
    EXPECT_TRUE(app.getBool(CS("IN_CRIT.OR")));

    setCommissionedSpeed(app, 500.0f);  // out of the band: the timer starts again
    runPasses(app, kR160, 2);
    EXPECT_FALSE(app.getBool(CS("IN_CRIT.OR")));
    EXPECT_EQ(app.getReal(CS("R_TIMEMAX.A_MAX")), 0.0f);
  }
}

}  // namespace
