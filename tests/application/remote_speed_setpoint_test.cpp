// Remote speed and remote kW set point: the kW demand as a speed at the droop in force, the
// enables and what they take effect with.
#include <gtest/gtest.h>

#include <string>

#include "executive/runwords.h"
#include "tests/application/analog_inputs.h"
#include "tests/application/app_clock.h"
#include "tests/application/contacts.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

constexpr int kRemoteKwFunction = 17;
const std::string kKwSpeed = "RMT_SETPT.RMT_KW_SP.A_LIMITER";

// A 60 Hz generator set rated 3600 rpm with the entered droop of 5 % (a range of 180 rpm at full
// load), 10000 kW at full load, governor range 3000 .. 3800, and a remote kW set point configured.
struct RemoteKw : ::testing::Test {
  InCharge inCharge;
  AppHarness app;
  void SetUp() override {
    app.setInt("CNFG_OPERATE.CONFIG_I.IN_1", 2);
    app.setInt("CNFG_OPERATE.CONFIG_I.LIST_1", 2);
    app.setInt("CNFG_OPERATE.FREQ.I_NAME", 2);
    app.setReal("CNFG_SETPT.CONFIG_A.LIST_4", 3600.0f);
    app.setReal("CNFG_OPERATE.CONFIG_A.IN_1", 10000.0f); app.setReal("CNFG_OPERATE.CONFIG_A.LIST_1", 10000.0f);
    setMinGov(app, 3000.0f);
    setMaxGov(app, 3800.0f);
    app.setInt("CNFG_SETPT.CONFIG_I.IN_1", 3); app.setInt("CNFG_SETPT.CONFIG_I.LIST_1", 3);
    setGeneratorSet(app, true);
    runPasses(app, kR160, 20);  // past the power-up reset pulse of 2 s
    AllRgExecutedwMMM = 1;      // every group has run: sampled tunables are held to their limits
  }
  float speedFor(float kw) {
    analogin::remoteValue(app, 1, kRemoteKwFunction, kw);
    runPasses(app, kR160, 2);
    return app.getReal(kKwSpeed);
  }
};

TEST_F(RemoteKw, AKwDemandIsTheSpeedOfThatLoadAtTheDroopNeverAboveFullLoadNorBelowNone) {
  ASSERT_FLOAT_EQ(app.getReal("RMT_SETPT.RPM_RANGE.MULTIPLY"), 180.0f);
  EXPECT_FLOAT_EQ(app.getReal("RMT_SETPT.MAX_RMT_KW.SAMP_TUNE"), 10000.0f) << "sampled at power-up";
  app.setBool("IFACE_IN_SPEED.USE_MIN_LD.IN", false);
  runPasses(app, kR160, 2);
  EXPECT_FLOAT_EQ(app.getReal("RMT_SETPT.MIN_RMT_KW.SAMP_TUNE"), 0.0f);
  struct Case {
    float kw, rpm;
  };
  for (const Case& c : {Case{5000.0f, 3690.0f}, Case{12000.0f, 3780.0f}, Case{-500.0f, 3600.0f}})
    EXPECT_FLOAT_EQ(speedFor(c.kw), c.rpm) << c.kw << " kW";
  EXPECT_FLOAT_EQ(app.getReal("IFACE_OUT_SPEED.RMT_KW_INPUT.A_NAME"), 3600.0f);
}

// The rates the reference follows a remote kW demand at, in rpm per second: not matched, the slow
// on-line rate (5 rpm/s, sampled at power-up as 277.78 kW/s); matched, the largest remote kW rate
// (50 kW/s) at the droop: 0.9 rpm/s.
TEST_F(RemoteKw, TheRatesAreTheKwRatesAtTheDroop) {
  EXPECT_NEAR(app.getReal("REMOTE.N_MCH_KW_RATE.SAMP_TUNE"), 277.778f, 0.01f);
  EXPECT_NEAR(app.getReal("REMOTE.RMT_N_MTCH_RATE.A_SW"), 5.0f, 1e-4f);
  EXPECT_NEAR(app.getReal("REMOTE.RMT_RATE_SW.A_SW"), 0.9f, 1e-6f);
  EXPECT_NEAR(app.getReal("IFACE_OUT_SPEED.RMT_KW_N_MATCH_RATE.A_NAME"), 277.778f, 0.01f);

  app.setInt("CNFG_SETPT.CONFIG_I.IN_1", 2); app.setInt("CNFG_SETPT.CONFIG_I.LIST_1", 2);  // a remote speed set point instead
  runPasses(app, kR160, 2);
  EXPECT_FLOAT_EQ(app.getReal("REMOTE.RMT_N_MTCH_RATE.A_SW"), 5.0f);
  EXPECT_FLOAT_EQ(app.getReal("REMOTE.RMT_RATE_SW.A_SW"), 50.0f);
}

// With the minimum load in use on a generator set the remote kW range starts at the minimum load
// (a bias of 5.4 rpm: 300 kW), and a demand below it gives the minimum-load speed.
TEST_F(RemoteKw, TheMinimumLoadHoldsTheLowEndOfTheRange) {
  app.setReal("DROOP.F_MIN_LOAD.TUNE", 5.4f);
  runPasses(app, kR160, 2);
  EXPECT_NEAR(app.getReal("RMT_SETPT.MIN_RMT_KW.SAMP_TUNE"), 300.0f, 0.01f);
  EXPECT_TRUE(app.getBool("RMT_SETPT.MIN_RMT_KW.LIMITED"));
  EXPECT_NEAR(speedFor(-500.0f), 3605.4f, 0.001f);
  EXPECT_FLOAT_EQ(speedFor(5000.0f), 3690.0f);
}

// The remote kW demand's lag follows its time constant as entered, not as it stood at start: after a
// step of 5000 kW (90 rpm) the lagged value has covered 1 - e^(-t/tau) of it.
TEST_F(RemoteKw, TheLagFollowsATimeConstantChangedWhileRunning) {
  struct Case {
    float tau, covered;
  };
  app.setBool("IFACE_IN_SPEED.USE_MIN_LD.IN", false);
  for (const Case& c : {Case{8.0f, 0.113f}, Case{1.0f, 0.617f}}) {
    app.setReal("IFACE_IN_SPEED.RMT_KW_LAG.IN", 1.0f);
    speedFor(0.0f);
    runPasses(app, kR160, 100);
    app.setReal("IFACE_IN_SPEED.RMT_KW_LAG.IN", c.tau);
    runPasses(app, kR160, 2);
    ASSERT_NEAR(app.getReal("RMT_SETPT.LAG_KW.LAG_2"), 3600.0f, 0.01f);
    analogin::remoteValue(app, 1, kRemoteKwFunction, 5000.0f);
    runPasses(app, kR80, 12);  // 0.96 s
    EXPECT_NEAR((app.getReal("RMT_SETPT.LAG_KW.LAG_2") - 3600.0f) / 90.0f, c.covered, 0.04f)
        << "tau " << c.tau;
  }
}

constexpr int kRemoteSpeedEnable = 14 + 1;  // the remote speed enable contact's function
const std::string kEnabled = "RMT_ENBL.ENABLED.LATCH_R";

// A mechanical drive with a remote speed set point configured, stopped, past the start's remote
// request.
struct RemoteSpeedEnable : ::testing::Test {
  AppHarness app;
  void SetUp() override {
    app.setInt("CNFG_SETPT.CONFIG_I.IN_1", 2); app.setInt("CNFG_SETPT.CONFIG_I.LIST_1", 2);
    app.setBool("CNFG_OPERATE.CONFIG_B.IN_16", true); app.setBool("CNFG_OPERATE.CONFIG_B.LIST_16", true);
    setMinGov(app, 3000.0f);  // stopped: below the on-line level
    contacts::setContact(app, kRemoteSpeedEnable, false);
    runPasses(app, kR160, 20);
  }
  // A command held for one 160 ms frame, then withdrawn.
  void pulse(const std::string& command) {
    app.setBool(command, true);
    runPasses(app, kR160, 1);
    app.setBool(command, false);
    runPasses(app, kR160, 1);
  }
  void contact(bool closed) {
    contacts::setContact(app, kRemoteSpeedEnable, closed);
    runPasses(app, kR160, 2);
  }
};

// In local mode the contact's edges are ignored, a Modbus command of a link kept on is not; in
// remote mode the contact's closing enables and its opening disables.
TEST_F(RemoteSpeedEnable, InLocalModeOnlyModbusEnablesAndInRemoteTheContactDoes) {
  ASSERT_FALSE(app.getBool("RMT_ENBL.OR_DISABLE.OR")) << "nothing disables at rest";
  ASSERT_FALSE(app.getBool(kEnabled)) << "disabled after start-up";
  pulse("RMT_LOCAL.LOCAL_ENBL.IN");
  runPasses(app, kR160, 1);
  ASSERT_TRUE(app.getBool("REMOTE.REMOTE.B_NAME")) << "local mode";

  contact(true);
  EXPECT_FALSE(app.getBool(kEnabled)) << "a contact edge in local mode";
  // Modbus link 1 counts in local mode only when kept on for it (the link's commands reach the
  // sheets only while it is enabled).
  app.setBool("RMT_LOCAL.MOD1_ENB.IN", true);
  runPasses(app, kR160, 1);
  ASSERT_TRUE(app.getBool("RMT_LOCAL.MOD1_ENABLED.B_NAME"));
  pulse("MOD_BW.BW_CMD.SEL_15");
  EXPECT_TRUE(app.getBool(kEnabled)) << "Modbus command 15";
  EXPECT_TRUE(app.getBool("RMT_ENBL.RMT_SPD_KW_SW.B_SW"));
  EXPECT_FALSE(app.getBool("REMOTE.REM_SEL.AND")) << "not selected without the on-line dynamics";
  pulse("MOD_BW.BW_CMD.SEL_16");
  EXPECT_FALSE(app.getBool(kEnabled)) << "Modbus command 16";
  contact(false);

  pulse("RMT_LOCAL.RMT_ENBL.IN");
  runPasses(app, kR160, 1);
  ASSERT_FALSE(app.getBool("REMOTE.REMOTE.B_NAME")) << "remote mode";
  contact(true);
  EXPECT_TRUE(app.getBool(kEnabled)) << "the contact closes";
  contact(false);
  EXPECT_FALSE(app.getBool(kEnabled)) << "the contact opens";
}

// An enable counts on its edge, and only while nothing disables: a command held through a
// disable condition does not enable once the condition has gone.
TEST_F(RemoteSpeedEnable, AnEnableHeldThroughADisableDoesNotCountAfterIt) {
  app.setBool("RMT_ENBL.OR_DISABLE.IN_6", true);  // the service disable
  app.setBool("RMT_ENBL.OR_ENABLE.IN_4", true);   // the service enable, held
  runPasses(app, kR160, 2);
  EXPECT_FALSE(app.getBool(kEnabled));
  app.setBool("RMT_ENBL.OR_DISABLE.IN_6", false);
  runPasses(app, kR160, 2);
  EXPECT_FALSE(app.getBool(kEnabled)) << "no new edge";
  app.setBool("RMT_ENBL.OR_ENABLE.IN_4", false);
  runPasses(app, kR160, 1);
  pulse("RMT_ENBL.OR_ENABLE.IN_4");
  EXPECT_TRUE(app.getBool(kEnabled));
  // The enabling pulse reaches the other controllers one 80 ms frame later, for one frame.
  EXPECT_FALSE(app.getBool("RMT_ENBL.PLS_ENABL.B_ACTION"));
}

}  // namespace

// A started mechanical drive (on line above minimum governor) whose remote speed set point is
// enabled: the reference leaves minimum governor for the remote value at the not-matched rate and
// is in control once it lies within the window, 0.05 % of 3600 either side, whichever sign the
// window's fraction is entered with.
TEST(RemoteSpeedTracking, TheReferenceIsInControlFromTheEdgeOfTheWindow) {
  for (const float fraction : {0.0005f, -0.0005f}) {
    SCOPED_TRACE(fraction);
    InCharge inCharge;
    AppHarness app;
    // The set point's analog input (channel 1) configured with the option, on a unit commissioned
    // before the passes that carry the channel's function.
    setPowerUpTrip(app, false);
    commissionUnit(app);
    app.setInt("CNFG_SETPT.CONFIG_I.IN_1", 2); app.setInt("CNFG_SETPT.CONFIG_I.LIST_1", 2);
    analogin::channelFunctions(app, {{1, 2}});
    ASSERT_TRUE(startCommissionedToMinimumGovernor(app));
    app.setReal("RMT_SETPT.MAX_SPD.TUNE", 3780.0f);
    app.setReal("REMOTE.MATCH_WINDOW.IN_2", fraction);
    analogin::remoteValue(app, 1, 2, 3600.0f);
    runPasses(app, kR160, 30);
    app.setBool("RMT_ENBL.OR_ENABLE.IN_4", true);
    runPasses(app, kR160, 2);
    ASSERT_TRUE(app.getBool("REMOTE.REM_SEL_SW.B_SW"));
    float entered = 0.0f;
    bool notMatchedBefore = false;
    for (int n = 0; n < 3000 && !app.getBool("REMOTE.IN_CNTRL.AND"); ++n) {
      notMatchedBefore = app.getBool("REMOTE.N_MTCH_RTE.LATCH");
      runPasses(app, kR80, 1);
      entered = app.getReal("SPDC.SPEED_REF.RAMP");
    }
    ASSERT_TRUE(app.getBool("REMOTE.IN_CNTRL.AND"));
    EXPECT_TRUE(notMatchedBefore) << "the not-matched rate up to the window";
    EXPECT_GE(entered, 3598.2f);
    EXPECT_LT(entered, 3598.2f + 1.0f) << "at 5 rpm/s the reference moves 0.4 rpm a frame";
    runPasses(app, kR80, 1);
    EXPECT_FALSE(app.getBool("REMOTE.N_MTCH_RTE.LATCH")) << "released one frame later";
  }
}
