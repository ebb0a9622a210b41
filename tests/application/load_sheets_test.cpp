// The load module of a generator set: the breakers and the control mode they give, the load
// chart, load rejection on a breaker opening, and the kW load limiter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/application/analog_inputs.h"
#include "tests/application/app_clock.h"
#include "tests/application/contacts.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;
using namespace contacts;

// A reset generator set at rated speed, breakers open, started and raised to rated.
struct GeneratorSet : ::testing::Test {
  InCharge inCharge;
  AppHarness app;
  void SetUp() override {
    setPowerUpTrip(app, false);  // no power-up trip
    commissionUnit(app);  // minimum governor 3000, maximum 3780
    setOverspeedTrip(app, 4000.0f);  // trip levels above rated speed
    enterSpeedEntry(app, 1, "OST_LIMIT", 4400.0f);
    setGeneratorSet(app, true);
    generatorBreaker(false);  // a generator set has both breakers' contacts configured
    tie(false);
    app.setReal("CNFG_START.RATE_MIN_SPD.IN", 100.0f);  // rpm/s, a quick start
    app.setReal("CNFG_SETPT.SLOW_RATE_OFFLINE.IN", 100.0f);
    app.setReal("CNFG_SETPT.SLOW_RATE_OFFLINE.A_NAME", 100.0f);
    app.setReal("IFACE_IN_SPEED.SYNC_RATE.IN", 100.0f);  // and a quick raise through the sync window
    app.setReal("IFACE_IN_SPEED.VLV_PCT_LDREJCT.IN", 5.0f);
    speed(3600.0f);
    runPasses(app, kR160, 19);
    start();
    raiseTo(3600.0f);  // a breaker opening counts only from at least the below-synchronous set point
  }
  // A run command and its start pulse, until the start is complete at minimum governor.
  void start() {
    ASSERT_TRUE(serviceStart(app));
    for (int n = 0; n < 500 && !app.getBool("SPDC.A08_STEP.SFC_STEP"); ++n) runPasses(app, kR80, 1);
    ASSERT_TRUE(app.getBool("SPDC.A08_STEP.SFC_STEP")) << "start complete";
  }
  void raise(bool on) { app.setBool("MOD_BW.BW_CMD.SEL_10", on); }  // the Modbus raise command
  // A raise held until the speed reference reaches `rpm`.
  void raiseTo(float rpm) {
    raise(true);
    for (int n = 0; n < 1000 && reference() < rpm; ++n) runPasses(app, kR40, 1);
    raise(false);
    runPasses(app, kR80, 2);
    ASSERT_GE(reference(), rpm);
  }
  float reference() { return app.getReal("IFACE_OUT_SPEED.SPEED_REF.A_NAME"); }
  void speed(float rpm) { setTurbineSpeed(app, rpm); }
  void generatorBreaker(bool closed) {
    setContact(app, 5, closed);
  }
  void tie(bool closed) {
    setContact(app, 6, closed);
    setContact(app, 6, closed);
  }
  void seconds(float s) { runPasses(app, kR10, static_cast<int>(s * 100.0f + 0.5f)); }
  bool step(const std::string& name) { return app.getBool("LOAD." + name + ".SFC_STEP"); }
  bool forced() { return app.getBool("LOAD_REJECT.FORCE.LATCH_R"); }
};

TEST_F(GeneratorSet, TheLoadChartFollowsTheBreakersThroughItsSteps) {
  ASSERT_FALSE(app.getBool("SHUTDOWNS.ANY_SD.B_NAME"));
  ASSERT_TRUE(step("A00_STEP"));
  app.setBool("IFACE_IN_SPEED.USE_MIN_LOAD.IN", true);  // minimum load used
  tie(true);
  generatorBreaker(true);
  seconds(0.5f);
  EXPECT_TRUE(step("A01_STEP")) << "tie closed, minimum load used: initial load";
  EXPECT_TRUE(app.getBool("FREQ.DROOP.OR")) << "both breakers: droop";
  EXPECT_TRUE(app.getBool("IFACE_OUT_LOAD.BOTH_BRKRS.B_NAME"));

  raise(true);  // a raise moves the reference off minimum load
  seconds(0.5f);
  raise(false);
  EXPECT_TRUE(step("A02_STEP"));

  tie(false);  // an isolated bus, armed (no arm/disarm function): isochronous
  seconds(0.5f);
  EXPECT_TRUE(app.getBool("IFACE_OUT_LOAD.ISOCH_CTRL.B_NAME"));
  EXPECT_FALSE(app.getBool("FREQ.DROOP.OR"));
  EXPECT_TRUE(step("A03_STEP"));
  EXPECT_FALSE(app.getBool("IFACE_OUT_LOAD.ISO_TO_DROOP.B_NAME")) << "tie open";

  tie(true);
  seconds(0.5f);
  EXPECT_TRUE(step("A02_STEP"));

  generatorBreaker(false);
  seconds(0.5f);
  EXPECT_TRUE(step("A00_STEP"));
  EXPECT_TRUE(app.getBool("FREQ.SPD_CTRL.AND")) << "off the grid: speed control";
}

TEST_F(GeneratorSet, ABreakerOpeningAfterRunningOnLineForcesTheValvesWhileAboveRated) {
  generatorBreaker(true);
  seconds(3.0f);
  generatorBreaker(false);
  seconds(0.2f);
  EXPECT_TRUE(app.getBool("BRKR_LOGIC.GEN_OP_OS.ONE_SHOT"));
  EXPECT_FALSE(app.getBool("LOAD_REJECT.BRKR_TRIG.AND")) << "not loaded: 3 s on line";
  speed(3640.0f);
  seconds(0.2f);
  EXPECT_FALSE(forced());
  speed(3600.0f);
  seconds(3.0f);

  generatorBreaker(true);
  seconds(6.0f);
  EXPECT_EQ(app.getReal("LOAD_REJECT.LD_REJECT.A_SW"), 101.0f);
  generatorBreaker(false);
  seconds(0.5f);
  EXPECT_TRUE(app.getBool("LOAD_REJECT.BRKR_TRIG.AND"));
  EXPECT_FALSE(forced()) << "the speed is still below 1.01 x rated";

  speed(3636.0f);  // 1.01 x 3600 within the 2 s of the opening pulse
  seconds(0.01f);
  EXPECT_TRUE(forced());
  EXPECT_EQ(app.getReal("LOAD_REJECT.LD_REJECT.A_SW"), 5.0f);
  seconds(3.0f);
  EXPECT_FALSE(app.getBool("LOAD_REJECT.BRKR_TRIG.AND"));
  EXPECT_TRUE(forced()) << "held while the speed stays up";

  speed(3635.0f);
  seconds(0.01f);
  EXPECT_FALSE(forced());
  EXPECT_EQ(app.getReal("LOAD_REJECT.LD_REJECT.A_SW"), 101.0f);
}

// A generator-breaker opening takes the reference to the set point below synchronous speed
// however short its pulse is set, whenever in the 40 ms frame the contact opens; a pulse of 0
// leaves the reference at rated.
TEST_F(GeneratorSet, ABreakerOpeningSetsTheReferenceBackHoweverShortItsPulse) {
  app.setReal("SPD_SETPT.BELOW_SYNC.TUNE", 3550.0f);  // below rated, so the set-back shows
  const struct {
    float pulse;
    float reference;
  } cases[] = {{0.01f, 3550.0f}, {0.02f, 3550.0f}, {0.03f, 3550.0f}, {0.04f, 3550.0f}, {2.0f, 3550.0f},
               {0.0f, 3600.0f}};
  for (const auto& c : cases) {
    app.setReal("BRKR_LOGIC.GEN_OP_OS_T.IN", c.pulse);
    for (int phase = 0; phase < 4; ++phase) {  // 10 ms passes into the 40 ms frame
      SCOPED_TRACE("pulse " + std::to_string(c.pulse) + " s, phase " + std::to_string(phase));
      generatorBreaker(true);
      seconds(6.0f);
      raiseTo(3650.0f);
      runPasses(app, kR10, phase);
      generatorBreaker(false);
      seconds(3.0f);
      EXPECT_EQ(app.getReal("IFACE_OUT_SPEED.SPD_REF.A_NAME"), c.reference);
    }
  }
}

// A typed load in percent is the reference rated + load x the droop range (5 % of 3600 = 180 rpm
// at 100 %). On line in droop the go command ramps the reference there; on an isolated bus the
// unit is isochronous, the load is the bus's, and off line there is no load to go to: both
// cancel the request.
TEST_F(GeneratorSet, GoToEnteredLoadMovesTheReferenceOnlyInDroop) {
  const struct {
    const char* mode;
    bool generatorClosed;
    bool tieClosed;
    bool moves;
  } cases[] = {
      {"breaker open, speed control", false, false, false},
      {"isolated bus, isochronous", true, false, false},
      {"on line, droop", true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    tie(c.tieClosed);
    generatorBreaker(c.generatorClosed);
    seconds(3.0f);
    ASSERT_EQ(app.getBool("IFACE_OUT_LOAD.DROOP_CTRL.B_NAME"), c.moves);
    ASSERT_NEAR(app.getReal("RMT_SETPT.RPM_RANGE.MULTIPLY"), 180.0f, 1e-3f);
    app.setReal("ENTR_LOAD_SP.ENTR_LOAD_SP.TUNE", 30.0f);
    seconds(1.0f);
    const float before = reference();
    app.setBool("IFACE_IN_SPEED.GOTO_LOAD_SP.IN", true);
    seconds(1.0f);
    app.setBool("IFACE_IN_SPEED.GOTO_LOAD_SP.IN", false);
    seconds(20.0f);
    EXPECT_NEAR(reference(), c.moves ? 3600.0f + 0.30f * 180.0f : before, 0.01f);
    generatorBreaker(false);  // off the grid for the next case
    tie(false);
    seconds(3.0f);
  }
}

// kW limit 10000 kW: engages at the limit, releases only below 9700 kW, then withdraws toward
// 101 at 1 % per second.
TEST_F(GeneratorSet, TheKwLimiterEngagesAtTheLimitAndWithdrawsSlowlyBelowItsHysteresis) {
  app.setBool("CNFG_OPERATE.CONFIG_B.IN_1", true); app.setBool("CNFG_OPERATE.CONFIG_B.LIST_1", true);
  app.setBool("CNFG_CHECK.KW1_SIG_USED.B_NAME", true);
  app.setReal("CNFG_OPERATE.CONFIG_A.IN_1", 20000.0f); app.setReal("CNFG_OPERATE.CONFIG_A.LIST_1", 20000.0f);  // the maximum load, kW
  app.setBool("LOAD_LIM.LOADLIM_ENA.IN", true);
  analogin::peerLoad(app, 9990.0f);
  generatorBreaker(true);
  seconds(1.0f);
  ASSERT_TRUE(app.getBool("LOAD_LIM.ENABLED.B_NAME"));
  EXPECT_EQ(app.getReal("LOAD_LIM.SP_RATELIM.RATE_LIMIT"), 10000.0f);
  EXPECT_EQ(app.getReal("LOAD_LIM.NORM_KW_LIM.MULTIPLY"), 50.0f);
  EXPECT_FALSE(app.getBool("LOAD_LIM.LOAD_LIMITER.AND"));
  EXPECT_EQ(app.getReal("LOAD_LIM.PID_RATELIM.RATE_LIMIT"), 101.0f);

  analogin::peerLoad(app, 10000.0f);
  runPasses(app, kR40, 4);
  EXPECT_TRUE(app.getBool("LOAD_LIM.LOAD_LIMITER.AND"));
  EXPECT_EQ(app.getReal("LOAD_LIM.PID_RATELIM.RATE_LIMIT"), app.getReal("LOAD_LIM.KWLIM_PID.PID_2"));

  analogin::peerLoad(app, 9701.0f);
  runPasses(app, kR40, 4);
  EXPECT_TRUE(app.getBool("LOAD_LIM.LOAD_LIMITER.AND")) << "inside the 3 % hysteresis";

  analogin::peerLoad(app, 9699.0f);
  runPasses(app, kR40, 4);
  ASSERT_FALSE(app.getBool("LOAD_LIM.LOAD_LIMITER.AND"));
  const float released = app.getReal("LOAD_LIM.PID_RATELIM.RATE_LIMIT");
  EXPECT_LT(released, 101.0f);
  runPasses(app, kR40, 25);
  EXPECT_NEAR(app.getReal("LOAD_LIM.PID_RATELIM.RATE_LIMIT"), released + 1.0f, 1e-3f);
}

// Arming of isochronous control: an enable edge arms, a disarm command present wins, the
// contact counts only while contacts are not locked out, and without the function it is armed.
TEST_F(GeneratorSet, FrequencyControlArmsOnAnEnableEdgeAndADisarmWins) {
  const auto armed = [&] { return app.getBool("IFACE_OUT_LOAD.FREQ_ARMD.B_NAME"); };
  const auto command = [&](const char* name, bool on) {
    app.setBool(name, on);
    runPasses(app, kR80, 2);
  };
  EXPECT_TRUE(armed()) << "no arm/disarm function";
  setOption(app, "CNFG_OPERATE.CONFIG_B", 5, true);  // the arm/disarm function
  runPasses(app, kR160, 2);
  EXPECT_FALSE(armed());
  EXPECT_TRUE(app.getBool("IFACE_OUT_LOAD.FREQ_DISARMED.B_NAME"));

  app.setBool("RMT_LOCAL.RMT_SEL_Z.ZMINUS1_B", false);  // local control: contacts locked out
  runPasses(app, kR160, 2);
  setContact(app, 17, true);
  runPasses(app, kR80, 2);
  EXPECT_FALSE(armed());
  command("MOD_BW.BW_CMD.SEL_19", true);
  EXPECT_TRUE(armed()) << "Modbus still arms";
  command("MOD_BW.BW_CMD.SEL_19", false);

  command("MOD_BW.BW_CMD.SEL_20", true);
  EXPECT_FALSE(armed());
  command("MOD_BW.BW_CMD.SEL_19", true);
  EXPECT_FALSE(armed()) << "arm and disarm together: disarmed";
  command("MOD_BW.BW_CMD.SEL_20", false);
  EXPECT_FALSE(armed()) << "the arm command had its edge while the disarm stood";
}

// Counts the load sheets' tables give: the five load steps, the six synchronizer inhibits and the
// three 10 ms unit delays of DROOP.
TEST(LoadTables, StepsInhibitsCurvePointsAndDroopDelays) {
  const struct {
    const char* sheet;
    const char* prefix;
    const char* suffix;
    int count;
  } cases[] = {
      {"LOAD", "", ".SFC_STEP", 5},
      {"SYNC", "SYNC_IH.SEL_", "", 6},
      {"DROOP", "", ".ZMINUS1", 3},
  };
  for (const auto& c : cases) {
    const DbugHdrEntry* s = sheetHeader(c.sheet);
    ASSERT_NE(s, nullptr) << c.sheet;
    std::vector<std::string> found;
    for (int k = s->first; k <= s->last; ++k) {
      const std::string name = _dbug_var[k].name;
      const std::string suffix = c.suffix;
      if (name.rfind(c.prefix, 0) == 0 && name.size() >= suffix.size() &&
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        found.push_back(name);
    }
    EXPECT_EQ(static_cast<int>(found.size()), c.count) << c.sheet << " " << c.prefix << c.suffix;
  }
}

}  // namespace
