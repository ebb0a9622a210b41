// Sheets DROOP, DROOP_CMD and DROOP_SEL: rated speed from the grid frequency, the droop in force
// and the load it droops with - the valve demand above no-load, the measured kW, or after a kW
// failure the curve through the last good point.
#include <gtest/gtest.h>

#include <string>

#include "executive/runwords.h"
#include "tests/application/analog_inputs.h"
#include "tests/application/app_clock.h"
#include "tests/application/contacts.h"
#include "tests/application/held_values.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;
using namespace contacts;

// A 60 Hz generator set at rated 3600 with the entered droop of 5 %.
struct Droop : ::testing::Test {
  InCharge inCharge;  // the demand lags advance only in the controller in charge
  AppHarness app;
  void SetUp() override {
    app.setInt("CNFG_OPERATE.CONFIG_I.LIST_1", 2);
    app.setReal("CNFG_SETPT.CONFIG_A.LIST_4", 3600.0f);
    app.setReal("CNFG_OPERATE.CONFIG_A.IN_1", 10000.0f); app.setReal("CNFG_OPERATE.CONFIG_A.LIST_1", 10000.0f);  // the maximum load, kW
    // The generator breaker's contact on a channel of its own, open, once the channels have taken
    // their start functions: the 10 ms routing sees a new function only after the 160 ms group.
    runPasses(app, kR160, 1);
    setContact(app, 5, false);
    runPasses(app, kR160, 18);  // past the power-up reset pulse of 2 s
  }
  // The speed-side valve demand. The HP select's output reaches the droop through a unit delay;
  // with no speed control running the select stays at 0, so the delayed value is put back before
  // every tick and the 10 ms load piece reads this demand each pass.
  float valveDemand = 0.0f;
  void settle(float seconds) {
    const int target = app.passes(kR10) + static_cast<int>(seconds * 100.0f);
    while (app.passes(kR10) < target) {
      app.setReal("DROOP.ACTR_Z.ZMINUS1", valveDemand);
      app.runTicks(1);
    }
  }
  float droopLoad() { return app.getReal("DROOP.DROOP_PV_SW.A_SW"); }
};

TEST_F(Droop, RatedSpeedAndTheDroopScaleFollowTheGridFrequencyAndTheDroopInForce) {
  EXPECT_EQ(app.getReal("DROOP.DIV_HZ.DIVIDE"), 60.0f);
  EXPECT_EQ(app.getReal("DROOP.RATED_USED.MULTIPLY"), 3600.0f);
  EXPECT_EQ(app.getReal("DROOP_SEL.DROOP_SETPOINT.RAMP"), 5.0f) << "power-up jumps to the entry";
  EXPECT_EQ(app.getReal("DROOP.DRP_SCALE.MULTIPLY"), 1.8f);
  EXPECT_FLOAT_EQ(app.getReal("DROOP.MINLOADRPM.MULTIPLY"), 5.4f);
  EXPECT_EQ(app.getReal("DROOP_SEL.M4DROOPPV.MULTIPLY"), 500.0f);

  app.setReal("IFACE_IN_SPEED.FREQ_OFFSET.IN", 0.5f);
  runPasses(app, kR160, 1);
  EXPECT_EQ(app.getReal("DROOP.RATED_USED.MULTIPLY"), 3630.0f);
  EXPECT_EQ(app.getReal("DROOP.DIV_HZ.DIVIDE"), 60.0f);

  // A code that is neither 50 nor 60 Hz keeps the last frequency.
  app.setInt("CNFG_OPERATE.CONFIG_I.LIST_1", 7);
  runPasses(app, kR160, 1);
  EXPECT_EQ(app.getReal("DROOP.STD_FREQ.A_MUX_N_1"), 60.0f);
}

TEST_F(Droop, ValveDemandLoadIsTheDemandAboveNoLoadSampledAtBreakerClosing) {
  valveDemand = 20.0f;
  settle(20.0f);
  EXPECT_EQ(app.getReal("DROOP.LSS_LOAD.MULTIPLY"), 0.0f) << "breaker open: no load";

  setContact(app, 5, true);  // the generator breaker closes
  settle(0.1f);
  EXPECT_NEAR(app.getReal("DROOP.ZERO_S_VAL.SAMP_TUNE"), 20.0f, 1e-3f);
  valveDemand = 60.0f;
  settle(20.0f);
  EXPECT_NEAR(app.getReal("DROOP.LSS_LOAD.MULTIPLY"), 50.0f, 1e-3f);
  EXPECT_NEAR(droopLoad(), 50.0f, 1e-3f);
  EXPECT_NEAR(app.getReal("DROOP.DROOP.MULTIPLY"), 90.0f, 2e-3f) << "50 % load at 1.8 per percent";
}

TEST_F(Droop, AKwFailureContinuesOnTheCurveThroughTheLastGoodPoint) {
  app.setBool("CNFG_CHECK.KW1_SIG_USED.B_NAME", true);
  app.setBool("CNFG_OPERATE.CONFIG_B.IN_4", true);
  app.setBool("CNFG_OPERATE.CONFIG_B.LIST_4", true);
  app.setBool("CNFG_OPERATE.USE_KW_DROOP.B_NAME", true);
  setContact(app, 5, true);  // closes at no demand: no-load 0
  settle(1.0f);
  valveDemand = 50.0f;
  analogin::peerLoad(app, 4000.0f);
  settle(20.0f);
  ASSERT_TRUE(app.getBool("DROOP.KW_DROOP.AND"));
  EXPECT_EQ(droopLoad(), 40.0f) << "kW droop: the measured power";
  EXPECT_EQ(app.getReal("DROOP.KW_AT_FAIL_ADJ.SAMP_TUNE"), 40.0f);

  analogin::peerLoad(app, 4000.0f, true);
  settle(0.16f);  // the peer's sheet runs at 80 ms
  EXPECT_FALSE(app.getBool("DROOP.KW_DROOP.AND"));
  EXPECT_NEAR(app.getReal("DROOP.LSS_LD_AT_FAIL_ADJ.SAMP_TUNE"), 50.0f, 1e-3f);
  EXPECT_NEAR(droopLoad(), 40.0f, 1e-3f) << "continuous at the moment of failure";

  // Linear from (50, 40) to (99.999, 100).
  valveDemand = 75.0f;
  settle(20.0f);
  EXPECT_NEAR(droopLoad(), 70.0f, 2e-3f);
  EXPECT_TRUE(app.getBool("DROOP.ACT_CRV_AT_KW_FAIL.LIMIT_ALM"));

  // The unit's kW fault outlasts its link's return by the link's 2 s time-out and two passes.
  analogin::peerLoad(app, 4000.0f);
  settle(2.4f);
  EXPECT_EQ(droopLoad(), 40.0f) << "back on the measured power once the kW fault has cleared";
}

// The entered droop is held within 0 .. 16; one outside the limits in force stands invalid and
// is withdrawn to the last accepted value after 3 s.
TEST_F(Droop, AnEntryOutsideTheLimitsIsWithdrawnAfterItsDelay) {
  const std::string entry = "DROOP_CMD.ENTR_DROOP_SP.TUNE";
  AllRgExecutedwMMM = 1;
  app.setReal(entry, 20.0f);
  runPasses(app, kR160, 1);
  EXPECT_EQ(app.getReal("DROOP_CMD.ENTR_DROOP_SP.SAMP_TUNE"), 16.0f);
  app.setReal(entry, 5.0f);
  runPasses(app, kR160, 2);
  ASSERT_FALSE(app.getBool("DROOP_CMD.INVALID_SP.OR"));

  app.setReal(entry, 13.0f);
  runPasses(app, kR160, 1);
  EXPECT_TRUE(app.getBool("DROOP_CMD.INVALID_SP.OR")) << "above the maximum of 12";
  runPasses(app, kR160, 17);  // 2.88 s
  EXPECT_EQ(app.getReal(entry), 13.0f);
  runPasses(app, kR160, 4);
  EXPECT_EQ(app.getReal(entry), 5.0f) << "the value accepted at power-up";
  EXPECT_FALSE(app.getBool("DROOP_CMD.INVALID_SP.OR"));
}

// The kW sampling pulse alternates every 80 ms pass, and the remote droop input is clamped to the
// droop range: below the minimum gives the minimum, above the maximum the maximum.
TEST(DroopSignals, SamplingPulseAlternatesAndRemoteDroopIsClamped) {
  AppHarness app;
  HeldValues held(app);
  runPasses(app, kR80, 2);
  bool last = app.getBool("DROOP.PULSE.NOT");
  for (int k = 0; k < 6; ++k) {
    runPasses(app, kR80, 1);
    const bool now = app.getBool("DROOP.PULSE.NOT");
    EXPECT_NE(now, last) << k;
    last = now;
  }

  held.hold("DROOP_SEL.SEL_MINDR.A_MIN", 2.0f);
  held.hold("DROOP_SEL.MAX_DROOP.A_NAME", 8.0f);
  const struct {
    float in, out;
  } cases[] = {{1.0f, 2.0f}, {5.0f, 5.0f}, {9.0f, 8.0f}};
  for (const auto& c : cases) {
    held.hold("AI_MUX.RMT_DROOP.A_NAME", c.in);
    runPasses(app, kR160, 2);
    EXPECT_FLOAT_EQ(app.getReal("DROOP_CMD.REMOTE_DROOP.A_LIMITER"), c.out) << c.in;
  }
}

}  // namespace
