// Sheets RATE_TIME and SPD_MESS: the start's hold times blended between cold and hot, and the speed
// control's status texts.
#include <gtest/gtest.h>

#include <string>

#include "tests/application/analog_inputs.h"
#include "tests/application/app_clock.h"
#include "tests/application/contacts.h"
#include "tests/application/held_values.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;
using namespace contacts;

// Idle-1 hold 10 min cold, 7 min warm, 2 min hot; the chart takes it in seconds. By time the hold
// follows the cold fraction (a configured hot-start contact decides it outright here; the warm
// blend between the two is checked with the turbine timers); by temperature it is the value of
// the state the temperatures give.
TEST(HoldTimes, BlendedByTheColdFractionOrChosenByTemperature) {
  AppHarness app;
  app.setReal("CNFG_START.CONFIG_A.IN_5", 10.0f);
  app.setReal("CNFG_START.CONFIG_A.LIST_5", 10.0f);
  app.setReal("CNFG_START.IDLE1_DLY_COLD.A_NAME", 10.0f);
  app.setReal("CNFG_START.CONFIG_A.IN_6", 7.0f);
  app.setReal("CNFG_START.CONFIG_A.LIST_6", 7.0f);
  app.setReal("CNFG_START.IDLE1_DLY_WARM.A_NAME", 7.0f);
  app.setReal("CNFG_START.CONFIG_A.IN_7", 2.0f);
  app.setReal("CNFG_START.CONFIG_A.LIST_7", 2.0f);
  app.setReal("CNFG_START.IDLE1_DLY_HOT.A_NAME", 2.0f);
  setContact(app, 56, false);
  app.setBool("CNFG_START.CONFIG_B.IN_13", true);
  app.setBool("CNFG_START.CONFIG_B.LIST_13", true);
  app.setBool("CNFG_START.USE_WARM.B_NAME", true);
  app.setReal("CNFG_START.CONFIG_A.IN_30", 1200.0f);
  app.setReal("CNFG_START.CONFIG_A.LIST_30", 1200.0f);
  app.setReal("CNFG_START.TT1_WARM_SP.A_NAME", 1200.0f);
  app.setReal("CNFG_START.CONFIG_A.IN_27", 1400.0f);
  app.setReal("CNFG_START.CONFIG_A.LIST_27", 1400.0f);
  app.setReal("CNFG_START.TT1_HOT_SP.A_NAME", 1400.0f);
  analogin::remoteValue(app, 1, 27, 1300.0f);  // between the warm and the hot set point
  const struct {
    bool hotContact, byTemperature;
    float seconds;
  } cases[] = {{false, false, 600.0f}, {true, false, 120.0f}, {true, true, 420.0f}};  // an open contact forbids warm
  for (const auto& c : cases) {
    setContact(app, 56, c.hotContact);
    app.setBool("CNFG_START.CONFIG_B.IN_10", c.byTemperature);
    app.setBool("CNFG_START.CONFIG_B.LIST_10", c.byTemperature);
    app.setBool("CNFG_START.USE_TURB_TEMP.B_NAME", c.byTemperature);
    runPasses(app, kR160, 2);
    EXPECT_NEAR(app.getReal("IFACE_OUT_START.LO_DLY_SEC.A_NAME"), c.seconds, 1e-3f) << c.seconds;
    EXPECT_NEAR(app.getReal("SPDC.S3A02_TMR.A_NAME"), c.seconds, 1e-3f) << "the hold timer's preset";
  }
}

// Speed control neither in control nor disabled reads "Active" at once; only its number tells
// whether the 0.5 s delay has run out.
TEST(SpeedMessages, TheFirstStateThatHoldsWithItsNumber) {
  const struct {
    bool disabled, hpSelected, actSelected;
    float seconds;
    const char* text;
    int number;
  } cases[] = {
      {false, false, false, 0.16f, "Active", 0}, {false, false, false, 0.8f, "Active", 3},
      {true, false, false, 1.3f, "Disabled", 2}, {false, true, true, 0.8f, "In Control", 1},
      {false, true, false, 0.8f, "Active", 0},  // two valves: both selections are needed
  };
  for (const auto& c : cases) {
    AppHarness app;
    HeldValues manual(app);
    // The auxiliary controller in command with the reference well below maximum governor: the
    // speed PID steps out at once (a few passes after power-up, hence the longer run), the
    // auxiliary demand wins the actuator's select and the closed valve limiter the HP select.
    if (c.disabled) {
      // A commissioned unit, not tripped (a trip inhibits the controller), with the auxiliary
      // input on controller channel 1.
      setPowerUpTrip(app, false);
      commissionUnit(app);
      setOption(app, "CNFG_AUX.CONFIG_B", 1, true);
      setOption(app, "CNFG_AUX.CONFIG_B", 4, true);
      analogin::channelFunctions(app, {{1, 8}});
      clearShutdowns(app);
      enableAuxiliaryControl(app);
      ASSERT_TRUE(app.getBool("AUX_ACTIVE.AUX_EN_N_FLD.AND")) << app.getText("AUX_ENBL.WHY_INHIBIT.I_TO_STR");
      enterSpeedEntry(app, 3, "MAX_GOV", 3600.0f);
      app.setReal("SPD_CTRL.SPD_SW_DLY.DLY_TIME", 0.0f);
      manual.hold("AUX_CTRL.AUX_USE_IT.A_SW", 50.0f);
    } else {
      // Not started, the speed PID rests at 0: only an auxiliary demand below it wins the
      // actuator's select. The HP select's speed side is never above the closed valve limiter
      // then (the ratio limiter's HP demand is itself bounded by that limiter), so the manual
      // override, which presents 100 there, is what lets the closed valve limiter win it.
      if (!c.actSelected) manual.hold("AUX_CTRL.AUX_USE_IT.A_SW", -1.0f);
      if (!c.hpSelected) manual.hold("IFACE_OUT_MAN.ENABLED.B_NAME", true);
    }
    runPasses(app, kR160, timerPasses(c.seconds, 0.16f));
    EXPECT_EQ(app.getBool("IFACE_OUT_SPEED.SPD_CTRL_DISABLED.B_NAME"), c.disabled);
    EXPECT_EQ(app.getBool("IFACE_OUT_VLV.HP_LSS_SEL_1.B_NAME"), c.hpSelected);
    EXPECT_EQ(app.getBool("IFACE_OUT_VLV.ACT_LSS_SEL_1.B_NAME"), c.actSelected);
    EXPECT_EQ(app.getText("SPD_MESS.SPEED_MSG.B_TO_STR"), c.text) << c.seconds;
    EXPECT_EQ(app.getInt("SPD_MESS.SPEED_MSG.MSG_SEL"), c.number) << c.text << " " << c.seconds;
  }
}

TEST(SpeedMessages, RemotePromptsKeepTheirQuotes) {
  AppHarness app;
  runPasses(app, kR160, 1);
  EXPECT_EQ(app.getText("SPD_MESS.F_RMT_MSG.B_TO_STR"), "\"Yes to Enable     \"");
  EXPECT_EQ(app.getText("SPD_MESS.F_RMT.B_TO_STR"), "Disabled");
  app.setBool("RMT_ENBL.OR_DISABLE.OR", true);
  app.setBool("RMT_ENBL.INHIBITED.OR", true);
  runPasses(app, kR160, 1);
  EXPECT_EQ(app.getText("SPD_MESS.F_RMT_MSG.B_TO_STR"), "\"Yes/No Inactive   \"");
  EXPECT_EQ(app.getText("SPD_MESS.F_RMT.B_TO_STR"), "Inhibited");
  EXPECT_EQ(app.getInt("SPD_MESS.F_RMT.MSG_SEL"), 4);
  app.setBool("RMT_ENBL.ENABLED.LATCH_R", true);
  runPasses(app, kR160, 1);
  EXPECT_EQ(app.getText("SPD_MESS.F_RMT_MSG.B_TO_STR"), "\"No to Disable     \"");
  EXPECT_EQ(app.getText("SPD_MESS.F_RMT.B_TO_STR"), "Enabled");
}

}  // namespace
