// The steam map (MAP_CONV, MAP, K_VALS), the configuration lock of MASTER that re-samples it, and
// the configuration checks computed with them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/application/map_entries.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

const std::string kLatch = "MASTER.LOCK_IO.LATCH";
const std::string kExitPulse = "MASTER.OS_ON_EXIT.ONE_SHOT";

// The K values of the initial extraction map, first with S0 = 0 and then with its own S0
// (-33.062 % of the 100 % load) in force.
constexpr float kFirstPass[6] = {0.30758f, 0.74058f, 0.0f, 1.10730f, -0.36668f, 16.609f};
constexpr float kInForce[6] = {0.40928f, 0.63888f, 0.0f, 1.47339f, -0.36668f, -20.000f};

void expectK(AppHarness& app, const std::string& prefix, const std::string& suffix, const float (&k)[6]) {
  for (int n = 0; n < 6; ++n) {
    const std::string name = prefix + std::to_string(n + 1) + suffix;
    EXPECT_NEAR(app.getReal(name), k[n], 6e-5f * std::fabs(k[n]) + 1e-5f) << name;
  }
}

// An extraction turbine, off ratio as the ratio sheets leave it at start.
struct SteamMap : ::testing::Test {
  AppHarness app;
  void SetUp() override { setTurbineType(app, 1); }
  // The calibration permissive: the turbine stopped (shut down as it is from the power-up), or
  // turning above the failed-speed level.
  void permit(bool on) { setTurbineSpeed(app, on ? 0.0f : 300.0f); }
  // Past the power-up period, with the turbine stopped and shut down.
  void permitted() {
    runPasses(app, kR160, 20);
    permit(true);
  }
  void command(int k) { serviceWrite(app, "MASTER", "COMMANDS.IN_" + std::to_string(k)); }
};

TEST_F(SteamMap, TheInitialExtractionMapTakesItsOwnS0APassLater) {
  runPasses(app, kR160, 1);
  expectK(app, "MAP_CONV.K_EXTRACT.A_OUT_", "", kFirstPass);
  EXPECT_NEAR(app.getReal("MAP_CONV.K_EXTRACT.A_OUT_7"), -33.062f, 1e-3f);
  EXPECT_NEAR(app.getReal("MAP_CONV.S0_CALC.MULTIPLY"), -6612.4f, 0.05f);
  EXPECT_NEAR(app.getReal("MAP_CONV.S0.SAMP_TUNE"), -6612.4f, 0.05f) << "sampled with the power-up pulse";
  EXPECT_FALSE(app.getBool("MAP_CONV.K_EXTRACT.B_OUT_1"));

  runPasses(app, kR160, 1);
  expectK(app, "MAP_CONV.K_EXTRACT.A_OUT_", "", kInForce);
  expectK(app, "MAP.K", ".A_NAME", kInForce);
  runPasses(app, kR160, 18);  // the power-up period's sample pulses take them
  expectK(app, "K_VALS.K", "_ADJ.SAMP_TUNE", kInForce);
  EXPECT_EQ(app.getText("MAP_CONV.ERR_EXTR.B_TO_STR"), "Map OK");
}

// The same points on an extraction/admission turbine with an admission of 20000: the flows are
// balanced at P0 = 20 %, where point A gives LP = 100.
TEST_F(SteamMap, AnExtractionAdmissionMapBalancesAtItsP0) {
  setTurbineType(app, 3);
  runPasses(app, kR160, 20);
  EXPECT_NEAR(app.getReal("MAP_CONV.P0.A_NAME"), 20.0f, 1e-4f);
  EXPECT_NEAR(app.getReal("MAP_CONV.S0.SAMP_TUNE"), -6612.4f, 0.05f);
  const float k[6] = {0.40928f, 0.79861f, -15.972f, 1.47339f, -0.45835f, -10.833f};
  expectK(app, "K_VALS.K", "_ADJ.SAMP_TUNE", k);
  EXPECT_EQ(app.getInt("MAP_CONV.ERR_EA.MSG_SEL"), 0);
  enterMapPoint(app, "MAX_ADM", 36000.0f);  // as much as the flow of point A
  runPasses(app, kR160, 1);
  EXPECT_EQ(app.getInt("MAP_CONV.ERR_EA.MSG_SEL"), 6);
  EXPECT_EQ(app.getText("MAP_CONV.ERR_EA.B_TO_STR"), "MAP: Errror Admission flow >YA");
}

// Each inconsistency of the map names the first failed check and keeps the K values.
TEST_F(SteamMap, AnInconsistentMapKeepsItsKValuesAndNamesTheFirstFailedCheck) {
  runPasses(app, kR160, 3);
  const struct {
    const char* point;
    float value;
    int msgSel;
    const char* text;
  } cases[] = {
      {"SA", -3000.0f, 1, "MAP: Error Load point C > Load Point A"},
      {"SB", -3000.0f, 2, "MAP: Error Load point C > Load point B"},
      {"HA", 6000.0f, 3, "MAP: Flow Point C > Flow Point A"},
      {"HB", 5000.0f, 4, "MAP: Flow Point C > Flow Point B"},
      {"HB", 10000.0f, 5, "MAP: slope (AC) > slope (BC)"},  // B-C flatter than A-C
  };
  for (const auto& c : cases) {
    const std::string point = std::string("IFACE_IN_RATIO.") + c.point + ".A_NAME";
    const float was = app.getReal(point);
    enterMapPoint(app, c.point, c.value);
    runPasses(app, kR160, 1);
    EXPECT_TRUE(app.getBool("MAP_CONV.K_EXTRACT.B_OUT_1")) << c.point;
    EXPECT_EQ(app.getInt("MAP_CONV.ERR_EXTR.MSG_SEL"), c.msgSel) << c.point;
    EXPECT_EQ(app.getText("MAP_CONV.ERR_EXTR.B_TO_STR"), c.text);
    expectK(app, "MAP.K", ".A_NAME", kInForce);
    EXPECT_EQ(app.getReal("MAP_CONV.K_EXTRACT.A_OUT_9"), app.getReal("IFACE_IN_RATIO.SA.A_NAME")) << "the raw points";
    enterMapPoint(app, c.point, was);
    runPasses(app, kR160, 1);  // the point shows its entry again before the next case reads it
    EXPECT_EQ(app.getInt("MAP_CONV.ERR_EXTR.MSG_SEL"), 0) << c.point;
  }
  EXPECT_TRUE(app.getBool("MAP_CONV.K_EXTRACT.ALM")) << "A on C gave an infinite slope: latched until restart";
  expectK(app, "MAP.K", ".A_NAME", kInForce);
}

TEST_F(SteamMap, AnotherTurbineTypeKeepsTheLastKValues) {
  runPasses(app, kR160, 3);
  for (int type : {0, 4}) {
    setTurbineType(app, type);
    enterMapPoint(app, "HB", 90000.0f);  // the extraction map moves
    runPasses(app, kR160, 2);
    expectK(app, "MAP.K", ".A_NAME", kInForce);
    enterMapPoint(app, "HB", 86000.0f);
  }
}

// The K values in force are the initial tunables until a sample; once every group has run they
// are held within their running limits.
TEST_F(SteamMap, UnsampledKValuesAreTheirTunablesHeldToTheRunningLimits) {
  app.setBool("K_VALS.NO_MAP_USED.IN", true);
  runPasses(app, kR160, 20);
  const float initial[6] = {55.0f, 0.77f, 15.0f, 355.0f, -0.77f, -7.0f};
  expectK(app, "K_VALS.K", "_ADJ.SAMP_TUNE", initial);
  const DbugHdrEntry* sheet = sheetHeader("K_VALS");
  ASSERT_NE(sheet, nullptr);
  int sampled = 0;
  for (int r = sheet->first; r <= sheet->last; ++r) {
    const std::string name = _dbug_var[r].name;
    sampled += name.size() > 10 && name.compare(name.size() - 10, 10, ".SAMP_TUNE") == 0 ? 1 : 0;
  }
  EXPECT_EQ(sampled, 7) << "the six K values and the extraction-at-zero value are its only sampled tunables";
  const std::uint32_t saved = AllRgExecutedwMMM;
  AllRgExecutedwMMM = 1;
  runPasses(app, kR160, 1);
  AllRgExecutedwMMM = saved;
  EXPECT_EQ(app.getReal("K_VALS.K4_ADJ.SAMP_TUNE"), 100.0f);
  EXPECT_TRUE(app.getBool("K_VALS.K4_ADJ.LIMITED"));
  EXPECT_EQ(app.getReal("K_VALS.K1_ADJ.SAMP_TUNE"), 55.0f);
  EXPECT_FALSE(app.getBool("K_VALS.K1_ADJ.LIMITED"));
}

// Enter and leave commands against the permissive: the latch follows in the pass of the command,
// and an enter wins over a leave of the same pass.
TEST_F(SteamMap, TheLockFollowsTheCommandsInTheirPassOnlyWithThePermissive) {
  runPasses(app, kR160, 20);
  const struct {
    bool permitted, enter, leave, latched;
  } cases[] = {
      {false, true, false, false}, {true, true, false, true}, {false, false, true, true},
      {true, false, true, false},  {true, true, true, true},
  };
  for (const auto& c : cases) {
    permit(c.permitted);
    if (c.enter) command(2);
    if (c.leave) command(3);
    runPasses(app, kR160, 1);
    ASSERT_EQ(app.getBool("CALMODE.CALPERM.B_NAME"), c.permitted);
    EXPECT_EQ(app.getBool(kLatch), c.latched) << c.permitted << c.enter << c.leave;
    runPasses(app, kR160, 7);  // the commands have ended
  }
}

TEST_F(SteamMap, LeavingTheConfigurationPulsesOneSecondAndSamplesTheMap) {
  permitted();
  for (int n = 1; n <= 6; ++n) app.setReal("K_VALS.K" + std::to_string(n) + "_ADJ.TUNE", 0.5f);  // trimmed
  command(2);
  runPasses(app, kR160, 1);
  ASSERT_TRUE(app.getBool(kLatch));
  runPasses(app, kR160, 7);  // the enter command has ended: while it lasts it wins over a leave
  command(3);
  runPasses(app, kR160, 1);
  EXPECT_FALSE(app.getBool(kLatch));
  EXPECT_TRUE(app.getBool(kExitPulse));
  EXPECT_EQ(1 + passesWith(app, kR160, 15, kExitPulse), timerPasses(1.0f, 0.16f));
  expectK(app, "K_VALS.K", "_ADJ.SAMP_TUNE", kInForce);
}

TEST_F(SteamMap, HeldChangesOrNoMapKeepTheTrimmedKValuesOnLeaving) {
  for (const char* hold : {"IFACE_IN_RATIO.HOLD_CHANGES_EXT.IN", "K_VALS.NO_MAP_USED.IN"}) {
    permitted();
    app.setBool(hold, true);
    app.setReal("K_VALS.K1_ADJ.TUNE", 0.5f);
    command(2);
    runPasses(app, kR160, 8);
    command(3);
    runPasses(app, kR160, 8);
    EXPECT_EQ(app.getReal("K_VALS.K1_ADJ.SAMP_TUNE"), 0.5f) << hold;
    app.setBool(hold, false);
  }
}

// An update request samples off ratio, and on ratio only with online adjustment. On ratio is the
// transfer's state, held here in place of a whole transfer.
TEST_F(SteamMap, AnUpdateRequestSamplesOffRatioOrWithOnlineAdjustment) {
  runPasses(app, kR160, 20);
  ASSERT_TRUE(app.getBool("IFACE_OUT_RATIO.OFF_RATIO.B_NAME")) << "off ratio from the start";
  HeldValues ratio(app);
  const struct {
    bool offRatio, online, sampled;
  } cases[] = {{true, false, true}, {false, false, false}, {false, true, true}};
  for (const auto& c : cases) {
    ratio.hold("IFACE_OUT_RATIO.OFF_RATIO.B_NAME", c.offRatio);
    app.setBool("IFACE_IN_RATIO.ENA_ONL_ADJ.IN", c.online);
    app.setReal("K_VALS.K2_ADJ.TUNE", 0.5f);
    app.setBool("IFACE_IN_RATIO.UPDATE_MAP.IN", true);
    runPasses(app, kR160, 1);
    app.setBool("IFACE_IN_RATIO.UPDATE_MAP.IN", false);
    runPasses(app, kR160, 1);
    const float expected = c.sampled ? kInForce[1] : 0.5f;
    EXPECT_NEAR(app.getReal("K_VALS.K2_ADJ.SAMP_TUNE"), expected, 1e-4f) << c.offRatio << c.online;
  }
}

// The platform's lock and the latch brought back into step after 10 s of disagreement, without
// the permissive.
TEST_F(SteamMap, TheLatchFollowsThePlatformsLockAfterTenSeconds) {
  runPasses(app, kR160, 20);
  permit(false);
  app.setBool("_MASTER._SYS_INFO.C_PWD", true);
  const int delay = timerPasses(10.0f, 0.16f);
  runPasses(app, kR160, delay - 1);
  EXPECT_FALSE(app.getBool(kLatch));
  runPasses(app, kR160, 3);
  EXPECT_TRUE(app.getBool(kLatch)) << "adopted without the permissive";

  runPasses(app, kR160, 20);  // the delayed copy follows
  app.setBool("_MASTER._SYS_INFO.C_PWD", false);
  runPasses(app, kR160, delay - 1);
  EXPECT_TRUE(app.getBool(kLatch));
  int passes = 0;
  while (passes < 5 && app.getBool(kLatch)) {
    runPasses(app, kR160, 1);
    ++passes;
  }
  EXPECT_FALSE(app.getBool(kLatch));
  EXPECT_TRUE(app.getBool(kExitPulse));
}

// The LP demand of the map point at the HP demand and P.
TEST_F(SteamMap, TheZeroTransferLpDemandIsTheMapsLpAtTheHpDemand) {
  trimKValues(app, {0.4f, 0.6f, 0.0f, 1.5f, -0.4f, -20.0f});
  runPasses(app, kR160, 2);  // the K values in force, then taken over by the 10 ms group
  app.setReal("IFACE_OUT_EXT_DMD.DMD_SP.A_NAME", 50.0f);
  // S = 60, P = 50: HP = 0.4 * 60 + 0.6 * 50 = 54; LP = 1.5 * 60 - 0.4 * 50 - 20 = 50.
  app.setReal("HP_DRIVER.HP_LSS.LSS_BUS", 54.0f);
  app.runPiece(kR10, 16);
  EXPECT_NEAR(app.getReal("K_VALS.LP_EA_0.CALCULATE"), 50.0f, 1e-3f);
  app.setReal("K_VALS.K1_ADJ.TUNE", 0.0f);
  runPasses(app, kR160, 2);
  app.runPiece(kR10, 16);
  EXPECT_EQ(app.getReal("K_VALS.LP_EA_0.CALCULATE"), 0.0f) << "not finite: 0";
}

}  // namespace
