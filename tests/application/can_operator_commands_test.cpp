// The operator's CAN commands: the reset of network A, and the enable, power-up detection and
// initialisation of the remote I/O nodes on network B; and what the control reset clears on the
// remote analog inputs.
#include <gtest/gtest.h>

#include <string>

#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

const std::string kNodes[] = {"ZN_NODE1_AIO", "ZN_NODE2_AIO", "ZN_NODE3_RTD_8C", "ZN_NODE4_BI", "ZN_NODE5_BO"};

struct CanCommands : ::testing::Test {
  AppHarness app;
  void SetUp() override {
    commissionUnit(app);
    runPasses(app, kR160, 40);  // past the power-up reset
  }
  // A control reset from the service tool, over 60 passes of 80 ms: the passes with the control
  // reset, with network A's reset, and with only one of the two.
  struct ResetCount {
    int reset = 0, canReset = 0, mismatched = 0;
  };
  ResetCount controlReset() {
    ResetCount n;
    app.setBool("RESET.DEBUG_RST.TRIGGER", true);
    for (int k = 0; k < 60; ++k) {
      runPasses(app, kR80, 1);
      const bool r = app.getBool("RESET.RESET.B_NAME"), c = app.getBool("CNFG_CAN1.CAN_RST.OR");
      n.reset += r;
      n.canReset += c;
      n.mismatched += r != c;
    }
    app.setBool("RESET.DEBUG_RST.TRIGGER", false);
    return n;
  }
};

// With network A healthy a control reset passes through as it stands: no 2 s hold.
TEST_F(CanCommands, AResetOfAHealthyNetworkPassesThroughWithoutItsHold) {
  ASSERT_FALSE(app.getBool("CNFG_CAN1.CAN1_FAULT.NO"));
  ASSERT_FALSE(app.getBool("CNFG_CAN1.CAN_RST.OR"));
  const ResetCount n = controlReset();
  EXPECT_GT(n.reset, 0);
  EXPECT_EQ(n.canReset, n.reset);
  EXPECT_EQ(n.mismatched, 0);
  EXPECT_FALSE(app.getBool("CNFG_CAN1.RST_CAN.AND"));

  // The transfer-alarm trigger gives a reset of 1 s, once however long it stands.
  app.setBool("CNFG_CAN1.XFERALM_OS.TRIGGER", true);
  EXPECT_EQ(passesWith(app, kR80, 40, "CNFG_CAN1.CAN_RST.OR"), timerPasses(1.0f, 0.08f));
}

// With network A faulted the same reset also holds the network's reset for 2 s from its start, long
// enough for the network's own restart, however short the control reset is.
TEST_F(CanCommands, AResetOfAFaultedNetworkHoldsTheNetworkResetForTwoSeconds) {
  HeldValues fault(app);  // the fault comes from the network's link supervision
  fault.hold("CNFG_CAN1.CAN1_FAULT.NO", true);
  runPasses(app, kR80, 2);
  ASSERT_FALSE(app.getBool("CNFG_CAN1.CAN_RST.OR"));
  const ResetCount n = controlReset();
  ASSERT_GT(n.reset, 0);
  ASSERT_LT(n.reset, timerPasses(2.0f, 0.08f)) << "the control reset alone is shorter than the hold";
  EXPECT_EQ(n.canReset, timerPasses(2.0f, 0.08f));
  EXPECT_EQ(n.mismatched, n.canReset - n.reset) << "the network's reset covers the whole control reset";
}

// Initialise-all asks every node for as long as it stands; each node's pulse lasts 1 s, once.
TEST_F(CanCommands, InitialiseAllAsksEveryNodeAndPulsesEachOnce) {
  app.setBool("CNFG_CAN2.INIT_ALL.IN", true);
  const int pulse = timerPasses(1.0f, 0.08f);
  int held = 0;
  int pulses[4] = {};
  for (int k = 0; k < 3 * pulse; ++k) {
    runPasses(app, kR80, 1);
    bool all = true;
    for (int n = 1; n <= 4; ++n) {
      all = all && app.getBool("CNFG_CAN2.ZN" + std::to_string(n) + "_INIT.OR");
      pulses[n - 1] += app.getBool("CNFG_CAN2.ZN" + std::to_string(n) + "_INIT_OS.ONE_SHOT");
    }
    held += all;
  }
  EXPECT_EQ(held, 3 * pulse);
  for (int n = 0; n < 4; ++n) EXPECT_EQ(pulses[n], pulse) << "node " << n + 1;
  app.setBool("CNFG_CAN2.INIT_ALL.IN", false);
  runPasses(app, kR80, 1);
  for (int n = 1; n <= 4; ++n) EXPECT_FALSE(app.getBool("CNFG_CAN2.ZN" + std::to_string(n) + "_INIT.OR"));

  // A single node's command lasts at most 1 s, then the command clears itself.
  serviceWrite(app, "CNFG_CAN2", "INIT_NODES.IN_2");
  EXPECT_EQ(passesWith(app, kR80, 3 * pulse, "CNFG_CAN2.ZN2_INIT.OR"), pulse);
  EXPECT_FALSE(app.getBool("CNFG_CAN2.INIT_NODES.IN_2"));
  EXPECT_FALSE(app.getBool("CNFG_CAN2.ZN1_INIT.OR"));
}

// Node 1 is wanted by its configuration or by the vibration wizard; nodes 1 and 2 say when not.
TEST_F(CanCommands, NodeEnablesFollowTheirConfiguration) {
  EXPECT_TRUE(app.getBool("CNFG_CAN2.ZN1_NOT_ENBL.NOT"));
  EXPECT_TRUE(app.getBool("CNFG_CAN2.ZN2_NOT_ENBL.NOT"));
  app.setBool("CNFG_CAN2.ZN1_ENA.IN", true);
  app.setBool("CNFG_CAN2.ZN2_ENA.IN", true);
  runPasses(app, kR160, 2);
  EXPECT_TRUE(app.getBool("CNFG_CAN2.ZN1_ENABLED.B_NAME"));
  EXPECT_FALSE(app.getBool("CNFG_CAN2.ZN1_NOT_ENBL.NOT"));
  EXPECT_FALSE(app.getBool("CNFG_CAN2.ZN2_NOT_ENBL.NOT"));
}

// Every node silent with an identity fault on an enabled network means the nodes are powering up,
// but only where the power-up detection is switched on; one active node ends it.
TEST_F(CanCommands, PowerUpIsEveryNodeSilentAndUnidentifiedOnAnEnabledNetwork) {
  HeldValues nodes(app);  // the node blocks belong to the remote I/O network
  for (const std::string& n : kNodes) {
    nodes.hold("CNFG_CAN2." + n + ".ACTIVE", false);
    nodes.hold("CNFG_CAN2." + n + ".ID_FAULT", true);
  }
  app.setBool("CNFG_CAN2.USE_ZN.IN", true);
  runPasses(app, kR160, 2);
  EXPECT_TRUE(app.getBool("CNFG_CAN2.NONE_ACTIV.NOR"));
  EXPECT_FALSE(app.getBool("CNFG_CAN2.ALL_PWRUP.AND")) << "detection off as delivered";
  app.setBool("CNFG_CAN2.ALL_PWRUP.IN_8", true);
  runPasses(app, kR80, 1);
  EXPECT_TRUE(app.getBool("CNFG_CAN2.ALL_PWRUP.AND"));
  nodes.hold("CNFG_CAN2.ZN_NODE4_BI.ACTIVE", true);
  runPasses(app, kR80, 1);
  EXPECT_FALSE(app.getBool("CNFG_CAN2.NONE_ACTIV.NOR"));
  EXPECT_FALSE(app.getBool("CNFG_CAN2.ALL_PWRUP.AND"));
}

// The control reset clears the range latches of all eight remote analog inputs in the same pass.
TEST_F(CanCommands, TheControlResetClearsEveryRemoteAnalogInputLatch) {
  const auto resets = [&] {
    int on = 0;
    for (int k = 1; k <= 8; ++k) on += app.getBool("ANIN_LOGIC.RST_AI0" + std::to_string(k) + ".OR");
    return on;
  };
  ASSERT_EQ(resets(), 0);
  app.setBool("RESET.DEBUG_RST.TRIGGER", true);
  int together = 0, apart = 0;
  for (int k = 0; k < 30; ++k) {
    runPasses(app, kR80, 1);
    const int on = resets();
    together += on == 8;
    apart += on != 0 && on != 8;
  }
  app.setBool("RESET.DEBUG_RST.TRIGGER", false);
  EXPECT_GT(together, 0);
  EXPECT_EQ(apart, 0);
}

}  // namespace
