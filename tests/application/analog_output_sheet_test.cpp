// The analog output channels of sheet CNFG_AO and the signal list of AO_MUX, run through the
// harness in virtual time: the generated tables, the texts of the function and driver codes, the
// signal scaled to mA, the readback fault that counts, the driver shutdown and the forced current.
// The hardware blocks have no code here: their readback faults are set as the driver reports them.
#include <gtest/gtest.h>

#include <string>

#include "data/vartables.h"
#include "data/varlookup.h"
#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

int variableCount(const std::string& sheet) {
  const DbugHdrEntry* s = sheetHeader(sheet);
  return s == nullptr ? 0 : s->last - s->first + 1;
}

struct AnalogOutput : ::testing::Test {
  AppHarness app;
  std::string ub = instanceSheet("CNFG_AO.AO_01");
  std::string var(const std::string& blockField) { return ub + "." + blockField; }

  // Past the power-up period, whose configuration window takes any entry.
  void SetUp() override { holdConfigWindow(app, false); }
  float mA() { return app.getReal(var("MA_SIGNAL.A_NAME")); }
  // Output 1 (slot 4 of the driver configuration) as a valve driver with the given code, as the
  // driver configuration assigns it: HP output A of a valve not used (1), with a single coil (2),
  // a dual coil (3) or a redundant actuator (5), or the trip-and-throttle valve's slot (14).
  void configureDriver(int code) {
    const int hpKind = code == 5 ? 4 : code;
    const bool ttv = code == 14;
    app.setInt("CNFG_DRIVER.DRIVER_DMDS.SEL_7", ttv ? 4 : 0);
    app.setInt("CNFG_DRIVER.DRIVER_ENABLES.SEL_7", ttv ? 4 : 0);
    enterDriverConfig(app, {{1, ttv ? 2 : hpKind}, {2, ttv ? 2 : 4}});
    holdConfigWindow(app, false);
    runPasses(app, kR10, 2);
  }
};

// The channels of the controller's own I/O keep the numbers the service tool and the data logs
// know them by, whatever other user blocks are added.
TEST(ChannelInstanceNumbers, ActuatorThenAnalogInputThenAnalogOutputChannels) {
  struct Kind {
    const char* sheet;
    const char* prefix;
    int count, first;
    const char* pin;
    const char* inner;
  } kinds[] = {
      {"CNFG_ACT", "ACT_0", 2, 8, "DEMAND_OUT", "DEMAND.A_NAME"},
      {"CNFG_AI", "AI_0", 8, 10, "FUNCT_C", "FUNCT.IN"},
      {"CNFG_AO", "AO_0", 6, 18, "FUNCT_C", "FUNCT.IN"},
  };
  for (const Kind& k : kinds)
    for (int n = 1; n <= k.count; ++n) {
      const std::string name = std::string(k.sheet) + "." + k.prefix + std::to_string(n);
      const std::string ub = "_ub" + std::to_string(k.first + n - 1);
      EXPECT_EQ(instanceSheet(name), ub);
      EXPECT_EQ(pinVariable(name + "." + k.pin), ub + "." + k.inner);
    }
}

// 232 variables each, one of them the simulation hold of a driver channel's valve demand.
TEST(AnalogOutputTables, SixInstancesOfOneBlockEachWithTheirTagAndTheirDriverSlot) {
  AppHarness app;
  for (int n = 1; n <= 6; ++n) {
    const std::string name = "CNFG_AO.AO_0" + std::to_string(n);
    const std::string ub = instanceSheet(name);
    EXPECT_EQ(variableCount(ub), 232) << name;
    EXPECT_EQ(app.getText(ub + ".TAG.IN"), "AO 0" + std::to_string(n));
    EXPECT_EQ(app.getInt(ub + ".FUNCTION.SAMP_ITUNE"), 1) << name;
    EXPECT_EQ(app.getReal(ub + ".FORCE_SETPT.RAMP"), 4.0f) << name;
  }
}

// The function-used selector of the outputs has an output per selectable function: 48.
TEST(AnalogOutputTables, TheFunctionUsedSelectorHas48Outputs) {
  char type = 0;
  void* address = nullptr;
  const auto exists = [&](const std::string& name) {
    return get_dbug_address(name.c_str(), &type, 0, &address, nullptr) == kLookupFound;
  };
  EXPECT_TRUE(exists("AO_MUX.AO_FUNC_USED.OUT_48"));
  EXPECT_FALSE(exists("AO_MUX.AO_FUNC_USED.OUT_49"));
}

// Every code 1 .. 55 (functions) and 1 .. 19 (drivers) has its text; others show "Default".
TEST_F(AnalogOutput, FunctionAndDriverCodesShowTheirTexts) {
  struct Case {
    bool driver;
    int code;
    const char* text;
  } cases[] = {
      {false, 0, "Default"},
      {false, 1, "--- Not Used ---"},
      {false, 2, "Actual Shaft Speed"},
      {false, 19, "HP Valve Demand"},
      {false, 44, "Extraction/Admission Demand (P Demand)"},
      {false, 48, "TTV Demand 2 Output"},
      {false, 55, "Spare_55"},
      {false, 56, "Default"},
      {true, 1, "---Not Used---"},
      {true, 3, "HP Dual Coil A Vlv Dmd"},
      {true, 14, "HP Inlet Trip/Throttle Valve"},
      {true, 19, "Spare_19"},
      {true, 20, "Default"},
  };
  for (const Case& c : cases) {
    if (c.driver != app.getBool(var("DRVR_ENA.B_NAME"))) enterDriverConfig(app, {{2, c.driver ? 4 : 2}});
    // The code as the service tool writes it inside the window, between two sample pulses.
    holdConfigWindow(app, true);
    runThroughSample(app);
    app.setInt(var(c.driver ? "DRIVER.TUNE" : "FUNCTION.TUNE"), c.code);
    runPasses(app, kR160, 1);
    EXPECT_EQ(app.getText(var("FUNCT_STRG.S_NAME")), c.text) << c.code;
    EXPECT_EQ(app.getInt(var("FUNCT_INT.I_NAME")), c.driver ? 1 : c.code) << c.code;
  }
}

// 4 mA at the range's low end, 20 at its high end: the speed at 3000 on 0 .. 4000 gives 16 mA; a
// channel not used shows entry 1 of the list, 0.0, and so drives 4 mA rather than nothing.
TEST_F(AnalogOutput, TheFunctionsSignalIsScaledOnTheChannelRange) {
  runPasses(app, kR10, 2);
  EXPECT_EQ(mA(), 4.0f) << "function 1";
  EXPECT_FALSE(app.getBool(var("ENABL.B_NAME")));

  setTurbineSpeed(app, 3000.0f);
  app.setInt(var("FUNCT.IN"), 2);
  app.setReal(var("RANGE_HI.IN"), 4000.0f);
  runPasses(app, kR160, 2);
  EXPECT_EQ(app.getInt(var("FUNCT_INT.I_NAME")), 1) << "written outside the window: not taken";

  sampleConfiguration(app);
  for (int n = 0; n < 2000 && app.getReal("AO_MUX.SPEED.A_NAME") != 3000.0f; ++n) runPasses(app, kR10, 1);
  runPasses(app, kR10, 1);
  EXPECT_EQ(app.getInt(var("FUNCT_INT.I_NAME")), 2);
  EXPECT_EQ(app.getReal(var("VAL.A_NAME")), 3000.0f);
  EXPECT_EQ(mA(), 16.0f);
  EXPECT_TRUE(app.getBool(var("ENABL.B_NAME")));
}

// A readback fault counts for the alarms and the driver faults only while supervision is wanted
// and the channel is used; it never shuts the output down.
TEST_F(AnalogOutput, AReadbackFaultCountsOnlyOnAUsedSupervisedChannel) {
  struct Case {
    int function;
    bool supervised;
    bool counts;
  } cases[] = {{1, true, false}, {2, true, true}, {2, false, false}};
  for (const Case& c : cases) {
    app.setInt(var("FUNCT.IN"), c.function);
    app.setBool(var("ENBL_RDBK_FLT.IN"), c.supervised);
    sampleConfiguration(app);
    app.setBool("CNFG_AO.AO_01_VORN.RB_SRC_FLT", true);
    runPasses(app, kR10, 1);
    EXPECT_TRUE(app.getBool(var("CHN_RDBK_FLT.B_NAME")));
    EXPECT_EQ(app.getBool("CNFG_AO.AO_01_RDBK_FLT.AND"), c.counts) << c.function << c.supervised;
    EXPECT_FALSE(app.getBool("CNFG_AO.AO1_SD.OR"));
    app.setBool("CNFG_AO.AO_01_VORN.RB_SRC_FLT", false);
    runPasses(app, kR10, 1);
    EXPECT_FALSE(app.getBool("CNFG_AO.AO_01_RDBK_FLT.AND"));
  }
}

// A driver channel takes its valve demand by its code and is shut down by that driver's
// shutdown (the HP driver's while the turbine is tripped, as here); code 1 is always shut down,
// the trip-and-throttle valve's code never, and a plain output never by a driver.
TEST_F(AnalogOutput, ADriverChannelFollowsItsDriversDemandAndShutdown) {
  runPasses(app, kR10, 2);
  ASSERT_TRUE(app.getBool("DRVR_SCALE.SDDRV_HP.B_NAME"));
  EXPECT_FALSE(app.getBool("CNFG_AO.AO1_SD.OR")) << "not a driver";

  configureDriver(1);
  EXPECT_TRUE(app.getBool("CNFG_AO.AO1_SD.OR")) << "driver 1";
  EXPECT_TRUE(app.getBool(var("DISABL.B_NAME")));

  configureDriver(2);
  EXPECT_EQ(app.getReal(var("VAL.A_NAME")), app.getReal("ACT_MUX.DRVR_SEL.LIST_1"));
  EXPECT_TRUE(app.getBool("CNFG_AO.AO1_SD.OR"));
  EXPECT_EQ(app.getText(var("FUNCT_STRG.S_NAME")), "HP Valve Demand");

  configureDriver(14);
  EXPECT_FALSE(app.getBool("CNFG_AO.AO1_SD.OR"));
  EXPECT_TRUE(app.getBool(var("ENABL.B_NAME")));
}

// A redundant actuator's fault latches its channel's shutdown from the next frame until a reset.
TEST_F(AnalogOutput, TheOwnActuatorsFaultLatchesTheShutdownUntilReset) {
  configureDriver(5);
  runPasses(app, kR80, 40);  // past the power-up reset
  HeldValues fault(app);
  fault.hold("DRVR_EVENTS.HP_A_FAULT.OR", true);
  runPasses(app, kR10, 1);
  EXPECT_TRUE(app.getBool(var("IAM_FLTD.OR")));
  EXPECT_FALSE(app.getBool(var("SD_DRIVER.LATCH_R"))) << "one frame late";
  runPasses(app, kR10, 1);
  EXPECT_TRUE(app.getBool(var("SD_DRIVER.LATCH_R")));
  EXPECT_TRUE(app.getBool(var("SD.B_NAME")));
  fault.release("DRVR_EVENTS.HP_A_FAULT.OR", false);
  runPasses(app, kR80, 2);
  EXPECT_TRUE(app.getBool(var("SD_DRIVER.LATCH_R"))) << "latched";
  app.setBool("RESET.DEBUG_RST.TRIGGER", true);  // the operator's reset, a 1 s pulse
  runPasses(app, kR80, 2);
  app.setBool("RESET.DEBUG_RST.TRIGGER", false);
  runPasses(app, kR80, 2);
  EXPECT_FALSE(app.getBool(var("SD_DRIVER.LATCH_R")));
}

// A fault counts for the channel only when it is the fault of the actuator the channel drives:
// the other redundant actuator's, or an LP fault on an HP channel, neither flags it nor latches its
// shutdown.
TEST_F(AnalogOutput, OnlyTheDrivenActuatorsFaultIsTheChannelsFault) {
  const struct {
    int code;
    const char* fault;
    bool own;
  } cases[] = {
      {5, "DRVR_EVENTS.HP_B_FAULT.OR", false},
      {5, "DRVR_EVENTS.LP_FAULT_OR.OR", false},
      {3, "DRVR_EVENTS.HP_A_FAULT.OR", false},
      {5, "DRVR_EVENTS.HP_A_FAULT.OR", true},  // last: its shutdown stays latched
  };
  runPasses(app, kR80, 40);  // past the power-up reset
  HeldValues faults(app);
  for (const auto& c : cases) {
    configureDriver(c.code);
    faults.hold(c.fault, true);
    runPasses(app, kR10, 2);
    EXPECT_EQ(app.getBool(var("IAM_FLTD.OR")), c.own) << c.code << " " << c.fault;
    EXPECT_EQ(app.getBool(var("SD_DRIVER.LATCH_R")), c.own) << c.code << " " << c.fault;
    faults.release(c.fault, false);
  }
}

// A healthy dual-coil pair drives each coil 2 mA lower with the lower minimum current; forcing a
// coil makes it run alone, with the full offset and the higher minimum.
TEST_F(AnalogOutput, ADualCoilSharesTheCurrentUnlessForced) {
  configureDriver(3);
  EXPECT_TRUE(app.getBool(var("DC_HEALTHY.AND")));
  EXPECT_EQ(app.getReal("CNFG_AO.DMD_0_OFF_01.A_SW"), -2.0f);
  EXPECT_EQ(app.getReal("CNFG_AO.MINCUR_01.A_SW"), 1.0f);
  ASSERT_TRUE(setCalibrationMode(app, true));
  app.setBool(var("FORCE_EN.IN"), true);
  runPasses(app, kR160, 2);
  EXPECT_FALSE(app.getBool(var("DC_HEALTHY.AND")));
  EXPECT_EQ(app.getReal("CNFG_AO.DMD_0_OFF_01.A_SW"), 0.0f);
  EXPECT_EQ(app.getReal("CNFG_AO.MINCUR_01.A_SW"), 2.0f);
}

// Forcing in calibration mode: to 20 mA at the default 1.0 mA/s the ramp moves 100 passes and
// stands exactly on 20.0 in the 101st; leaving calibration ends the force in the same pass.
TEST_F(AnalogOutput, TheForcedCurrentRampsToTwentyAndCalibrationModeEndsIt) {
  ASSERT_TRUE(setCalibrationMode(app, true));
  app.setBool(var("FORCE_EN.IN"), true);
  runPasses(app, kR160, 5);
  ASSERT_TRUE(app.getBool(var("FRC_ENBL.LATCH_R")));
  serviceWrite(app, ub, "COMMANDS.IN_3");
  int moving = 0, pass = 0;
  while (app.getReal(var("FORCE_SETPT.RAMP")) != 20.0f && pass < 200) {
    runPasses(app, kR160, 1);
    if (app.getBool(var("FORCE_SETPT.MOVING_UP"))) ++moving;
    if (moving > 0) ++pass;
  }
  EXPECT_EQ(moving, 100);
  EXPECT_EQ(pass, 101);
  EXPECT_TRUE(app.getBool(var("FORCE_SETPT.P_LIM_2")));
  runPasses(app, kR160, 1);
  EXPECT_FALSE(app.getBool(var("FRC_RSE.B_ACTION"))) << "arrival ends the raise";
  runPasses(app, kR160, 1);
  EXPECT_EQ(mA(), 20.0f);
  EXPECT_TRUE(app.getBool(var("FORCE.FRC")));

  ASSERT_TRUE(setCalibrationMode(app, false));
  EXPECT_FALSE(app.getBool(var("FRC_ENBL.LATCH_R"))) << "the same pass";
  runPasses(app, kR160, 1);
  EXPECT_FALSE(app.getBool(var("FORCE.FRC")));
  EXPECT_EQ(mA(), 4.0f);
}

}  // namespace
