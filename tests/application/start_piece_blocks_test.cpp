// Blocks of other sheets that the start pieces compute: the 80 ms frame's unit delays, Modbus link
// 1's trip, the steam-map text, the servo controllers' identity request, actuator unit 1's service
// shutdown, the self-powered actuator ramp and the site identification.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/application/map_entries.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

// The record of SHEET.BLOCK.FIELD in the variable table, or null.
const DbugVarEntry* record(const std::string& sheet, const std::string& variable) {
  const DbugHdrEntry* s = sheetHeader(sheet);
  if (s == nullptr) return nullptr;
  for (int r = s->first; r <= s->last; ++r)
    if (variable == _dbug_var[r].name) return &_dbug_var[r];
  return nullptr;
}

// Every unit delay that ends the 80 ms frame, on the sheets written so far, with its value type.
TEST(StartPieceTables, TheEightyMillisecondUnitDelays) {
  const struct {
    const char* sheet;
    const char* block;
    char type;  // 'A' real, 'B' boolean
  } rows[] = {
      {"ALM_LOGIC", "ZALARM19", 'B'},         {"ALM_LOGIC", "ZALARM20", 'B'},
      {"RESET", "RST_Z", 'B'},                {"MOD_BW", "ZLATCH", 'B'},
      {"RMT_ENBL", "ZENABLED", 'B'},          {"CASC_ENBL", "ZENABLED", 'B'},
      {"AUX_SETPT", "SETPT_Z", 'A'},          {"RMT_CAS_EN", "Z_LOOP", 'B'},
      {"EXH_SETPT", "SETPT_Z", 'A'},          {"EXT_SETPT", "SETPT_Z", 'A'},
      {"INL_SETPT", "SETPT_Z", 'A'},          {"ISOL_RSE_LWR", "FORC_DW_OR_Z", 'B'},
      {"ISOL_RSE_LWR", "FORC_UP_OR_Z", 'B'},  {"HP_LIMTER", "ENTR_SP_Z", 'A'},
      {"HP_LIMTER", "SAMPLE_Z", 'B'},         {"HP_LIMTER", "H_SER_Z", 'B'},
      {"AUX_ENBL", "ZENABLED", 'B'},          {"INL_ENBL", "ZENABLED", 'B'},
      {"EXT_DMD_ENBL", "ZENABLED", 'B'},      {"EXT_ENBL", "ZENABLED", 'B'},
      {"EXH_ENBL", "ZENABLED", 'B'},          {"LP_LIMTER", "LP_LIM_NOT_MAX_Z", 'B'},
      {"LP_LIMTER", "ENTR_SP_Z", 'A'},        {"LP_LIMTER", "SAMPLE_Z", 'B'},
      {"LP_LIMTER", "H_SER_Z", 'B'},          {"EXT_ACTIVE", "SPD_FALL_DSBL_Z", 'B'},
      {"CASC_CTRL", "Z1", 'A'},               {"CASC_RATE", "MATCHD_Z", 'B'},
      {"ISOL_CNTRL", "ZDMD1", 'A'},           {"ISOL_CNTRL", "ZDMD2", 'A'},
      {"REMOTE", "ZSEL", 'B'},                {"SPDC", "Z_MN_LD", 'B'},
      {"SPD_SETPT", "Z_SPD", 'A'},
  };
  for (const auto& row : rows) {
    const std::string output = std::string(row.block) + (row.type == 'A' ? ".ZMINUS1" : ".ZMINUS1_B");
    const DbugVarEntry* v = record(row.sheet, output);
    ASSERT_NE(v, nullptr) << row.sheet << "." << output;
    EXPECT_EQ(v->type, row.type) << row.sheet << "." << output;
    EXPECT_STREQ(v->rateGroup, "_R80") << row.sheet << "." << output;
  }
}

// A value set during the frame shows at the delay's output only once the frame has ended; a value
// that is not finite shows as 0; a delay of a delay is two frames late.
TEST(StartPieceUnitDelays, TheFrameEndsBeforeADelayShowsItsInput) {
  AppHarness app;
  const int pieces = _rg_piece_count[kR80];
  ASSERT_EQ(pieces, 69);

  app.setReal("CASC_CTRL.PID_PCT.MULTIPLY", 42.0f);
  for (int p = 1; p < pieces; ++p) app.runPiece(kR80, p);
  EXPECT_EQ(app.getReal("CASC_CTRL.Z1.ZMINUS1"), 0.0f);
  app.runPiece(kR80, pieces);
  EXPECT_EQ(app.getReal("CASC_CTRL.Z1.ZMINUS1"), 42.0f);

  app.setReal("CASC_CTRL.PID_PCT.MULTIPLY", std::numeric_limits<float>::quiet_NaN());
  app.runPass(kR80);
  EXPECT_EQ(app.getReal("CASC_CTRL.Z1.ZMINUS1"), 0.0f);
  app.setReal("CASC_CTRL.PID_PCT.MULTIPLY", std::numeric_limits<float>::infinity());
  app.runPass(kR80);
  EXPECT_EQ(app.getReal("CASC_CTRL.Z1.ZMINUS1"), 0.0f);

  // The isolated loop's demand: ZDMD2 one frame late, ZDMD1 two. A configured loop in manual
  // demand starts at its initial demand and holds it.
  app.setReal("IFACE_IN_ISOL.VLV_INIT.IN", 30.0f);
  app.setBool("ISOL_SP.MAN_DMD_EN.IN_1", true);
  setOption(app, "IFACE_IN_ISOL.CONFIG_B", 1, true);
  for (int k = 0; k < 100 && app.getReal("ISOL_CNTRL.PID_VP.RAMP") != 30.0f; ++k) runPasses(app, kR20, 1);
  ASSERT_EQ(app.getReal("ISOL_CNTRL.PID_VP.RAMP"), 30.0f);
  app.setReal("ISOL_CNTRL.ZDMD2.ZMINUS1", 0.0f);
  app.setReal("ISOL_CNTRL.ZDMD1.ZMINUS1", 0.0f);
  runPasses(app, kR80, 1);
  EXPECT_EQ(app.getReal("ISOL_CNTRL.ZDMD2.ZMINUS1"), 30.0f);
  EXPECT_EQ(app.getReal("ISOL_CNTRL.ZDMD1.ZMINUS1"), 0.0f);
  runPasses(app, kR80, 1);
  EXPECT_EQ(app.getReal("ISOL_CNTRL.ZDMD1.ZMINUS1"), 30.0f);
}

// Modbus link 1's trip: directly on the link's trip command, or with the two-step option by an arm
// and a confirm within the 5 s window.
TEST(ModbusLinkOneTrip, ArmAndConfirmWithinTheWindow) {
  const struct {
    bool twoStep;
    float confirmAfter;  // seconds after the arm; below 0: no confirm
    bool trips;
  } rows[] = {
      {false, -1.0f, true},
      {true, -1.0f, false},
      {true, 1.0f, true},
      {true, 4.8f, true},
      {true, 6.0f, false},
  };
  for (const auto& row : rows) {
    AppHarness app;
    app.setBool("S_PORT_1.S5.IN", row.twoStep);
    app.setBool("C_COMM.C1.IN", true);  // Modbus on, link 1 in use: in command while remote
    app.setBool("C_COMM.C2.IN", true);
    runPasses(app, kR160, 2);
    ASSERT_FALSE(app.getBool("SIO1.MOD1_SW.B_SW"));

    app.setBool("MOD_BW.BW_CMD.SEL_1", true);
    runPasses(app, kR160, 1);
    bool tripped = app.getBool("SIO1.MOD1_SW.B_SW");
    if (row.confirmAfter >= 0.0f) {
      runPasses(app, kR160, timerPasses(row.confirmAfter, 0.16f) - 1);
      app.setBool("MOD.MOD1.BW_V_2", true);
      runPasses(app, kR160, 1);
      tripped = app.getBool("SIO1.MOD1_SW.B_SW");
    }
    EXPECT_EQ(tripped, row.trips) << "two-step " << row.twoStep << ", confirm after " << row.confirmAfter << " s";
  }
}

// The first failed check of the admission map names the fault, whatever checks fail after it. From
// a consistent admission map, A (1000, 10000), B (2000, 20000), C (10000, 90000), one point moves.
TEST(SteamMapText, FirstFailedCheckWins) {
  const struct {
    const char* point;
    float value;
    const char* text;
    int code;
  } rows[] = {
      {"SA", 1000.0f, "Map OK", 0},
      {"SA", 10000.0f, "MAP: Error Load point C < Load Point A", 1},  // the slope check fails too
      {"SB", 12000.0f, "MAP: Error Load point C< Load point B", 2},
      {"HA", 90000.0f, "MAP: Flow Point C < Flow Point A", 3},  // the slope check fails too
      {"HB", 95000.0f, "MAP: Flow Point C < Flow Point B", 4},
      {"HB", 10000.0f, "MAP: slope (AC) < slope (BC)", 5},
  };
  const struct {
    const char* point;
    float value;
  } consistent[] = {{"SA", 1000.0f}, {"HA", 10000.0f}, {"SB", 2000.0f},
                    {"HB", 20000.0f}, {"SC", 10000.0f}, {"HC", 90000.0f}};
  AppHarness app;
  for (const auto& row : rows) {
    for (const auto& p : consistent) enterMapPoint(app, p.point, p.value);
    enterMapPoint(app, row.point, row.value);
    runPasses(app, kR160, 1);
    EXPECT_EQ(app.getText("ST_RATLIM.ERR_ADM.B_TO_STR"), row.text) << row.point << " " << row.value;
    EXPECT_EQ(app.getInt("ST_RATLIM.ERR_ADM.MSG_SEL"), row.code);
  }
}

// A reset asks a servo controller for its identity only while no serial number has been read.
TEST(ServoControllerIdentity, ResetRequestsTheIdentityOfABlankController) {
  AppHarness app;
  app.setInt("DRX12.CAN_DRVR.SER_NUM", 4711);
  app.setBool("RESET.DEBUG_RST.TRIGGER", true);
  for (int n = 0; n < 200 && !app.getBool("DRX11.DRVR_RST.OR"); ++n) runPasses(app, kR10, 1);
  EXPECT_TRUE(app.getBool("DRX11.CHK_INFO.OR"));
  EXPECT_FALSE(app.getBool("DRX12.CHK_INFO.OR"));
  EXPECT_TRUE(app.getBool("DRX13.CHK_INFO.OR"));
  EXPECT_TRUE(app.getBool("DRX12.DRVR_RST.OR"));
  EXPECT_TRUE(app.getBool("DRX13.DRVR_RST.OR"));

  app.setBool("RESET.DEBUG_RST.TRIGGER", false);
  for (int n = 0; n < 400 && app.getBool("DRX11.DRVR_RST.OR"); ++n) runPasses(app, kR10, 1);
  EXPECT_FALSE(app.getBool("DRX11.CHK_INFO.OR"));
  EXPECT_FALSE(app.getBool("DRX13.CHK_INFO.OR"));
}

// Actuator unit 1's service shutdown from the service tool: set and cleared by its two commands,
// ended 3 s after the unit's parameters are saved.
struct UnitOneServiceShutdown : ::testing::Test {
  AppHarness app;
  bool shutdown() { return app.getBool("RX4_DATA_N1.SERVICE_SD.B_ACTION"); }
};

TEST_F(UnitOneServiceShutdown, EndsThreeSecondsAfterASave) {
  serviceWrite(app, "RX4_DATA_N1", "GUI_SD.IN_1");
  runPasses(app, kR160, 1);
  EXPECT_TRUE(shutdown());
  EXPECT_TRUE(app.getBool("RX4_DATA_N1.N1_CALMODE.B_SW"));  // stroked as in calibration
  runPasses(app, kR160, timerPasses(1.0f, 0.16f) + 1);
  EXPECT_FALSE(app.getBool("RX4_DATA_N1.GUI_SD.OUT_1"));
  EXPECT_TRUE(shutdown());  // stored beyond its command

  // The operator leaves the unit's configuration with a save: the unit's 4 s save pulse starts in
  // the next 80 ms pass, and the shutdown ends once the pulse has lasted 3 s.
  serviceWrite(app, "_ub164", "ACAL_CMDS.IN_5");
  runPasses(app, kR80, 1);
  ASSERT_TRUE(app.getBool("_ub164.SAVE_OS.ONE_SHOT"));
  runPasses(app, kR160, timerPasses(3.0f, 0.16f) - 1);
  EXPECT_TRUE(shutdown());
  runPasses(app, kR160, 2);
  EXPECT_FALSE(shutdown());
  EXPECT_FALSE(app.getBool("RX4_DATA_N1.N1_CALMODE.B_SW"));
}

TEST_F(UnitOneServiceShutdown, BothCommandsTogetherLeaveItOff) {
  serviceWrite(app, "RX4_DATA_N1", "GUI_SD.IN_1");
  serviceWrite(app, "RX4_DATA_N1", "GUI_SD.IN_2");
  runPasses(app, kR160, 3);
  EXPECT_FALSE(shutdown());
}

// The self-powered actuator ramps up at 10 %/s once it may power itself, holds without the release,
// and a shutdown without that release takes it to 0 within one 20 ms pass.
TEST(SelfPoweredRamp, RisesAtItsRateHoldsAndFallsAtOnceOnAShutdown) {
  AppHarness app;
  // An 1800 rpm unit, its governor range under the trip levels.
  commissionUnit(app);
  setMinGov(app, 1500.0f);
  enterSpeedEntry(app, 3, "MAX_GOV", 2100.0f);
  setRated(app, 1800.0f);
  enterSpeedEntry(app, 2, "OSPD_TRIP", 2200.0f);
  enterSpeedEntry(app, 1, "OST_LIMIT", 2300.0f);
  setCommissionedSpeed(app, 0.0f);
  runPasses(app, kR10, 250);  // past the power-up trip's pulse; the percentage reaches the 20 ms group
  clearShutdowns(app);
  runPasses(app, kR20, 2);
  ASSERT_FALSE(app.getBool("IFACE_IN_VLV.ANY_SD.B_NAME"));
  HeldValues release(app);  // the release after a trip, whatever the trip
  release.hold("DRVR_SCALE.SLF_PWR_GO.AND", true);
  runPasses(app, kR20, 2);
  const float start = app.getReal("DRVR_SCALE.SELF_PWR_R.RAMP");
  runPasses(app, kR20, 10);
  float expected = start;
  for (int n = 0; n < 10; ++n) expected = std::fmaf(10.0f, 0.02f, expected);
  EXPECT_NEAR(app.getReal("DRVR_SCALE.SELF_PWR_R.RAMP"), expected, 1e-5f);
  EXPECT_GT(expected, 2.0f);

  release.hold("DRVR_SCALE.SLF_PWR_GO.AND", false);
  runPasses(app, kR20, 5);
  const float held = app.getReal("DRVR_SCALE.SELF_PWR_R.RAMP");
  EXPECT_NEAR(held, expected, 0.21f);  // at most the pass that ran before the 20 ms group saw it
  runPasses(app, kR20, 5);
  EXPECT_EQ(app.getReal("DRVR_SCALE.SELF_PWR_R.RAMP"), held);

  app.setBool("SHUTDOWNS.TUNABLE_TRIP.IN", true);
  for (int n = 0; n < 50 && !app.getBool("IFACE_IN_VLV.ANY_SD.B_NAME"); ++n) runPasses(app, kR10, 1);
  ASSERT_TRUE(app.getBool("IFACE_IN_VLV.ANY_SD.B_NAME"));
  runPasses(app, kR20, 2);
  EXPECT_EQ(app.getReal("DRVR_SCALE.SELF_PWR_R.RAMP"), 0.0f);
  EXPECT_TRUE(app.getBool("DRVR_SCALE.SELF_PWR_R.P_LIM_2"));
}

TEST(SiteIdentification, SiteTextsAndTheScreenSaverDelay) {
  AppHarness app;
  runPasses(app, kR160, 1);
  EXPECT_EQ(app.getText("SYS_ID.SITE_LOCAL.S_NAME"), "Location");
  EXPECT_EQ(app.getText("SYS_ID.SITE_NAME.S_NAME"), "Customer Site Name");
  EXPECT_EQ(app.getText("SYS_ID.SITE_UNIT.S_NAME"), "Unit ID");
  EXPECT_EQ(app.getReal("SYS_ID.CONVRT.MULTIPLY"), 14400.0f);
  EXPECT_EQ(app.getInt("SYS_ID.SS_SECONDS.I_NAME"), 14400);

  app.setText("SYS_ID.SITE_NAME.IN", "North Mill");
  app.setBool("MASTER.DISABL_SS.B_NAME", true);  // the screen saver disabled: a year
  runPasses(app, kR160, 1);
  EXPECT_EQ(app.getText("SYS_ID.SITE_NAME.S_NAME"), "North Mill");
  EXPECT_EQ(app.getInt("SYS_ID.SS_SECONDS.I_NAME"), 31536000);
}

}  // namespace
