// Sheet CASC_CTRL, the 80 ms pass of the cascade PID: the lower-only limit while the speed PID does
// not govern the valves, the reverse-acting crossover, the deadband and the droop.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "executive/runwords.h"
#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

std::string CC(const std::string& blockField) { return "CASC_CTRL." + blockField; }

// What the valve select and the analog input selection would give, held after every piece of the
// fast groups so the 80 ms group reads it through its exchange slots; and the set point, scaling,
// droop sign, rated set point and output the test decides in place of the sheets' own blocks, held
// after every piece.
struct Upstream {
  bool hpLimiterWins = false;
  bool cascadeEnabled = false;
  float process = 0.0f;
  std::map<std::string, float> held;
};
AppHarness* driven = nullptr;
Upstream upstream;

void standInForTheSelects(int group, int) {
  if (group == kR10) driven->setBool("IFACE_OUT_VLV.HP_LSS_SEL_2.B_NAME", upstream.hpLimiterWins);
  if (group == kR160) driven->setBool("IFACE_OUT_SPEED.CASCADE_ENABLED.B_NAME", upstream.cascadeEnabled);
  if (group == kR20) driven->setReal("IFACE_IN_CASC.CASC_IN_NAME.A_NAME", upstream.process);
  for (const auto& [name, value] : upstream.held) driven->setReal(name, value);
}

class CascadePass : public ::testing::Test {
 protected:
  AppHarness app;
  void SetUp() override {
    driven = &app;
    upstream = {};
    app.setPieceHook(standInForTheSelects);
    app.setBool("CNFG_CASC.CONFIG_B.IN_1", true); app.setBool("CNFG_CASC.CONFIG_B.LIST_1", true);
    upstream.held[CC("INV_MX_CAS.DIVIDE")] = 1.0f;
    app.setReal("IFACE_IN_CASC.CASC_DB.IN", 2.0f);  // the deadband the cascade takes while used
    runPasses(app, kR160, 1);  // the cascade options follow in the 160 ms group
  }
  void TearDown() override {
    app.setPieceHook(nullptr);
    driven = nullptr;
  }
  // Set point and process value with no droop, through two 80 ms passes (the exchange slots of the
  // faster groups refresh at the frame boundary).
  void run(float setpoint, float process, bool limited, bool invert) {
    upstream.hpLimiterWins = limited;
    upstream.process = process;
    upstream.held["CASC_SETPT.SETPT.RAMP"] = setpoint;  // in place of the set-point ramp
    app.setBool("CASC_CTRL.INVERT.B_NAME", invert);
    runPasses(app, kR80, 2);
  }
};

// Width 2 and scale 1 throughout: the process value the PID sees against its set point.
TEST_F(CascadePass, LimitedCascadeOnlyLowersAndTheDeadbandTrimsTheError) {
  struct Case {
    const char* what;
    float setpoint, process;
    bool limited, invert;
    float pidSp, pidPv;
  } cases[] = {
      {"within the band: no error", 51, 50, false, false, 51, 51},
      {"outside the band: error less the width", 55, 50, false, false, 55, 52},
      {"limited, set point above: no error", 55, 50, true, false, 55, 55},
      {"limited, set point below: lowers", 45, 50, true, false, 45, 48},
      {"reverse acting: the two exchanged", 55, 50, false, true, 50, 53},
      {"reverse acting, limited, process above: no error", 55, 60, true, true, 60, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    run(c.setpoint, c.process, c.limited, c.invert);
    EXPECT_EQ(app.getBool(CC("NOT_SPDCTL.OR")), c.limited);
    EXPECT_EQ(app.getReal(CC("SP_MULT.MULTIPLY")), c.pidSp);
    EXPECT_EQ(app.getReal(CC("CASC_DB.A_DEADBAND")), c.pidPv);
  }
}

TEST_F(CascadePass, ScaledValuesFreezeWhileTheCascadeIsNotUsed) {
  run(55, 50, false, false);
  app.setBool("CNFG_CASC.CONFIG_B.IN_1", false); app.setBool("CNFG_CASC.CONFIG_B.LIST_1", false);
  runPasses(app, kR160, 2);  // the 160 ms flag has reached the 80 ms group
  run(70, 20, false, false);
  EXPECT_EQ(app.getReal(CC("SP_MULT.MULTIPLY")), 55.0f);
  EXPECT_EQ(app.getReal(CC("PROC_MULT.MULTIPLY")), 50.0f);
  EXPECT_EQ(app.getReal(CC("STOP_SW.A_SW")), 20.0f) << "the unscaled path still follows";
}

// The PID's feedback: where the speed set point stands in the cascade's speed range, in percent,
// held to -101 .. 101; an empty range divides by zero and must still be held there.
TEST_F(CascadePass, TheFeedbackIsTheSpeedSetPointInPercentOfTheRange) {
  struct Case {
    const char* what;
    float minimum, maximum, setpoint, feedback;
  } cases[] = {
      {"half way", 3000, 5000, 4000, 50},
      {"below the range", 3000, 5000, 2000, -50},
      {"above the range: held at 101", 3000, 5000, 5200, 101},
      {"more than a range below it: held at -101", 3300, 3780, 0, -101},
      {"empty range, set point at or above it: held at 101", 3000, 3000, 3500, 101},
      {"empty range, set point below it: held at -101", 3000, 3000, 2500, -101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app.setReal(CC("SPD_SP_MIN.TUNE"), c.minimum);
    app.setReal(CC("SPD_SP_MAX.TUNE"), c.maximum);
    upstream.held["IFACE_OUT_SPEED.Z_SETPOINT.A_NAME"] = c.setpoint;
    runPasses(app, kR160, 2);  // the range is taken at 160 ms and reaches the 80 ms group
    EXPECT_EQ(app.getReal(CC("F_BCK_S2.SUBTRACT")), c.maximum - c.minimum);
    EXPECT_EQ(app.getReal(CC("FDBK_LOW.A_MAX")), c.feedback);
  }
}

// After a start the speed range can reach the 80 ms group only after its first passes: for those
// the range is empty while the speed set point stands below it. Enabled at minimum governor soon
// after, the cascade must act at once, not minutes later.
TEST_F(CascadePass, AnEmptyRangeAtTheStartDoesNotHoldThePidAtItsLowLimit) {
  InCharge charge;
  app.setReal("CNFG_CASC.P.IN", 1.0f);
  app.setReal("CNFG_CASC.I.IN", 0.3f);
  upstream.held["IFACE_OUT_SPEED.Z_SETPOINT.A_NAME"] = -1.0f;  // the speed set point at the start
  app.setReal(CC("SPD_SP_MIN.TUNE"), 0.0f);
  app.setReal(CC("SPD_SP_MAX.TUNE"), 0.0f);
  runPasses(app, kR160, 2);
  ASSERT_EQ(app.getReal(CC("F_BCK_S2.SUBTRACT")), 0.0f);

  // The range computed, the unit at minimum governor, the cascade enabled with its set point 5 %
  // above the process value (3 % beyond the deadband): the PID raises its output within 2 s.
  app.setReal(CC("SPD_SP_MIN.TUNE"), 3000.0f);
  app.setReal(CC("SPD_SP_MAX.TUNE"), 3780.0f);
  upstream.held["IFACE_OUT_SPEED.Z_SETPOINT.A_NAME"] = 3000.0f;
  runPasses(app, kR160, 2);
  ASSERT_EQ(app.getReal(CC("FDBK_LOW.A_MAX")), 0.0f);
  upstream.cascadeEnabled = true;
  runPasses(app, kR160, 1);
  run(55, 50, false, false);
  int passes = 2;
  while (app.getReal(CC("CASC_PID.PID_2")) <= 0.0f && passes < 25) {
    runPasses(app, kR80, 1);
    ++passes;
  }
  EXPECT_GT(app.getReal(CC("CASC_PID.PID_2")), 0.0f) << "still at its low limit after " << passes << " passes";
  EXPECT_GT(app.getReal(CC("CAS_TO_SPD.ADD")), 3000.0f) << "the demanded speed set point rises";
}

// The droop follows the lagged PID output of the previous pass while this controller is in
// charge and keeps its last value otherwise.
TEST_F(CascadePass, DroopFollowsTheLaggedOutputOnlyWhileInCharge) {
  upstream.held[CC("INV_SW.A_SW")] = 1.0f;
  upstream.held[CC("RTD_SETPT.SAMP_TUNE")] = 100.0f;
  app.setReal("CNFG_CASC.DROOP.IN", 4.0f);
  upstream.held[CC("PID_PCT.MULTIPLY")] = 50.0f;
  upstream.process = 30.0f;
  float lag = 0.0f;
  {
    InCharge charge;
    runPasses(app, kR80, 100);
    lag = app.getReal(CC("CASC_LAG.LAG"));
    EXPECT_NEAR(lag, 50.0f, 1e-3f);
    const float droop = 1.0f * 100.0f * lag * 0.01f * 4.0f;
    EXPECT_EQ(app.getReal(CC("DROOP.MULTIPLY")), droop);
    EXPECT_EQ(app.getReal(CC("CASC_DROOP.ADD")), droop + 30.0f);
  }
  const std::uint32_t saved = VmeMasterController;
  VmeMasterController = 0;
  upstream.held[CC("PID_PCT.MULTIPLY")] = 0.0f;
  runPasses(app, kR80, 10);
  EXPECT_EQ(app.getReal(CC("CASC_LAG.LAG")), lag);
  VmeMasterController = saved;
}

}  // namespace
