// The 40 ms piece that follows the speed reference: the auxiliary optimiser's move limits, taken
// from the terms as they stood when the optimiser came on, and the zero-speed check.
//
// Only that piece runs, with the movers exchanging its group's values with every other group, so
// each case shows exactly the inputs it sets.
#include <gtest/gtest.h>

#include <string>

#include "data/appcode.h"
#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

constexpr int kPiece = 11;

void runPiece40(AppHarness& app) {
  for (int g = kR10; g < kR40; ++g) _rg_movers[g][kR40]();
  for (int g = kR80; g <= kR160; ++g) _rg_movers[kR40][g]();
  app.runPiece(kR40, kPiece);
}

TEST(AuxMoveLimits, TakenFromTheTermsAtTheOptimisersStartAndHeldWhileItRuns) {
  AppHarness app;
  const std::string a = "AUX_CTRL.";
  app.setReal("IFACE_IN_AUX.OPID_PRC_MV.A_NAME", 5.0f);
  app.setReal("IFACE_IN_AUX.OPID_DRP_MV.A_NAME", 10.0f);
  auto terms = [&](float process, float droop) {
    app.setReal(a + "PROC_MULT.MULTIPLY", process);
    app.setReal(a + "DROOP_MULT.MULTIPLY", droop);
  };
  auto optimiser = [&](bool on) { app.setBool(a + "ENA_OPTI.B_ACTION", on); };
  terms(200.0f, 40.0f);
  runPiece40(app);
  EXPECT_FLOAT_EQ(app.getReal(a + "PRC_MV_LMT.MULTIPLY"), 0.0f) << "nothing sampled before the optimiser runs";

  optimiser(true);
  runPiece40(app);
  EXPECT_FLOAT_EQ(app.getReal(a + "PRC_MV_LMT.MULTIPLY"), 10.0f) << "5 % of 200";
  EXPECT_FLOAT_EQ(app.getReal(a + "DRP_MV_LMT.MULTIPLY"), 4.0f) << "10 % of 40";
  terms(400.0f, 80.0f);
  runPiece40(app);
  EXPECT_FLOAT_EQ(app.getReal(a + "PRC_MV_LMT.MULTIPLY"), 10.0f) << "held while the optimiser runs";

  optimiser(false);
  runPiece40(app);
  optimiser(true);
  runPiece40(app);
  EXPECT_FLOAT_EQ(app.getReal(a + "PRC_MV_LMT.MULTIPLY"), 20.0f) << "sampled anew at the next start";
  EXPECT_FLOAT_EQ(app.getReal(a + "DRP_MV_LMT.MULTIPLY"), 8.0f);
}

TEST(ZeroSpeed, TheUsedProbesAgreeWhileTheCheckIsOnAndNotBothHaveFailed) {
  AppHarness app;
  const std::string s = "CNFG_SPEED.";
  struct Case {
    bool zero1, probe2Used, zero2, bothFailed, checkOn, expected;
  } cases[] = {
      {true, false, false, false, true, true},   // without a second probe the first decides
      {false, false, true, false, true, false},
      {true, true, false, false, true, false},   // a used second probe must agree
      {true, true, true, false, true, true},
      {true, true, true, true, true, false},     // both probes failed: no standstill to tell
      {true, false, false, false, false, false}, // the check switched off
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.zero1 << c.probe2Used << c.zero2 << c.bothFailed << c.checkOn);
    app.setBool(s + "SPEED_ZERO1.B_NAME", c.zero1);
    app.setBool(s + "SPD2_USED.B_NAME", c.probe2Used);
    app.setBool(s + "SPEED_ZERO2.B_NAME", c.zero2);
    app.setBool("SHUTDOWNS.SD_04.B_ALARM", c.bothFailed);
    app.setBool(s + "ENA_ZERO_CHK.IN", c.checkOn);
    runPiece40(app);
    EXPECT_EQ(app.getBool(s + "ZERO_SPEED.AND"), c.expected);
  }
}

}  // namespace
