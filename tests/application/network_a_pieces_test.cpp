// The small pieces that run with network A's block: the backup-fault delay, the actuator units'
// shut-down commands and demand functions, the network-B start permissive, the shut-down copies,
// the actuator network's fault delay, and the speed probes' movement checks.
#include <gtest/gtest.h>

#include <string>

#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

// A unit's demand by its function number; a number outside 1 .. 19 keeps the last demand.
TEST(NetworkAPieces, UnitDemandFollowsItsFunctionNumber) {
  AppHarness app;
  HeldValues held(app);
  for (int k = 1; k <= 10; ++k) held.hold("ACT_MUX.DRVR_SEL.LIST_" + std::to_string(k), 10.0f * k);
  const struct {
    int function;
    float demand;
  } cases[] = {{2, 10}, {1, 0}, {3, 20}, {4, 30}, {19, 10}, {7, 40}, {8, 50}, {9, 60}, {11, 40},
               {12, 70}, {13, 80}, {14, 90}, {15, 100}, {0, 100}, {20, 100}, {6, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.function);
    held.hold("CNFG_RX4.CNFG_FUNC.LIST_1", c.function);
    held.hold("CNFG_RX4.CNFG_FUNC.LIST_4", c.function);
    runPasses(app, kR160, 2);  // the function numbers reach the 10 ms group at a 160 ms frame
    EXPECT_FLOAT_EQ(app.getReal("CNFG_RX4.FUNCT_NODE1.A_MUX_N_1"), c.demand);
    EXPECT_FLOAT_EQ(app.getReal("CNFG_RX4.FUNCT_NODE4.A_MUX_N_1"), c.demand);
  }
}

TEST(NetworkAPieces, ShutDownCommandsAndCopies) {
  AppHarness app;
  HeldValues held(app);
  held.hold("DRVR_SCALE.SDDRV_HP.B_NAME", true);
  held.hold("DRVR_SCALE.SDDRV_LP.B_NAME", false);
  held.hold("SHUTDOWNS.ANY_SD.B_NAME", true);
  app.setBool("CNFG_RX4.CMD_SD_N2.IN_3", true);
  app.setInt("CNFG_RX4.CMD_SD_N3.SEL", 2);
  app.setInt("CNFG_RX4.CMD_SD_N4.SEL", 3);
  runPasses(app, kR10, 1);
  EXPECT_TRUE(app.getBool("CNFG_RX4.CMD_SD_N1.B_MUX_N_1"));
  EXPECT_TRUE(app.getBool("CNFG_RX4.CMD_SD_N2.B_MUX_N_1"));
  EXPECT_FALSE(app.getBool("CNFG_RX4.CMD_SD_N3.B_MUX_N_1"));
  EXPECT_FALSE(app.getBool("CNFG_RX4.CMD_SD_N4.B_MUX_N_1"));
  EXPECT_TRUE(app.getBool("RX4_DATA_N1.SD_ACT.B_NAME"));
  EXPECT_TRUE(app.getBool("CNFG_TTV.SD_CMD.B_NAME"));
  EXPECT_TRUE(app.getBool("CNFG_CAN1.ANY_SD.B_SW"));
  EXPECT_TRUE(app.getBool("CNFG_CAN1.DRVR_SDS.LIST_1"));
  EXPECT_TRUE(app.getBool("CNFG_CAN1.DRVR_SDS.LIST_5"));
  EXPECT_FALSE(app.getBool("CNFG_TTV.CANSD_OK.AND")) << "the CAN shut-down not enabled";
  // The switch fixes the drivers' shut-down signal.
  app.setBool("CNFG_CAN1.ANY_SD.CTRL", true);
  runPasses(app, kR10, 1);
  EXPECT_FALSE(app.getBool("CNFG_CAN1.ANY_SD.B_SW"));
}

// Network B's start permissive waits for the probes' power-up delay and the own node's restart
// pulse.
TEST(NetworkAPieces, NetworkBStartPermissive) {
  AppHarness app;
  HeldValues held(app);
  held.hold("MPU.PWR_UP_DLY.DELAY", true);
  held.hold("CNFG_CAN2.NOT.NOT", true);
  runPasses(app, kR10, 3);
  EXPECT_TRUE(app.getBool("CNFG_CAN2.GO_OPER.AND"));
  held.hold("CNFG_CAN2.NOT.NOT", false);
  runPasses(app, kR20, 2);
  EXPECT_FALSE(app.getBool("CNFG_CAN2.GO_OPER.AND"));
}

// Delays counted in float32 steps of the group's period, as the blocks count them.
TEST(NetworkAPieces, FaultDelays) {
  AppHarness app;
  HeldValues held(app);
  held.hold("CNFG_CAN1.CAN1_FLT.AND", true);
  held.hold("CNFG_CAN1.BKUP_ERR.AND", true);
  EXPECT_EQ(passesWith(app, kR20, timerPasses(3.0f, 0.02f) + 5, "RX4_DATA_N1.NTWFLT.DELAY"), 5);
  EXPECT_TRUE(app.getBool("CNFG_CAN1.CAN_BKUP_FLT.DELAY"));
  held.hold("CNFG_CAN1.CAN1_FLT.AND", false);
  runPasses(app, kR20, 1);
  EXPECT_FALSE(app.getBool("RX4_DATA_N1.NTWFLT.DELAY"));
  EXPECT_EQ(app.getInt("RX4_DATA_N1.NTWFLT.R_TIME"), 0);
  // The backup fault also waits 1 s to clear.
  held.hold("CNFG_CAN1.BKUP_ERR.AND", false);
  EXPECT_EQ(passesWith(app, kR10, timerPasses(1.0f, 0.01f) + 5, "CNFG_CAN1.CAN_BKUP_FLT.DELAY"),
            timerPasses(1.0f, 0.01f));
}

// A proximity probe below its minimum speed that sees no tooth for DLY_TIME reads zero speed; so
// does one that, once it was slow without a tooth, then sees a tooth on every pass.
TEST(NetworkAPieces, ProbeMovementChecks) {
  const struct {
    const char* what;
    bool toothEveryPass;
  } cases[] = {{"no tooth", false}, {"a tooth every pass", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AppHarness app;
    HeldValues held(app);
    app.setReal("CNFG_SPEED.TOOTH1_OFF.DLY_TIME", 30.0f);
    app.setReal("CNFG_SPEED.TOOTH1_ON.DLY_TIME", 30.0f);
    held.hold("CNFG_SPEED.SPD1_PROX.B_NAME", true);
    held.hold("CNFG_SPEED.NOT_FLT1.NOT", true);
    held.hold("VORNTARN_IO.TSS_01.MIN_SPEED", true);
    held.hold("VORNTARN_IO.TSS_01.TOOTH_DET", false);
    runPasses(app, kR10, 2);
    EXPECT_TRUE(app.getBool("CNFG_SPEED.T1_SLOW.LATCH_R"));
    held.hold("VORNTARN_IO.TSS_01.TOOTH_DET", c.toothEveryPass);
    // The delay shows once its count has reached the time, in the pass after; without a tooth it
    // has counted since the first pass.
    const int due = timerPasses(30.0f, 0.01f) - (c.toothEveryPass ? 0 : 2);
    runPasses(app, kR10, due);
    EXPECT_FALSE(app.getBool("CNFG_SPEED.SPEED_ZERO1.B_NAME"));
    runPasses(app, kR10, 1);
    EXPECT_TRUE(app.getBool("CNFG_SPEED.NO_MOVE1.OR"));
    EXPECT_TRUE(app.getBool("CNFG_SPEED.SPEED_ZERO1.B_NAME"));
    // Above the minimum speed the latch clears and the checks stop.
    held.hold("VORNTARN_IO.TSS_01.MIN_SPEED", false);
    runPasses(app, kR10, 1);
    EXPECT_FALSE(app.getBool("CNFG_SPEED.T1_SLOW.LATCH_R"));
    EXPECT_FALSE(app.getBool("CNFG_SPEED.SPEED_ZERO1.B_NAME"));
  }
}

TEST(NetworkAPieces, ProbeSettingsAtTheirStartValues) {
  AppHarness app;
  runPasses(app, kR160, 2);
  EXPECT_TRUE(app.getBool("CNFG_SPEED.SPD1_MPU.B_NAME"));
  EXPECT_TRUE(app.getBool("CNFG_SPEED.SPD2_MPU.B_NAME"));
  EXPECT_EQ(app.getText("CNFG_SPEED.SPD1_TAG.S_NAME"), "SPD01 Input Signal");
  EXPECT_EQ(app.getText("CNFG_SPEED.SPD2_TAG.S_NAME"), "SPD02 Input Signal");
  EXPECT_FLOAT_EQ(app.getReal("CNFG_SPEED.RATED_MULT1.MULTIPLY"),
                  app.getReal("CNFG_SETPT.RATED.A_NAME") * 1.28f);
  EXPECT_FALSE(app.getBool("CNFG_RX4.ENA_RX4_CAN.B_NAME"));
}

}  // namespace
