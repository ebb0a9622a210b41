// The newer block types wired on sheets, run through the generated pieces.
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>

#include "executive/runwords.h"
#include "tests/support/harness.h"

namespace {

constexpr int kR10 = 0, kR20 = 1, kR40 = 2, kR160 = 4;

TEST(BlockTypeSheets, SwitchesPacksAndUnpacks) {
  AppHarness app;
  app.runPass(kR10);
  EXPECT_TRUE(app.getBool("ROUTES.TRIP_ROUTE.NC"));
  EXPECT_FALSE(app.getBool("ROUTES.TRIP_ROUTE.NO"));
  EXPECT_EQ(app.getReal("ROUTES.DROOP_ROUTE.NC"), 5.0f);
  EXPECT_EQ(app.getReal("ROUTES.DROOP_ROUTE.NO"), 0.0f);
  EXPECT_EQ(app.getReal("ROUTES.SWAP.NO"), -1.0f);
  EXPECT_EQ(app.getReal("ROUTES.PACK.OUT_1"), 6.0f);  // NC (2) and the constant (4)
  EXPECT_TRUE(app.getBool("ROUTES.STATE_FLAGS.OUT_6"));
  EXPECT_FALSE(app.getBool("ROUTES.STATE_FLAGS.OUT_5"));
  // 5 = bits 0 and 2: least significant first, and most significant first.
  EXPECT_TRUE(app.getBool("ROUTES.ALARMS.OUT_1_1") && app.getBool("ROUTES.ALARMS.OUT_3_1"));
  EXPECT_TRUE(app.getBool("ROUTES.STATUS.OUT_16_1") && app.getBool("ROUTES.STATUS.OUT_14_1"));
  EXPECT_FALSE(app.getBool("ROUTES.STATUS.OUT_1_1"));
  EXPECT_EQ(app.getInt("ROUTES.CMD_BIT1.I_OUT"), 34);  // NC (2) and the constant bit 5 (32)
  // 421 = 0x1A5: the byte 0xA5, bits 0, 2, 5 and 7.
  const bool statusBits[] = {true, false, true, false, false, true, false, true};
  for (int k = 1; k <= 8; ++k)
    EXPECT_EQ(app.getBool("ROUTES.CAN_STAT.B_OUT_" + std::to_string(k)), statusBits[k - 1]) << "B_OUT_" << k;

  app.setBool("ROUTES.CTRL.IN", true);
  app.setBool("ROUTES.CMD_BIT1.B_IN_3", true);
  app.setInt("ROUTES.STATUS_WORD.IN", -256);  // 0xFFFFFF00: nothing in the low byte
  app.setReal("ROUTES.LEVEL.IN", -40000.0f);  // below -32768: no flag
  app.runPass(kR10);
  EXPECT_FALSE(app.getBool("ROUTES.TRIP_ROUTE.NC"));
  EXPECT_TRUE(app.getBool("ROUTES.TRIP_ROUTE.NO"));
  EXPECT_EQ(app.getReal("ROUTES.DROOP_ROUTE.NO"), -40000.0f);
  EXPECT_EQ(app.getReal("ROUTES.SWAP.NC"), -1.0f);
  EXPECT_EQ(app.getReal("ROUTES.PACK.OUT_1"), 5.0f);
  EXPECT_TRUE(app.getBool("ROUTES.STATE_FLAGS.OUT_5"));
  EXPECT_FALSE(app.getBool("ROUTES.STATE_FLAGS.OUT_6"));
  EXPECT_FALSE(app.getBool("ROUTES.ALARMS.OUT_3_1"));
  EXPECT_FALSE(app.getBool("ROUTES.STATUS.OUT_16_1"));
  EXPECT_EQ(app.getInt("ROUTES.CMD_BIT1.I_OUT"), 37);  // CTRL (1), the tunable bit 2 (4) and 32
  for (int k = 1; k <= 8; ++k) EXPECT_FALSE(app.getBool("ROUTES.CAN_STAT.B_OUT_" + std::to_string(k))) << "B_OUT_" << k;
}

// RATE 100000 per second at 10 ms: a return step of 1000.
TEST(BlockTypeSheets, ForcingAndItsReturn) {
  AppHarness app;
  app.setReal("ROUTES.LEVEL.IN", 2500.0f);
  app.setReal("ROUTES.FORCE.FRC_VAL", 20.0f);
  app.setBool("ROUTES.FORCE_ENA.IN", true);
  app.runPass(kR10);
  EXPECT_EQ(app.getReal("ROUTES.FORCE.AO_FORCE"), 20.0f);
  EXPECT_TRUE(app.getBool("ROUTES.FORCE.FRC"));
  EXPECT_TRUE(app.getBool("ROUTES.SD_CHANNEL.FRC"));
  EXPECT_FALSE(app.getBool("ROUTES.SD_CHANNEL.BO_FORCE"));  // preset to the unforced 0
  app.setBool("ROUTES.SD_CHANNEL.TUNE", true);
  app.runPass(kR10);
  EXPECT_TRUE(app.getBool("ROUTES.SD_CHANNEL.BO_FORCE"));

  app.setBool("ROUTES.FORCE_ENA.IN", false);
  const float expected[] = {1020.0f, 2020.0f, 2500.0f};
  for (float e : expected) {
    app.runPass(kR10);
    EXPECT_EQ(app.getReal("ROUTES.FORCE.AO_FORCE"), e);
  }
  EXPECT_FALSE(app.getBool("ROUTES.FORCE.FRC"));
  EXPECT_FALSE(app.getBool("ROUTES.SD_CHANNEL.BO_FORCE"));
}

TEST(BlockTypeSheets, SpeedProbesCompared) {
  AppHarness app;
  app.setReal("SPEED.PROBE_2.IN", 1005.0f);
  app.runPass(kR40);
  EXPECT_EQ(app.getReal("SPEED.SPEED_DIFF_CALC.A_2_RM"), 1005.0f);
  EXPECT_EQ(app.getReal("SPEED.SPEED_DIFF_CALC.SPREAD"), 5.0f);
  app.setReal("SPEED.PROBE_2.IN", 2000.0f);
  for (int k = 0; k < 3; ++k) app.runPass(kR40);  // 80 ms beyond the deviation
  EXPECT_TRUE(app.getBool("SPEED.SPEED_DIFF_CALC.MAXDIFF_AL"));
  app.setReal("SPEED.PROBE_1.IN", std::numeric_limits<float>::quiet_NaN());
  app.runPass(kR40);
  EXPECT_EQ(app.getReal("SPEED.SPEED_DIFF_CALC.A_2_RM"), 2000.0f);  // the bad probe is left out
  EXPECT_EQ(app.getReal("SPEED.SPEED_DIFF_CALC.SPREAD"), 0.0f);
}

TEST(BlockTypeSheets, PortSupervisionWhileInCharge) {
  const std::uint32_t saved = VmeMasterController;
  VmeMasterController = 1;
  AppHarness app;
  app.runPass(kR20);
  EXPECT_FALSE(app.getBool("CAN.P_STAT.LNK_ALM"));
  EXPECT_TRUE(app.getBool("CAN.P_STAT.BKUP_ERR"));
  app.runPass(kR20);
  EXPECT_TRUE(app.getBool("CAN.P_STAT.LNK_ALM"));
  EXPECT_FALSE(app.getBool("CAN.P_STAT.LNK_ERR"));
  app.runPass(kR20);
  app.runPass(kR20);
  EXPECT_TRUE(app.getBool("CAN.P_STAT.LNK_ERR"));
  VmeMasterController = saved;
}

// Custom function blocks inside their user blocks, fed through the instances' pins and their own
// constants. Instances by name: CHECKS.DUP _ub1, CHECKS.KB7_UB _ub2, CHECKS.MAP _ub3,
// CHECKS.VLV _ub4, CLVN_VIB.WIZ_VIB_ENA _ub5.
TEST(BlockTypeSheets, CustomFunctionBlocksInUserBlocks) {
  AppHarness app;
  app.runPass(kR160);
  EXPECT_TRUE(app.getBool("_ub5._C_FUNC.B_OUT_1"));
  EXPECT_TRUE(app.getBool("_ub5._C_FUNC.B_OUT_2"));
  EXPECT_TRUE(app.getBool("_ub5._C_FUNC.B_OUT_3"));   // channel 2: within the count of 2
  EXPECT_FALSE(app.getBool("_ub5._C_FUNC.B_OUT_4"));  // channel 3: beyond it, B_IN_2 (0)
  EXPECT_EQ(app.getInt("_ub5._C_FUNC.I_OUT_1"), 0);
  app.setInt("_ub5._C_FUNC.I_IN_1", 8);
  app.runPass(kR160);
  EXPECT_TRUE(app.getBool("_ub5._C_FUNC.B_OUT_9"));
}

TEST(BlockTypeSheets, EveryCustomFunctionBodyRunsFromASheet) {
  AppHarness app;
  app.runPass(kR20);
  EXPECT_EQ(app.getInt("_ub2._C_FUNC.I_OUT_12"), 1200);  // message 16: bytes 1-2 and 3-6
  EXPECT_EQ(app.getInt("_ub2._C_FUNC.I_OUT_13"), 3456);
  app.setBool("_ub2._C_FUNC.B_IN_1", true);  // the link timed out: every routed output cleared
  app.runPass(kR20);
  EXPECT_EQ(app.getInt("_ub2._C_FUNC.I_OUT_12"), 0);

  app.runPass(kR160);
  // Members 2 and 4 share the value 3; member 5 holds the ignored value 1.
  EXPECT_EQ(app.getInt("_ub1._C_FUNC.I_OUT_3"), 2);
  EXPECT_TRUE(app.getBool("_ub1._C_FUNC.B_OUT_5"));
  EXPECT_EQ(app.getInt("_ub1._C_FUNC.I_OUT_2"), 1);
  EXPECT_FALSE(app.getBool("_ub1._C_FUNC.B_OUT_6"));
  // Mode 1 of the map K = 1 .. 6: A4 = K4 - K1 K5 / K2, A5 = K5 / K2; mode 5 fixed.
  EXPECT_EQ(app.getReal("_ub3._C_FUNC.A_OUT_4"), 1.5f);
  EXPECT_EQ(app.getReal("_ub3._C_FUNC.A_OUT_5"), 2.5f);
  EXPECT_EQ(app.getReal("_ub3._C_FUNC.A_OUT_25"), 1.0f);
  for (const char* ub : {"_ub1", "_ub3", "_ub4"}) {
    EXPECT_TRUE(app.getBool(std::string(ub) + "._C_FUNC.B_OUT_1")) << ub;
    EXPECT_EQ(app.getInt(std::string(ub) + "._C_FUNC.I_OUT_1"), 0) << ub;
  }
}

// Each body's name word (hidden, so found among the blocks' own texts) holds its instance's name
// as the placing sheet names it once the start values are loaded.
TEST(BlockTypeSheets, EachBodyKnowsItsInstancesName) {
  AppHarness app;
  std::set<std::string> texts;
  for (int k = 0; k < _num_own[4]; ++k) texts.insert(_own_c[k]);
  for (const char* name : {"CHECKS.DUP", "CHECKS.KB7_UB", "CHECKS.MAP", "CHECKS.VLV", "CLVN_VIB.WIZ_VIB_ENA"})
    EXPECT_TRUE(texts.contains(name)) << name;
}

}  // namespace
