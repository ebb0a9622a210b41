// A servo position controller's status block: its fault, shutdown and alarm lists from what its
// CAN_DRVR block decoded, its CAN health, and the texts for the operator. The CAN_DRVR block's
// fields are set here directly: without network A open the block's gate is shut and it keeps every
// field as it stands.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/application/app_clock.h"
#include "tests/application/contacts.h"
#include "tests/application/held_values.h"
#include "tests/application/servo_controllers.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;
using namespace servos;

// The four controllers healthy and in run mode, past the configuration window and a reset, their
// lists empty; the turbine's shutdown kept from the controllers by the CAN drivers' switch, so that
// only what a test sets faults or shuts one down.
void quietControllers(AppHarness& app, bool used = true) {
  app.setBool("CNFG_CAN1.ANY_SD.CTRL", true);
  pastConfigWindow(app);
  for (int n = 11; n <= 14; ++n) {
    contacts::setContact(app, n + 72, true);  // "DRX1n is Healthy"
    app.setInt(canField(n, "OP_STATUS"), 2);
    useController(app, n, used);
  }
  resetControl(app);
}

// DRX11 (or another), with its analog backup or without.
struct Controller {
  AppHarness app;
  const int n;
  const std::string ub;
  explicit Controller(int drx = 11, bool used = true, bool analogBackup = false) : n(drx), ub(statusSheet(drx)) {
    quietControllers(app);
    useController(app, n, used, analogBackup);
  }
  void set(const std::string& field, bool on) { app.setBool(canField(n, field), on); }
  bool get(const std::string& name) { return app.getBool(ub + "." + name); }
};

// The instances under their fixed numbers, each with its block's variables: 92 of the configuration
// block (one the simulation hold of its demand), 103 of the status block (lists, texts and tunables;
// the wired inputs make none).
TEST(DrxStatusOutputs, InstancesTakeTheirNumbersAndVariables) {
  AppHarness app;
  for (int n = 11; n <= 14; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(configSheet(n), "_ub" + std::to_string(n + 46));
    EXPECT_EQ(statusSheet(n), "_ub" + std::to_string(n + 148));
    for (const auto& [ub, count] : {std::pair{configSheet(n), 92}, {statusSheet(n), 103}}) {
      const DbugHdrEntry* sheet = sheetHeader(ub);
      ASSERT_NE(sheet, nullptr);
      EXPECT_EQ(sheet->last - sheet->first + 1, count) << ub;
    }
  }
}

// `DMD_ALM` times in float32 steps of 0.01 s: the 100th step stays just below 1 s, so the alarm
// comes in the 102nd pass with the demand alarm; one pass without it starts the timing again. The
// alarm list takes the delayed alarm once it has stood at a 40 ms frame.
TEST(DrxStatusOutputs, DemandAlarmComesInTheHundredAndSecondPass) {
  Controller c;
  const int expected = timerPasses(1.0f, 0.01f) + 1;
  ASSERT_EQ(expected, 102);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    c.set("DEMAND_AL", true);
    int passes = 0;
    while (passes < 200 && !c.get("DMD_ALM.DELAY")) {
      runPasses(c.app, kR10, 1);
      ++passes;
    }
    EXPECT_EQ(passes, expected);
    if (round == 1) break;
    c.set("DEMAND_AL", false);
    runPasses(c.app, kR10, 1);
    EXPECT_FALSE(c.get("DMD_ALM.DELAY"));
  }
  runPasses(c.app, kR40, 2);
  EXPECT_TRUE(c.get("DRVR_ALARMS.SEL_6"));
}

// A lost CAN link is a fault without an analog backup, an alarm with one, and a fault again when
// the backup has failed too; a controller not in use latches nothing and counts as not talking.
TEST(DrxStatusOutputs, LostLinkIsAFaultOrAnAlarmByTheBackup) {
  const struct {
    const char* what;
    bool used, backup, backupFault;
    int faultEntry;  // the fault entry that latches, 0 for none
    bool commAlarm, canHealthy;
  } cases[] = {
      {"no backup", true, false, false, 1, false, false},
      {"backup", true, true, false, 0, true, false},
      {"failed backup", true, true, true, 13, true, false},
      {"not used", false, false, false, 0, false, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Controller c(11, k.used, k.backup);
    // The backup output's readback fault as the driver faults pick it: with a selection that names
    // no output the pick keeps the fault set here.
    HeldValues held(c.app);
    held.hold("CNFG_DRIVER.DRX11_AI_USE.I_SW", std::int32_t{0});
    runPasses(c.app, kR160, 2);
    c.app.setBool("DRVR_FLTS.DRX11_AI_BKUP_FLT.B_MUX_N_1", k.backupFault);
    runPasses(c.app, kR10, 1);
    EXPECT_TRUE(c.get("CAN_FLT_NOT.NOT") == k.used) << "talking while in use and no message is late";
    c.set("MSG_TO2", true);
    runPasses(c.app, kR40, 2);
    EXPECT_TRUE(c.get("MSG_ERR.OR"));
    EXPECT_EQ(c.get("DRVR_FAULTS.LATCH1"), k.faultEntry != 0);
    EXPECT_EQ(c.app.getInt(c.ub + ".DRVR_FAULTS.FIRST_ALM"), k.faultEntry);
    EXPECT_EQ(c.app.getBool("DRX11.FAULT_SUM.B_NAME"), k.faultEntry != 0);
    EXPECT_EQ(c.get("CANCOMMFLT.OR"), k.commAlarm);
    EXPECT_EQ(c.get("DRVR_ALARMS.SEL_11"), k.commAlarm && k.used);
    EXPECT_EQ(c.get("CAN_FLT_NOT.NOT"), k.canHealthy);
    EXPECT_EQ(c.get("ALM_TRIG.OR"), k.faultEntry != 0 || (k.commAlarm && k.used));
  }
}

// Each controller's lists take its own sheet's bits: a driver fault latches entry 3 of the fault
// list, an external shutdown entry 2 of the shutdown list, the feedback-fault alarm (a pass late)
// entry 3 of the alarm list; the summaries reach the driver sheet. The other controllers stay clear.
TEST(DrxStatusOutputs, EachControllerLatchesItsOwnBits) {
  AppHarness app;
  quietControllers(app);
  for (int n = 11; n <= 14; ++n) {
    SCOPED_TRACE(n);
    app.setBool(canField(n, "DRV_FLT"), true);
    app.setBool(canField(n, "EXTERN_SD"), true);
    app.setBool(canField(n, "FB_FLT_AL"), true);
    runPasses(app, kR160, 2);
    for (int k = 11; k <= 14; ++k) {
      const bool own = k <= n;  // the ones before stay latched: no reset in between
      const std::string ub = statusSheet(k);
      EXPECT_EQ(app.getBool(ub + ".DRVR_FAULTS.SEL_3"), own) << k;
      EXPECT_EQ(app.getBool(ub + ".DRVR_IS_SD.SEL_2"), own) << k;
      EXPECT_EQ(app.getBool(ub + ".DRVR_ALARMS.SEL_3"), own) << k;
      EXPECT_EQ(app.getBool(sheet(k) + ".FAULT_SUM.B_NAME"), own) << k;
      EXPECT_EQ(app.getBool(sheet(k) + ".SD.B_NAME"), own) << k;
      EXPECT_EQ(app.getBool(sheet(k) + ".ALARM_SUM.B_NAME"), own) << k;
    }
    for (const char* field : {"DRV_FLT", "EXTERN_SD", "FB_FLT_AL"}) app.setBool(canField(n, field), false);
  }
  resetControl(app);
  for (int k = 11; k <= 14; ++k) EXPECT_FALSE(app.getBool(sheet(k) + ".FAULT_SUM.B_NAME")) << k;
}

// A faulted controller commanded to shut down counts as shut down (entry 3), and the override
// keeps new entries out without clearing those latched.
TEST(DrxStatusOutputs, FaultedControllerCommandedDownIsShutDownUnlessOverridden) {
  Controller c;
  c.set("DRV_SHORT", true);
  runPasses(c.app, kR10, 2);
  ASSERT_TRUE(c.app.getBool("DRX11.FAULT_SUM.B_NAME"));
  EXPECT_FALSE(c.get("DRVR_IS_SD.LATCH1"));
  c.app.setBool(pinVariable("CNFG_DRX.DRX11.DRVR_SD_IN_2"), true);
  runPasses(c.app, kR10, 1);
  EXPECT_TRUE(c.get("SD_NOCANLINK.AND"));
  EXPECT_TRUE(c.get("DRVR_IS_SD.SEL_3"));
  EXPECT_EQ(c.app.getInt(c.ub + ".DRVR_IS_SD.FIRST_ALM"), 3);

  c.app.setBool(c.ub + ".DRVR_IS_SD.OVRD", true);
  c.set("CO_SD", true);
  runPasses(c.app, kR10, 2);
  EXPECT_TRUE(c.get("DRVR_IS_SD.LOGICAL_OR"));
  EXPECT_FALSE(c.get("DRVR_IS_SD.SEL_1")) << "overridden";
  EXPECT_TRUE(c.get("DRVR_IS_SD.SEL_3")) << "still latched";
}

// The texts of the 160 ms part: the mode (run mode whenever the link is not healthy), the
// calibration state and the calibration step, and the demand in use at 10 ms.
TEST(DrxStatusOutputs, TextsShowModeCalibrationAndDemand) {
  const struct {
    bool used, timedOut;
    int opStatus;
    const char* mode;
  } modes[] = {
      {true, false, 1, "Configure Mode"},     {true, false, 2, "Run Mode"},
      {true, false, 3, "Field Configure Calibration Mode"}, {true, false, 4, "Factory Config Mode"},
      {true, false, 0, "Power-Up Mode"},      {true, false, 5, "Power-Up Mode"},
      {true, false, -1, "Power-Up Mode"},     {true, true, 1, "Run Mode"},
      {false, false, 1, "Run Mode"},
  };
  Controller c;
  for (const auto& m : modes) {
    SCOPED_TRACE(::testing::Message() << m.used << m.timedOut << m.opStatus);
    useController(c.app, 11, m.used);
    c.set("MSG_TO1", m.timedOut);
    c.app.setInt(canField(11, "OP_STATUS"), m.opStatus);
    runPasses(c.app, kR160, 2);
    EXPECT_EQ(c.app.getText(pinVariable("DRX11.DRVR_OUTS.MODE_STATUS_STR")), m.mode);
  }

  const struct {
    bool complete;
    int state, step;
    const char *stateText, *stepText;
  } calibrations[] = {
      {false, 0, 0, "Unit has Not been Calibrated", "Not in Cal Mode"},
      {false, 1, 1, "Waiting for Act at Min Confirm", "Set Min Position"},
      {false, 4, 5, "Manual Stroke is Enabled", "Manual Stroke"},
      {false, 6, 6, "Unit has Not been Calibrated", "Not in Cal Mode"},
      {true, 2, 3, "Calibration Completed", "Verify Calibration"},
  };
  for (const auto& k : calibrations) {
    SCOPED_TRACE(k.stateText);
    c.set("CAL_CMPLT", k.complete);
    c.app.setInt(canField(11, "DRX_CAL_ST"), k.state);
    c.app.setInt(canField(11, "CAL_STAT_R"), k.step);
    runPasses(c.app, kR160, 2);
    EXPECT_EQ(c.app.getText(pinVariable("DRX11.DRVR_OUTS.CAL_STATE_STR")), k.stateText);
    EXPECT_EQ(c.app.getText(pinVariable("DRX11.DRVR_OUTS.CAL_SEQ_RQST_STR")), k.stepText);
  }

  for (const auto& [canopen, text] : {std::pair{true, "DRX using CANOpen Demand"}, {false, "DRX using Analog Demand"}}) {
    c.set("ACTIVE_DMD", canopen);
    runPasses(c.app, kR10, 1);
    EXPECT_EQ(c.app.getText(pinVariable("DRX11.DRVR_OUTS.ACTIVEDMD_STR")), text);
  }
}

// Each controller's mode text reads its own sheet's operating mode.
TEST(DrxStatusOutputs, EachControllerShowsItsOwnMode) {
  AppHarness app;
  quietControllers(app);
  for (int n = 11; n <= 14; ++n) app.setInt(canField(n, "OP_STATUS"), n - 10);
  runPasses(app, kR160, 2);
  const char* texts[] = {"Configure Mode", "Run Mode", "Field Configure Calibration Mode", "Factory Config Mode"};
  for (int n = 11; n <= 14; ++n)
    EXPECT_EQ(app.getText(pinVariable(sheet(n) + ".DRVR_OUTS.MODE_STATUS_STR")), texts[n - 11]) << n;
}

}  // namespace
