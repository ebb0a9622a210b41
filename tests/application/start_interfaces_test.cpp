// The start interfaces: the remaining start times as days for the display, the speed-probe
// override's countdown after a start, the warm-up command's hold and the LP limiter's entered rate
// after a power-up.
#include <gtest/gtest.h>

#include <string>

#include "tests/application/app_clock.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

// A remaining time broken down as a date from 1970-01-01: the day of the month less one is the
// whole days left. The turbine timers compute the remaining time every pass, so it is replaced just
// before the display's piece reads it.
TEST(StartInterfaces, RemainingTimesShowWholeDaysHoursAndMinutes) {
  constexpr int kDisplayPiece = 115;
  AppHarness app;
  runPasses(app, kR160, 2);
  const struct {
    float seconds;
    int days;
    float hour, minutes;
  } cases[] = {
      {90000.0f, 1, 1.0f, 1500.0f},
      {59.0f, 0, 0.0f, 59.0f / 60.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    app.setReal("TURB_TIME.COLD_SEC_REM.SUBTRACT", c.seconds);
    app.runPiece(kR160, kDisplayPiece);
    EXPECT_EQ(app.getReal("IFACE_OUT_START.COLD_DAY.DAY"), static_cast<float>(c.days + 1));
    EXPECT_EQ(app.getInt("IFACE_OUT_START.COLD_DAYS_REM.I_NAME"), c.days);
    EXPECT_EQ(app.getReal("IFACE_OUT_START.COLD_DAY.HOUR"), c.hour);
    EXPECT_FLOAT_EQ(app.getReal("IFACE_OUT_START.COLD_REMAIN_MIN.DIVIDE"), c.minutes);
  }
}

// The warm-up command acts as a pulse of at most 2 s: 13 passes of 0.16 s, then the command
// withdraws itself.
TEST(StartInterfaces, TheWarmUpCommandHoldsThirteenPassesThenWithdrawsItself) {
  AppHarness app;
  runPasses(app, kR160, 2);
  serviceWrite(app, "IFACE_IN_START", "SD_WARM.IN_1");
  int on = 0;
  for (int n = 0; n < 20; ++n) {
    runPasses(app, kR160, 1);
    on += app.getBool("IFACE_IN_START.SD_WARM.OUT_1") ? 1 : 0;
  }
  EXPECT_EQ(on, 13);
  EXPECT_FALSE(app.getBool("IFACE_IN_START.SD_WARM.IN_1"));
}

// The speed-probe override's time counts down from the start and reads 0 without a run command.
TEST(StartInterfaces, TheProbeOverrideTimeCountsDownFromTheStart) {
  AppHarness app;
  commissionUnit(app);
  setMinGov(app, 1000.0f);
  // A slow start ramp: the reference leaves the stop value -1, which would drop the run after 3 s.
  app.setReal("CNFG_START.RATE_MIN_SPD.IN", 0.01f);
  runPasses(app, kR10, 250);
  EXPECT_EQ(app.getInt("IFACE_OUT_START.MPU_OVRD_TIME_REM.I_NAME"), 0);
  clearShutdowns(app);
  ASSERT_TRUE(serviceStart(app));
  runPasses(app, kR160, 2);
  const int left = app.getInt("IFACE_OUT_START.MPU_OVRD_TIME_REM.I_NAME");
  EXPECT_GE(left, 598);
  EXPECT_LE(left, 600);
  runPasses(app, kR160, 25);  // 4 s
  const int later = app.getInt("IFACE_OUT_START.MPU_OVRD_TIME_REM.I_NAME");
  EXPECT_GE(later, left - 5);
  EXPECT_LE(later, left - 4);
}

// After a power-up the LP limiter's entered rate is the LP slow rate, unless LP changes are held.
TEST(StartInterfaces, ThePowerUpLoadsTheLpEnteredRateUnlessChangesAreHeld) {
  for (bool hold : {false, true}) {
    SCOPED_TRACE(hold);
    AppHarness app;
    app.setReal("IFACE_IN_VLV.LP_SLOW_RATE.IN", 2.5f);
    app.setBool("IFACE_IN_VLV.HOLD_LP_CHANGES.IN", hold);
    runPasses(app, kR160, 10);
    EXPECT_EQ(app.getReal("IFACE_OUT_VLV.ENTRD_LP_RATE.A_NAME"), hold ? 5.0f : 2.5f);
  }
}

}  // namespace
