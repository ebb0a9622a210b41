// The inlet's status text in virtual time, driven by its operator's service commands: each text
// shows only once its condition has stood for the message delay.
#include <gtest/gtest.h>

#include <string>

#include "tests/application/analog_inputs.h"
#include "tests/application/app_clock.h"
#include "tests/application/contacts.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

const std::string kText = "INL_MESS.F_INL.B_TO_STR";
const int kDelayFrames = timerPasses(0.5f, 0.16f);

// 160 ms frames until the text leaves `from` (at most three message delays).
int framesUntilTextLeaves(AppHarness& app, const std::string& from) {
  int frames = 0;
  while (frames < 3 * kDelayFrames && app.getText(kText) == from) {
    runPasses(app, kR160, 1);
    ++frames;
  }
  return frames;
}

// A service command held until `flag` answers, then withdrawn.
void command(AppHarness& app, const std::string& sheet, const std::string& variable, const std::string& flag,
             bool answer) {
  serviceWrite(app, sheet, variable, true);
  for (int k = 0; k < 10 && app.getBool(flag) != answer; ++k) runPasses(app, kR160, 1);
  serviceWrite(app, sheet, variable, false);
  ASSERT_EQ(app.getBool(flag), answer) << variable;
}

// On a commissioned extraction unit the inlet loop is a controller with an enable of its own.
// Enabled while the trip still inhibits it, it is enabled but may not act; once the trip is reset
// it acts, and on the stopped unit the HP valve sits at its limit.
TEST(InletStatusText, InhibitedEnabledActiveAndDisabledEachAfterTheDelay) {
  AppHarness app;
  setPowerUpTrip(app, true);
  commissionUnit(app);
  setTurbineType(app, 1);
  commissionSteamMap(app);
  setGeneratorSet(app, true);
  contacts::setContact(app, 5, true);  // the generator breaker, closed
  contacts::setContact(app, 6, true);  // and the utility tie breaker
  setOption(app, "CNFG_OPERATE.CONFIG_B", 5, true);  // frequency control disarmed
  setOption(app, "CNFG_INLET.CONFIG_B", 1, true);
  analogin::channelFunctions(app, {{4, 12}});  // the inlet process value
  analogin::channelPercent(app, 4, 50.0f);
  runPasses(app, kR160, 8);
  ASSERT_TRUE(app.getBool("SHUTDOWNS.ANY_SD.B_NAME"));
  EXPECT_EQ(app.getText(kText), "Inlet is Inhibited");
  EXPECT_EQ(app.getText("INL_ENBL.WHY_INHIBIT.I_TO_STR"), "Unit is TRIPPED");

  const struct {
    const char* from;
    const char* to;
    int number;
  } steps[] = {{"Inlet is Inhibited", "Inlet is Enabled", 9},
               {"Inlet is Enabled", "Inlet Active / Valve Limited", 5},
               {"Inlet Active / Valve Limited", "Inlet is Disabled", 0}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.to);
    if (s.number == 9) command(app, "IFACE_IN_INL", "INL_ENB.IN", "IFACE_OUT_INL.INL_ENABLED.B_NAME", true);
    if (s.number == 5) {
      clearShutdowns(app);
      for (int k = 0; k < 10 && !app.getBool("IFACE_OUT_INL.INL_IN_CONTROL.B_NAME"); ++k) runPasses(app, kR160, 1);
      ASSERT_TRUE(app.getBool("IFACE_OUT_INL.INL_IN_CONTROL.B_NAME"));
    }
    if (s.number == 0) command(app, "IFACE_IN_INL", "INL_DIS.IN", "IFACE_OUT_INL.INL_ENABLED.B_NAME", false);
    const int frames = framesUntilTextLeaves(app, s.from);
    EXPECT_GE(frames, kDelayFrames - 1);
    EXPECT_LE(frames, kDelayFrames + 1);
    EXPECT_EQ(app.getText(kText), s.to);
    EXPECT_EQ(app.getInt("INL_MESS.F_INL.MSG_SEL"), s.number);
  }
}

// The inlet limiter of a single-valve unit in control, then its remote set point (on channel 6)
// enabled: the text names the remote set point once remote has been active for the delay.
TEST(InletStatusText, InControlWithTheRemoteSetPoint) {
  InCharge inCharge;
  AppHarness app;
  ASSERT_TRUE(analogin::inletLoopInControl(app, 4, false, 50.0f));
  setOption(app, "CNFG_INLET.CONFIG_B", 7, true);
  analogin::channelFunctions(app, {{4, 12}, {6, 33}});
  analogin::channelPercent(app, 6, 50.0f);
  runPasses(app, kR160, 20);
  ASSERT_EQ(app.getText(kText), "Inlet is in Control");
  command(app, "RMT_INL_EN", "OR_ENABLE.IN_4", "IFACE_OUT_INL.RMT_INL_ACTIVE.B_NAME", true);
  const int frames = framesUntilTextLeaves(app, "Inlet is in Control");
  EXPECT_GE(frames, kDelayFrames - 1);
  EXPECT_LE(frames, kDelayFrames + 1);
  EXPECT_EQ(app.getText(kText), "Inlet Control w/ Remote Setpoint");
  EXPECT_EQ(app.getInt("INL_MESS.F_INL.MSG_SEL"), 1);
  EXPECT_EQ(app.getText("INL_MESS.F_RMT_INL.B_TO_STR"), "In Control");
}

}  // namespace
