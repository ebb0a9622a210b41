// The speed set point entered over Modbus link 1 (its limits, the target the entry starts from and
// the pulses that take it again) and the speed and ratio terms scaled for the Modbus tables.
#include <gtest/gtest.h>

#include <string>

#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/application/contacts.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;
using namespace contacts;

constexpr int kModbusPiece = 132;

TEST(ModbusSpeedEntry, EntryIsHeldBetweenTheLowerLimitAndMaximumGovernor) {
  AppHarness app;
  runPasses(app, kR160, 3);
  app.setReal("IFACE_IN_SPEED.MAX_GOV.A_NAME", 3800.0f);
  app.runPiece(kR160, kModbusPiece);
  const float lower = app.getReal("MOD_SPD_SP.MIN_SETPT.A_SW");
  ASSERT_LT(lower, 3000.0f);
  const struct {
    float entered, taken;
  } cases[] = {{lower - 50.0f, lower}, {3000.0f, 3000.0f}, {3800.0f, 3800.0f}, {5000.0f, 3800.0f}};
  for (const auto& c : cases) {
    app.setReal("MOD_SPD_SP.M1_SMP_TUN.SAMP_TUNE", c.entered);
    app.runPiece(kR160, kModbusPiece);
    EXPECT_EQ(app.getReal("MOD_SPD_SP.M1_SP.A_LIMITER"), c.taken) << c.entered;
  }
}

// A load request wins over a typed speed, a typed speed over the Modbus entry; with none the
// entry starts from the reference as it stands.
TEST(ModbusSpeedEntry, TargetInForceByPriority) {
  AppHarness app;
  runPasses(app, kR160, 3);
  app.setReal("IFACE_IN_SPEED.MAX_GOV.A_NAME", 3800.0f);
  app.setReal("MOD_SPD_SP.M1_SMP_TUN.SAMP_TUNE", 3300.0f);
  app.setReal("ENTR_SETPT.ENTR_SETPT_A_SW.A_SW", 3500.0f);
  app.setReal("ENTR_LOAD_SP.A_LIMITER.A_LIMITER", 3600.0f);
  app.runPiece(kR160, kModbusPiece);
  const float reference = app.getReal("MOD_SPD_SP.ENTRD_MUX.A_MUX_HSS");
  const struct {
    bool modbus, typed, load;
    float target;
    int selected;
  } cases[] = {
      {true, true, true, 3600.0f, 4}, {true, true, false, 3500.0f, 2}, {false, true, true, 3600.0f, 4},
      {true, false, false, 3300.0f, 1}, {false, false, false, reference, 0},
  };
  for (const auto& c : cases) {
    app.setBool("MOD_SPD_SP.GOTO_M1_SP.LATCH_R", c.modbus);
    app.setBool("ENTR_SETPT.H_SER_LAT.LATCH_R", c.typed);
    app.setBool("ENTR_LOAD_SP.GOTO_LOAD_SP.LATCH_R", c.load);
    app.runPiece(kR160, kModbusPiece);
    EXPECT_EQ(app.getReal("MOD_SPD_SP.ENTRD_MUX.A_MUX_HSS"), c.target) << c.selected;
    EXPECT_EQ(app.getInt("MOD_SPD_SP.ENTRD_MUX.INT_SEL"), c.selected);
  }
}

// Minimum load taken into use, and left again, each re-sample the entry for seven passes.
TEST(ModbusSpeedEntry, MinimumLoadChangesResampleTheEntryForSevenPasses) {
  AppHarness app;
  runPasses(app, kR160, 40);
  ASSERT_FALSE(app.getBool("MOD_SPD_SP.SMPL_M1.OR"));
  const auto pulse = [&](const char* oneShot) {
    int sampled = 0, pulsed = 0;
    for (int n = 0; n < 20; ++n) {
      runPasses(app, kR160, 1);
      pulsed += app.getBool(oneShot) ? 1 : 0;
      sampled += app.getBool("MOD_SPD_SP.SMPL_M1.OR") ? 1 : 0;
    }
    EXPECT_EQ(sampled, pulsed) << oneShot;
    return pulsed;
  };
  setContact(app, 5, true);  // generator breaker and utility tie closed
  setContact(app, 6, true);
  EXPECT_EQ(pulse("MOD_SPD_SP.MIN_LD_PLS.ONE_SHOT"), 7);
  ASSERT_TRUE(app.getBool("SPD_REF.USE_MIN_LD.AND"));
  setContact(app, 6, false);
  EXPECT_EQ(pulse("MOD_SPD_SP.NT_MNLD_OS.ONE_SHOT"), 7);
}

TEST(ModbusScaling, SpeedAndRatioTermsInRegisterUnits) {
  AppHarness app;
  HeldValues limiter(app);
  limiter.hold("MOD_SCALE.SPEED.DIVIDE", 0.8125f);  // the speed over the maximum governor speed
  limiter.hold("RATIO_LIM.SPD_SW.A_SW", 42.5f);  // the limiter's speed term
  runPasses(app, kR160, 2);
  EXPECT_EQ(app.getReal("MOD_SCALE.SPD_PRCT.MULTIPLY"), 8125.0f);
  EXPECT_EQ(app.getReal("MOD_SCALE.S_TERM_100.MULTIPLY"), 4250.0f) << "the 10 ms term, a frame later";
  EXPECT_EQ(app.getReal("MOD_SCALE.S_FDBK_100.MULTIPLY"),
            app.getReal("IFACE_OUT_RATIO.S_FDBK_XFER.A_NAME") * 100.0f);
}

}  // namespace
