// Sheets ISOL_SP and ISOL_CNTRL: the isolated loop's process value held within its range, however
// the range is configured, and its set point ramp; and the controlled stop's limiter close.
#include <gtest/gtest.h>

#include <string>

#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

const std::string kIsolatedSetPoint = "ISOL_SP.PID_SP.RAMP";

TEST(IsolatedPid, TheProcessValueIsHeldWithinItsRangeEvenReversed) {
  AppHarness app;
  HeldValues input(app);  // the analog input's range and value as the interface takes them
  struct Case {
    float low, high, pv, held;
  } cases[] = {
      {20, 80, 90, 80}, {20, 80, 10, 20}, {20, 80, 50, 50},  // as configured
      {80, 20, 90, 80}, {80, 20, 10, 20}, {80, 20, 50, 50},  // reversed
      {50, 50, 10, 50},
  };
  for (const Case& c : cases) {
    input.hold("IFACE_IN_ISOL.PV_MN.A_NAME", c.low);
    input.hold("IFACE_IN_ISOL.PV_MX.A_NAME", c.high);
    input.hold("IFACE_IN_ISOL.PV.A_NAME", c.pv);
    runPasses(app, kR160, 2);
    EXPECT_EQ(app.getReal("ISOL_CNTRL.LIM_PV.A_LIMITER"), c.held) << c.low << " .. " << c.high << ": " << c.pv;
    EXPECT_EQ(app.getBool("ISOL_CNTRL.CPMNMX.A_EQUAL"), c.low == c.high);
  }
}

TEST(IsolatedPid, TheSetPointRampsOnlyOnAConfiguredLoop) {
  AppHarness app;
  HeldValues input(app);  // the remote set point, the initial one and the process value as the interface takes them
  input.hold("IFACE_IN_ISOL.RMT_SP.A_NAME", 50.0f);
  input.hold("IFACE_IN_ISOL.PV.A_NAME", 40.0f);
  input.hold("IFACE_IN_ISOL.PV_MN.A_NAME", 0.0f);
  input.hold("IFACE_IN_ISOL.PV_MX.A_NAME", 100.0f);
  serviceWrite(app, "IFACE_IN_ISOL", "DISPL_TOGCMD.IN_5");  // remote on
  runPasses(app, kR160, 3);
  EXPECT_TRUE(app.getBool("ISOL_SP.REMOT_SP.B_ACTION"));
  EXPECT_EQ(app.getReal(kIsolatedSetPoint), 0.0f) << "no loop configured";
  EXPECT_EQ(app.getReal("IFACE_OUT_ISOL.SP.A_NAME"), 0.0f);

  // The loop becoming used jumps to the initial set point (100), then remote moves it at 5 a second.
  setOption(app, "IFACE_IN_ISOL.CONFIG_B", 1, true);
  while (!app.getBool("ISOL_SP.PID_INIT_P.B_ACTION")) runPasses(app, kR80, 1);
  EXPECT_EQ(app.getReal(kIsolatedSetPoint), 100.0f);
  runPasses(app, kR80, 10);
  EXPECT_NEAR(app.getReal(kIsolatedSetPoint), 100.0f - 10 * 0.4f, 1e-4f) << "the remote rate of 5 a second";
  EXPECT_EQ(app.getInt("ISOL_SP.PID_SP.POS_SEL"), 5);

  // Tracking on the local set point jumps to the process value.
  serviceWrite(app, "IFACE_IN_ISOL", "DISPL_TOGCMD.IN_6");  // remote off
  serviceWrite(app, "IFACE_IN_ISOL", "DISPL_TOGCMD.IN_1");  // tracking on
  runPasses(app, kR160, 2);
  EXPECT_EQ(app.getReal(kIsolatedSetPoint), 40.0f);
  EXPECT_EQ(app.getInt("ISOL_SP.PID_SP.POS_SEL"), 2);

  // Initialisation wins over tracking, and both jump.
  input.hold("IFACE_IN_ISOL.SP_INIT.A_NAME", 30.0f);
  setOption(app, "IFACE_IN_ISOL.CONFIG_B", 1, false);
  runPasses(app, kR160, 2);
  ASSERT_TRUE(app.getBool("ISOL_SP.PID_SPTK.B_ACTION"));
  setOption(app, "IFACE_IN_ISOL.CONFIG_B", 1, true);
  while (!app.getBool("ISOL_SP.PID_INIT_P.B_ACTION")) runPasses(app, kR80, 1);
  EXPECT_EQ(app.getReal(kIsolatedSetPoint), 30.0f);
  EXPECT_EQ(app.getInt("ISOL_SP.PID_SP.POS_SEL"), 1);
  runPasses(app, kR20, 1);
  EXPECT_EQ(app.getReal("AO_MUX.ISO_PID_SP.A_NAME"), 30.0f);
}

// The isolated loop's valve-demand rate: the fast rate once a raise or lower (the operator's, only
// in manual, or a forcing tunable) has been held for the delay, 5 s; the delay holds while the loop
// is not configured.
TEST(IsolatedPid, AHeldRaiseOrLowerSwitchesToTheFastRate) {
  const std::string rate = "IFACE_IN_ISOL.VLV_RAMP_RT.A_SW";
  const float slow = 1.0f, fast = 3.0f;  // the rates as the interface gives them
  struct Case {
    const char* held;
    bool manual, fastAfterDelay;
  } cases[] = {
      {"IFACE_IN_ISOL.RSE_LWR.OUT_1", true, true},   {"IFACE_IN_ISOL.RSE_LWR.OUT_2", true, true},
      {"IFACE_IN_ISOL.RSE_LWR.OUT_1", false, false}, {"IFACE_IN_ISOL.RSE_LWR.OUT_2", false, false},
      {"ISOL_RSE_LWR.FORC_UP.IN_2", false, true},    {"ISOL_RSE_LWR.FORC_DW.IN_2", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    AppHarness app;
    setOption(app, "IFACE_IN_ISOL.CONFIG_B", 1, true);
    setOption(app, "IFACE_IN_ISOL.CONFIG_B", 5, c.manual);
    runPasses(app, kR160, 2);
    EXPECT_EQ(app.getReal(rate), slow);
    const std::string held = c.held;
    const std::string command = "IFACE_IN_ISOL.RSE_LWR.OUT_";
    if (held.rfind(command, 0) == 0) {
      serviceWrite(app, "IFACE_IN_ISOL", "RSE_LWR.IN_" + held.substr(command.size()));  // lasts 60 s
    } else {
      app.setBool(held, true);
    }
    runPasses(app, kR80, 60);  // 4.8 s
    EXPECT_EQ(app.getReal(rate), slow);
    runPasses(app, kR80, 10);
    EXPECT_EQ(app.getReal(rate), c.fastAfterDelay ? fast : slow);
  }

  AppHarness app;
  setOption(app, "IFACE_IN_ISOL.CONFIG_B", 1, true);
  app.setBool("ISOL_RSE_LWR.FORC_UP.IN_2", true);
  runPasses(app, kR80, 70);
  ASSERT_EQ(app.getReal(rate), fast);
  setOption(app, "IFACE_IN_ISOL.CONFIG_B", 1, false);
  runPasses(app, kR160, 2);
  app.setBool("ISOL_RSE_LWR.FORC_UP.IN_2", false);
  runPasses(app, kR80, 5);
  EXPECT_EQ(app.getReal(rate), fast) << "held while the loop is not configured";
  setOption(app, "IFACE_IN_ISOL.CONFIG_B", 1, true);
  runPasses(app, kR160, 2);
  EXPECT_EQ(app.getReal(rate), slow);
}

TEST(ControlledStop, TheHpLimiterClosesOnceTheReferenceIsDownDuringTheStop) {
  AppHarness app;
  runPasses(app, kR160, 2);
  const float low = app.getReal("SPDC.NO_LOW_IDL.A_SW");
  ASSERT_GT(low, 0.0f);
  struct Case {
    bool stopping;
    float refAboveLow;
    bool close;
  } cases[] = {{true, 1.0f, false}, {true, 0.0f, true}, {true, -1.0f, true}, {false, 0.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.stopping << " " << c.refAboveLow);
    // The stop step and the speed reference, the latter computed in the 40 ms group, are replaced
    // just before the 80 ms piece that compares the reference and closes the limiter.
    app.setBool("SPDC.Z01_STEP.SFC_STEP", c.stopping);
    app.setReal("IFACE_OUT_SPEED.SPD_REF.A_NAME", low + c.refAboveLow);
    _rg_movers[kR40][kR80]();
    app.runPiece(kR80, 9);
    EXPECT_EQ(app.getBool("SPDC.BELOW_MIN.OR"), c.refAboveLow <= 0.0f);
    EXPECT_EQ(app.getBool("CNTRL_STOP.CLS_LMTR.AND"), c.close);
  }
}

}  // namespace
