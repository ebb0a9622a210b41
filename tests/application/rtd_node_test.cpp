// The remote RTD node (network B, node 3) on sheet ZN3_RTD: the hardware block on the node's raw
// channel words, the channels' configuration and function, the event blocks and their trips, the
// RTD lists of CLVN_OUTS, and the vibration signal count of CLVN_VIB, through the harness in
// virtual time. The harness runs network B's node block as nothing: the tests write the node's raw
// channel words and its communication-lost flag where the unpacking and the node block put them
// (canopen/networkb.h), and the node block's ACTIVE and NODE_FLT as its supervision would.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "blocks/deviceblocks.h"
#include "canopen/networkb.h"
#include "canopen/znrtd.h"
#include "data/namedwords.h"
#include "data/vartables.h"
#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

const std::string kNode = "CNFG_CAN2.ZN_NODE3_RTD_8C.";

std::string channel(int n) { return "ZN3_RTD.CNFG_RTD_" + std::to_string(n); }
std::string hardware(int n) { return "ZN3_RTD.RTD_" + std::to_string(n); }
std::string output(int n) { return "ZN3_RTD.RTD" + std::to_string(n) + ".A_SW"; }

struct RtdNode : ::testing::Test {
  std::unique_ptr<AppHarness> app;

  void SetUp() override {
    ClearDeviceBlocks();
    ASSERT_TRUE(RegisterZnRtdBlock());
    for (int k = 0; k < 8; ++k) *_netb_nodes[kRtdNode].channel[k] = 0;
    *_netb_nodes[kRtdNode].commLost = 0;
    app = std::make_unique<AppHarness>();
  }
  void TearDown() override {
    for (int k = 0; k < 8; ++k) *_netb_nodes[kRtdNode].channel[k] = 0;
    *_netb_nodes[kRtdNode].commLost = 0;
    ClearDeviceBlocks();
  }
  // The node started and communicating, past the power-up reset.
  void nodeActive() {
    app->setBool(kNode + "ACTIVE", true);
    runPasses(*app, kR80, 40);
  }
  static void raw(int n, std::uint32_t word) { *_netb_nodes[kRtdNode].channel[n - 1] = static_cast<std::int32_t>(word); }
  std::string ub(int n) { return instanceSheet(channel(n)); }
  std::string event(int n) { return instanceSheet("ZN3_RTD.RTD_" + std::to_string(n) + "_EVENT"); }
  static std::int32_t& sensorType(int n) {
    std::int32_t* word = nullptr;
    BindHiddenWord(word, ("RTD_" + std::to_string(n) + ".DEV").c_str(), kTypeInt);
    static std::int32_t none = 0;
    EXPECT_NE(word, nullptr) << "RTD_" << n << ".DEV";
    return word != nullptr ? *word : none;
  }
  // A function taken in a remote configuration window.
  void function(int n, int f) {
    app->setInt(ub(n) + ".FUNCT.IN", f);
    app->setBool("CNFG_CAN2.CNFG_LIVE.IN", true);
    runPasses(*app, kR160, 4);
    app->setBool("CNFG_CAN2.CNFG_LIVE.IN", false);
    runPasses(*app, kR160, 2);
  }
  // A control reset, held for a few passes of 80 ms.
  void controlReset() {
    app->setBool("RESET.DEBUG_RST.TRIGGER", true);
    runPasses(*app, kR80, 20);
    app->setBool("RESET.DEBUG_RST.TRIGGER", false);
    runPasses(*app, kR80, 2);
  }
};

TEST_F(RtdNode, TheChannelsAndEventsHoldTheirNumbersAndStartOnTheirSettings) {
  runPasses(*app, kR80, 1);
  for (int n = 1; n <= 8; ++n) {
    EXPECT_EQ(ub(n), "_ub" + std::to_string(105 + n));
    EXPECT_EQ(event(n), "_ub" + std::to_string(113 + n));
    EXPECT_EQ(app->getText(ub(n) + ".TAG.S_NAME"), "RTD_" + std::to_string(n));
    EXPECT_EQ(app->getText(event(n) + ".MSG.IN_2"), "ZN3_RTD_" + std::to_string(n) + " Event2 Message");
    std::int32_t* units = nullptr;
    BindHiddenWord(units, ("RTD_" + std::to_string(n) + ".UNITS").c_str(), kTypeInt);
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(*units, 0x2D0000);
  }
  EXPECT_EQ(app->getText("_ub113.USAGE.S_NAME"), "RTD_8 Description");
  EXPECT_EQ(app->getText("_ub106.CURVE_TYPE.S_MUX_N_1"), "E");
  EXPECT_EQ(app->getText("_ub106.OHM_VAL.S_MUX_N_1"), "100");
  EXPECT_EQ(app->getReal("_ub106.MOD_MULT.A_NAME"), 1.0f);
  app->setInt("_ub106.CURVE_C.IN", 2);
  app->setInt("_ub106.OHM_C.IN", 2);
  app->setInt("_ub106.RTD_MOD_X.IN", 1);
  runPasses(*app, kR80, 1);
  EXPECT_EQ(app->getText("_ub106.CURVE_TYPE.S_MUX_N_1"), "A");
  EXPECT_EQ(app->getText("_ub106.OHM_VAL.S_MUX_N_1"), "200");
  EXPECT_EQ(app->getReal("_ub106.MOD_MULT.A_NAME"), 0.01f);
}

// Raw words of the node as each channel reads them, in degrees F by default and in C when the
// network says so.
TEST_F(RtdNode, RawWordsReadAsFilteredTemperaturesInTheSelectedUnit) {
  nodeActive();
  struct Case {
    std::uint32_t word;
    float celsius;
    bool fault;
  } cases[] = {{0x0190, 25.0f, false}, {0x7FF0, -1.0f, false}, {0x8190, 25.0f, true}, {0x3FFF, 1023.9375f, false}};
  for (int n = 1; n <= 8; ++n) raw(n, cases[(n - 1) % 4].word);
  runPasses(*app, kR80, 30);
  for (int n = 1; n <= 8; ++n) {
    const Case& c = cases[(n - 1) % 4];
    EXPECT_EQ(app->getReal(hardware(n) + ".ZN_RTD"), c.celsius) << "channel " << n;
    EXPECT_EQ(app->getBool(hardware(n) + ".FAULT"), c.fault) << "channel " << n;
    EXPECT_EQ(app->getReal(output(n)), 1.8f * c.celsius + 32.0f) << "channel " << n;
    EXPECT_EQ(app->getReal("CLVN_OUTS.ZN_RTDS.LIST_" + std::to_string(n)), app->getReal(output(n)));
    EXPECT_EQ(app->getText(ub(n) + ".ENG_UNIT.S_NAME"), "Deg F");
  }
  EXPECT_EQ(app->getReal(output(1)), 77.0f);

  app->setBool("CNFG_CAN2.USE_DEG_F.IN", false);
  runPasses(*app, kR80, 1);
  EXPECT_EQ(app->getReal(output(1)), 25.0f);
  EXPECT_EQ(app->getReal(ub(1) + ".TEMP_F.A_NAME"), 77.0f) << "both units are computed on every pass";
  EXPECT_EQ(app->getText(ub(8) + ".ENG_UNIT.S_NAME"), "Deg C");

  // Gain and offset correct the word's temperature before the filter.
  app->setReal(ub(1) + ".GAIN.IN", 1.2f);
  app->setReal(ub(1) + ".OFFSET.IN", -5.0f);
  runPasses(*app, kR80, 30);
  EXPECT_FLOAT_EQ(app->getReal(output(1)), 25.0f);
}

// A lost node reads high, at its sensor's fail temperature; a node not active is forgiven for the
// first five passes after the start only.
TEST_F(RtdNode, ALostNodeReadsTheFailTemperatureOfItsSensor) {
  for (int pass = 1; pass <= 6; ++pass) {
    runPasses(*app, kR80, 1);
    EXPECT_EQ(app->getBool(hardware(1) + ".FAULT"), pass >= 6) << "pass " << pass << ", node not active";
  }
  nodeActive();
  raw(1, 0x0190);
  raw(2, 0x0190);
  sensorType(1) = 0x101;  // 100 ohm, curve E
  sensorType(2) = 0x103;  // 200 ohm
  runPasses(*app, kR80, 30);
  ASSERT_FALSE(app->getBool(hardware(1) + ".FAULT"));

  *_netb_nodes[kRtdNode].commLost = 1;
  runPasses(*app, kR80, 40);
  EXPECT_EQ(app->getReal(hardware(1) + ".ZN_RTD"), 850.0f);
  EXPECT_EQ(app->getReal(hardware(2) + ".ZN_RTD"), 550.0f);
  for (int n : {1, 2}) {
    EXPECT_TRUE(app->getBool(hardware(n) + ".FAULT"));
    EXPECT_TRUE(app->getBool(hardware(n) + ".LATCH_OR"));
    EXPECT_FALSE(app->getBool(hardware(n) + ".HI_LATCH")) << "below the range's 1500";
  }

  // A node fault marks the channel but keeps its temperature.
  *_netb_nodes[kRtdNode].commLost = 0;
  app->setBool(kNode + "NODE_FLT", true);
  runPasses(*app, kR80, 40);
  EXPECT_EQ(app->getReal(hardware(1) + ".ZN_RTD"), 25.0f);
  EXPECT_TRUE(app->getBool(hardware(1) + ".FAULT"));
}

// A limit latches on the second pass beyond it (the default delay of 0.2 ms) and stays until a
// reset finds the temperature back inside.
TEST_F(RtdNode, RangeLimitsLatchOnTheSecondPassAndClearOnAResetOnceInside) {
  nodeActive();
  raw(1, 0x0190);  // 25 C
  app->setReal(ub(1) + ".RANGE_HI.IN", 30.0f);
  app->setReal(ub(1) + ".RANGE_LO.IN", 20.0f);
  runPasses(*app, kR80, 5);
  ASSERT_FALSE(app->getBool(hardware(1) + ".LATCH_OR"));

  struct Case {
    std::uint32_t word;
    const char* latch;
  } cases[] = {{0x01F0, ".HI_LATCH"}, {0x0130, ".LO_LATCH"}};  // 31 C and 19 C
  for (const Case& c : cases) {
    raw(1, c.word);
    runPasses(*app, kR80, 1);
    EXPECT_FALSE(app->getBool(hardware(1) + c.latch)) << c.latch << " on the first pass beyond";
    runPasses(*app, kR80, 1);
    EXPECT_TRUE(app->getBool(hardware(1) + c.latch)) << c.latch << " on the second";
    EXPECT_TRUE(app->getBool(hardware(1) + ".LATCH_OR"));
    controlReset();
    EXPECT_TRUE(app->getBool(hardware(1) + c.latch)) << c.latch << ": a reset beyond the limit keeps it";
    raw(1, 0x0190);
    runPasses(*app, kR80, 2);
    EXPECT_TRUE(app->getBool(hardware(1) + c.latch)) << c.latch << ": back inside, no reset";
    controlReset();
    EXPECT_FALSE(app->getBool(hardware(1) + c.latch)) << c.latch;
  }
}

// The low-range override is each channel's own setting, off at start; on, a channel below its range
// raises no low latch while a high temperature still latches.
TEST_F(RtdNode, TheLowRangeOverrideIsTheChannelsSettingAndHoldsOnlyTheLowLatch) {
  for (int n = 1; n <= 8; ++n) EXPECT_FALSE(app->getBool(hardware(n) + ".OVRD")) << n;
  nodeActive();
  app->setReal(ub(1) + ".RANGE_HI.IN", 30.0f);
  app->setReal(ub(1) + ".RANGE_LO.IN", 20.0f);
  app->setBool(hardware(1) + ".OVRD", true);
  raw(1, 0x0130);  // 19 C
  runPasses(*app, kR80, 5);
  EXPECT_FALSE(app->getBool(hardware(1) + ".LO_LATCH"));
  EXPECT_FALSE(app->getBool(hardware(1) + ".LATCH_OR"));
  raw(1, 0x01F0);  // 31 C
  runPasses(*app, kR80, 2);
  EXPECT_TRUE(app->getBool(hardware(1) + ".HI_LATCH"));
}

// The function is taken only in the remote configuration window; a channel serving none reports
// no fault, whatever the node says.
TEST_F(RtdNode, AChannelReportsItsFaultOnlyWhenItServesAFunction) {
  nodeActive();
  raw(3, 0x8190);  // the node's sensor fault on channel 3
  app->setInt(ub(3) + ".FUNCT.IN", 9);
  runPasses(*app, kR160, 4);
  EXPECT_EQ(app->getInt(ub(3) + ".FUN_NUM.SAMP_ITUNE"), 1) << "no window, no change";
  EXPECT_FALSE(app->getBool(ub(3) + ".CHNL_FLT.B_NAME"));
  EXPECT_EQ(app->getText(ub(3) + ".FUN_STRG.I_TO_STR"), "--- Not Used ---");
  EXPECT_TRUE(app->getBool(ub(3) + ".CH_DISAB.B_NAME"));

  function(3, 9);
  EXPECT_EQ(app->getInt(ub(3) + ".FUN_NUM.SAMP_ITUNE"), 9);
  EXPECT_EQ(app->getText(ub(3) + ".FUN_STRG.I_TO_STR"), "Bearing Temperature 1");
  EXPECT_TRUE(app->getBool(ub(3) + ".CHNL_FLT.B_NAME"));
  EXPECT_EQ(app->getInt("CLVN_OUTS.ZN_RTD_FUNCT.LIST_3"), 9);
  EXPECT_TRUE(app->getBool("CLVN_OUTS.ZN_RTD_FLTS.LIST_3"));
  EXPECT_FALSE(app->getBool("CLVN_OUTS.ZN_RTD_FLTS.LIST_2"));

  raw(3, 0x0190);
  runPasses(*app, kR80, 1);
  EXPECT_FALSE(app->getBool(ub(3) + ".CHNL_FLT.B_NAME"));
  function(3, 20);
  EXPECT_EQ(app->getText(ub(3) + ".FUN_STRG.I_TO_STR"), "Spare_20");
}

// Each channel's wizard switch is its own persistent setting, off at start, reached under the
// channel's pin; switched on, the next window takes the wizard's function instead of the entered one.
TEST_F(RtdNode, TheWizardSwitchIsTheChannelsOwnSettingAndPicksTheWizardsFunction) {
  for (int n = 1; n <= 8; ++n) {
    const DbugHdrEntry* s = sheetHeader(ub(n));
    ASSERT_NE(s, nullptr) << n;
    char kind = 0;
    for (int k = s->first; k <= s->last; ++k)
      if (std::string(_dbug_var[k].name) == "WIZ_ENA.IN") kind = _dbug_var[k].kind;
    EXPECT_EQ(kind, kKindTunable) << n;
    EXPECT_EQ(pinVariable(channel(n) + ".WIZ_ENA_IN"), ub(n) + ".WIZ_ENA.IN") << n;
    EXPECT_FALSE(app->getBool(ub(n) + ".WIZ_ENA.IN")) << n;
  }
  app->setInt(ub(2) + ".WIZ_FUNCT.IN", 7);
  function(2, 9);
  EXPECT_EQ(app->getInt(ub(2) + ".FUN_NUM.SAMP_ITUNE"), 9) << "wizard off: the entered function";
  app->setBool(ub(2) + ".WIZ_ENA.IN", true);
  function(2, 9);
  EXPECT_EQ(app->getInt(ub(2) + ".FUN_NUM.SAMP_ITUNE"), 7);
  EXPECT_EQ(app->getText(ub(2) + ".FUN_STRG.I_TO_STR"), "Lube Oil Temperature");
  EXPECT_EQ(app->getInt(ub(3) + ".FUN_NUM.SAMP_ITUNE"), 1) << "the other channels keep theirs";
}

// An RTD event set to trip: the level-2 trip on the 26th pass of its condition (2.0 s at 80 ms),
// its trip copy on the remote I/O alarm sheet in the same pass and its entry in the trip summary;
// a set point above the channel's range acts at the range.
TEST_F(RtdNode, AnEventTripsOnTheTwentySixthPassIntoTheTripSummary) {
  app->setBool("CNFG_CAN2.USE_ZN.IN", true);  // the remote network in use: its lists not overridden
  setTurbineSpeed(*app, 200.0f);
  nodeActive();
  app->setBool("CNFG_CAN2.USE_DEG_F.IN", false);
  raw(3, 0x0640);  // 100 C
  const std::string e = event(3);
  app->setBool(e + ".USE_SP2.IN", true);
  app->setBool(e + ".TRIP_SP2.IN", true);
  app->setReal(e + ".ALM_SP2.IN", 500.0f);
  app->setReal(ub(3) + ".RANGE_HI.IN", 150.0f);
  runPasses(*app, kR80, 30);
  ASSERT_EQ(app->getReal(e + ".ALM_SP2_MAX.A_MIN"), 150.0f);
  ASSERT_FALSE(app->getBool(e + ".ALM_LVL2.A_COMPARE"));

  app->setReal(ub(3) + ".RANGE_HI.IN", 90.0f);  // the range now below the temperature: it acts at 90
  int passes = 0;
  while (!app->getBool(e + ".TRIP_LVL2.B_NAME") && passes < 40) {
    runPasses(*app, kR80, 1);
    ++passes;
    EXPECT_EQ(app->getBool("CLVN_ALMS.SD_ZN3_RTD3_LVL2.B_NAME"), app->getBool(e + ".TRIP_LVL2.B_NAME"));
  }
  // The delay is tested before it grows: 25 float steps of 0.08 reach 2.0, the 26th pass latches.
  EXPECT_EQ(passes, timerPasses(2.0f, 0.08f) + 1);
  EXPECT_FALSE(app->getBool(e + ".ALARM_LVL2.B_NAME"));
  runPasses(*app, kR80, 1);
  EXPECT_TRUE(app->getBool("CLVN_ALMS.TRIP_SUM.SEL_20"));
  EXPECT_EQ(app->getInt("CLVN_ALMS.TRIP_SUM.FIRST_ALM"), 20);
  EXPECT_TRUE(app->getBool("CLVN_OUTS.CLVN_TRIP_SUM.B_NAME"));
}

// The channel's range is in degrees C, the event's value and set points in the selected unit: the
// ceiling of both levels is the range in that unit. A level in F under a range in C neither acts at
// the range's C figure on a normal temperature nor lets a real over-temperature pass the range.
// Every channel, level 1 and level 2 alike.
TEST_F(RtdNode, TheEventCeilingIsTheRangeInTheSelectedUnit) {
  app->setBool("CNFG_CAN2.USE_ZN.IN", true);
  nodeActive();
  for (int n = 1; n <= 8; ++n) {
    app->setInt(event(n) + ".SPEED_ENA.IN", -1);  // enabled at standstill
    app->setReal(event(n) + ".SPDENA.HYSTER", 0.0f);
    app->setBool(event(n) + ".USE_SP1.IN", true);
    app->setBool(event(n) + ".USE_SP2.IN", true);
    app->setBool(event(n) + ".TRIP_SP2.IN", true);
    app->setReal(ub(n) + ".RANGE_HI.IN", 150.0f);
  }
  struct Case {
    bool fahrenheit;
    float level;  // both levels, in the selected unit
    std::uint32_t word;
    float ceiling;  // the level in force
    bool acts;
  } cases[] = {
      {true, 230.0f, 0x0460, 230.0f, false},  // 70 C = 158 F, under the 230 F level; 150 C = 302 F
      {true, 400.0f, 0x0910, 302.0f, false},  // 145 C = 293 F, under the range
      {true, 400.0f, 0x09B0, 302.0f, true},   // 155 C = 311 F, over the range, under the level
      {false, 230.0f, 0x0910, 150.0f, false},
      {false, 230.0f, 0x09B0, 150.0f, true},
      {false, 120.0f, 0x07D0, 120.0f, true},  // 125 C
  };
  for (const Case& c : cases) {
    app->setBool("CNFG_CAN2.USE_DEG_F.IN", c.fahrenheit);
    for (int n = 1; n <= 8; ++n) {
      app->setReal(event(n) + ".ALM_SP1.IN", c.level);
      app->setReal(event(n) + ".ALM_SP2.IN", c.level);
      raw(n, c.word);
    }
    runPasses(*app, kR80, 60);
    for (int n = 1; n <= 8; ++n) {
      const std::string e = event(n);
      SCOPED_TRACE("channel " + std::to_string(n) + (c.fahrenheit ? ", F" : ", C") + ", level " +
                   std::to_string(c.level) + ", value " + std::to_string(app->getReal(output(n))));
      EXPECT_FLOAT_EQ(app->getReal(e + ".ALM_SP1_MAX.A_MIN"), c.ceiling);
      EXPECT_FLOAT_EQ(app->getReal(e + ".ALM_SP2_MAX.A_MIN"), c.ceiling);
      EXPECT_EQ(app->getBool(e + ".ALARM_LVL1.B_NAME"), c.acts);
      EXPECT_EQ(app->getBool(e + ".TRIP_LVL2.B_NAME"), c.acts);
      EXPECT_EQ(app->getBool("CLVN_ALMS.SD_ZN3_RTD" + std::to_string(n) + "_LVL2.B_NAME"), c.acts);
    }
    for (int n = 1; n <= 8; ++n) raw(n, 0);
    runPasses(*app, kR80, 20);
    controlReset();
  }
}

// A lost node reads its fail temperature only while it is lost: on the first pass back the channel
// reads its sensor again, so no event trips on the fail reading once the node's fault has dropped.
TEST_F(RtdNode, ANodeBackFromLossReadsItsSensorAndTripsNoEventOnTheFailReading) {
  app->setBool("CNFG_CAN2.USE_ZN.IN", true);
  setTurbineSpeed(*app, 200.0f);
  nodeActive();
  app->setBool("CNFG_CAN2.USE_DEG_F.IN", false);
  raw(1, 0x0640);  // 100 C
  function(1, 9);
  const std::string e = event(1);
  app->setBool(e + ".USE_SP2.IN", true);
  app->setBool(e + ".TRIP_SP2.IN", true);
  app->setReal(e + ".ALM_SP2.IN", 200.0f);
  struct Case {
    float filter;  // s; 0 takes the shortest
    float delay;   // s
  } cases[] = {{10.0f, 2.0f}, {0.0f, 0.0f}};
  for (const Case& c : cases) {
    app->setReal(ub(1) + ".CH_FILTR.IN", c.filter);
    app->setReal(e + ".ALM_DLY.IN", c.delay);
    runPasses(*app, kR80, 30);
    controlReset();
    ASSERT_NEAR(app->getReal(output(1)), 100.0f, 0.01f) << "filter " << c.filter;
    ASSERT_FALSE(app->getBool(e + ".TRIP_LVL2.B_NAME"));

    *_netb_nodes[kRtdNode].commLost = 1;
    runPasses(*app, kR80, 250);
    ASSERT_TRUE(app->getBool(ub(1) + ".CHNL_FLT.B_NAME"));
    ASSERT_GT(app->getReal(output(1)), 200.0f) << "a lost node reads high";
    *_netb_nodes[kRtdNode].commLost = 0;
    runPasses(*app, kR80, 1);
    EXPECT_FALSE(app->getBool(ub(1) + ".CHNL_FLT.B_NAME"));
    EXPECT_EQ(app->getReal(output(1)), 100.0f) << "filter " << c.filter;
    for (int pass = 0; pass < 100 && !app->getBool(e + ".TRIP_LVL2.B_NAME"); ++pass) runPasses(*app, kR80, 1);
    EXPECT_FALSE(app->getBool(e + ".TRIP_LVL2.B_NAME")) << "filter " << c.filter;
  }
}

// The remote analog inputs of node 1 held faulted (1 .. 8), as their channels report it after the
// pieces of the 20 ms group.
AppHarness* faultHarness = nullptr;
bool faultedInput[9] = {};
void holdInputFaults(int group, int /*piece*/) {
  if (group != kR20 || faultHarness == nullptr) return;
  for (int n = 1; n <= 8; ++n)
    if (faultedInput[n]) faultHarness->setBool("_ub" + std::to_string(77 + n) + ".CHNL_FLT.B_NAME", true);
}

// Only the inputs of node 1 that the vibration wizard uses count as lost vibration signals.
TEST_F(RtdNode, OnlyFaultedVibrationInputsReduceTheGoodSignalCount) {
  faultHarness = app.get();
  for (bool& f : faultedInput) f = false;
  app->setPieceHook(holdInputFaults);
  app->setBool("CLVN_VIB.WIZ_VIB.IN", true);
  app->setInt("CLVN_VIB.WIZ_VIB_QTY.IN", 3);  // inputs 1 .. 3
  app->setInt("CLVN_VIB.WIZ_RQRD.IN", 2);
  runPasses(*app, kR160, 3);
  struct Case {
    int faulted;
    int good;
    bool lost;
  } cases[] = {{0, 3, false}, {5, 3, false}, {2, 2, false}, {3, 1, true}};
  for (const Case& c : cases) {
    faultedInput[c.faulted] = c.faulted != 0;
    runPasses(*app, kR160, 1);
    EXPECT_EQ(app->getInt("CLVN_VIB.NUM_GOOD.I_SUBTRACT"), c.good) << "input " << c.faulted << " faulted";
    EXPECT_EQ(app->getBool("CLVN_VIB.SIG_RQRD.LT"), c.lost);
    EXPECT_EQ(app->getBool("CLVN_ALMS.VIB_SIGS_LOST.B_NAME"), c.lost);
  }
  app->setPieceHook(nullptr);
  faultHarness = nullptr;
}

}  // namespace
