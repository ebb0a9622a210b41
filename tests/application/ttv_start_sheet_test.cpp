// Sheet TTV_START: the full-arc start on the trip-and-throttle valve, its chart, the HP full-arc
// ramp, the TTV gain curve and the status texts, driven as the service tool and the other modules
// drive it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "executive/runwords.h"
#include "tests/application/app_clock.h"
#include "tests/application/full_arc.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

std::string T(const std::string& blockField) { return "TTV_START." + blockField; }
bool active(AppHarness& app, const std::string& step) { return app.getBool(T(step + ".SFC_STEP")); }

// Per step its number of transitions; all in the 80 ms group. The two unit delays of the 20 ms group.
TEST(FullArcTables, TwelveStepsEveryEightyMsAndTwoTwentyMsDelays) {
  const std::map<std::string, std::pair<std::string, int>> steps = {
      {"NORMAL_STRT", {"_R80", 1}}, {"TTV_START", {"_R80", 3}},  {"RDY_2_STRT", {"_R80", 2}},
      {"FARC_INIT", {"_R80", 2}},   {"FARC_HP100", {"_R80", 2}}, {"OPEN_TTV", {"_R80", 2}},
      {"FARC_IDLE", {"_R80", 3}},   {"FARC_RAMPING", {"_R80", 2}}, {"FARC_MINGOV", {"_R80", 2}},
      {"XFER_INIT", {"_R80", 2}},   {"XFER_PARC", {"_R80", 2}},  {"NORMAL_RUN", {"_R80", 2}},
  };
  const std::map<std::string, std::string> delays = {{"RAMPAT100.ZMINUS1_B", "_R20"},
                                                     {"RAMP_CNTRL.ZMINUS1_B", "_R20"}};
  EXPECT_EQ(chartSteps("TTV_START"), steps);
  const DbugHdrEntry* sheet = sheetHeader("TTV_START");
  ASSERT_NE(sheet, nullptr);
  std::map<std::string, std::string> foundDelays;
  for (int r = sheet->first; r <= sheet->last; ++r) {
    const std::string name = _dbug_var[r].name;
    if (name.find(".ZMINUS1") != std::string::npos) foundDelays[name] = _dbug_var[r].rateGroup;
  }
  EXPECT_EQ(foundDelays, delays);
}

// The TTV demand allowed for an HP demand, through the points as tuned, out of order included.
TEST(FullArcGainCurve, DefaultPointsAndPointsMovedApart) {
  const struct {
    float hpAtSecond, x3, hpDemand, ttvDemand;
    bool moved;
    int firstMoved;
  } cases[] = {
      {10, 50, 30, 27.5f, false, 0},  // 5 + 20 x 45 / 40
      {10, 50, 0, 0, false, 0},
      {10, 50, 10, 5, false, 0},
      {10, 50, 50, 50, false, 0},
      {10, 50, 100, 100, false, 0},
      {10, 50, 5, 2.5f, false, 0},
      {10, 100, 100, 100, true, 3},  // the third point moves to 99.999
      {60, 50, 100, 100, true, 2},   // the second point moves to 49.999
  };
  AppHarness app;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.hpAtSecond << " " << c.x3 << " " << c.hpDemand);
    app.setReal(T("HP_MGOVDMD.IN"), c.hpAtSecond);
    app.setReal(T("TTV_GAIN.X_3"), c.x3);
    runPasses(app, kR10, 1);  // the copies of the tunables
    app.setReal("HP_DRIVER.HP_ACT.A_NAME", c.hpDemand);
    app.runPiece(kR10, 46);
    EXPECT_NEAR(app.getReal(T("TTV_GAIN.CURVES_2")), c.ttvDemand, 1e-4f);
    EXPECT_EQ(app.getBool(T("TTV_GAIN.LIMIT_ALM")), c.moved);
    EXPECT_EQ(app.getInt(T("TTV_GAIN.FIRST_X_A")), c.firstMoved);
  }
}

// The 20 ms passes of the HP full-arc ramp at `rate` % a second from `from` until it stands on `to`.
int rampPasses(float rate, float from, float to) { return steppedRampPasses(rate, from, to, 0.02f); }

// A commissioned unit starting automatically: idle 1000 rpm (idle/rated configured), minimum
// governor 2000 rpm, maximum and rated 3600 rpm, 10 rpm/s; the turbine at standstill, the shutdowns cleared and the speed chart ready.
struct FullArcStart : ::testing::Test {
  AppHarness app;
  std::uint32_t savedMaster = VmeMasterController;
  std::vector<std::string> texts;  // the status texts in the order they were shown

  void SetUp() override {
    VmeMasterController = 1;
    commissionGovernorRange(app, 2000.0f, 3600.0f, 3600.0f);
    enterSpeedEntry(app, 2, "OSPD_TRIP", 3960.0f);
    enterSpeedEntry(app, 1, "OST_LIMIT", 4000.0f);
    setStartMode(app, 2);  // the full-arc start needs the automatic start sequence
    app.setReal("IFACE_IN_SPEED.MIN_GOV.A_NAME", 2000.0f);
    app.setReal("IFACE_IN_SPEED.MAX_GOV.A_NAME", 3600.0f);
    app.setReal("CNFG_START.CONFIG_A.IN_1", 1000.0f);
    app.setReal("CNFG_START.CONFIG_A.LIST_1", 1000.0f);
    app.setBool("CNFG_START.CONFIG_B.IN_5", true); app.setBool("CNFG_START.CONFIG_B.LIST_5", true);
    app.setReal("CNFG_START.RATE_MIN_SPD.IN", 10.0f);
    setTurbineSpeed(app, 0.0f);
    runPasses(app, kR10, 250);
    clearShutdowns(app);
    for (int n = 0; n < 50 && !app.getBool("SPDC.A00_STEP.SFC_STEP"); ++n) runPasses(app, kR80, 1);
    ASSERT_TRUE(app.getBool("SPDC.A00_STEP.SFC_STEP"));
    record();
  }
  void TearDown() override { VmeMasterController = savedMaster; }

  void record() {
    const std::string text = app.getText(T("MODE_MSG.B_TO_STR"));
    if (texts.empty() || texts.back() != text) texts.push_back(text);
  }
  // 20 ms passes until `done`, at most `limit`; the status text recorded after each.
  template <typename Done>
  int passesUntil(Done done, int limit) {
    int n = 0;
    while (!done() && n < limit) {
      runPasses(app, kR20, 1);
      record();
      ++n;
    }
    return n;
  }
  // The operator's transfer command from the service tool (it lapses 10 s after it was given).
  void transferCommand(bool on) { serviceWrite(app, "CNFG_TTV", "FARC_CMDS.IN_3", on); }
  int passesUntilStep(const std::string& step, int limit) {
    return passesUntil([&] { return active(app, step); }, limit);
  }
  // Full arc selected and started: the HP ramp opens at 10 %/s, the TTV brings the turbine to idle
  // and holds it there on the gain curve.
  void startToIdle() {
    EXPECT_EQ(app.getText(T("MODE_MSG.B_TO_STR")), "Partial Arc (Normal) Start selected");
    selectFullArc(app, true);
    ASSERT_LT(passesUntilStep("RDY_2_STRT", 100), 100) << "ready: the speed chart at A00, no inhibit, no trip";
    runPasses(app, kR80, 1);  // the status follows the step a pass later
    EXPECT_EQ(app.getInt(T("FARC_SEQ_STEP.I_OUT_1")), 3);

    // The operator's start: the run command's pulse starts the speed chart, which ramps the speed
    // reference to idle; the turbine is far below idle.
    ASSERT_TRUE(serviceStart(app));
    record();
    ASSERT_LT(passesUntil([&] { return app.getReal(T("FARC_HP.RAMP")) > 0.0f; }, 100), 100);
    EXPECT_TRUE(app.getBool(T("FARC_ACTIV.B_NAME")));
    EXPECT_TRUE(app.getBool(T("FARC_HP.MOVING_UP")));
    const float first = app.getReal(T("FARC_HP.RAMP"));
    EXPECT_FLOAT_EQ(first, 0.2f) << "10 %/s, 0.2 % a 20 ms pass";
    const int up = 1 + passesUntil([&] { return app.getBool(T("FARC_HP.P_LIM_2")); }, 1000);
    EXPECT_EQ(up, rampPasses(10.0f, 0.0f, 100.0f)) << "0 to 100 % in 10 s";
    EXPECT_EQ(app.getReal(T("FARC_HPDMD.HSS_BUS")), 100.0f);

    // At 100 % the TTV opens and brings the turbine to idle; once the speed reference stands at
    // idle, its low limit, the gain curve holds the speed.
    ASSERT_LT(passesUntilStep("OPEN_TTV", 50), 50);
    runPasses(app, kR80, 1);
    EXPECT_TRUE(app.getBool(T("GO_MAX_TTV.OR")));
    EXPECT_FALSE(app.getBool(T("FARC_STRT.B_ACTION"))) << "the ramp at 100 % ends the start request";
    setTurbineSpeed(app, 1000.0f);
    ASSERT_LT(passesUntilStep("FARC_IDLE", 10000), 10000);
    EXPECT_TRUE(app.getBool("IFACE_OUT_SPEED.REF_LOW_LMT.B_NAME"));
  }
};

TEST_F(FullArcStart, FromSelectionThroughTheTransferTheTextsInOrderAndTheTenPercentRamps) {
  startToIdle();
  if (HasFatalFailure()) return;

  // A transfer command before the speed has been held for 10 s is ignored.
  transferCommand(true);
  runPasses(app, kR80, 2);
  EXPECT_FALSE(app.getBool(T("GO_F_TO_P.LATCH")));
  transferCommand(false);
  ASSERT_LT(passesUntil([&] { return app.getBool(T("STABL_SPD.DELAY")); }, 1000), 1000);
  transferCommand(true);
  ASSERT_LT(passesUntilStep("XFER_INIT", 20), 20);
  transferCommand(false);
  // Counted from the pass that saw the transfer step, which may be up to a frame into the ramp.
  const int down = passesUntil([&] { return app.getBool(T("FARC_HP.P_LIM_1")); }, 1000);
  EXPECT_NEAR(down, rampPasses(10.0f, 100.0f, 0.0f), 4) << "100 to 0 % in 10 s";
  EXPECT_TRUE(active(app, "XFER_PARC"));

  // 3 s after the ramp closed the transfer is done; 5 s later, with the TTV fully open, the start
  // is complete and the unit ready to load.
  ASSERT_LT(passesUntilStep("NORMAL_RUN", 200), 200);
  EXPECT_FALSE(app.getBool(T("GO_F_TO_P.LATCH")));
  ASSERT_LT(passesUntil([&] { return app.getBool("_ub61.P_LIM_2_RUN.AND"); }, 3000), 3000)
      << "the valve opens fully at the full-arc-done rate";
  ASSERT_LT(passesUntil([&] { return app.getBool(T("RDY_TO_LOAD.LATCH_R")); }, 400), 400);
  runPasses(app, kR80, 1);
  record();
  EXPECT_EQ(app.getInt(T("FARC_SEQ_STEP.I_OUT_1")), 11);

  const std::vector<std::string> expected = {
      "Partial Arc (Normal) Start selected", "Full Arc (on TTV) Start selected",
      "Ready to Start - Full Arc (on TTV)",  "Full Arc Start Initialized",
      "FARC - Opening TTV",                 "Full Arc at Idle Speed",
      "Full to Partial XFER Active",        "XFER complete / Open TTV Full",
      "Partial Arc (Normal) Start selected",
  };
  ASSERT_GE(texts.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + expected.size()), expected);
}

// From idle the operator's rated command ramps the speed reference on: the chart follows it on the
// TTV to minimum governor, where the transfer is taken once the speed has been held; every status
// text shows, in the order of the steps.
TEST_F(FullArcStart, RampedFromIdleToMinimumGovernorTheTransferTakenThereEveryTextInOrder) {
  startToIdle();
  if (HasFatalFailure()) return;

  // The turbine follows the reference as the TTV brings it up.
  const auto followReference = [&] { setTurbineSpeed(app, app.getReal("IFACE_OUT_SPEED.SPD_REF.A_NAME")); };
  // Rated at minimum governor, as a configuration window leaves it.
  app.setReal("CNFG_START.CONFIG_A.IN_2", 2000.0f);
  app.setReal("CNFG_START.CONFIG_A.LIST_2", 2000.0f);
  app.setReal("CNFG_START.IR_RATED_SP.A_NAME", 2000.0f);
  app.setBool("IFACE_IN_START.IR_EN.IN", true);
  ASSERT_LT(passesUntil([&] { followReference(); return active(app, "FARC_RAMPING"); }, 200), 200);
  app.setBool("IFACE_IN_START.IR_EN.IN", false);
  EXPECT_TRUE(app.getBool("SPDC.SPEED_REF.MOVING_UP"));
  // A transfer asked for while the speed ramps waits until the speed has been held at minimum
  // governor for the stable time.
  // The operator gives the command again before each 10 s lapse of it.
  ASSERT_LT(passesUntil([&] { followReference(); transferCommand(true); return active(app, "FARC_MINGOV"); }, 3000), 3000)
      << "1000 rpm at the idle/rated rate of 20 rpm/s: 50 s";
  EXPECT_GE(app.getReal("MPU.TURB_SPD.A_NAME"), 1998.0f) << "at minimum governor - 2";
  EXPECT_FALSE(app.getBool(T("GO_F_TO_P.LATCH")));
  EXPECT_NEAR(passesUntil([&] { transferCommand(true); return active(app, "XFER_INIT"); }, 1000),
              4 * timerPasses(10.0f, 0.08f), 8)
      << "10 s held, in 20 ms passes";
  transferCommand(false);
  ASSERT_LT(passesUntilStep("NORMAL_RUN", 1000), 1000);
  runPasses(app, kR80, 1);
  record();

  const std::vector<std::string> expected = {
      "Partial Arc (Normal) Start selected", "Full Arc (on TTV) Start selected",
      "Ready to Start - Full Arc (on TTV)",  "Full Arc Start Initialized",
      "FARC - Opening TTV",                 "Full Arc at Idle Speed",
      "Full Arc Ramping up Speed",          "Full Arc at MinGov or Rated Speed",
      "Full to Partial XFER Active",        "XFER complete / Open TTV Full",
  };
  EXPECT_EQ(texts, expected);
}

// A trip in any step from RDY_2_STRT on returns the chart to the normal start and closes the HP
// full-arc ramp at once.
TEST_F(FullArcStart, ATripReturnsTheChartAndClosesTheRampAtOnce) {
  selectFullArc(app, true);
  ASSERT_TRUE(serviceStart(app));
  ASSERT_LT(passesUntil([&] { return app.getReal(T("FARC_HP.RAMP")) >= 20.0f; }, 1000), 1000);
  app.setBool("SHUTDOWNS.TUNABLE_TRIP.IN", true);
  ASSERT_LT(passesUntil([&] { return app.getBool(T("SD_VLVS.B_NAME")); }, 20), 20);
  runPasses(app, kR20, 1);
  EXPECT_EQ(app.getReal(T("FARC_HP.RAMP")), 0.0f);
  ASSERT_LT(passesUntilStep("NORMAL_STRT", 20), 20);
  EXPECT_FALSE(app.getBool(T("FARC_STRT.B_ACTION")));
  EXPECT_FALSE(app.getBool(T("RAZ_HP.LATCH_R")));
}

}  // namespace
