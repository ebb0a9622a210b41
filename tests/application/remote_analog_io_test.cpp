// The analog inputs and outputs of the two remote analog nodes on network B (sheets ZN1_AIO and
// ZN2_AIO) with their hardware blocks, run through the harness in virtual time. The node
// supervision is not built yet: the tests write the channel words the 20 ms unpacking fills, the
// node's ACTIVE and NODE_FLT signals and its communication-lost flag directly.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "blocks/deviceblocks.h"
#include "canopen/remoteanalog.h"
#include "data/appcode.h"
#include "data/iolock.h"
#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

// A device block's hidden word on its sheet.
std::int32_t* hiddenInt(const std::string& sheet, const std::string& blockField) {
  for (int k = 0; k < numHiddenWord; ++k)
    if (sheet == _hidden_word[k].sheet && blockField == _hidden_word[k].name)
      return static_cast<std::int32_t*>(_hidden_word[k].address);
  ADD_FAILURE() << "no hidden word " << sheet << "." << blockField;
  static std::int32_t scratch = 0;
  return &scratch;
}

// What the first event of node 1 has compared once the piece that starts it has run, ahead of
// the piece that holds its second level and latches.
AppHarness* probed = nullptr;
bool level1AfterFirstPiece = false;
bool level2AfterFirstPiece = false;
void probeFirstEventPiece(int group, int piece) {
  if (group != kR20 || piece != 18 || probed == nullptr) return;
  level1AfterFirstPiece = probed->getBool("_ub70.ALM_LVL1.A_COMPARE");
  level2AfterFirstPiece = probed->getBool("_ub70.ALM_LVL2.A_COMPARE");
}

struct RemoteAnalog : ::testing::Test {
  InCharge inCharge;  // the channels' filters advance only in the controller in charge
  bool registered = RegisterRemoteAnalogBlocks();  // before the harness starts the blocks
  AppHarness app;

  void SetUp() override {
    ASSERT_TRUE(registered);
    for (int node = 0; node < kNetworkBNodes; ++node) *_netb_nodes[node].commLost = 0;
  }
  // The gains, offsets and ranges are 160 ms values: the 20 ms group has them from the first
  // frame boundary on.
  void settle() { runPasses(app, kR160, 2); }
  // The other tests of the program run the node blocks as nothing, with the words left at 0.
  void TearDown() override {
    ClearDeviceBlocks();
    for (RemoteNodeWords& w : _netb_nodes)
      for (std::int32_t* channel : w.channel) *channel = 0;
    for (int node = 0; node < kNetworkBNodes; ++node) *_netb_nodes[node].commLost = 0;
    _SYS_INFO_C_PWD = 0;
  }
  static void word(int node, int index, std::int32_t raw) { *_netb_nodes[node - 1].channel[index] = raw; }
  void nodeUp(int node, bool active) {
    app.setBool("CNFG_CAN2.ZN_NODE" + std::to_string(node) + "_AIO.ACTIVE", active);
  }
  static std::string event(int node, int chan) {
    return instanceSheet("ZN" + std::to_string(node) + "_AIO.AI_" + std::to_string(chan) + "_EVENT") + ".";
  }
  // A generic input: in use without a function, so its value and fault are those of its word.
  void generic(int node, int chan) {
    app.setBool(instanceSheet("ZN" + std::to_string(node) + "_AIO.CNFG_AI_" + std::to_string(chan)) + ".GENERIC_INPUT.IN", true);
  }
  // A control reset past the power-up one, to clear the limit latches the inputs took before their
  // gains came.
  void controlReset() {
    runPasses(app, kR80, 40);
    app.setBool("RESET.DEBUG_RST.TRIGGER", true);
    runPasses(app, kR80, 20);
    app.setBool("RESET.DEBUG_RST.TRIGGER", false);
    runPasses(app, kR80, 2);
  }
  // The ranges are taken in a remote configuration window, at its next sample.
  void configurationWindow() {
    holdConfigWindow(app, false);
    app.setBool("CNFG_CAN2.CNFG_LIVE.IN", true);
    runPasses(app, kR160, 4);
    app.setBool("CNFG_CAN2.CNFG_LIVE.IN", false);
    runPasses(app, kR160, 2);
  }
  // Level 2 of an event in use above the enable speed; the 20 ms passes until `output` latches.
  int passesUntilLevel2(const std::string& ev, const std::string& output, bool trip, const std::string& summary) {
    app.setBool(ev + "USE_SP2.IN", true);
    app.setBool(ev + "TRIP_SP2.IN", trip);
    int passes = 0;
    while (!app.getBool(ev + output) && passes < 150) {
      runPasses(app, kR20, 1);
      ++passes;
      EXPECT_FALSE(app.getBool(summary)) << "pass " << passes;
    }
    return passes;
  }
};

// The remote channels and their events keep the numbers the service tool and the data logs know
// them by: the events ahead of each node's channels.
TEST(RemoteAnalogInstances, EventsThenInputsThenOutputsOfEachNode) {
  for (int node = 1; node <= 2; ++node) {
    const std::string sheet = "ZN" + std::to_string(node) + "_AIO.";
    const int first = node == 1 ? 78 : 96;
    for (int k = 1; k <= 8; ++k) {
      EXPECT_EQ(instanceSheet(sheet + "AI_" + std::to_string(k) + "_EVENT"), "_ub" + std::to_string(first - 9 + k));
      EXPECT_EQ(instanceSheet(sheet + "CNFG_AI_" + std::to_string(k)), "_ub" + std::to_string(first + k - 1));
    }
    for (int k = 1; k <= 2; ++k)
      EXPECT_EQ(instanceSheet(sheet + "CNFG_AO_" + std::to_string(k)), "_ub" + std::to_string(first + 7 + k));
  }
}

// The channel word: bit 15 the node's fault, bits 14..0 the current in 1/1024 mA, corrected,
// scaled onto the range and listed by position for the selector.
TEST_F(RemoteAnalog, ChannelWordsGiveCurrentFaultAndPercent) {
  nodeUp(1, true);
  nodeUp(2, true);
  settle();
  struct Case {
    int node, chan, position;
    std::int32_t raw;
    bool fault;
    float mA, percent;
  } cases[] = {
      {1, 1, 1, 0x9000, true, 4.0f, 0.0f},
      {1, 1, 1, 0x5000, false, 20.0f, 100.0f},
      {1, 8, 8, 0x3000, false, 12.0f, 50.0f},
      {2, 1, 9, 0x8000 | 4096, true, 4.0f, 0.0f},
      {2, 8, 16, 0x0800, false, 2.0f, -12.5f},
  };
  for (const Case& c : cases) {
    const std::string sheet = "ZN" + std::to_string(c.node) + "_AIO";
    const std::string hw = sheet + ".AI_" + std::to_string(c.chan) + ".";
    const std::string ub = instanceSheet(sheet + ".CNFG_AI_" + std::to_string(c.chan)) + ".";
    word(c.node, c.chan - 1, c.raw);
    runPasses(app, kR20, 3);
    EXPECT_EQ(app.getBool(hw + "FAULT"), c.fault) << hw << c.raw;
    EXPECT_EQ(app.getReal(hw + "ZN_AI"), c.mA) << hw << c.raw;
    EXPECT_EQ(app.getReal(ub + "SCALED.A_OUT_3"), c.percent) << hw << c.raw;
    EXPECT_EQ(app.getReal(ub + "SCALED.A_OUT_1"), c.percent) << "range 0 .. 100";
    EXPECT_EQ(app.getReal("CLVN_OUTS.ZN_AINS.LIST_" + std::to_string(c.position)), app.getReal(ub + "VALUE.A_NAME"));
  }
}

// A node not active faults its channels only after the five start passes; a lost node blanks
// them at once; a node fault leaves the value.
TEST_F(RemoteAnalog, NodeStateFaultsTheChannels) {
  nodeUp(2, true);
  const std::string hw = "ZN1_AIO.AI_3.";
  word(1, 2, 0x3000);
  for (int pass = 1; pass <= 5; ++pass) {
    runPasses(app, kR20, 1);
    EXPECT_FALSE(app.getBool(hw + "FAULT")) << pass;
  }
  runPasses(app, kR20, 1);
  EXPECT_TRUE(app.getBool(hw + "FAULT"));
  settle();
  EXPECT_EQ(app.getReal(hw + "ZN_AI"), 0.0f);

  nodeUp(1, true);
  runPasses(app, kR20, 1);
  EXPECT_FALSE(app.getBool(hw + "FAULT"));
  EXPECT_EQ(app.getReal(hw + "ZN_AI"), 12.0f);

  *_netb_nodes[0].commLost = 1;
  runPasses(app, kR20, 1);
  EXPECT_TRUE(app.getBool(hw + "FAULT"));
  EXPECT_EQ(app.getReal(hw + "ZN_AI"), 0.0f);
  EXPECT_FALSE(app.getBool("ZN2_AIO.AI_3.FAULT")) << "only the lost node's channels";

  *_netb_nodes[0].commLost = 0;
  app.setBool("CNFG_CAN2.ZN_NODE1_AIO.NODE_FLT", true);
  runPasses(app, kR20, 1);
  EXPECT_TRUE(app.getBool(hw + "FAULT"));
  EXPECT_EQ(app.getReal(hw + "ZN_AI"), 12.0f);
}

// The latches count their delay in 20 ms passes and clear only on a reset with the limit no longer
// passed; the low one is not armed on a channel not in use.
TEST_F(RemoteAnalog, LimitLatchesAfterTheirDelay) {
  nodeUp(1, true);
  runPasses(app, kR80, 40);  // past the power-up reset
  const std::string hw = "ZN1_AIO.AI_2.";
  app.setReal(hw + "LATCH_DLY", 100.0f);
  word(1, 1, 23 * 1024);
  int passes = 0;
  while (!app.getBool(hw + "HI_LATCH") && passes < 20) {
    runPasses(app, kR20, 1);
    ++passes;
  }
  EXPECT_EQ(passes, 6) << "0, 20, 40, 60, 80, then 100 >= 100";
  EXPECT_TRUE(app.getBool(hw + "LATCH_OR"));

  ASSERT_TRUE(app.getBool(pinVariable("ZN1_AIO.CNFG_AI_2.CH_DSBL_OUT"))) << "function 1 and not generic";
  word(1, 1, 0);
  runPasses(app, kR20, 10);
  EXPECT_TRUE(app.getBool(hw + "HI_LATCH")) << "only the reset clears a latch";
  app.setBool("RESET.AT_RST.IN", true);
  for (int n = 0; n < 10 && !app.getBool("RESET.RESET.B_NAME"); ++n) runPasses(app, kR80, 1);
  app.setBool("RESET.AT_RST.IN", false);
  int resets = 0;
  for (int n = 0; n < 40; ++n) {
    runPasses(app, kR20, 1);
    resets += app.getBool("ANIN_LOGIC.RST_AI01.OR") ? 1 : 0;
  }
  ASSERT_GT(resets, 0);
  EXPECT_FALSE(app.getBool(hw + "HI_LATCH"));
  EXPECT_FALSE(app.getBool(hw + "LO_LATCH")) << "0 mA on a channel not in use";
}

// The function in force follows the entry only while the remote configuration is open, at the
// next sample: at most three 160 ms passes, and the list position with it.
TEST_F(RemoteAnalog, FunctionIsTakenInTheConfigurationWindow) {
  holdConfigWindow(app, false);
  runPasses(app, kR160, 2);
  const std::string ub = instanceSheet("ZN1_AIO.CNFG_AI_1") + ".";
  app.setInt(pinVariable("ZN1_AIO.CNFG_AI_1.FUNCT_C"), 12);
  runPasses(app, kR160, 4);
  EXPECT_EQ(app.getInt(ub + "FORCE_NOT_CONFIG.I_SW"), 1) << "window closed";

  app.setBool("CNFG_CAN2.CNFG_LIVE.IN", true);
  int passes = 0;
  while (app.getInt(ub + "FORCE_NOT_CONFIG.I_SW") != 12 && passes < 10) {
    runPasses(app, kR160, 1);
    ++passes;
  }
  EXPECT_LE(passes, 3);
  EXPECT_EQ(app.getInt("CLVN_OUTS.ZN_AI_FUNCT.LIST_1"), 12);
  EXPECT_EQ(app.getText(ub + "FUN_STRG_S_SW.S_SW"), "Inlet Pressure Input");
  EXPECT_TRUE(app.getBool(ub + "MASK_ON.OR")) << "a controller's input is always spike-masked";
}

// A forced output: the current as a word of 1/1024 mA, the readback check one exchange late, and
// the word zeroed by the output lock in the same pass.
TEST_F(RemoteAnalog, ForcedOutputWordReadbackAndLock) {
  nodeUp(1, true);
  holdConfigWindow(app, false);
  const std::string ub = instanceSheet("ZN1_AIO.CNFG_AO_1");
  std::int32_t& out = *hiddenInt("ZN1_AIO", "AO_1.OUT_WORD");
  app.setBool(ub + ".FORCE_EN.IN", true);
  runPasses(app, kR160, 2);
  ASSERT_TRUE(app.getBool(ub + ".FRC_ENBL.LATCH_R"));
  app.setReal(ub + ".ENTR_SETPT.TUNE", 12.0f);
  app.setReal("CNFG_AO.AO_FORCE_RATE.TUNE", 25.0f);
  runPasses(app, kR160, 1);
  serviceWrite(app, ub, "COMMANDS.IN_5", true);
  for (int n = 0; n < 40 && app.getReal(ub + ".FORCE_SETPT.RAMP") != 12.0f; ++n) {
    word(1, 8, out);  // the node answers what it is told
    runPasses(app, kR160, 1);
  }
  ASSERT_EQ(app.getReal(ub + ".FORCE_SETPT.RAMP"), 12.0f);
  runPasses(app, kR160, 2);
  word(1, 8, out);
  runPasses(app, kR20, 2);
  EXPECT_EQ(app.getReal(ub + ".MA_SIGNAL.A_NAME"), 12.0f);
  EXPECT_EQ(app.getReal("ZN1_AIO.AO_1.DISPLAY"), 12.0f);
  EXPECT_EQ(out, 0x3000);
  EXPECT_EQ(app.getReal("ZN1_AIO.AO_1.RDBK_MA"), 12.0f);
  EXPECT_FALSE(app.getBool("ZN1_AIO.AO_1.FAULT"));

  word(1, 8, 0);
  int passes = 0;
  while (!app.getBool("ZN1_AIO.AO_1.FAULT") && passes < 20) {
    runPasses(app, kR20, 1);
    ++passes;
  }
  EXPECT_EQ(passes, 6) << "more than five passes low";

  _SYS_INFO_C_PWD = 1;
  runPasses(app, kR20, 1);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(app.getReal("ZN1_AIO.AO_1.DISPLAY"), 0.0f);
  EXPECT_EQ(app.getReal(ub + ".MA_SIGNAL.A_NAME"), 12.0f) << "the channel still forces";
}

// Each event watches its own channel: its value, its fault and the top of its range, with the texts
// that name node and input. The even inputs have their range given the other way round (a
// reverse-acting transmitter, the top at 4 mA): the ceiling is still the range's top.
TEST_F(RemoteAnalog, EachEventWatchesItsOwnChannel) {
  nodeUp(1, true);
  nodeUp(2, true);
  for (int node = 1; node <= 2; ++node)
    for (int chan = 1; chan <= 8; ++chan) {
      const int k = chan + 8 * (node - 1);
      generic(node, chan);
      word(node, chan - 1, (chan == 3 ? 0x8000 : 0) | (5 * 1024 + 512 * k));
      const std::string channel = instanceSheet("ZN" + std::to_string(node) + "_AIO.CNFG_AI_" + std::to_string(chan));
      const bool reversed = chan % 2 == 0;
      app.setReal(channel + ".RANGE_HI.IN", reversed ? 0.0f : 100.0f + static_cast<float>(k));
      app.setReal(channel + ".RANGE_LO.IN", reversed ? 100.0f + static_cast<float>(k) : 0.0f);
      app.setReal(event(node, chan) + "ALM_SP1.IN", 90000.0f);  // above every ceiling: the ceiling acts
    }
  controlReset();
  configurationWindow();
  for (int node = 1; node <= 2; ++node)
    for (int chan = 1; chan <= 8; ++chan) {
      const std::string ev = event(node, chan);
      const std::string ch = "ZN" + std::to_string(node) + "_AIO.CNFG_AI_" + std::to_string(chan) + ".";
      const std::string name = "ZN" + std::to_string(node) + "_AI_" + std::to_string(chan);
      EXPECT_EQ(app.getReal(ev + "PV_VAL.A_NAME"), app.getReal(pinVariable(ch + "VALUE_OUT"))) << ev;
      EXPECT_EQ(app.getBool(ev + "PV_SIGFLT.B_NAME"), chan == 3) << ev;
      EXPECT_EQ(app.getBool(pinVariable(ch + "CHN_FLT_OUT")), chan == 3) << ev;
      EXPECT_EQ(app.getReal(ev + "ALM_SP1_MAX.A_MIN"), 100.0f + static_cast<float>(chan + 8 * (node - 1))) << ev;
      EXPECT_EQ(app.getText(ev + "MSG.LIST_1"), name + " Event1 Message");
      EXPECT_EQ(app.getText(ev + "MSG.LIST_2"), name + " Event2 Message");
    }
  EXPECT_NE(app.getReal(event(1, 1) + "PV_VAL.A_NAME"), app.getReal(event(1, 2) + "PV_VAL.A_NAME"));
}

// The first event of node 1 set to trip: the level-2 trip on the 102nd pass of its condition (the
// delay of 2.0 s is tested before it grows, and 100 float steps of 0.02 stay below 2.0), its entry
// in the remote trip summary in the next 80 ms frame; its level-1 comparison runs a piece ahead of
// the rest of the block.
TEST_F(RemoteAnalog, AnInputEventTripsOnTheHundredAndSecondPassIntoTheTripSummary) {
  app.setBool("CNFG_CAN2.USE_ZN.IN", true);  // the remote network in use: its lists not overridden
  setTurbineSpeed(app, 200.0f);
  nodeUp(1, true);
  generic(1, 1);
  word(1, 0, 0x3000);  // 12 mA: 50, below both set points (60, 70)
  controlReset();
  probed = &app;
  app.setPieceHook(probeFirstEventPiece);
  const std::string ev = event(1, 1);
  app.setBool(ev + "USE_SP1.IN", true);
  runPasses(app, kR20, 2);
  ASSERT_TRUE(app.getBool(ev + "SPDENA.A_COMPARE"));
  ASSERT_FALSE(app.getBool(ev + "PV_SIGFLT.B_NAME"));

  word(1, 0, 0x5000);  // 20 mA: 100 on the range 0 .. 100, above both set points (60, 70)
  runPasses(app, kR20, 1);
  EXPECT_TRUE(level1AfterFirstPiece) << "level 1 compared in the first piece";
  EXPECT_FALSE(level2AfterFirstPiece) << "level 2 compared in the second";
  EXPECT_TRUE(app.getBool(ev + "ALM_LVL2.A_COMPARE"));

  const int passes = passesUntilLevel2(ev, "TRIP_LVL2.B_NAME", true, "CLVN_ALMS.TRIP_SUM.SEL_2");
  probed = nullptr;
  EXPECT_EQ(passes, timerPasses(2.0f, 0.02f) + 1);
  EXPECT_EQ(passes, 102);
  EXPECT_TRUE(app.getBool(pinVariable("ZN1_AIO.AI_1_EVENT.TRIP_LVL2_OUT")));
  EXPECT_FALSE(app.getBool(pinVariable("ZN1_AIO.AI_1_EVENT.ALM_LVL2_OUT")));
  runPasses(app, kR80, 1);
  EXPECT_TRUE(app.getBool("CLVN_ALMS.SD_ZN1_AI1_LVL2.B_NAME"));
  EXPECT_TRUE(app.getBool("CLVN_ALMS.TRIP_SUM.SEL_2"));
  EXPECT_EQ(app.getInt("CLVN_ALMS.TRIP_SUM.FIRST_ALM"), 2);
  EXPECT_TRUE(app.getBool("CLVN_OUTS.CLVN_TRIP_SUM.B_NAME"));
}

// An event of node 2 acts at its channel's range maximum when its set point lies above it, and
// its level-2 alarm reaches the remote alarm summary in the next 80 ms frame.
TEST_F(RemoteAnalog, ANodeTwoEventAlarmsAtItsChannelsRangeMaximum) {
  app.setBool("CNFG_CAN2.USE_ZN.IN", true);
  setTurbineSpeed(app, 200.0f);
  nodeUp(2, true);
  generic(2, 1);
  app.setReal(instanceSheet("ZN2_AIO.CNFG_AI_1") + ".RANGE_HI.IN", 50.0f);
  word(2, 0, 0x3000);  // 12 mA: 25
  controlReset();
  configurationWindow();
  const std::string ev = event(2, 1);
  word(2, 0, 0x5400);  // 21 mA: 53.1, below the set point of 70 but above the range maximum
  runPasses(app, kR20, 5);  // through the channel's filter
  ASSERT_TRUE(app.getBool(ev + "ALM_LVL2.A_COMPARE"));
  EXPECT_EQ(app.getReal(pinVariable("ZN2_AIO.AI_1_EVENT.ALM_SP2_OUT")), 50.0f);
  const int passes = passesUntilLevel2(ev, "ALARM_LVL2.B_NAME", false, "CLVN_ALMS.SUMMARY.SEL_56");
  EXPECT_EQ(passes, timerPasses(2.0f, 0.02f) + 1);
  EXPECT_FALSE(app.getBool(ev + "TRIP_LVL2.B_NAME"));
  runPasses(app, kR80, 1);
  EXPECT_TRUE(app.getBool("CLVN_ALMS.SUMMARY.SEL_56"));
}

}  // namespace
