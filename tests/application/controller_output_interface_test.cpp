// The controllers' output interface sheets and the mode words of IFACE_MODE: the optimiser status
// lamps and their groups, the auxiliary optimiser's words in text, the demands offered to the
// speed-side low-signal select, the local display's connection, the service toggle, the operate
// word and the language texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

// A commissioned unit, run long enough for every group to have passed a few times.
void commissioned(AppHarness& app) {
  commissionUnit(app);
  runPasses(app, kR160, 3);
}

// The group and named indication each status lights, besides its own lamp.
struct Indications {
  bool analyse, threshold, atSetPoint, steps;
};
Indications groupsOf(int s) {
  return {s == 3 || s == 4, s == 5 || s == 6, s == 8 || s == 12, s == 9 || s == 10 || s == 13 || s == 14};
}

TEST(ControllerOutputInterface, OptimiserStatusLightsOneLampAndItsGroup) {
  const struct {
    const char* sheet;
    const char* pid;
  } controllers[] = {
      {"IFACE_OUT_INL", "INL_CTRL.INL_PID"},
      {"IFACE_OUT_EXH", "EXH_CTRL.EXH_PID"},
      {"IFACE_OUT_EXT", "EXT_CTRL.EXT_PID"},
  };
  const struct {
    const char* name;
    int lamp;
  } single[] = {{"OPTI_RDY", 1},         {"OPTI_SETTLING", 2}, {"OPTI_CALC_GAINS", 7},
                {"OPTI_FAULT_ABORT", 11}, {"OPTI_STEADY", 15}, {"OPTI_CMPLT", 16}};
  AppHarness app;
  commissioned(app);
  HeldValues status(app);
  for (const auto& c : controllers) {
    const std::string sheet = std::string(c.sheet) + ".";
    EXPECT_TRUE(variableExists(sheet + "QT_STATUS_LEDS.OUT_16")) << c.sheet;
    EXPECT_FALSE(variableExists(sheet + "QT_STATUS_LEDS.OUT_17")) << c.sheet;
    for (int s : {0, 17, -1, 1, 3, 6, 8, 12, 13, 16}) {
      SCOPED_TRACE(std::string(c.sheet) + " status " + std::to_string(s));
      status.hold(std::string(c.pid) + ".OPTI_STATUS", std::int32_t{s});
      runPasses(app, kR160, 2);
      for (int k = 1; k <= 16; ++k) {
        EXPECT_EQ(app.getBool(sheet + "QT_STATUS_LEDS.OUT_" + std::to_string(k)), k == s) << k;
      }
      const Indications g = groupsOf(s);
      EXPECT_EQ(app.getBool(sheet + "ANLYZ_STEPS.OR"), g.analyse);
      EXPECT_EQ(app.getBool(sheet + "OPTI_STEPS_ALYZ.B_NAME"), g.analyse);
      EXPECT_EQ(app.getBool(sheet + "DATA_STEPS.OR"), g.threshold);
      EXPECT_EQ(app.getBool(sheet + "OPTI_STEPS_THRESH.B_NAME"), g.threshold);
      EXPECT_EQ(app.getBool(sheet + "AT_SETPT.OR"), g.atSetPoint);
      EXPECT_EQ(app.getBool(sheet + "OPTI_AT_SETPT.B_NAME"), g.atSetPoint);
      EXPECT_EQ(app.getBool(sheet + "STEPS.OR"), g.steps);
      EXPECT_EQ(app.getBool(sheet + "OPTI_STEP_GAINS.B_NAME"), g.steps);
      for (const auto& n : single) EXPECT_EQ(app.getBool(sheet + n.name + ".B_NAME"), s == n.lamp) << n.name;
    }
    status.hold(std::string(c.pid) + ".OPTI_STATUS", std::int32_t{0});
  }
}

TEST(ControllerOutputInterface, AuxiliaryOptimiserWordsReadAsTexts) {
  const struct {
    int status, alarm, fault;
    const char *statusText, *alarmText, *faultText;
    const char *dynamics, *faultSide;  // OPTIDYN_ON and FLT_FLAG outputs that are 1
  } rows[] = {
      {8, 7, 0, "Fault - Analysis Aborted", "No Alarms", "None", "EQ", "EQ"},
      {11, 1, 20, "OFF", "Rate group not fast enough", "DRP_MV_LMT changed", "GT", "GT"},
      {1, 6, 16, "Ready", "High process movement in Droop", "SDR crossed 1 in either direction", "LT", "GT"},
      {10, 0, -2, "Complete - Using New OPID Gains", "No Alarms", "None", "GT", "LT"},
      {0, 3, 21, "OFF", "Process didn't reach ref on test step", "None", "LT", "GT"},
  };
  AppHarness app;
  commissioned(app);
  HeldValues words(app);
  const std::string out = "IFACE_OUT_AUX.";
  for (const auto& r : rows) {
    SCOPED_TRACE(r.status);
    words.hold("AUX_CTRL.AUX_PID.OPTI_STATUS", std::int32_t{r.status});
    words.hold("AUX_CTRL.AUX_PID.OPTI_ALARM", std::int32_t{r.alarm});
    words.hold("AUX_CTRL.AUX_PID.OPTI_FAULT", std::int32_t{r.fault});
    runPasses(app, kR40, 2);
    EXPECT_EQ(app.getText(out + "OPID_STATUS.I_TO_STR"), r.statusText);
    EXPECT_EQ(app.getText(out + "OPID_ALMS.I_TO_STR"), r.alarmText);
    EXPECT_EQ(app.getText(out + "OPID_FLTS.I_TO_STR"), r.faultText);
    for (const std::string side : {"GT", "EQ", "LT"}) {
      EXPECT_EQ(app.getBool(out + "OPTIDYN_ON." + side), side == r.dynamics) << side;
      EXPECT_EQ(app.getBool(out + "FLT_FLAG." + side), side == r.faultSide) << side;
    }
  }
  // The comparison level is the stored setting, not a fixed 8.
  app.setInt(out + "OPTIDYN_ON.IN_2", 11);
  runPasses(app, kR40, 2);
  EXPECT_TRUE(app.getBool(out + "OPTIDYN_ON.LT"));
}

// Until a loop is handed over it offers 101 to the speed-side select, so that it never wins; the
// limiter's value comes through in the same pass once it is. The extraction demand has no PID.
TEST(ControllerOutputInterface, LoopsOfferNoDemandToTheSelectUntilHandedOver) {
  AppHarness app;
  commissioned(app);
  for (const char* tag : {"IFACE_OUT_INL.INL_PID_LSS.A_NAME", "IFACE_OUT_EXH.EXH_PID_LSS.A_NAME",
                          "IFACE_OUT_AUX.AUX_PID_LSS.A_NAME"}) {
    EXPECT_FLOAT_EQ(app.getReal(tag), 101.0f) << tag;
  }
  HeldValues handed(app);
  handed.hold("INL_CTRL.INL_TO_SPDLSS.A_SW", 57.5f);
  handed.hold("INL_CTRL.INL_MINLIM.A_MAX", 57.5f);
  handed.hold("AUX_CTRL.AUX_USE_IT.A_SW", 42.0f);
  runPasses(app, kR20, 1);
  EXPECT_FLOAT_EQ(app.getReal("IFACE_OUT_INL.INL_PID_LSS.A_NAME"), 57.5f);
  EXPECT_FLOAT_EQ(app.getReal("IFACE_OUT_INL.INL_PID.A_NAME"), 57.5f);
  EXPECT_FLOAT_EQ(app.getReal("IFACE_OUT_AUX.AUX_PID_LSS.A_NAME"), 42.0f);
  EXPECT_FLOAT_EQ(app.getReal("IFACE_OUT_EXT_DMD.EXT_PID.A_NAME"), 0.0f);
  EXPECT_FLOAT_EQ(app.getReal("IFACE_OUT_EXT_DMD.EXT_PID_LSS.A_NAME"), 0.0f);
}

// A failed auxiliary input asks for a trip only where the inlet input is used and configured to
// trip on an input fault.
TEST(ControllerOutputInterface, AuxiliaryInputFaultTripsOnlyWithTheInletTripConfigured) {
  AppHarness app;
  commissioned(app);
  HeldValues in(app);
  for (int k = 0; k < 8; ++k) {
    const bool failed = k & 1, tripOnFault = k & 2, inletUsed = k & 4;
    in.hold("IFACE_IN_AUX.AUX_PV_FLT.B_NAME", failed);
    in.hold("CNFG_INLET.AI_FLT_SD.B_NAME", tripOnFault);
    in.hold("IFACE_IN_INL.USE_INL.B_NAME", inletUsed);
    runPasses(app, kR160, 1);
    EXPECT_EQ(app.getBool("IFACE_OUT_AUX.PV_FLT_SD.B_NAME"), failed && tripOnFault && inletUsed) << k;
  }
}

class ModeWords : public ::testing::Test {
 protected:
  // The front-panel display in slots 2 and 5, with their status words and user levels.
  static void displayIn(HeldValues& held, std::int32_t status5, std::int32_t level5) {
    for (int n = 1; n <= 8; ++n) {
      const std::string k = std::to_string(n);
      held.hold("IFACE_MODE.LOCATE_DISPLY_" + k + ".EQ", n == 2 || n == 5);
      held.hold("IFACE_MODE.QUENPORT.IP_STS_" + k, std::int32_t{n == 5 ? status5 : n == 2 ? 3 : 1});
    }
    // The connection's level as the service interface gives it (its block reads the slots in the
    // same piece as the service block fills them).
    held.hold("IFACE_MODE.LOCAL_LEVEL.I_MUX_HSS", level5);
  }
};

TEST_F(ModeWords, TheHighestFlaggedConnectionIsTheLocalDisplay) {
  const struct {
    std::int32_t status, level;
    bool write, serviceUser;
  } rows[] = {{3, 11, true, true}, {4, 12, false, true}, {3, 10, true, false}, {0, 0, false, false}};
  AppHarness app;
  commissioned(app);
  HeldValues held(app);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.status * 100 + r.level);
    displayIn(held, r.status, r.level);
    runPasses(app, kR80, 1);
    EXPECT_EQ(app.getInt("IFACE_MODE.LOCAL_DISP_SOCKET.I_NAME"), 5);
    EXPECT_EQ(app.getInt("IFACE_MODE.LOCAL_STATUS.I_MUX_HSS"), r.status);
    EXPECT_EQ(app.getBool("IFACE_MODE.LOCAL_DISP_WRITE.B_NAME"), r.write);
    EXPECT_EQ(app.getBool("IFACE_MODE.SERV_USER.B_NAME"), r.serviceUser);
  }
  for (int n = 1; n <= 8; ++n) held.hold("IFACE_MODE.LOCATE_DISPLY_" + std::to_string(n) + ".EQ", false);
  runPasses(app, kR80, 1);
  EXPECT_EQ(app.getInt("IFACE_MODE.LOCAL_DISP_SOCKET.I_NAME"), 0);
  EXPECT_EQ(app.getInt("IFACE_MODE.LOCAL_STATUS.I_MUX_HSS"), 0);
}

// A service command that rises during configuration does not toggle, neither then nor when the
// configuration ends with the command still held; the next rising edge does. Operate follows
// within a 160 ms frame and an 80 ms pass.
TEST_F(ModeWords, ServiceTogglesOnlyOutsideConfigurationAndOperateFollows) {
  AppHarness app;
  commissioned(app);
  HeldValues held(app);
  held.hold("IFACE_MODE.CALIBRATION.B_NAME", false);
  held.hold("IFACE_MODE.CONFIGURE.B_NAME", false);
  runPasses(app, kR80, timerPasses(2.0f, 0.08f) + 2);  // past the power-up pulse
  ASSERT_FALSE(app.getBool("IFACE_MODE.SERVICE.B_NAME"));
  ASSERT_TRUE(app.getBool("IFACE_MODE.OPERATE.B_NAME"));

  auto command = [&](bool on) {
    app.setBool("IFACE_MODE.ENTER_SERVICE.IN", on);
    runPasses(app, kR160, 1);
  };
  held.hold("IFACE_MODE.CONFIGURE.B_NAME", true);
  command(true);
  EXPECT_FALSE(app.getBool("IFACE_MODE.SERVICE.B_NAME"));
  // The 80 ms word sees the 160 ms modes at the next frame boundary of the slower group.
  runPasses(app, kR160, 1);
  runPasses(app, kR80, 1);
  EXPECT_FALSE(app.getBool("IFACE_MODE.OPERATE.B_NAME")) << "configuring";
  held.hold("IFACE_MODE.CONFIGURE.B_NAME", false);
  runPasses(app, kR160, 2);
  EXPECT_FALSE(app.getBool("IFACE_MODE.SERVICE.B_NAME")) << "the held command does not toggle";
  command(false);
  command(true);
  EXPECT_TRUE(app.getBool("IFACE_MODE.SERVICE.B_NAME"));
  runPasses(app, kR160, 1);
  runPasses(app, kR80, 1);
  EXPECT_FALSE(app.getBool("IFACE_MODE.OPERATE.B_NAME")) << "in service";

  app.setBool("IFACE_MODE.T_FLIPFLOP.IN_2", true);  // the second toggle input takes it back
  runPasses(app, kR160, 1);
  EXPECT_FALSE(app.getBool("IFACE_MODE.SERVICE.B_NAME"));
  runPasses(app, kR160, 1);
  runPasses(app, kR80, 1);
  EXPECT_TRUE(app.getBool("IFACE_MODE.OPERATE.B_NAME"));
}

TEST_F(ModeWords, OperateIsWithheldDuringThePowerUpPulse) {
  AppHarness app;
  commissionUnit(app);
  int passes = 0;
  for (; passes < 100 && !app.getBool("IFACE_MODE.OPERATE.B_NAME"); ++passes) {
    runPasses(app, kR80, 1);
    if (app.getBool("RESET.PWR_UP_RST.ONE_SHOT")) {
      ASSERT_FALSE(app.getBool("IFACE_MODE.OPERATE.B_NAME")) << passes;
    }
  }
  EXPECT_GE(passes, timerPasses(2.0f, 0.08f));
  EXPECT_EQ(app.getBool("IFACE_MODE.OPERATE.B_NAME"), !app.getBool("IFACE_MODE.CONFIGURE.B_NAME"));
}

TEST_F(ModeWords, LanguageTextsFollowTheirSelectorsAndKeepTheLastOutsideTheList) {
  AppHarness app;
  commissioned(app);
  for (const char* block : {"IFACE_MODE.LANGUAGE_SEL.", "IFACE_MODE.LANGUAGE_SEL_REMOTE."}) {
    SCOPED_TRACE(block);
    EXPECT_EQ(app.getText(std::string(block) + "S_MUX_N_1"), "English");
    const struct {
      std::int32_t sel;
      const char* text;
    } rows[] = {{7, "Spare"}, {5, "Spanish"}, {11, "Spanish"}, {0, "Spanish"}, {6, "Russian"}, {10, "Spare"}};
    for (const auto& r : rows) {
      app.setInt(std::string(block) + "SEL", r.sel);
      runPasses(app, kR160, 1);
      EXPECT_EQ(app.getText(std::string(block) + "S_MUX_N_1"), r.text) << r.sel;
    }
  }
}

}  // namespace
