// The 80 ms configuration blocks of the CAN networks and the speed probes: network C's reset
// request on a control reset, and the probes' open-wire checks and status flags.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

struct ConfigPieceBlocks : ::testing::Test {
  std::unique_ptr<AppHarness> app = std::make_unique<AppHarness>();
};

// A control reset (the reset sheet's pulse, here from the service tool) asks for a network C reset
// only while the network has a fault: one pulse of 1 s, however long the reset stands; without the
// fault the reset passes on to the 20 ms group alone, for as long as it lasts.
TEST_F(ConfigPieceBlocks, NetworkCIsResetOnlyOnAResetWhileFaulty) {
  runPasses(*app, kR80, 40);  // past the power-up reset pulse
  struct Counts {
    int reset = 0, passedOn = 0, requests = 0;
  };
  const auto resetOnce = [this] {
    Counts c;
    app->setBool("RESET.DEBUG_RST.TRIGGER", true);
    for (int k = 0; k < 30; ++k) {
      runPasses(*app, kR80, 1);
      c.reset += app->getBool("RESET.RESET.B_NAME");
      c.passedOn += app->getBool("CNFG_CAN3.CAN3_RST.OR");
      c.requests += app->getBool("CNFG_CAN3.CAN3_RST_OS.ONE_SHOT");
    }
    app->setBool("RESET.DEBUG_RST.TRIGGER", false);
    runPasses(*app, kR80, 2);
    return c;
  };

  Counts healthy = resetOnce();
  EXPECT_GT(healthy.reset, 0);
  EXPECT_EQ(healthy.passedOn, healthy.reset);
  EXPECT_EQ(healthy.requests, 0);

  HeldValues fault(*app);  // network C's fault as its link supervision would raise it
  fault.hold("CNFG_CAN3.CAN3_FLT.AND", true);
  EXPECT_EQ(resetOnce().requests, timerPasses(1.0f, 0.08f));
  // The forcing input keeps the request off.
  app->setBool("CNFG_CAN3.CAN3_RST_OS.RST", true);
  EXPECT_EQ(resetOnce().requests, 0);
}

TEST_F(ConfigPieceBlocks, ProbeStatusAndOpenWireChecks) {
  struct Case {
    int status;
    int flag;  // the status output set, 0 for none
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{3, 3}, Case{4, 4}, Case{5, 0}}) {
    app->setInt("VORNTARN_IO.TSS_01.MPU_OPENW_STATUS", c.status);
    runPasses(*app, kR80, 1);
    for (int k = 1; k <= 4; ++k)
      EXPECT_EQ(app->getBool("CNFG_SPEED.MPU1_STATUS.OUT_" + std::to_string(k)), k == c.flag) << c.status;
  }

  // The automatic open-wire check runs below the threshold speed, from the threshold up not.
  app->setReal("CNFG_SPEED.OPNCHK1_DIS.IN_2", 5.0f);
  app->setReal("VORNTARN_IO.TSS_01.MONITOR", 4.9f);
  runPasses(*app, kR80, 1);
  EXPECT_TRUE(app->getBool("CNFG_SPEED.AUTOOWF1_R.NOT"));
  app->setReal("VORNTARN_IO.TSS_01.MONITOR", 5.0f);
  runPasses(*app, kR80, 1);
  EXPECT_FALSE(app->getBool("CNFG_SPEED.AUTOOWF1_R.NOT"));
  EXPECT_TRUE(app->getBool("CNFG_SPEED.OPNCHK1_DIS.A_EQUAL"));

  app->setBool("VORNTARN_IO.TSS_01.MPU_OPENW_FAULT", true);
  runPasses(*app, kR80, 1);
  EXPECT_FALSE(app->getBool("CNFG_SPEED.BOTH_FAILED.AND"));
  app->setBool("VORNTARN_IO.TSS_02.MPU_OPENW_FAULT", true);
  runPasses(*app, kR80, 1);
  EXPECT_TRUE(app->getBool("CNFG_SPEED.BOTH_FAILED.AND"));

  // The manual test command holds for 1 s and then clears itself.
  serviceWrite(*app, "CNFG_SPEED", "OPENWIRE1.IN_1");
  EXPECT_EQ(passesWith(*app, kR80, 30, "CNFG_SPEED.OPENWIRE1.OUT_1"), timerPasses(1.0f, 0.08f));
  EXPECT_FALSE(app->getBool("CNFG_SPEED.OPENWIRE1.IN_1"));
}

}  // namespace
