// Sheets CNFG_CHECK_BI, CNFG_CHECK_BO, CNFG_DUP_CHK_BI and CNFG_DUP_CHK_AI: a channel whose
// function needs a part of the control that is not configured, and a function given to two
// channels, each flag an entry of the configuration-error list; and the remote configuration
// window of CNFG_CAN2 that samples the remote channels' functions.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "data/latchlists.h"
#include "data/varlookup.h"
#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

// The options as the configuration window leaves them (an option list's entry and its copy where
// the entry is a tunable, or a tuned flag's input).
const std::string kCascade = "CNFG_CASC.CONFIG_B.LIST_1";
const std::string kRemoteCascade = "CNFG_CASC.CONFIG_B.LIST_4";
const std::string kLoadShareLink = "CNFG_COM_TVRX.CONFIG_B.LIST_1";  // load share over the link

void setSource(AppHarness& app, const std::string& name, bool on) {
  app.setBool(name, on);
  const auto list = name.rfind(".LIST_");
  if (list == std::string::npos) return;
  const std::string entry = name.substr(0, list) + ".IN_" + name.substr(list + 6);
  if (variableExists(entry)) app.setBool(entry, on);
}

std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// A channel's sampled function, set as a configuration window would leave it; outside the window
// it stands.
std::string contactFunction(int channel) {
  return instanceSheet("CNFG_BI.BI_" + two(channel)) + ".BI_FUNCTION.SAMP_ITUNE";
}
std::string analogFunction(int channel) { return instanceSheet("CNFG_AI.AI_" + two(channel)) + ".FUN_NUM.SAMP_ITUNE"; }
std::string remoteAnalogFunction(int node, int channel) {
  return instanceSheet("ZN" + std::to_string(node) + "_AIO.CNFG_AI_" + std::to_string(channel)) + ".FUN_NUM.SAMP_ITUNE";
}
std::string remoteContactFunction(int input) {
  return instanceSheet("ZN4_BI.BI_" + std::to_string(input)) + ".BI_FUNCTION.SAMP_ITUNE";
}
std::string contactError(int channel) { return "CNFG_CHECK_BI.DI" + two(channel) + "CFG_ER.B_NAME"; }
std::string relayError(int relay) { return "CNFG_CHECK_BO.RLY" + std::to_string(relay) + "ER.B_NAME"; }

// The options the tests below rely on, as a unit without them has them.
void withoutCascadeOrLoadShare(AppHarness& app) {
  setSource(app, kCascade, false);
  setSource(app, kLoadShareLink, false);
}

// A controller whose power-up window has shut, so that sampled functions set by hand stand.
struct ChannelChecks : ::testing::Test {
  AppHarness app;
  void SetUp() override {
    withoutCascadeOrLoadShare(app);
    runPasses(app, kR160, 20);
    ASSERT_FALSE(app.getBool("MASTER.IO_LOCK_OR_PWR.B_NAME"));
  }
};

TEST_F(ChannelChecks, AContactFunctionIsJudgedByWhatItNeeds) {
  const struct {
    int function;
    std::vector<std::string> conditions;  // none for a function that needs nothing
  } cases[] = {
      {1, {}},
      {4, {}},
      {5, {"CNFG_OPERATE.CONFIG_B.LIST_1"}},  // a generator set
      {18, {kCascade}},
      {21, {kCascade, kRemoteCascade}},
      {56, {"CNFG_START.CONFIG_B.LIST_17"}},  // hot/cold starts of the idle/rated sequence
      {64, {"CNFG_EXTRACT.CONFIG_B.LIST_1"}},
      {69, {"CNFG_INLET.CONFIG_B.LIST_1"}},
      {84, {"CNFG_DRX.CNFG_USED.LIST_2"}},  // held by the 10 ms group while the window is shut
      {86, {"CNFG_DRX.CNFG_USED.LIST_4"}},
      {88, {"CNFG_TTV.TTV_LIM_USED.IN"}},
      {110, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.function);
    for (int channel : {2, 20}) app.setInt(contactFunction(channel), c.function);
    const bool needs = !c.conditions.empty();
    for (const auto& condition : c.conditions) setSource(app, condition, false);
    runPasses(app, kR160, 1);
    for (int channel : {2, 20}) EXPECT_EQ(app.getBool(contactError(channel)), needs) << channel;
    if (!needs) continue;
    for (const auto& condition : c.conditions) setSource(app, condition, true);
    runPasses(app, kR160, 2);  // a 10 ms flag crosses at the next frame
    for (int channel : {2, 20}) EXPECT_FALSE(app.getBool(contactError(channel))) << channel;
    for (const auto& condition : c.conditions) setSource(app, condition, false);
  }
}

TEST_F(ChannelChecks, AFunctionOutOfRangeKeepsTheLastJudgement) {
  app.setInt(contactFunction(9), 18);
  runPasses(app, kR160, 1);
  ASSERT_TRUE(app.getBool(contactError(9)));
  app.setInt(contactFunction(9), 0);
  setSource(app, kCascade, true);
  runPasses(app, kR160, 1);
  EXPECT_TRUE(app.getBool(contactError(9))) << "no function 0: the judgement of 18 stands";
  app.setInt(contactFunction(9), 111);
  runPasses(app, kR160, 1);
  EXPECT_TRUE(app.getBool(contactError(9)));
  app.setInt(contactFunction(9), 18);
  runPasses(app, kR160, 1);
  EXPECT_FALSE(app.getBool(contactError(9)));
}

TEST_F(ChannelChecks, InputAndRelayOneAreSetByTuningAlone) {
  EXPECT_FALSE(app.getBool(contactError(1)));
  EXPECT_FALSE(app.getBool(relayError(1)));
  app.setBool("CNFG_CHECK_BI.DI01CFG_ER.IN", true);
  app.setBool("CNFG_CHECK_BO.RLY1ER.IN", true);
  runPasses(app, kR160, 1);
  EXPECT_TRUE(app.getBool(contactError(1)));
  EXPECT_TRUE(app.getBool(relayError(1)));
  EXPECT_TRUE(app.getBool("CNFG_LATCH.ANY.SEL_2"));
  EXPECT_TRUE(app.getBool("CNFG_LATCH.ANY.SEL_31"));
}

// A relay is judged by its relay function, or as a level switch by its level function alone.
TEST_F(ChannelChecks, ARelayIsJudgedByItsFunctionOrAsALevelSwitchByItsLevel) {
  const struct {
    int relay;
    int function;
    bool levelSwitch;
    int level;
    std::vector<std::string> given;  // conditions at 1
    bool error;
  } cases[] = {
      {3, 21, false, 1, {}, true},
      {3, 21, false, 1, {kCascade}, false},
      {3, 21, true, 2, {}, false},
      {3, 4, true, 16, {}, true},  // inlet pressure without its analog input
      {3, 4, true, 27, {}, true},
      {3, 4, true, 27, {"CNFG_INLET.CONFIG_B.LIST_1"}, false},  // the inlet option
      {2, 76, false, 1, {}, true},
      {2, 76, false, 1, {"CNFG_TTV.TTV_DO_USED.IN"}, false},
      {6, 20, false, 29, {}, true},
      {6, 20, true, 29, {}, true},
      {6, 20, true, 29, {kLoadShareLink}, true},
      {6, 20, true, 29, {"CNFG_EXHAUST.CONFIG_B.LIST_1"}, false},  // the exhaust option
      {8, 80, false, 15, {}, false},
      {8, 80, true, 15, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.relay) + " at " + std::to_string(c.function) + (c.levelSwitch ? " level " : " ") +
                 std::to_string(c.level) + " with " + std::to_string(c.given.size()));
    AppHarness plant;
    withoutCascadeOrLoadShare(plant);
    runPasses(plant, kR160, 20);
    const std::string relay = "CNFG_BO.RELAY_" + two(c.relay);
    const std::string inner = instanceSheet(relay);
    plant.setInt(inner + ".RLY_FUNCTION.SAMP_ITUNE", c.function);
    plant.setInt(inner + ".RLY_LVL_FUNCT.SAMP_ITUNE", c.level);
    plant.setBool(pinVariable(relay + ".USE_LVL_SW_C"), c.levelSwitch);
    for (const auto& name : c.given) setSource(plant, name, true);
    runPasses(plant, kR160, 1);
    EXPECT_EQ(plant.getBool(relayError(c.relay)), c.error);
    EXPECT_EQ(plant.getBool("CNFG_LATCH.ANY.SEL_" + std::to_string(30 + c.relay)), c.error);
  }
}

// Relay 3's function, entered and taken at a sample of the configuration window.
TEST(ChannelCheckSampling, ARelayFunctionCountsOnceTheWindowHasSampledIt) {
  AppHarness app;
  withoutCascadeOrLoadShare(app);
  runPasses(app, kR160, 20);
  app.setInt(pinVariable("CNFG_BO.RELAY_03.FUNCT_C"), 21);
  runPasses(app, kR160, 10);
  EXPECT_EQ(app.getInt(pinVariable("CNFG_BO.RELAY_03.FUNCT_INT_OUT")), 1) << "the window is shut";
  EXPECT_FALSE(app.getBool(relayError(3)));
  sampleConfiguration(app);
  EXPECT_EQ(app.getInt(pinVariable("CNFG_BO.RELAY_03.FUNCT_INT_OUT")), 21);
  EXPECT_TRUE(app.getBool(relayError(3)));
  app.setBool(pinVariable("CNFG_BO.RELAY_03.USE_LVL_SW_C"), true);  // level function 1
  runPasses(app, kR160, 1);
  EXPECT_FALSE(app.getBool(relayError(3))) << "a level switch, whatever its relay function";
}

// Relay 02's function from the configuration wizard: it stands in for the relay's own only while
// the wizard runs, and like the relay's own only from a sample of the configuration window.
TEST(ChannelCheckSampling, TheWizardsRelayFunctionCountsOnlyWhileTheWizardRuns) {
  AppHarness app;
  withoutCascadeOrLoadShare(app);
  runPasses(app, kR160, 20);
  const std::string function = pinVariable("CNFG_BO.RELAY_02.FUNCT_INT_OUT");
  ASSERT_EQ(app.getInt(function), 4) << "its own: the summary alarm";
  app.setInt("CNFG_BO.WIZFUN_RLY_CH2.IN", 21);  // "Cascade Control Enabled"
  sampleConfiguration(app);
  EXPECT_EQ(app.getInt(function), 4) << "the wizard is off";
  app.setBool("CNFG_WIZ.WIZARD.IN", true);
  runPasses(app, kR160, 10);
  EXPECT_EQ(app.getInt(function), 4) << "the window is shut";
  EXPECT_FALSE(app.getBool(relayError(2)));
  sampleConfiguration(app);
  EXPECT_EQ(app.getInt(function), 21);
  EXPECT_TRUE(app.getBool(relayError(2))) << "no cascade";
  app.setBool("CNFG_WIZ.WIZARD.IN", false);
  sampleConfiguration(app);
  EXPECT_EQ(app.getInt(function), 4) << "back to its own";
  EXPECT_FALSE(app.getBool(relayError(2)));
}

// Contact inputs 05 and 12 both given function 10, and the same entered with the window shut.
TEST(ChannelCheckSampling, TwoContactsOnOneFunctionAreADuplicateOnlyOnceSampled) {
  AppHarness app;
  runPasses(app, kR160, 20);
  for (int channel : {5, 12}) app.setInt(pinVariable("CNFG_BI.BI_" + two(channel) + ".FUNCT_C"), 10);
  runPasses(app, kR160, 10);
  EXPECT_EQ(app.getInt(pinVariable("CNFG_BI.BI_05.FUNCT_INT_OUT")), 1) << "entered with the window shut: not taken";
  EXPECT_FALSE(app.getBool("CNFG_CHECK_BI.DUPLICATDI.B_NAME"));
  sampleConfiguration(app);
  EXPECT_EQ(app.getInt(pinVariable("CNFG_BI.BI_12.FUNCT_INT_OUT")), 10);
  EXPECT_TRUE(app.getBool("CNFG_CHECK_BI.DUPLICATDI.B_NAME"));
  EXPECT_EQ(app.getInt("CNFG_DUP_CHK_BI.BI_ADD1_I_ADD.I_ADD") - app.getInt("CNFG_DUP_CHK_BI.BI_ADD4.I_ADD"), 10);
  EXPECT_TRUE(app.getBool("CNFG_LATCH.ANY.SEL_1"));
}

// The remote inputs count while their node is in use; the test compares the sum of the functions
// in use with the sum of the distinct ones.
TEST_F(ChannelChecks, DuplicateFunctionsAcrossControllerAndRemoteChannels) {
  const struct {
    const char* what;
    std::vector<std::pair<std::string, int>> functions;  // sampled functions
    std::vector<std::string> nodes;                      // remote nodes in use
    bool contact, analog;
  } cases[] = {
      {"every channel unused", {}, {"ZN1", "ZN2", "ZN4"}, false, false},
      {"distinct functions", {{contactFunction(2), 2}, {contactFunction(3), 110}, {remoteContactFunction(16), 3}},
       {"ZN4"}, false, false},
      {"several at function 1", {{contactFunction(4), 1}, {remoteContactFunction(1), 1}}, {"ZN4"}, false, false},
      {"a controller and a remote input", {{contactFunction(7), 30}, {remoteContactFunction(4), 30}}, {"ZN4"}, true,
       false},
      {"the same, node 4 unused", {{contactFunction(7), 30}, {remoteContactFunction(4), 30}}, {}, false, false},
      {"three remote inputs at 2",
       {{remoteContactFunction(1), 2}, {remoteContactFunction(9), 2}, {remoteContactFunction(16), 2}},
       {"ZN4"}, true, false},
      {"a function 0 counts nowhere", {{contactFunction(5), 0}, {contactFunction(6), 0}}, {}, false, false},
      {"a number beyond the slots", {{contactFunction(5), 111}}, {}, true, false},
      {"two analog inputs", {{analogFunction(1), 7}, {analogFunction(8), 7}}, {}, false, true},
      {"analog and node 2", {{analogFunction(3), 50}, {remoteAnalogFunction(2, 8), 50}}, {"ZN2"}, false, true},
      {"the same, node 2 unused", {{analogFunction(3), 50}, {remoteAnalogFunction(2, 8), 50}}, {}, false, false},
      {"nodes 1 and 2", {{remoteAnalogFunction(1, 1), 41}, {remoteAnalogFunction(2, 7), 41}},
       {"ZN1", "ZN2"}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AppHarness plant;
    runPasses(plant, kR160, 20);
    for (const char* node : {"ZN1", "ZN2", "ZN4"}) {
      bool used = false;
      for (const std::string& n : c.nodes) used = used || n == node;
      plant.setBool(std::string("CNFG_CAN2.") + node + "_ENA.IN", used);
    }
    for (const auto& [name, value] : c.functions) plant.setInt(name, value);
    runPasses(plant, kR160, 2);
    EXPECT_EQ(plant.getBool("CNFG_CHECK_BI.DUPLICATDI.B_NAME"), c.contact);
    EXPECT_EQ(plant.getBool("CNFG_DUP_CHK_AI.DUP_AI.NOT"), c.analog);
  }
}

// The remote configuration window: open while the I/O is locked (or live configuration is
// tuned), it samples every second pass.
TEST(RemoteConfigWindow, OpenWithTheLockOrLiveAndPulsingEverySecondPass) {
  AppHarness app;
  runPasses(app, kR160, 20);
  EXPECT_EQ(passesWith(app, kR160, 8, "CNFG_CAN2.SAMPL_LIVE.AND"), 0);
  EXPECT_FALSE(app.getBool("CNFG_CAN2.CNFG_CLVN.B_NAME"));
  app.setBool("CNFG_CAN2.CNFG_LIVE.IN", true);
  runPasses(app, kR160, 1);
  EXPECT_TRUE(app.getBool("CNFG_CAN2.CNFG_CLVN.B_NAME"));
  std::vector<bool> pulses;
  for (int n = 0; n < 6; ++n) {
    runPasses(app, kR160, 1);
    pulses.push_back(app.getBool("CNFG_CAN2.SAMPL_LIVE.AND"));
  }
  EXPECT_NE(pulses[0], pulses[1]);
  for (int n = 2; n < 6; ++n) EXPECT_EQ(pulses[n], pulses[n - 2]) << n;
  app.setBool("CNFG_CAN2.CNFG_LIVE.IN", false);
  holdConfigWindow(app, true);
  EXPECT_TRUE(app.getBool("CNFG_CAN2.CNFG_CLVN.B_NAME")) << "the lock opens it as well";
  EXPECT_EQ(passesWith(app, kR160, 6, "CNFG_CAN2.SAMPL_LIVE.AND"), 3);
}

// The vibration wizard: its switch enables node 1's first inputs, as many as there are vibration
// signals; the others stay off.
TEST(RemoteConfigWindow, TheVibrationWizardEnablesAsManyNodeOneInputsAsSignals) {
  AppHarness app;
  EXPECT_EQ(instanceSheet("CLVN_VIB.WIZ_VIB_ENA"), "_ub154");
  const struct {
    bool on;
    int count;
    int enabled;  // inputs 1 .. enabled
  } cases[] = {{false, 8, 0}, {true, 1, 1}, {true, 3, 3}, {true, 8, 8}};
  for (const auto& c : cases) {
    app.setBool("CLVN_VIB.WIZ_VIB.IN", c.on);
    app.setInt("CLVN_VIB.WIZ_VIB_QTY.IN", c.count);
    runPasses(app, kR160, 1);
    for (int k = 1; k <= 8; ++k)
      EXPECT_EQ(app.getBool(pinVariable("CLVN_VIB.WIZ_VIB_ENA.B_OUT_" + std::to_string(k + 1))), k <= c.enabled)
          << c.on << " " << c.count << ": input " << k;
  }
}

// The generated tables: the channels each check counts, its slots, and where its flags enter the
// configuration-error list.
TEST(ChannelCheckTables, ChannelsSlotsAndListEntries) {
  auto count = [](const std::string& sheet, const std::string& suffix) {
    const DbugHdrEntry* s = sheetHeader(sheet);
    int n = 0;
    if (s == nullptr) return -1;
    for (int r = s->first; r <= s->last; ++r) {
      const std::string name = _dbug_var[r].name;
      n += name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    }
    return n;
  };
  EXPECT_EQ(count("CNFG_DUP_CHK_BI", "_SW.I_SW"), 35);
  EXPECT_EQ(count("CNFG_DUP_CHK_AI", "_SW.I_SW"), 24);
  EXPECT_TRUE(variableExists("CNFG_DUP_CHK_BI.BI_FUNCT.OUT_110"));
  EXPECT_FALSE(variableExists("CNFG_DUP_CHK_BI.BI_FUNCT.OUT_111"));
  EXPECT_TRUE(variableExists("CNFG_DUP_CHK_AI.AI_FUNCT.OUT_50"));
  EXPECT_FALSE(variableExists("CNFG_DUP_CHK_AI.AI_FUNCT.OUT_51"));
  EXPECT_EQ(count("CNFG_CHECK_BI", "_FUNC_CHK.B_MUX_N_1"), 19);
  EXPECT_EQ(count("CNFG_CHECK_BO", "_LVL_FUNC_CHK.B_MUX_N_1"), 7);

  const LatchList* list = _latch_lists[5];
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->entries, 135);
  auto entryOf = [&](const std::string& name) {
    char type = 0;
    void* address = nullptr;
    if (get_dbug_address(name.c_str(), &type, 0, &address, nullptr) != kLookupFound) return -1;
    for (int n = 1; n <= list->entries; ++n)
      if (list->lPtr[n - 1].pIn == address) return n;
    return 0;
  };
  EXPECT_EQ(entryOf("CNFG_CHECK_BI.DUPLICATDI.B_NAME"), 1);
  EXPECT_EQ(entryOf("CNFG_CHECK_AI.DUPLICATE_AI.B_NAME"), 22);
  for (int channel = 1; channel <= 20; ++channel) EXPECT_EQ(entryOf(contactError(channel)), channel + 1);
  for (int relay = 1; relay <= 8; ++relay) EXPECT_EQ(entryOf(relayError(relay)), relay + 30);
}

}  // namespace
