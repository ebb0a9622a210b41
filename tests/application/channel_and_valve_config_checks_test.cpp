// Sheets CNFG_CHECK_AI, CNFG_CHECK_AO and CNFG_CHECK_ACT: the analog channels' functions and the
// valve outputs' assignment against the configuration, each reaching its entry of the
// configuration-error list, in virtual time.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

const std::string kList = "CNFG_LATCH.ANY.";

// Driver configuration entries (CNFG_DRIVER.TYPE_DRVR_SEL.IN_k).
constexpr int kHpType = 1, kHpA = 2, kHpB = 3, kLpType = 6, kLpA = 7, kDrx11Backup = 13;
// Driver channels: actuators 1 and 2, analog outputs 1 .. 6, DRX11.
constexpr int kAct1 = 2, kAct2 = 3, kAo1 = 4, kAo5 = 8, kDrx11 = 12;

struct Config {
  std::vector<std::pair<std::string, int>> ints;  // tunables, by full (outer) name
  std::vector<std::pair<int, int>> driver;        // driver entries
  std::vector<std::string> flags = {};            // boolean tunables set, by full (outer) name
};

// The configuration as a commissioning engineer enters it: written, then taken in one window.
void enter(AppHarness& app, const Config& c) {
  runPasses(app, kR160, 2);
  for (const auto& [name, value] : c.ints) app.setInt(pinVariable(name), value);
  for (const std::string& name : c.flags) app.setBool(pinVariable(name), true);
  for (const auto& [k, value] : c.driver) app.setInt("CNFG_DRIVER.TYPE_DRVR_SEL.IN_" + std::to_string(k), value);
  sampleConfiguration(app);
  runPasses(app, kR160, 2);
}

TEST(ChannelAndValveConfigChecks, EachMisconfigurationLatchesItsEntry) {
  const struct Case {
    const char* what;
    Config config;
    const char* flag;
    bool set;
    int entry;
  } cases[] = {
      {"analog input 03 at the cascade input without cascade",
       {{{"CNFG_AI.AI_03.FUNCT_C", 6}}, {}}, "CNFG_CHECK_AI.AI_03_CFG_ER.B_NAME", true, 25},
      {"the same input marked generic reads function 1",
       {{{"CNFG_AI.AI_03.FUNCT_C", 6}}, {}, {"CNFG_AI.AI_03.GENERIC_INPUT_IN"}},
       "CNFG_CHECK_AI.AI_03_CFG_ER.B_NAME", false, 25},
      {"analog output 05 at the isolated PID demand without the isolated PID",
       {{{"CNFG_AO.AO_05.FUNCT_C", 24}}, {}}, "CNFG_CHECK_AO.AO05CFG_ER.B_NAME", true, 43},
      {"the same output driving the HP valve reads function 1",
       {{{"CNFG_AO.AO_05.FUNCT_C", 24}}, {{kHpA, kAo5}}}, "CNFG_CHECK_AO.AO05CFG_ER.B_NAME", false, 43},
      {"analog input 02 at the remote extraction setpoint with extraction alone",
       {{{"CNFG_AI.AI_02.FUNCT_C", 30}}, {}, {"CNFG_EXTRACT.CONFIG_B.IN_1"}}, "CNFG_CHECK_AI.AI_02_CFG_ER.B_NAME",
       true, 24},
      {"analog input 02 at actuator 1's feedback, actuator 1 driving the HP valve",
       {{{"CNFG_AI.AI_02.FUNCT_C", 13}}, {}}, "CNFG_CHECK_AI.AI_02_CFG_ER.B_NAME", false, 24},
      {"the same with the HP valve on analog output 1 instead",
       {{{"CNFG_AI.AI_02.FUNCT_C", 13}}, {{kHpA, kAo1}}}, "CNFG_CHECK_AI.AI_02_CFG_ER.B_NAME", true, 24},
      {"the same with that HP valve on the QX-7 drive",
       {{{"CNFG_AI.AI_02.FUNCT_C", 13}}, {{kHpType, 7}, {kHpA, kAo1}}}, "CNFG_CHECK_AI.AI_02_CFG_ER.B_NAME", false,
       24},
      {"analog input 02 at the remote manual P demand of an extraction turbine",
       {{{"CNFG_AI.AI_02.FUNCT_C", 31}, {"IFACE_IN_RATIO.CONFIG_I.IN_1", 1}}, {}}, "CNFG_CHECK_AI.AI_02_CFG_ER.B_NAME",
       true, 24},
      {"the same with the demand's remote setpoint option",
       {{{"CNFG_AI.AI_02.FUNCT_C", 31}, {"IFACE_IN_RATIO.CONFIG_I.IN_1", 1}}, {}, {"CNFG_EXT_DMD.CONFIG_B.IN_7"}},
       "CNFG_CHECK_AI.AI_02_CFG_ER.B_NAME", false, 24},
      {"a dual-coil HP actuator with only coil A", {{}, {{kHpType, 3}, {kHpA, kAct1}}},
       "_ub55._C_FUNC.B_OUT_10", true, 45},
      {"a dual-coil HP actuator with both coils", {{}, {{kHpType, 3}, {kHpA, kAct1}, {kHpB, kAct2}}},
       "_ub55._C_FUNC.B_OUT_10", false, 45},
      {"actuator 1 on coil B, its readout checked against the isolated PID demand",
       {{{"CNFG_CHECK_ACT.ACT_01_RO_FUNC_CHK.SEL", 24}}, {{kHpType, 3}, {kHpA, kAct2}, {kHpB, kAct1}}},
       "CNFG_CHECK_ACT.ACT_01_RO_ERR.AND", true, 48},
      {"actuator 1 on coil B with the readout selector at its default",
       {{}, {{kHpType, 3}, {kHpA, kAct2}, {kHpB, kAct1}}}, "CNFG_CHECK_ACT.ACT_01_RO_ERR.AND", false, 48},
      {"the LP valve of an extraction turbine on the HP valve's analog output",
       {{{"IFACE_IN_RATIO.CONFIG_I.IN_1", 1}}, {{kHpA, kAo1}, {kLpType, 2}, {kLpA, kAo1}}},
       "CNFG_CHECK_ACT.TWO_ACTS_ONE_CH.OR", true, 61},
      {"the same: the LP valve may not share the HP valve's channel",
       {{}, {{kHpA, kAo1}, {kLpType, 2}, {kLpA, kAo1}}}, "CNFG_CHECK_ACT.RX4_ERR.OR", true, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppHarness app;
    enter(app, c.config);
    EXPECT_EQ(app.getBool(c.flag), c.set);
    EXPECT_EQ(app.getBool(kList + "SEL_" + std::to_string(c.entry)), c.set);
  }
}

// A DRX controller that drives the HP valve and also gives its analog backup on an analog output:
// two outputs carry the HP demand, which both the valve check and the HP counter allow.
TEST(ChannelAndValveConfigChecks, AnHpDrxWithAnalogBackupMayShareTheHpDemand) {
  AppHarness app;
  enter(app, {{}, {{kHpA, kDrx11}, {kDrx11Backup, kAo1}}});
  EXPECT_EQ(app.getInt("CNFG_DRX.CNFG_FUNC.LIST_1"), 2);
  EXPECT_EQ(app.getInt(pinVariable("CNFG_AO.AO_01.DRVR_INT_OUT")), 2);
  EXPECT_EQ(app.getInt(pinVariable("CNFG_CHECK_ACT.HP_CHANS.SUM")), 2);
  EXPECT_TRUE(app.getBool("CNFG_DRIVER.HP_DIG_WAB.B_MUX_N_1"));
  EXPECT_EQ(app.getInt("CNFG_CHECK_ACT.HP_RQRD.I_SW"), 2);
  EXPECT_FALSE(app.getBool("CNFG_CHECK_ACT.DUP_HP_CNFG.B_NAME"));
  EXPECT_FALSE(app.getBool("_ub55._C_FUNC.B_OUT_6"));
  EXPECT_FALSE(app.getBool(kList + "SEL_46"));

  // Without the analog backup a second HP output is one too many for the counter.
  app.setInt("CNFG_CHECK_ACT.HP_RQRD.NO", 1);
  runPasses(app, kR160, 1);
  EXPECT_TRUE(app.getBool("CNFG_CHECK_ACT.DUP_HP_CNFG.B_NAME"));
}

// Settings written together while the window is open (a configuration download) are judged
// together: a function taken at a sample pulse and the option it needs, taken in the same pass,
// raise nothing. Judged against the option's previous pass, the entry would latch and hold until a
// reset.
TEST(ChannelAndValveConfigChecks, AFunctionTakenWithItsOptionRaisesNothing) {
  const struct {
    const char* channel;
    int function;
    std::vector<std::string> options;
    const char* flag;
    int entry;
  } cases[] = {
      {"CNFG_AO.AO_05", 24, {"IFACE_IN_ISOL.CONFIG_B.IN_1"}, "CNFG_CHECK_AO.AO05CFG_ER.B_NAME", 43},
      {"CNFG_AI.AI_02", 30, {"CNFG_EXTRACT.CONFIG_B.IN_1", "CNFG_EXTRACT.CONFIG_B.IN_7"},
       "CNFG_CHECK_AI.AI_02_CFG_ER.B_NAME", 24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channel);
    AppHarness app;
    runPasses(app, kR160, 2);
    holdConfigWindow(app, true);
    for (int n = 0; n < 3 && !app.getBool("CALMODE.CFG_SAMPL_OK.B_NAME"); ++n) runPasses(app, kR160, 1);
    ASSERT_TRUE(app.getBool("CALMODE.CFG_SAMPL_OK.B_NAME"));
    runPasses(app, kR160, 1);  // the next pass samples
    app.setInt(pinVariable(std::string(c.channel) + ".FUNCT_C"), c.function);
    for (const std::string& option : c.options) app.setBool(option, true);
    runPasses(app, kR160, 1);
    ASSERT_EQ(app.getInt(pinVariable(std::string(c.channel) + ".FUNCT_INT_OUT")), c.function);
    EXPECT_FALSE(app.getBool(c.flag));
    EXPECT_FALSE(app.getBool(kList + "SEL_" + std::to_string(c.entry)));
  }
}

// An actuator channel that is not a driver carries a readout function, numbered from another list:
// "Actual Shaft Speed" is 2 there, as "HP Valve Demand" is among the valve functions. With the HP
// valve on actuator 1 (the default), actuator 2 as a readout adds no valve output, whatever its
// readout.
TEST(ChannelAndValveConfigChecks, AReadoutActuatorCarriesNoValveFunction) {
  for (int readout : {2, 7, 12, 13, 14}) {
    SCOPED_TRACE(readout);
    AppHarness app;
    enter(app, {{{"CNFG_ACT.ACT_02.FUNCT_C", readout}}, {}});
    ASSERT_EQ(app.getInt(pinVariable("CNFG_ACT.ACT_02.FUNCT_INT_OUT")), readout);
    EXPECT_TRUE(app.getBool("_ub55._C_FUNC.B_OUT_2")) << "the HP valve, on actuator 1";
    for (int out : {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})
      EXPECT_FALSE(app.getBool("_ub55._C_FUNC.B_OUT_" + std::to_string(out))) << out;
    EXPECT_EQ(app.getInt(pinVariable("CNFG_CHECK_ACT.HP_CHANS.SUM")), 1);
    EXPECT_EQ(app.getInt(pinVariable("CNFG_CHECK_ACT.HP2_CHANS.SUM")), 0);
    EXPECT_EQ(app.getInt(pinVariable("CNFG_CHECK_ACT.LP_CHANS.SUM")), 0);
    EXPECT_FALSE(app.getBool("CNFG_CHECK_ACT.DUP_HP_CNFG.B_NAME"));
    for (int entry : {45, 46, 47, 57}) EXPECT_FALSE(app.getBool(kList + "SEL_" + std::to_string(entry))) << entry;
  }
}

// Disabled, the valve check keeps its verdict: a corrected configuration no longer clears it.
TEST(ChannelAndValveConfigChecks, TheDisabledValveCheckKeepsItsOutputs) {
  AppHarness app;
  enter(app, {{}, {{kHpType, 3}, {kHpA, kAct1}}});
  ASSERT_TRUE(app.getBool("_ub55._C_FUNC.B_OUT_10"));
  app.setBool("_ub55._ENABLE.IN", false);
  enter(app, {{}, {{kHpB, kAct2}}});
  EXPECT_TRUE(app.getBool("_ub55._C_FUNC.B_OUT_10"));
  app.setBool("_ub55._ENABLE.IN", true);
  runPasses(app, kR160, 1);
  EXPECT_FALSE(app.getBool("_ub55._C_FUNC.B_OUT_10"));
}

}  // namespace
