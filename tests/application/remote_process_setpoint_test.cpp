// Remote set points of the process controllers, shown on the inlet-pressure member: the enable
// latch and what disables it, selection only with the controller in control, and the match that
// ends the not-matched rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "tests/application/analog_inputs.h"
#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

const std::string kMember = "RMT_INL_EN.";
constexpr int kRemoteInletSetPoint = 33;  // the analog input function

// The inlet controller and its remote set point configured, the controller not in control.
struct RemoteInlet : ::testing::Test {
  InCharge inCharge;  // the remote lag advances only in the controller in charge
  AppHarness app;
  void SetUp() override {
    setOption(app, "CNFG_INLET.CONFIG_B", 1, true);  // the controller in use
    setOption(app, "CNFG_INLET.CONFIG_B", 7, true);  // with a remote set point
    setTurbineType(app, 1);  // a steam map makes the inlet loop a controller
    runPasses(app, kR160, 30);  // past the power-up pulse that narrows the remote band
    analogin::remoteValue(app, 1, kRemoteInletSetPoint, 100.0f);
    app.setReal("REMOTE_INL.RMT_INL_MX.TUNE", 20000.0f);  // the band opened as far as the limits allow
    app.setReal("REMOTE_INL.RMT_INL_MN.TUNE", -20000.0f);
    runPasses(app, kR160, 60);  // the remote target settles
  }
  bool get(const std::string& v) { return app.getBool(kMember + v); }
  // A command held for one 160 ms frame, then withdrawn.
  void pulse(const std::string& command) {
    app.setBool(command, true);
    runPasses(app, kR160, 1);
    app.setBool(command, false);
    runPasses(app, kR160, 1);
  }
  void enable() { pulse(kMember + "OR_ENABLE.IN_4"); }
};

// Each disable clears the latch at once; a failed remote input also shows in the inhibit list.
TEST_F(RemoteInlet, EveryDisableConditionClearsTheLatch) {
  const char* disables[] = {
      "RMT_INL_EN.OR_DISABLE.IN_9",              // the service disable
      "MOD_BW.BW_CMD.SEL_86",                    // Modbus
      "IFACE_IN_INL.RMT_INL_DIS.B_NAME",         // the interface
      "IFACE_IN_INL.RMT_INL_FLT.B_NAME",         // the remote input failed
      "IFACE_IN_INL.INL_PV_FLT.B_NAME",          // the process input failed
      "IFACE_IN_INL.FROM_SPD.NC",                // another set-point source just enabled
  };
  setTurbineType(app, 1);  // with a steam map the other sources count through their tunables
  for (const char* d : disables) {
    enable();
    ASSERT_TRUE(get("ENABLED.LATCH_R")) << d;
    HeldValues disable(app);  // the interface copies its inputs every pass
    disable.hold(d, true);
    runPasses(app, kR160, 1);
    EXPECT_FALSE(get("ENABLED.LATCH_R")) << d;
    if (std::string(d) == "IFACE_IN_INL.RMT_INL_FLT.B_NAME") {
      EXPECT_TRUE(get("RINL_IH.SEL_4")) << "entry 4: the remote input failed";
      EXPECT_TRUE(get("INHIBITED.OR"));
    }
    disable.release(d, false);
    runPasses(app, kR160, 1);
  }
  // Without a remote set point configured the member does not enable at all.
  setOption(app, "CNFG_INLET.CONFIG_B", 7, false);
  runPasses(app, kR160, 1);
  enable();
  EXPECT_FALSE(get("ENABLED.LATCH_R"));
  EXPECT_TRUE(get("RINL_IH.SEL_6"));
}

// Commands count on their rising edge: a standing enable enables once and not again after a
// disable until it drops and rises; an enable arriving while a disable stands is lost for good.
TEST_F(RemoteInlet, AnEnableCountsOnItsEdgeAndADisableAtTheSameTimeWins) {
  const std::string enableCommand = "IFACE_IN_INL.RMT_INL_ENBL.IN", disableCommand = "IFACE_IN_INL.RMT_INL_DIS.IN";
  app.setBool(enableCommand, true);
  runPasses(app, kR160, 2);
  EXPECT_TRUE(get("ENABLED.LATCH_R"));
  pulse(disableCommand);
  runPasses(app, kR160, 5);
  EXPECT_FALSE(get("ENABLED.LATCH_R")) << "the standing enable does not count again";
  app.setBool(enableCommand, false);
  runPasses(app, kR160, 1);
  app.setBool(enableCommand, true);
  runPasses(app, kR160, 2);
  EXPECT_TRUE(get("ENABLED.LATCH_R")) << "dropped and raised again";

  app.setBool(enableCommand, false);
  pulse(disableCommand);
  ASSERT_FALSE(get("ENABLED.LATCH_R"));
  app.setBool(disableCommand, true);
  app.setBool(enableCommand, true);
  runPasses(app, kR160, 2);
  app.setBool(disableCommand, false);
  runPasses(app, kR160, 5);
  EXPECT_FALSE(get("ENABLED.LATCH_R")) << "the enable came with the disable and is lost";
}

// The remote target: the remote input held within the accepted band, then moved only as far as
// the deadband requires.
TEST_F(RemoteInlet, TheTargetIsTheRemoteValueClampedAndDeadbanded) {
  app.setReal("REMOTE_INL.RMT_INL_MX.TUNE", 90.0f);
  app.setReal("REMOTE_INL.RMT_INL_MN.TUNE", 20.0f);
  const struct {
    float remote, deadband, target;
  } cases[] = {
      {60.0f, 0.0f, 60.0f}, {180.0f, 0.0f, 90.0f}, {5.0f, 0.0f, 20.0f},  // clamped to the band
      {30.0f, 4.0f, 26.0f},  // up from 20: the target stays the width below the value
      {28.0f, 4.0f, 26.0f},  // within the width: the target does not move
      {35.0f, 4.0f, 31.0f},  {21.0f, 4.0f, 25.0f},  // and down again: the width above
      {21.0f, 0.0f, 21.0f},  // no width: the value itself
  };
  for (const auto& c : cases) {
    // The width in force before the value moves (it reaches the 80 ms chain a frame later).
    app.setReal("IFACE_IN_INL.RMT_DB.IN", c.deadband);
    runPasses(app, kR160, 2);
    analogin::remoteValue(app, 1, kRemoteInletSetPoint, c.remote);
    runPasses(app, kR160, 60);  // the lag settles
    EXPECT_NEAR(app.getReal("REMOTE_INL.RMT_INLET_D.A_DEADBAND"), c.target, 1e-2f) << c.remote;
  }
}

// A single-valve unit with its inlet loop in control (no enable command there, so an enabled remote
// is selected at once); the set point entered and arrived at `entered`. The remote set point is on
// controller channel 5, its range and the configured minimum set point reaching down to `lo`, at
// `percent` of that range; the service user has opened the accepted band to the configured limits.
bool inletInControlWithRemote(AppHarness& app, float lo, float percent, float entered) {
  if (!analogin::inletLoopInControl(app, 4, false, 50.0f)) return false;
  if (lo < 0.0f) {  // negative pressures: the limit and the range as the stored configuration has them
    app.setReal("CNFG_INLET.CONFIG_A.IN_1", lo);
    app.setReal("CNFG_INLET.CONFIG_A.LIST_1", lo);
    const std::string channel = appclock::instanceSheet(analogin::channel(5));
    app.setReal(pinVariable(analogin::channel(5) + ".RANGE_LO_C"), lo);
    app.setReal(channel + ".MIN.TUNE", lo);
    app.setReal(channel + ".MIN.SAMP_TUNE", lo);
  }
  setOption(app, "CNFG_INLET.CONFIG_B", 7, true);
  analogin::channelFunctions(app, {{5, kRemoteInletSetPoint}});
  analogin::channelPercent(app, 5, percent);
  app.setReal("REMOTE_INL.RMT_INL_MN.TUNE", lo);
  app.setReal("REMOTE_INL.RMT_INL_MX.TUNE", 100.0f);
  app.setReal("INL_ENTRD.ENTR_INL_SP.TUNE", entered);
  app.setBool("IFACE_IN_INL.INL_TUN_OK.IN", true);  // the go, held past its 0.5 s pulse
  runPasses(app, kR160, 6);
  app.setBool("IFACE_IN_INL.INL_TUN_OK.IN", false);
  for (int k = 0; k < 400 && app.getBool("INL_ENTRD.H_SER_LAT.LATCH_R"); ++k) runPasses(app, kR160, 1);
  runPasses(app, kR160, 10);  // the remote target settles
  return !app.getBool("SHUTDOWNS.ANY_SD.B_NAME") && app.getReal("INL_SETPT.SETPT.RAMP") == entered;
}

// On a steam-map unit the inlet controller has enable commands, so an enabled remote waits for the
// controller to be in control (its permissives: in use, enabled, its input sound, not inhibited);
// the untripped unit at standstill, the set point at its start value 0 and the remote target 60.
TEST(RemoteInletHandOver, EnabledItSelectsTheRemoteSetPointOnlyWithTheControllerInControl) {
  InCharge inCharge;
  AppHarness app;
  setPowerUpTrip(app, false);  // a tripped unit inhibits the controller
  commissionUnit(app);
  setTurbineType(app, 1);
  commissionSteamMap(app);
  setOption(app, "CNFG_INLET.CONFIG_B", 1, true);
  setOption(app, "CNFG_INLET.CONFIG_B", 7, true);
  analogin::channelFunctions(app, {{4, 12}, {5, kRemoteInletSetPoint}});
  analogin::channelPercent(app, 4, 50.0f);
  analogin::channelPercent(app, 5, 60.0f);
  app.setReal("REMOTE_INL.RMT_INL_MX.TUNE", 100.0f);
  runPasses(app, kR160, 3);
  clearShutdowns(app);
  runPasses(app, kR160, 10);
  ASSERT_FALSE(app.getBool("SHUTDOWNS.ANY_SD.B_NAME"));
  ASSERT_TRUE(app.getBool("IFACE_IN_INL.INL_CTRL_EN.B_NAME"));
  ASSERT_NEAR(app.getReal("REMOTE_INL.RMT_INLET_D.A_DEADBAND"), 60.0f, 1e-3f);
  ASSERT_FALSE(app.getBool("IFACE_OUT_INL.INL_IN_CONTROL.B_NAME")) << "not enabled yet";
  ASSERT_FALSE(app.getBool("RMT_INL_EN.ENABLED.LATCH_R")) << "disabled after start-up";

  // A command held for `frames` 160 ms frames, then withdrawn for one.
  const auto command = [&](const char* name, int frames) {
    app.setBool(name, true);
    runPasses(app, kR160, frames);
    app.setBool(name, false);
    runPasses(app, kR160, 1);
  };
  command("RMT_INL_EN.OR_ENABLE.IN_4", 1);
  EXPECT_TRUE(app.getBool("RMT_INL_EN.ENABLED.LATCH_R"));
  EXPECT_TRUE(app.getBool("IFACE_OUT_INL.RMT_INL_ENABLED.B_NAME"));
  EXPECT_FALSE(app.getBool("RMT_INL_EN.REM_SEL.AND")) << "the controller is not in control";
  EXPECT_FALSE(app.getBool("RMT_INL_EN.N_MTCH_RTE.LATCH"));

  command("IFACE_IN_INL.INL_ENB.IN", 2);  // the service user enables the inlet controller
  ASSERT_TRUE(app.getBool("IFACE_OUT_INL.INL_IN_CONTROL.B_NAME"));
  EXPECT_TRUE(app.getBool("RMT_INL_EN.REM_SEL.AND"));
  EXPECT_TRUE(app.getBool("RMT_INL_EN.N_MTCH_RTE.LATCH")) << "the set point has not reached the remote 60";
  EXPECT_TRUE(app.getBool("RMT_INL_EN.ENABLED.LATCH_R")) << "the latch holds without the command";
}

// The accepted band: the power-up reset narrows it to the configured set-point limits (-10 .. 150)
// within the remote input's range (5 .. 120); the service user may move it afterwards, but not past
// the configured limits.
TEST(RemoteInletBand, NarrowedAtPowerUpAndHeldWithinTheConfiguredLimits) {
  InCharge inCharge;
  AppHarness app;
  for (const auto& [k, value] : {std::pair{1, -10.0f}, std::pair{2, 150.0f}}) {
    app.setReal("CNFG_INLET.CONFIG_A.IN_" + std::to_string(k), value);
    app.setReal("CNFG_INLET.CONFIG_A.LIST_" + std::to_string(k), value);
  }
  setOption(app, "CNFG_INLET.CONFIG_B", 1, true);
  setOption(app, "CNFG_INLET.CONFIG_B", 7, true);
  const std::string channel = appclock::instanceSheet(analogin::channel(5));
  for (const auto& [end, value] : {std::pair{"LO", 5.0f}, std::pair{"HI", 120.0f}}) {
    const std::string block = std::string(end) == "LO" ? ".MIN" : ".MAX";
    app.setReal(pinVariable(analogin::channel(5) + ".RANGE_" + end + "_C"), value);
    app.setReal(channel + block + ".TUNE", value);
    app.setReal(channel + block + ".SAMP_TUNE", value);
  }
  analogin::channelFunctions(app, {{5, kRemoteInletSetPoint}});
  runPasses(app, kR160, 40);  // past the power-up reset
  ASSERT_FLOAT_EQ(app.getReal("IFACE_IN_INL.RMT_INL_AI_MAX.A_NAME"), 120.0f);
  EXPECT_FLOAT_EQ(app.getReal("REMOTE_INL.RMT_INL_MX.TUNE"), 120.0f);
  EXPECT_FLOAT_EQ(app.getReal("REMOTE_INL.RMT_INL_MN.TUNE"), 5.0f);

  AllRgExecutedwMMM = 1;  // every rate group has run: the limits clamp from now on
  const struct {
    float written, held;
  } cases[] = {{500.0f, 150.0f}, {-500.0f, -10.0f}, {80.0f, 80.0f}};
  for (const auto& c : cases) {
    for (const std::string limit : {"REMOTE_INL.RMT_INL_MX", "REMOTE_INL.RMT_INL_MN"}) {
      app.setReal(limit + ".TUNE", c.written);
      runPasses(app, kR160, 1);
      EXPECT_FLOAT_EQ(app.getReal(limit + ".SAMP_TUNE"), c.held) << limit << " " << c.written;
      EXPECT_EQ(app.getBool(limit + ".LIMITED"), c.held != c.written) << limit << " " << c.written;
    }
  }
}

// Remote enabled with the inlet in control: selected at once, and the set point moves at the
// not-matched rate (the service user's 0.25/s) for at least the 1 s pulse, then until the set point
// of the previous pass lies within 0.05 % of the target; from there it follows the target at the
// remote rate, 5.0/s. A set point already on the target keeps the not-matched rate for exactly the
// pulse; a negative target matches like any other. A failed remote input disables remote in the 80 ms
// pass that first sees it, and the set point stays where it stood.
TEST(RemoteInletHandOver, NotMatchedRateUntilWithinTheWindowThenTheRemoteRateAndAFaultHoldsTheSetPoint) {
  const struct {
    float lo, percent, entered, target;
  } cases[] = {{0.0f, 60.0f, 59.0f, 60.0f}, {0.0f, 60.0f, 60.0f, 60.0f}, {-100.0f, 25.0f, -49.0f, -50.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "set point " << c.entered << ", target " << c.target);
    InCharge inCharge;
    AppHarness app;
    ASSERT_TRUE(inletInControlWithRemote(app, c.lo, c.percent, c.entered));
    const auto setPoint = [&] { return app.getReal("INL_SETPT.SETPT.RAMP"); };
    const auto target = [&] { return app.getReal("REMOTE_INL.RMT_INLET_D.A_DEADBAND"); };
    const auto active = [&] { return app.getBool("IFACE_OUT_INL.RMT_INL_ACTIVE.B_NAME"); };
    const auto notMatched = [&] { return app.getBool("IFACE_OUT_INL.RMT_N_MATCH_RATE_SEL.B_NAME"); };
    ASSERT_NEAR(target(), c.target, 1e-3f);
    ASSERT_FALSE(active());
    const float window = std::fabs(target()) * 0.0005f;
    const int pulse = timerPasses(1.0f, 0.08f);

    app.setReal("INL_RATE.N_MTCH_RMT.TUNE", 0.25f);
    app.setBool("IFACE_IN_INL.RMT_INL_ENBL.IN", true);  // the service enable
    int selected = -1, flagged = 0;
    for (int n = 0; n < 200; ++n) {
      const float previous = setPoint();
      runPasses(app, kR80, 1);
      if (!active()) {
        ASSERT_EQ(selected, -1) << "selection lost at pass " << n;
        EXPECT_FALSE(notMatched());
        EXPECT_EQ(setPoint(), previous);
        continue;
      }
      if (selected < 0) selected = n;
      if (n - selected < pulse) EXPECT_TRUE(notMatched()) << "pass " << n - selected << " of the pulse";
      else EXPECT_EQ(notMatched(), std::fabs(previous - target()) > window) << previous;
      const float rate = notMatched() ? 0.25f : 5.0f;
      const float step = std::clamp(target() - previous, -rate * 0.08f, rate * 0.08f);
      EXPECT_NEAR(setPoint(), previous + step, 1e-4f) << "pass " << n - selected;
      if (!notMatched()) break;
      ++flagged;
    }
    app.setBool("IFACE_IN_INL.RMT_INL_ENBL.IN", false);
    ASSERT_GE(selected, 0);
    EXPECT_TRUE(app.getBool("RMT_INL_EN.IN_RMTCNTRL.AND"));
    if (c.entered == c.target) EXPECT_EQ(flagged, pulse);
    else EXPECT_EQ(flagged, 49) << "0.02 a pass until 0.02 short of the target, within the window";

    // The target moved by 10: followed at the remote rate.
    analogin::channelPercent(app, 5, c.percent + 1000.0f / (100.0f - c.lo));
    int fullSteps = 0;
    for (int n = 0; n < 12; ++n) {
      const float previous = setPoint();
      runPasses(app, kR80, 1);
      const float step = std::clamp(target() - previous, -0.4f, 0.4f);
      EXPECT_NEAR(setPoint(), previous + step, 1e-4f) << n;
      EXPECT_FALSE(notMatched());
      fullSteps += std::fabs(step) == 0.4f ? 1 : 0;
    }
    EXPECT_GT(fullSteps, 5);
    ASSERT_GT(std::fabs(c.target + 10.0f - setPoint()), 1.0f) << "still on its way";

    analogin::channelFault(app, 5, true);
    bool seen = false;
    for (int n = 0; n < 20 && !seen; ++n) {
      const float previous = setPoint();
      runPasses(app, kR80, 1);
      seen = app.getBool("IFACE_IN_INL.RMT_INL_FLT.B_NAME");
      if (!seen) continue;
      EXPECT_FALSE(app.getBool("RMT_INL_EN.ENABLED.LATCH_R"));
      EXPECT_FALSE(active());
      EXPECT_EQ(setPoint(), previous);
    }
    ASSERT_TRUE(seen);
    const float held = setPoint();
    runPasses(app, kR160, 10);
    EXPECT_EQ(setPoint(), held);
    EXPECT_TRUE(app.getBool("RMT_INL_EN.INHIBITED.OR"));
    EXPECT_TRUE(app.getBool("RMT_INL_EN.RINL_IH.SEL_4"));
  }
}

// What the members read through the controllers' interface sheets: each tag shows its source,
// whichever way the source goes.
TEST(RemoteInterfaceTags, EachTagFollowsItsSource) {
  const struct {
    const char* tag;
    const char* source;
  } cases[] = {
      {"IFACE_IN_INL.BW_RMT_INL_DIS.B_NAME", "MOD_BW.BW_CMD.SEL_86"},
      {"IFACE_IN_EXH.BW_RMT_EXH_DIS.B_NAME", "MOD_BW.BW_CMD.SEL_102"},
      {"IFACE_IN_EXH.BW_RMT_EXH_EN.B_NAME", "MOD_BW.BW_CMD.SEL_101"},
      {"IFACE_IN_EXT.BW_RMT_EXT_DIS.B_NAME", "MOD_BW.BW_CMD.SEL_62"},
      {"IFACE_IN_EXT.BW_RMT_EXT_EN.B_NAME", "MOD_BW.BW_CMD.SEL_61"},
      {"IFACE_IN_EXT_DMD.BW_RMT_DIS.B_NAME", "MOD_BW.BW_CMD.SEL_112"},
      {"IFACE_IN_EXT_DMD.BW_RMT_EN.B_NAME", "MOD_BW.BW_CMD.SEL_111"},
      {"IFACE_IN_AUX.BW_RMT_AUX_DIS.B_NAME", "MOD_BW.BW_CMD.SEL_36"},
      {"IFACE_IN_AUX.BW_RMT_AUX_EN.B_NAME", "MOD_BW.BW_CMD.SEL_35"},
      {"IFACE_IN_AUX.CASC_PLS_ENABL.B_NAME", "CASC_ENBL.PLS_ENABL.B_ACTION"},
      {"IFACE_IN_AUX.RMT_AUX_FLT.B_NAME", "AI_MUX.RMT_AUX1_FLT.B_NAME"},
      {"IFACE_IN_EXT.ANY_SD.B_NAME", "SHUTDOWNS.ANY_SD.B_NAME"},
      {"IFACE_IN_EXT.SD_PULSE.B_NAME", "SHUTDOWNS.SD_SHOOT.ONE_SHOT"},
      {"IFACE_IN_EXT.STEP_NSD.B_NAME", "SPDC.Z01_STEP.SFC_STEP"},
      {"IFACE_IN_EXT.REMOTE.B_NAME", "REMOTE.REMOTE.B_NAME"},
      {"IFACE_IN_EXT.RMT_EXT_EN_DI.B_NAME", "BI_MUX.EXT_ADM_RMT_SP_ENBL.B_NAME"},
      {"IFACE_IN_EXT.RMT_EXT_FLT.B_NAME", "AI_MUX.RMT_EXT_ADM_SP_FLT.B_NAME"},
      {"IFACE_IN_EXT.EXT_ADM_PV_FLT.B_NAME", "AI_MUX.SIM_EXT_FLT_SW.B_SW"},
      {"IFACE_IN_EXT.EXT_CTRL_EN.B_NAME", "CNFG_EXTRACT.EXT_CTRL_EN.B_NAME"},
      {"IFACE_IN_INL.SINGLE_VLV.B_NAME", "IFACE_OUT_RATIO.SINGLE_VALVE.B_NAME"},
      {"IFACE_IN_EXH.SINGLE_VLV.B_NAME", "IFACE_OUT_RATIO.SINGLE_VALVE.B_NAME"},
  };
  for (const auto& c : cases) {
    AppHarness app;
    HeldValues source(app);
    for (const bool value : {true, false, true}) {
      source.hold(c.source, value);
      runPasses(app, kR160, 2);
      EXPECT_EQ(app.getBool(c.tag), value) << c.tag;
    }
  }
  {
    // The extraction's remote set point is taken in the piece that decides it, from the
    // configuration list: the list's entry is its source.
    AppHarness app;
    setOption(app, "CNFG_EXTRACT.CONFIG_B", 1, true);
    for (const bool value : {true, false, true}) {
      setOption(app, "CNFG_EXTRACT.CONFIG_B", 7, value);
      runPasses(app, kR160, 2);
      EXPECT_EQ(app.getBool("IFACE_IN_EXT.EXT_RMT.B_NAME"), value);
    }
  }
  const struct {
    const char* tag;
    const char* source;
  } values[] = {
      {"IFACE_IN_RATIO.EXT_INPUT.A_NAME", "IFACE_IN_EXT.EXT_INPUT.A_NAME"},  // the map's operating point
      {"IFACE_IN_AUX.RMT_AUX_SP.A_NAME", "AI_MUX.RMT_AUX_SP.A_NAME"},
      {"IFACE_IN_AUX.RMT_AUX_AI_MAX.A_NAME", "AI_MUX.RMT_AUX_SP_MAX.A_NAME"},
      {"IFACE_IN_AUX.RMT_AUX_AI_MIN.A_NAME", "AI_MUX.RMT_AUX_SP_MIN.A_NAME"},
  };
  for (const auto& v : values) {
    AppHarness app;
    HeldValues source(app);
    for (const float value : {42.5f, -3.0f}) {
      source.hold(v.source, value);
      runPasses(app, kR160, 2);
      EXPECT_FLOAT_EQ(app.getReal(v.tag), value) << v.tag;
    }
  }
}

// The extraction controller is configured on every unit from the start, so its remote set point,
// once enabled, is selected only while the controller is in control.
TEST(RemoteInterfaceTags, TheExtractionRemoteWaitsForItsControllerFromTheStart) {
  AppHarness app;
  setOption(app, "CNFG_EXTRACT.CONFIG_B", 1, true);  // the controller and its remote set point
  setOption(app, "CNFG_EXTRACT.CONFIG_B", 7, true);
  runPasses(app, kR160, 20);  // past the start-up's shutdown pulse
  ASSERT_TRUE(app.getBool("IFACE_IN_EXT.EXT_CTRL_EN.B_NAME"));
  app.setBool("RMT_EXT_EN.OR_ENABLE.IN_4", true);
  runPasses(app, kR160, 2);
  app.setBool("RMT_EXT_EN.OR_ENABLE.IN_4", false);
  runPasses(app, kR160, 1);
  ASSERT_TRUE(app.getBool("RMT_EXT_EN.ENABLED.LATCH_R"));
  EXPECT_FALSE(app.getBool("RMT_EXT_EN.REM_SEL.AND")) << "controller not in control";
  HeldValues inControl(app);
  inControl.hold("IFACE_OUT_EXT.EXT_IN_CONTROL.B_NAME", true);
  runPasses(app, kR160, 1);
  EXPECT_TRUE(app.getBool("RMT_EXT_EN.REM_SEL.AND"));
}

// Each member's Modbus disable reaches its own latch through its interface tag, and no other. The
// extraction demand's remote is not among them: without a steam map the demand itself is not
// configured, and its disable keeps its remote off.
TEST(RemoteInterfaceTags, EachModbusDisableClearsItsOwnMember) {
  const struct {
    const char* member;
    const char* command;
  } cases[] = {{"RMT_INL_EN", "MOD_BW.BW_CMD.SEL_86"},
               {"RMT_EXH_EN", "MOD_BW.BW_CMD.SEL_102"},
               {"RMT_EXT_EN", "MOD_BW.BW_CMD.SEL_62"}};
  AppHarness app;
  HeldValues configured(app);  // the remote set points as the configuration gives them
  for (const char* name : {"IFACE_IN_INL.INL_RMT.B_NAME", "IFACE_IN_EXH.EXH_RMT.B_NAME",
                           "IFACE_IN_EXT.EXT_RMT.B_NAME", "CNFG_EXT_DMD.EXT_RMT.B_NAME"})
    configured.hold(name, true);
  runPasses(app, kR160, 20);  // past the start-up's shutdown pulse
  for (const auto& c : cases) {
    for (const auto& m : cases) app.setBool(std::string(m.member) + ".OR_ENABLE.IN_4", true);
    runPasses(app, kR160, 2);
    for (const auto& m : cases) app.setBool(std::string(m.member) + ".OR_ENABLE.IN_4", false);
    runPasses(app, kR160, 1);
    app.setBool(c.command, true);
    runPasses(app, kR160, 1);
    app.setBool(c.command, false);
    for (const auto& m : cases) {
      EXPECT_EQ(app.getBool(std::string(m.member) + ".ENABLED.LATCH_R"), &m != &c)
          << c.command << " on " << m.member;
    }
  }
}

// The remote speed set point's and the cascade's enabling pulses disable the inlet and exhaust
// remotes only on a single-valve unit; with a steam map the interface's tunables stand in (0).
TEST(RemoteInterfaceTags, OtherSourcesDisableOnlyOnASingleValveUnit) {
  enum class Source { RemoteSpeed, Cascade };
  const struct {
    int type;
    Source source;
    bool disabled;
  } cases[] = {{0, Source::RemoteSpeed, true},
               {1, Source::RemoteSpeed, false},
               {0, Source::Cascade, true},
               {1, Source::Cascade, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << (c.source == Source::Cascade ? " cascade" : " speed"));
    AppHarness app;
    app.setInt("IFACE_IN_RATIO.CONFIG_I.IN_1", c.type);  // taken over at power-up
    app.setInt("CNFG_SETPT.CONFIG_I.IN_1", 2); app.setInt("CNFG_SETPT.CONFIG_I.LIST_1", 2);
    setMinGov(app, 3000.0f);  // stopped: below the on-line level
    HeldValues configured(app);  // the remotes and the controllers' enables as the configuration gives them
    for (const char* name : {"IFACE_IN_INL.INL_RMT.B_NAME", "IFACE_IN_INL.INL_CTRL_EN.B_NAME",
                             "IFACE_IN_EXH.EXH_RMT.B_NAME", "CNFG_EXHAUST.EXH_CTRL_EN.B_NAME"})
      configured.hold(name, true);
    runPasses(app, kR160, 20);
    ASSERT_EQ(app.getBool("IFACE_IN_INL.SINGLE_VLV.B_NAME"), c.type == 0);
    for (const char* member : {"RMT_INL_EN", "RMT_EXH_EN"}) app.setBool(std::string(member) + ".OR_ENABLE.IN_4", true);
    runPasses(app, kR160, 2);
    ASSERT_TRUE(app.getBool("RMT_INL_EN.ENABLED.LATCH_R"));
    ASSERT_TRUE(app.getBool("RMT_EXH_EN.ENABLED.LATCH_R"));
    const std::string pulse = c.source == Source::Cascade ? "CASC_PLS_ENABL" : "RMT_SPD_PLS_ENABL";
    bool seenInl = false, seenExh = false;
    if (c.source == Source::Cascade) {
      app.setBool("CASC_ENBL.PLS_ENABL.B_ACTION", true);  // one 80 ms frame
      runPasses(app, kR80, 1);
      seenInl = app.getBool("IFACE_IN_INL." + pulse + ".B_NAME");
      seenExh = app.getBool("IFACE_IN_EXH." + pulse + ".B_NAME");
      app.setBool("CASC_ENBL.PLS_ENABL.B_ACTION", false);
    } else {
      app.setBool("RMT_ENBL.OR_ENABLE.IN_4", true);
      for (int n = 0; n < 6; ++n) {
        runPasses(app, kR80, 1);
        seenInl |= app.getBool("IFACE_IN_INL." + pulse + ".B_NAME");
        seenExh |= app.getBool("IFACE_IN_EXH." + pulse + ".B_NAME");
      }
      ASSERT_TRUE(app.getBool("RMT_ENBL.ENABLED.LATCH_R"));
    }
    runPasses(app, kR160, 2);
    EXPECT_EQ(seenInl, c.disabled);
    EXPECT_EQ(seenExh, c.disabled);
    EXPECT_EQ(app.getBool("RMT_INL_EN.ENABLED.LATCH_R"), !c.disabled);
    EXPECT_EQ(app.getBool("RMT_EXH_EN.ENABLED.LATCH_R"), !c.disabled);
  }
}

}  // namespace

namespace {

// The family's stored parameters as delivered, each a tunable (reals with their limits), and the inhibit lists' sizes per member.
TEST(RemoteSetPointTables, StoredParametersAndInhibitLists) {
  AppHarness app;
  std::map<std::string, const DbugVarEntry*> tunables;
  for (const char* name : {"REMOTE_INL", "RMT_INL_EN", "IFACE_IN_INL"}) {
    const DbugHdrEntry* sheet = sheetHeader(name);
    ASSERT_NE(sheet, nullptr) << name;
    for (int r = sheet->first; r <= sheet->last; ++r)
      if (_dbug_var[r].kind != kKindPlain) tunables[std::string(name) + "." + _dbug_var[r].name] = &_dbug_var[r];
  }
  const struct {
    const char* name;
    float value, lo, hi;
  } reals[] = {
      {"REMOTE_INL.RMT_INL_MN.TUNE", 0.0f, -20000, 20000},
      {"REMOTE_INL.RMT_INL_MX.TUNE", 0.0f, -20000, 20000},
      {"REMOTE_INL.RMT_INL_L.LAG_TAU", 0.0f, 0, 10},
      {"RMT_INL_EN.MATCH_WINDOW.IN_2", 0.0005f, -0.01f, 0.01f},
      {"IFACE_IN_INL.RMT_DB.IN", 0.0f, 0, 500},
  };
  for (const auto& r : reals) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(tunables.count(r.name));
    EXPECT_FLOAT_EQ(app.getReal(r.name), r.value);
    ASSERT_EQ(tunables[r.name]->type, kTypeReal);
    const auto* range = static_cast<const RealTunableRange*>(tunables[r.name]->address);
    EXPECT_FLOAT_EQ(range->minimum, r.lo);
    EXPECT_FLOAT_EQ(range->maximum, r.hi);
  }
  const struct {
    const char* name;
    bool value;
  } booleans[] = {{"RMT_INL_EN.OR_DISABLE.IN_9", false},
                  {"RMT_INL_EN.OR_ENABLE.IN_4", false},
                  {"RMT_INL_EN.RINL_IH.RST", true},
                  {"IFACE_IN_INL.HOLD_CHANGES_RMT.IN", false}};
  for (const auto& b : booleans) {
    EXPECT_TRUE(tunables.count(b.name)) << b.name;
    EXPECT_EQ(app.getBool(b.name), b.value) << b.name;
  }

  const struct {
    const char* list;
    int entries;
  } lists[] = {{"RMT_INL_EN.RINL_IH", 6}, {"RMT_EXH_EN.REXH_IH", 6}, {"RMT_EXT_EN.REXT_IH", 6},
               {"RMT_AUX_EN.RAUX_IH", 6}, {"RMT_CAS_EN.RCASC_IH", 4}};
  for (const auto& l : lists) {
    const std::string base = std::string(l.list) + ".SEL_";
    EXPECT_TRUE(variableExists(base + std::to_string(l.entries))) << l.list;
    EXPECT_FALSE(variableExists(base + std::to_string(l.entries + 1))) << l.list;
  }
}

}  // namespace
