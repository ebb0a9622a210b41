// Sheets SPD_DYN and SPD_GAINS: when the speed PID runs on its online dynamics, the gain curves
// over the speed set point, the stores into the points, and the published values of
// IFACE_OUT_SPEED that come from them.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/application/app_clock.h"
#include "tests/application/contacts.h"
#include "tests/application/full_arc.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;
using namespace contacts;

std::string G(const std::string& blockField) { return "SPD_GAINS." + blockField; }
std::string D(const std::string& blockField) { return "SPD_DYN." + blockField; }
std::string O(const std::string& blockField) { return "IFACE_OUT_SPEED." + blockField; }

// The generator breaker and the utility tie contacts together.
void closeBreakers(AppHarness& app, bool closed) {
  setContact(app, 5, closed);
  setContact(app, 6, closed);
}

TEST(SpeedOutputTables, NinetyOneTagsWithAHundredAndTwentyNineVariablesThreeOfThemTunables) {
  const DbugHdrEntry* sheet = sheetHeader("IFACE_OUT_SPEED");
  ASSERT_NE(sheet, nullptr);
  std::set<std::string> blocks;
  std::set<std::string> tunables;
  for (int r = sheet->first; r <= sheet->last; ++r) {
    const std::string name = _dbug_var[r].name;
    blocks.insert(name.substr(0, name.find('.')));
    if (_dbug_var[r].kind != kKindPlain) tunables.insert(name);
  }
  EXPECT_EQ(blocks.size(), 91u);
  EXPECT_EQ(sheet->last - sheet->first + 1, 129);
  EXPECT_EQ(tunables, (std::set<std::string>{"TEST.CTRL", "TEST.NO", "SHOW_OPTI.IN"}));
}

TEST(SpeedOutputTables, TheSpeedControllersTenMillisecondDelaysAreItsTwoTransferFlags) {
  const DbugHdrEntry* sheet = sheetHeader("SPD_CTRL");
  ASSERT_NE(sheet, nullptr);
  std::set<std::string> delays;
  for (int r = sheet->first; r <= sheet->last; ++r) {
    const std::string name = _dbug_var[r].name;
    const std::string field = name.substr(name.find('.') + 1);
    if (field.rfind("ZMINUS1", 0) == 0 && std::string(_dbug_var[r].rateGroup) == "_R10") delays.insert(name);
  }
  EXPECT_EQ(delays, (std::set<std::string>{"XFER_OS_AND_Z.ZMINUS1_B", "HPLIM_CTRL.ZMINUS1_B"}));
}

// The feed-forward bias, held after the 40 ms piece that computes it (shut down it is 0): here it
// carries the controller's set point.
AppHarness* biased = nullptr;
float heldBias = 0.0f;
// The map check's verdict, held after every 160 ms piece while 0 or 1 (-1: the check decides).
int heldMapError = -1;
void holdBias(int group, int piece) {
  if (biased != nullptr && group == kR40 && piece == 13) biased->setReal("FORWARD.SW_DPC_FW.A_SW", heldBias);
  if (biased != nullptr && group == kR160 && heldMapError >= 0)
    biased->setBool("CNFG_CHECK_MAP.MODE0_ERROR.OR", heldMapError != 0);
}

// A single-valve unit with gain curves configured, minimum governor 3000, at a speed set point of
// 3600. The point gains differ so that every curve shows which points it goes through:
//   point 1: P 5, I 0.5, D 5 (the online dynamics); point 2: P 1, I 0.5, D 2; point 3: P 3, I 1.5, D 5.
struct SpeedGains : ::testing::Test {
  AppHarness app;
  void SetUp() override {
    app.setBool("IFACE_IN_SPEED.USE_GAIN_CURV.IN", true);  // before the first pass: no fold
    setTurbineType(app, 0);
    app.setBool("CNFG_OPERATE.CONFIG_B.IN_1", !(false)); app.setBool("CNFG_OPERATE.CONFIG_B.LIST_1", !(false));  // a generator set: on line with its breakers
    setMinGov(app, 3000.0f);
    heldBias = 0.0f;
    heldMapError = -1;
    setPoint(3600.0f);
    // The operator's points stand stored at power-up; the 40 ms group sees the curves configured
    // only from the 80 ms group's first pass on, and must not fold the points meanwhile.
    const struct {
      const char* point;
      float value;
    } entries[] = {{"ONLIN_SP2", 3690.0f}, {"ONLIN_PGAIN2", 1.0f}, {"ONLIN_IGAIN2", 0.5f}, {"ONLIN_DGAIN2", 2.0f},
                   {"ONLIN_PGAIN3", 3.0f}, {"ONLIN_IGAIN3", 1.5f}};
    for (const auto& e : entries) app.setReal(G(std::string(e.point) + ".TUNE"), e.value);
    runPasses(app, kR160, 8);
    for (const auto& e : entries) ASSERT_EQ(app.getReal(G(std::string(e.point) + ".TUNE")), e.value) << e.point;
    setPoint(3600.0f);  // the reference has settled at its shut-down value
    runPasses(app, kR160, 2);
  }
  // Shut down, the reference holds its shut-down value; the decoupling feed-forward, which adds to
  // it, carries the controller's set point to `rpm`.
  void setPoint(float rpm) {
    heldBias = rpm - (app.getReal("SPD_CTRL.SPD_SETPT.A_NAME") - heldBias);
    biased = &app;
    app.setPieceHook(holdBias);
    app.setReal("FORWARD.SW_DPC_FW.A_SW", heldBias);
  }
  void usePoints(bool second, bool third) {
    app.setBool("IFACE_IN_SPEED.USE_2PT.IN", second);
    app.setBool("IFACE_IN_SPEED.USE_3PT.IN", third);
  }
};

TEST_F(SpeedGains, TheCurvesRunThroughThePointsInUse) {
  struct Case {
    const char* what;
    bool second, third;
    float setPoint;
    float x[5];
    float p, i, d;
  } cases[] = {
      {"point 1 alone", false, false, 3650.0f, {3590, 3600, 3605, 3695, 3705}, 5.0f, 0.5f, 5.0f},
      {"a third point without a second counts for nothing", false, true, 3650.0f, {3590, 3600, 3605, 3695, 3705},
       5.0f, 0.5f, 5.0f},
      {"two points, half way", true, false, 3645.0f, {3590, 3600, 3690, 3695, 3705}, 3.0f, 0.5f, 3.5f},
      {"two points, above point 2", true, false, 3700.0f, {3590, 3600, 3690, 3695, 3705}, 1.0f, 0.5f, 2.0f},
      {"three points, between 2 and 3", true, true, 3720.0f, {3590, 3600, 3690, 3750, 3760}, 2.0f, 1.0f, 3.5f},
      {"three points, above point 3", true, true, 3800.0f, {3590, 3600, 3690, 3750, 3760}, 3.0f, 1.5f, 5.0f},
      {"three points, below point 1", true, true, 3400.0f, {3590, 3600, 3690, 3750, 3760}, 5.0f, 0.5f, 5.0f},
  };
  const char* const xs[] = {"PT1_X.SUBTRACT", "SPD_SETPT1.A_NAME", "PT2_X.A_SW", "PT3_X.A_SW", "LAST_XIN.ADD"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    usePoints(c.second, c.third);
    setPoint(c.setPoint);
    runPasses(app, kR160, 2);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(app.getReal(G(xs[k])), c.x[k]) << xs[k];
    EXPECT_NEAR(app.getReal(G("P_CURV.CURVES_2")), c.p, 1e-5f);
    EXPECT_NEAR(app.getReal(G("I_CURV.CURVES_2")), c.i, 1e-5f);
    EXPECT_NEAR(app.getReal(G("D_CURV.CURVES_2")), c.d, 1e-5f);
    EXPECT_FALSE(app.getBool(G("P_CURV.LIMIT_ALM")));
  }
}

TEST_F(SpeedGains, PointSpeedsKeepTheirOrderWhateverIsEntered) {
  usePoints(true, true);
  app.setReal(G("ONLIN_SP1.TUNE"), 2500.0f);  // below minimum governor
  app.setReal(G("ONLIN_SP2.TUNE"), 2000.0f);  // below point 1
  app.setReal(G("ONLIN_SP3.TUNE"), 3004.0f);  // less than 5 above point 2
  runPasses(app, kR160, 2);
  EXPECT_EQ(app.getReal(G("SPD_SETPT1.A_NAME")), 3000.0f);
  EXPECT_EQ(app.getReal(G("SPD_SETPT2.A_NAME")), 3005.0f);
  EXPECT_EQ(app.getReal(G("SPD_SETPT3.A_NAME")), 3010.0f);
  EXPECT_EQ(app.getReal(G("LAST_XIN.ADD")), 3020.0f);
}

// The largest gain of the curves, for scaling the displays, and the gain curves reaching the PID.
TEST_F(SpeedGains, OnLineThePidTakesTheCurvesAndTheDisplaysTheirLargestGain) {
  usePoints(true, true);
  setPoint(3720.0f);
  app.setReal(D("P_OFFLINE.TUNE"), 8.0f);
  runPasses(app, kR160, 2);
  EXPECT_FALSE(app.getBool(D("HI_GAINS.OR")));  // a generator set with its breakers open
  EXPECT_EQ(app.getReal("SPD_CTRL.P_COMP.MULTIPLY"), 8.0f);
  EXPECT_EQ(app.getReal("SPD_CTRL.I_SW.A_SW"), 0.5f);
  EXPECT_EQ(app.getReal(O("MAX_GAIN.A_MAX")), 5.0f);

  closeBreakers(app, true);
  app.setBool("IFACE_OUT_RATIO.OFF_RATIO.B_NAME", true);
  app.setReal(G("ONLIN_DGAIN3.TUNE"), 7.0f);
  runPasses(app, kR160, 2);
  EXPECT_TRUE(app.getBool("SPD_CTRL.ONLINE_DYN.B_NAME"));
  EXPECT_NEAR(app.getReal("SPD_CTRL.P_COMP.MULTIPLY"), 2.0f, 1e-5f);
  EXPECT_NEAR(app.getReal("SPD_CTRL.I_SW.A_SW"), 1.0f, 1e-5f);
  EXPECT_NEAR(app.getReal("SPD_CTRL.D_SW.A_SW"), 4.5f, 1e-5f);
  EXPECT_EQ(app.getReal(O("P_MAX2.A_MAX")), 5.0f);
  EXPECT_EQ(app.getReal(O("I_MAX2.A_MAX")), 1.5f);
  EXPECT_EQ(app.getReal(O("D_MAX2.A_MAX")), 7.0f);
  EXPECT_EQ(app.getReal(O("MAX_GAIN.A_MAX")), 7.0f);
  EXPECT_TRUE(app.getBool(O("ONLINE_DYN_CURV.B_NAME")));
  EXPECT_FALSE(app.getBool(O("OFFLINE_DYN.B_NAME")));
}

// Only the proportional gain carries the steam map's gain factor, and only once the fixed factor
// is given up, off the ratio limiter, with the map in use.
TEST_F(SpeedGains, TheSteamMapsGainFactorScalesTheProportionalGainOnly) {
  heldMapError = 0;  // these K values serve the factor; the map check would refuse their signs
  trimKValues(app, {3.0f, 1.0f, 0.0f, 2.0f, 2.0f, 0.0f});  // K1 K5 - K2 K4 = 4
  app.setBool("IFACE_OUT_RATIO.OFF_RATIO.B_NAME", true);
  setTurbineType(app, 1);
  runPasses(app, kR160, 2);
  EXPECT_EQ(app.getReal(D("P_GAIN_ADJ.DIVIDE")), 0.5f);
  EXPECT_EQ(app.getReal(D("P_GAIN_ADJ_A_SW.A_SW")), 1.0f) << "the fixed factor as delivered";

  app.setBool(D("FORCE_GFACTOR.CTRL"), false);
  runPasses(app, kR160, 2);
  EXPECT_EQ(app.getReal(D("P_GAIN_ADJ_A_SW.A_SW")), 0.5f);
  EXPECT_EQ(app.getReal("SPD_CTRL.P_COMP.MULTIPLY"), 2.5f);
  EXPECT_EQ(app.getReal("SPD_CTRL.I_SW.A_SW"), 0.5f);
  EXPECT_EQ(app.getReal("SPD_CTRL.D_SW.A_SW"), 5.0f);

  heldMapError = 1;
  runPasses(app, kR160, 2);
  EXPECT_EQ(app.getReal(D("P_GAIN_ADJ_A_SW.A_SW")), 1.0f) << "a map in error gives no factor";
}

// The initialise command copies the online gains into points 2 and 3 at the present set point;
// without a completed optimisation an accept request stores nothing.
TEST_F(SpeedGains, InitialiseCopiesTheOnlineGainsIntoTheUpperPointsOnce) {
  usePoints(true, true);
  setPoint(3650.0f);
  for (const char* request : {"USE_OPID_OUTS.IN_1", "USE_OPID_OUTS.IN_2", "USE_OPID_OUTS.IN_3", "ANLYZ_RQST.IN_3"})
    serviceWrite(app, "IFACE_IN_SPEED", request);
  runPasses(app, kR160, 2);
  EXPECT_EQ(app.getReal(G("ONLIN_SP2.SAMP_TUNE")), 3690.0f);
  EXPECT_EQ(app.getReal(G("ONLIN_PGAIN2.SAMP_TUNE")), 1.0f);
  EXPECT_EQ(app.getReal(D("P_OFFLINE.SAMP_TUNE")), 5.0f);
  EXPECT_FALSE(app.getBool(G("RST_OPTI.OR")));

  serviceWrite(app, "IFACE_IN_SPEED", "ANLYZ_RQST.IN_4");
  int pulse = 0, rstEna = 0;
  for (int i = 0; i < 40; ++i) {
    runPasses(app, kR40, 1);
    pulse += app.getBool(G("INIT_ONLINE.B_ACTION")) ? 1 : 0;
    rstEna += app.getBool(G("RST_ENA.AND")) ? 1 : 0;
  }
  EXPECT_EQ(pulse, timerPasses(0.5f, 0.04f));
  EXPECT_EQ(rstEna, pulse - timerPasses(0.1f, 0.04f)) << "from 0.1 s after the store to its end";
  runPasses(app, kR160, 2);
  EXPECT_EQ(app.getReal(G("ONLIN_SP2.SAMP_TUNE")), 3650.0f);
  EXPECT_EQ(app.getReal(G("ONLIN_SP3.SAMP_TUNE")), 3650.0f);
  EXPECT_EQ(app.getReal(G("SPD_SETPT3.A_NAME")), 3655.0f) << "kept 5 above point 2";
  for (const char* point : {"ONLIN_PGAIN2", "ONLIN_PGAIN3", "ONLIN_DGAIN2", "ONLIN_DGAIN3"})
    EXPECT_EQ(app.getReal(G(std::string(point) + ".SAMP_TUNE")), 5.0f) << point;
  EXPECT_EQ(app.getReal(G("ONLIN_IGAIN3.SAMP_TUNE")), 0.5f);
  EXPECT_NEAR(app.getReal(G("P_CURV.CURVES_2")), 5.0f, 1e-5f);
  // Point 1 takes the optimiser's gains, whatever they are outside a test.
  EXPECT_EQ(app.getReal(D("P_ONLINE.SAMP_TUNE")), app.getReal("SPD_CTRL.P_CALC.DIVIDE"));

  setPoint(3700.0f);  // a held command stores nothing more
  serviceWrite(app, "IFACE_IN_SPEED", "ANLYZ_RQST.IN_4");
  runPasses(app, kR160, 4);
  EXPECT_EQ(app.getReal(G("ONLIN_SP2.SAMP_TUNE")), 3650.0f);
}

// Switching the curves off folds point 2 onto point 1 at the present set point; point 3 takes
// only the proportional gain.
TEST_F(SpeedGains, SwitchingTheCurvesOffFoldsThePointsForOneSecond) {
  setPoint(3620.0f);
  runPasses(app, kR160, 1);
  app.setBool("IFACE_IN_SPEED.USE_GAIN_CURV.IN", false);
  int pulse = 0;
  for (int i = 0; i < 40; ++i) {
    runPasses(app, kR40, 1);
    pulse += app.getBool(G("CURV_OFF_OS.ONE_SHOT")) ? 1 : 0;
  }
  EXPECT_EQ(pulse, timerPasses(1.0f, 0.04f));
  EXPECT_EQ(app.getReal(G("ONLIN_SP2.SAMP_TUNE")), 3620.0f);
  EXPECT_EQ(app.getReal(G("ONLIN_PGAIN2.SAMP_TUNE")), 5.0f);
  EXPECT_EQ(app.getReal(G("ONLIN_IGAIN2.SAMP_TUNE")), 0.5f);
  EXPECT_EQ(app.getReal(G("ONLIN_DGAIN2.SAMP_TUNE")), 5.0f);
  EXPECT_EQ(app.getReal(G("ONLIN_PGAIN3.SAMP_TUNE")), 5.0f);
  EXPECT_EQ(app.getReal(G("ONLIN_SP3.SAMP_TUNE")), 3750.0f);
  EXPECT_EQ(app.getReal(G("ONLIN_IGAIN3.SAMP_TUNE")), 1.5f);
  EXPECT_EQ(app.getReal(G("ONLIN_DGAIN3.SAMP_TUNE")), 5.0f);
  EXPECT_FALSE(app.getBool(G("CURVE_USED.AND")));
}

// A mechanical drive at its minimum governor speed 3600, sampled at power-up.
void commissionAtMinimumGovernor(AppHarness& app) {
  commissionSpeeds(app);
  setStartMode(app, 2);
  setMinGov(app, 3600.0f);
  app.setReal("CNFG_SETPT.MAX_GOV.A_NAME", 3780.0f);
  app.setBool("SPDC.H_SPD_SET.B_SW", true);
  setCommissionedSpeed(app, 3000.0f);
  runPasses(app, kR160, 20);  // past the full-arc delay of start-up
  ASSERT_EQ(app.getReal(D("CMPR_ONL_LVL.SAMP_TUNE")), 3600.0f);
}

struct OnlineDynamics : ::testing::Test {
  AppHarness app;
  void SetUp() override { commissionAtMinimumGovernor(app); }
};

// The full-arc start's proportional gain stands at 1 from power-up, the droop at 5. With the gain's
// ramp told to hold outside the transfer, 1 is the gain the speed PID runs the whole start with.
TEST(FullArcStartGain, AHeldGainRampGivesThePidItsStartingGain) {
  AppHarness app;
  EXPECT_EQ(app.getReal("TTV_START.RMP_P_GAIN.RAMP"), 1.0f);
  EXPECT_EQ(app.getReal("DROOP_SEL.DROOP_SETPOINT.RAMP"), 5.0f);
  app.setBool("TTV_START.RMP_P_GAIN.P_SEL_2", false);
  ASSERT_NO_FATAL_FAILURE(commissionAtMinimumGovernor(app));
  forceFullArc(app, true);
  ASSERT_TRUE(app.getBool("TTV_START.FARC_ACTIV.B_NAME"));
  runPasses(app, kR160, 3);
  EXPECT_EQ(app.getReal("TTV_START.RMP_P_GAIN.RAMP"), 1.0f);
  EXPECT_EQ(app.getReal("SPD_CTRL.P_START.A_SW"), 1.0f);
}

TEST_F(OnlineDynamics, AMechanicalDriveGoesOnLineAtTheLevelAndBack50BelowIt) {
  struct Step {
    float speed;
    bool online;
  } steps[] = {{3599.0f, false}, {3600.0f, true}, {3560.0f, true}, {3550.0f, true},
               {3549.0f, false}, {3599.0f, false}, {3600.0f, true}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.speed);
    setCommissionedSpeed(app, s.speed);
    runPasses(app, kR80, 2);
    EXPECT_EQ(app.getBool(D("SPD_GT_MIN.A_COMPARE")), s.online);
    EXPECT_EQ(app.getBool(D("HI_GAINS.OR")), s.online);
    EXPECT_EQ(app.getBool(D("SW_DYN.B_SW")), s.online);
    EXPECT_EQ(app.getBool("SPD_CTRL.ONLINE_DYN.B_NAME"), s.online);
    EXPECT_EQ(app.getBool(D("NOT_ONLINE.NOT")), !s.online);
  }
}

TEST_F(OnlineDynamics, AFullArcStartHoldsTheOfflineDynamicsForTwoSecondsAfterItEnds) {
  setCommissionedSpeed(app, 3700.0f);
  forceFullArc(app, true);
  ASSERT_TRUE(app.getBool("TTV_START.FARC_ACTIV.B_NAME"));
  runPasses(app, kR20, 2);
  EXPECT_FALSE(app.getBool(D("OFF_DLY.DELAY")));
  // Withdrawn, the sequence ends in a 20 ms pass; the passes count from that one.
  app.setBool("CNFG_TTV.ENA_TTV_STRT.IN", false);
  while (app.getBool("TTV_START.FARC_ACTIV.B_NAME")) runPasses(app, kR20, 1);
  int passes = 1;
  while (!app.getBool(D("OFF_DLY.DELAY")) && passes < 200) {
    runPasses(app, kR20, 1);
    ++passes;
    if (!app.getBool(D("OFF_DLY.DELAY"))) {
      EXPECT_FALSE(app.getBool(D("ABOVE_MIN.AND")));
    }
  }
  EXPECT_EQ(passes, timerPasses(2.0f, 0.02f) + 1);
  runPasses(app, kR10, 2);
  EXPECT_TRUE(app.getBool(D("ABOVE_MIN.AND")));
}

TEST_F(OnlineDynamics, AGeneratorSetNeedsBothBreakersAndADiscreteInputOverridesAll) {
  struct Case {
    const char* what;
    bool generatorSet, bothBreakers, inputUsed, input;
    bool highGains, online;
  } cases[] = {
      {"generator set, a breaker open", true, false, false, false, false, false},
      {"generator set, both closed", true, true, false, false, true, true},
      {"input configured and open", true, true, true, false, true, false},
      {"input configured and closed", true, false, true, true, false, true},
      {"mechanical drive above the level", false, false, false, false, true, true},
  };
  setTurbineSpeed(app, 3700.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app.setBool("CNFG_OPERATE.CONFIG_B.IN_1", !(!c.generatorSet)); app.setBool("CNFG_OPERATE.CONFIG_B.LIST_1", !(!c.generatorSet));
    closeBreakers(app, c.bothBreakers);
    removeContact(app, 13);
    setUnusedContact(app, 13, c.input);
    if (c.inputUsed) setContact(app, 13, c.input);
    runPasses(app, kR160, 2);  // the used flag follows from the 160 ms frame after
    EXPECT_EQ(app.getBool(D("HI_GAINS.OR")), c.highGains);
    EXPECT_EQ(app.getBool(D("SW_DYN.B_SW")), c.online);
  }
}

TEST(SpeedOutputs, TheOptimiserAlarmWordIsUnpackedAndATestValueMayStandInForIt) {
  AppHarness app;
  app.setBool(O("TEST.CTRL"), true);
  app.setInt(O("TEST.NO"), 5);
  // The idle 1 hold time (a cold start's, configured in minutes) is the time left while idle 1 is
  // not reached.
  app.setReal("CNFG_START.CONFIG_A.IN_5", 12.3456f / 60.0f);
  app.setReal("CNFG_START.CONFIG_A.LIST_5", 12.3456f / 60.0f);
  app.setReal("CNFG_START.IDLE1_DLY_COLD.A_NAME", 12.3456f / 60.0f);
  runPasses(app, kR160, 3);
  EXPECT_EQ(app.getInt(O("OPTI_ALM.I_NAME")), 5);
  for (int k = 1; k <= 32; ++k)
    EXPECT_EQ(app.getBool(O("OPTI_ALARMS.OUT_" + std::to_string(k) + "_1")), k == 1 || k == 3) << k;
  for (int bit = 1; bit <= 64; bit *= 2)
    EXPECT_EQ(app.getBool(O("ALM_" + std::to_string(bit) + ".B_NAME")), bit == 1 || bit == 4) << bit;
  const TimeValue idle1 = app.getTime(O("IDLE1_TIME_TMR.A_TO_T"));
  EXPECT_EQ(idle1.sec, 12u);
  EXPECT_EQ(idle1.usec, 345000u);

  // The speed PID's idle status lights the ready tag alone.
  EXPECT_TRUE(app.getBool(O("OPTI_RDY.B_NAME")));
  for (const char* tag : {"OPTI_SETTLING", "OPTI_STEPS_ALYZ", "OPTI_AT_SETPT", "OPTI_STEP_GAINS", "OPTI_CMPLT"})
    EXPECT_FALSE(app.getBool(O(std::string(tag) + ".B_NAME"))) << tag;

  app.setBool(O("TEST.CTRL"), false);
  runPasses(app, kR160, 2);
  EXPECT_EQ(app.getInt(O("OPTI_ALM.I_NAME")), app.getInt("SPD_CTRL.SPD_PID.OPTI_ALARM"));
}

}  // namespace
