// Sheets CNTRL_DISP, UNITS, VLV_CNTRL, TUTORIAL and UNIT_DEMO1: the control display's panels and
// units, the valve-limiting status, the tutorial page's set point and the demonstration sequence.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/application/app_clock.h"
#include "tests/application/extraction_control.h"
#include "tests/application/cascade_enable.h"
#include "tests/application/held_values.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

// Panels by ratio-limiter mode and configuration; the count adds the cascade and auxiliary ones.
TEST(ControlDisplay, ThePanelsShownAndTheirCount) {
  const struct {
    int mode;
    bool casc, inlet, extraction, exhaust;
    bool speed, inl, ext, exh;
    float count;
  } cases[] = {
      // No cascade or auxiliary: speed and extraction in every mode, inlet and exhaust when
      // configured.
      {6, false, true, true, false, true, true, true, false, 3.0f},
      {0, false, false, false, true, true, false, false, true, 2.0f},
      // Cascade: mode 8 leaves the speed panel out and shows the exhaust one.
      {8, true, false, false, false, false, false, false, true, 2.0f},
      {1, true, false, false, false, true, true, false, false, 3.0f},
      {0, true, false, true, false, true, false, true, false, 3.0f},
  };
  for (const auto& c : cases) {
    AppHarness app;
    HeldValues limiter(app);
    limiter.hold("RATIO_LIM.RATIO_LIM2.MODE", std::int32_t{c.mode});  // the mode in force, not decoupled
    app.setBool("CNFG_CASC.CONFIG_B.IN_1", c.casc); app.setBool("CNFG_CASC.CONFIG_B.LIST_1", c.casc);
    setOption(app, "CNFG_INLET.CONFIG_B", 1, c.inlet);
    setOption(app, "CNFG_EXTRACT.CONFIG_B", 1, c.extraction);
    setOption(app, "CNFG_EXHAUST.CONFIG_B", 1, c.exhaust);
    runPasses(app, kR160, 2);
    SCOPED_TRACE("mode " + std::to_string(c.mode) + (c.casc ? " cascade" : ""));
    EXPECT_EQ(app.getBool("CNTRL_DISP.DISP_SPD.B_NAME"), c.speed);
    EXPECT_EQ(app.getBool("CNTRL_DISP.DISP_INL.B_NAME"), c.inl);
    EXPECT_EQ(app.getBool("CNTRL_DISP.DISP_EXT.B_NAME"), c.ext);
    EXPECT_EQ(app.getBool("CNTRL_DISP.DISP_EXH.B_NAME"), c.exh);
    EXPECT_EQ(app.getReal("CNTRL_DISP.CONTROLLERS_VISIBLE.A_NAME"), c.count);
  }
}

// Raise and lower need the panel's variable under the ratio limiter and a local set point; the
// speed panel also no cascade.
TEST(ControlDisplay, RaiseAndLowerOnlyForALocallySetControlledVariable) {
  InCharge inCharge;
  AppHarness app;
  ASSERT_TRUE(allowCascade(app));  // a running unit, so that the cascade can be enabled
  HeldValues limiter(app);
  limiter.hold("RATIO_LIM.RATIO_LIM2.MODE", std::int32_t{1});  // speed and inlet: speed in control
  runPasses(app, kR160, 2);
  EXPECT_TRUE(app.getBool("CNTRL_DISP.DISP_SPD_RL.B_NAME"));
  EXPECT_TRUE(app.getBool("CNTRL_DISP.DISP_INL_RL.B_NAME"));
  EXPECT_FALSE(app.getBool("CNTRL_DISP.DISP_EXH_RL.B_NAME"));

  limiter.hold("IFACE_OUT_INL.RMT_INL_ACTIVE.B_NAME", true);  // computed by the remote enable
  setCascadeEnabled(app, true);
  runPasses(app, kR160, 3);  // the command, the latch in the 80 ms group, then the display's pass
  ASSERT_TRUE(app.getBool("IFACE_OUT_CASC.ENABLED.B_NAME"));
  EXPECT_TRUE(app.getBool("CNTRL_DISP.DISP_INL.B_NAME")) << "still shown";
  EXPECT_FALSE(app.getBool("CNTRL_DISP.DISP_INL_RL.B_NAME"));
  EXPECT_FALSE(app.getBool("CNTRL_DISP.DISP_SPD_RL.B_NAME"));
}

TEST(Units, TheTextOfEachUnitNumberAndTheLoadUnit) {
  AppHarness app;
  runPasses(app, kR160, 2);
  EXPECT_EQ(app.getText("UNITS.AUX_UNITS.I_TO_STR"), "\"\"") << "the initial 13";
  const struct {
    int unit;
    const char* text;
  } cases[] = {{1, "psi"}, {6, "degC"}, {9, "#\"/hr\""}, {12, "atm"}, {13, "\"\""}};
  for (const auto& c : cases) {
    app.setInt("UNITS.UNIT_EXH.IN", c.unit);
    runPasses(app, kR160, 1);
    EXPECT_EQ(app.getText("UNITS.EXH_UNITS.I_TO_STR"), c.text) << c.unit;
  }
  EXPECT_EQ(app.getReal("UNITS.KW_UNITS.A_SW"), 4.0f);
  app.setBool("S_DROOP.S5.IN", true);  // load shown in MW
  runPasses(app, kR160, 2);
  EXPECT_EQ(app.getReal("UNITS.KW_UNITS.A_SW"), 3.0f);
}

// The LP map limit is the maximum one on an admission turbine and needs no on-ratio condition,
// unlike the HP one; an HP map limit takes the ratio limiter's part away.
TEST(ValveLimiting, WhichLimitHoldsEachDemand) {
  const struct {
    bool maxHp, onRatio, minLp, maxLp, admission;
    bool hpLim, lpLim;
  } cases[] = {
      {true, false, false, false, false, false, false}, {true, true, false, false, false, true, false},
      {false, true, false, false, false, false, false}, {false, false, true, false, false, false, true},
      {false, false, true, false, true, false, false},  {false, false, false, true, true, false, true},
  };
  for (const auto& c : cases) {
    InCharge inCharge;
    AppHarness app;
    commissionUnit(app);
    HeldValues limiter(app);
    // Onto the ratio limiter first: a held HP map limit would keep the transfer from finishing.
    if (c.onRatio) {
      ASSERT_TRUE(bringOnRatio(app));
    }
    limiter.hold("RATIO_LIM.RATIO_LIM2.MAX_HP_LMT", c.maxHp);  // the ratio limiter's HP map limit
    limiter.hold("RATIO_LIM.RATIO_LIM2.MIN_LP_LMT", c.minLp);
    limiter.hold("RATIO_LIM.RATIO_LIM2.MAX_LP_LMT", c.maxLp);
    if (c.admission) setTurbineType(app, 2);
    // The turbine type reaches the 10 ms LP limiter flag a 160 ms frame later, and the flag the
    // display a frame after that.
    runPasses(app, kR160, 3);
    const int row = static_cast<int>(&c - cases);
    const bool hpValveLimiter = app.getBool("IFACE_OUT_VLV.HP_LSS_SEL_2.B_NAME");
    EXPECT_EQ(app.getBool("VLV_CNTRL.HP_LIM_CNTRL.B_NAME"), c.hpLim || hpValveLimiter) << row;
    const bool hpRatioSelected = app.getBool("IFACE_OUT_VLV.HP_LSS_SEL_1.B_NAME");
    EXPECT_EQ(app.getBool("VLV_CNTRL.HP_RAT_LIM_CNTRL.B_NAME"), hpRatioSelected && !c.maxHp) << row;
    EXPECT_EQ(app.getBool("VLV_CNTRL.LP_LIM_CNTRL.B_NAME"), c.lpLim) << row;
  }
}

struct Tutorial : ::testing::Test {
  AppHarness app;
  float ramp() { return app.getReal("TUTORIAL.SP_TUTORIAL_RAMP.RAMP"); }
  // A command written anew: its timer re-armed, its edge seen.
  void command(const char* input) {
    serviceWrite(app, "TUTORIAL", std::string("SP_TUT_COMMANDS.") + input, false);
    runPasses(app, kR160, 1);
    serviceWrite(app, "TUTORIAL", std::string("SP_TUT_COMMANDS.") + input);
  }
  void entry(float value) {
    app.setReal("TUTORIAL.ENTR_TUT_SETPT.TUNE", value);
    runPasses(app, kR160, 1);
  }
};

TEST_F(Tutorial, AnEntryIsValidFromZeroToAHundredAndAnInvalidOneIsReplaced) {
  const struct {
    float value;
    bool invalid;
  } cases[] = {{100.0f, false}, {100.5f, true}, {0.0f, false}, {-0.1f, true}};
  for (const auto& c : cases) {
    entry(c.value);
    EXPECT_EQ(app.getBool("TUTORIAL.INVALID_SETPOINT.B_NAME"), c.invalid) << c.value;
  }
  // -0.1 stands 3 s, then takes the last go-to target (0) one pass later.
  runPasses(app, kR160, timerPasses(3.0f, 0.16f) + 2);
  EXPECT_EQ(app.getReal("TUTORIAL.ENTR_TUT_SETPT.TUNE"), 0.0f);
  EXPECT_FALSE(app.getBool("TUTORIAL.INVALID_SETPOINT.B_NAME"));
}

// A go-to of 40 from 0 at 5 a second stops on 40 and ends itself; a raise during a go-to cancels
// it and raises while the command lasts, at most 20 s.
TEST_F(Tutorial, GoToRampsToTheEntryAndARaiseTakesOver) {
  entry(40.0f);
  command("IN_1");
  runPasses(app, kR160, 25);  // 4 s
  EXPECT_NEAR(ramp(), 20.0f, 0.9f);
  EXPECT_TRUE(app.getBool("TUTORIAL.GOTO_TUT_SP.B_ACTION"));
  runPasses(app, kR160, 30);
  EXPECT_EQ(ramp(), 40.0f);
  EXPECT_TRUE(app.getBool("TUTORIAL.SP_TUTORIAL_RAMP.P_LIM_3"));
  EXPECT_FALSE(app.getBool("TUTORIAL.GOTO_TUT_SP.B_ACTION"));

  entry(10.0f);
  command("IN_1");
  runPasses(app, kR160, 5);
  ASSERT_LT(ramp(), 40.0f);
  command("IN_2");
  runPasses(app, kR160, 2);
  EXPECT_FALSE(app.getBool("TUTORIAL.GOTO_TUT_SP.B_ACTION"));
  EXPECT_TRUE(app.getBool("TUTORIAL.RSE.B_ACTION"));
  runPasses(app, kR160, timerPasses(20.0f, 0.16f));
  EXPECT_FALSE(app.getBool("TUTORIAL.SP_TUT_COMMANDS.OUT_2")) << "cleared after 20 s";
  EXPECT_FALSE(app.getBool("TUTORIAL.RSE.B_ACTION"));
  EXPECT_GT(ramp(), 99.0f);
}

// The simulated turbine turning: the speed simulator's last delay stage, held ahead of the speed
// selection in every pass. No probe sees speed, so the simulation goes on.
AppHarness* simulated = nullptr;
float simulatedRpm = 0.0f;
void holdSimulatedSpeed(int group, int piece) {
  if (group == kR10 && piece == 1) simulated->setReal("SPEED_SIM.SPD_Z5.ZMINUS1", simulatedRpm);
}

// The simulated turbine at `rpm`, within the commissioned probes' maximum speed.
void turnSimulated(AppHarness& app, float rpm) {
  simulated = &app;
  simulatedRpm = rpm;
  app.setPieceHook(holdSimulatedSpeed);
}

// The demonstration runs only in simulation: 15 s after the start sequence is reset it starts the
// unit, and once the start is complete it shows the speed page; the emergency-stop key sends it
// back to step 1.
TEST(Demonstration, StartsInSimulationOnlyAndTheEmergencyKeyEndsTheRun) {
  InCharge inCharge;
  AppHarness app;
  commissionUnit(app);
  app.setBool("UNIT_DEMO1.ENA_DEMO.IN_2", true);
  runPasses(app, kR80, 1);
  EXPECT_FALSE(app.getBool("UNIT_DEMO1.DEMO_MODE.B_NAME")) << "outside simulation";
  app.setBool("UNIT_DEMO1.ENA_DEMO.IN_2", false);
  // Simulation is enabled while the power-up trip holds the unit shut down; a reset clears the
  // trip afterwards.
  app.setInt("IFACE_MODE.LOCAL_LVL.IN_2", 0);  // no display logged in: simulation permitted
  app.setBool("CNFG_BI.BI_01_VORN.BI_NOT", true);  // a bench without its stop loop: simulated, no trip
  serviceWrite(app, "SPEED_SIM", "INTERNAL_SIM.IN_1");
  runPasses(app, kR80, 2);
  ASSERT_TRUE(app.getBool("SPEED_SIM.ENA__SIM.B_NAME"));
  setPowerUpTrip(app, false);
  runPasses(app, kR10, 300);  // past the power-up reset, which the trip cut short
  clearShutdowns(app);
  for (int n = 0; n < 100 && !app.getBool("SPDC.A00_STEP.SFC_STEP"); ++n) runPasses(app, kR80, 1);
  ASSERT_TRUE(app.getBool("SPDC.A00_STEP.SFC_STEP")) << "start sequence reset";
  EXPECT_EQ(app.getText("UNIT_DEMO1.DEMO_PAGES.B_TO_STR"), "Overview_Page");
  EXPECT_EQ(app.getInt("UNIT_DEMO1.DEMO_PAGE.I_NAME"), 1);
  app.setBool("UNIT_DEMO1.ENA_DEMO.IN_2", true);
  runPasses(app, kR80, 1);
  EXPECT_TRUE(app.getBool("UNIT_DEMO1.DEMO_MODE.B_NAME"));
  // Step 1 has been active since the start.
  int passes = app.passes(kR80);
  for (; passes < 500 && !app.getBool("UNIT_DEMO1.B_CMDS.LIST_1"); ++passes) runPasses(app, kR80, 1);
  EXPECT_NEAR(passes * 0.08f, 15.0f, 0.4f) << "the start command";
  runPasses(app, kR80, 2);
  EXPECT_TRUE(app.getBool("UNIT_DEMO1.DEMO_STEP2.SFC_STEP"));
  EXPECT_EQ(app.getText("UNIT_DEMO1.DEMO_PAGES.B_TO_STR"), "Off");

  ASSERT_TRUE(startToMinimumGovernor(app, turnSimulated));
  runPasses(app, kR160, 3);  // the start-complete flag crosses to the 80 ms group
  EXPECT_TRUE(app.getBool("UNIT_DEMO1.DEMO_STEP3.SFC_STEP"));
  EXPECT_EQ(app.getText("UNIT_DEMO1.DEMO_PAGES.B_TO_STR"), "Speed_Control_Page");

  app.setBool("VORNTARN_IO.KEYPAD_TARN.ESTOP", true);
  runPasses(app, kR80, 2);
  EXPECT_TRUE(app.getBool("UNIT_DEMO1.DEMO_STEP1.SFC_STEP"));
  EXPECT_FALSE(app.getBool("UNIT_DEMO1.DEMO_STEP3.SFC_STEP"));
  EXPECT_EQ(app.getText("UNIT_DEMO1.DEMO_PAGES.B_TO_STR"), "Overview_Page");
}

}  // namespace
