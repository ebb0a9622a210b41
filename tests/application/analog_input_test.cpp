// The controller's analog inputs on the emulated board: the hardware block's calibration, trim and
// range latches, the channel's configuration inside the configuration window, its scaling and
// filter, and the function selector that routes it, run through the harness in virtual time with
// the 20 ms gather reading the board before the passes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "blocks/deviceblocks.h"
#include "data/varlookup.h"
#include "drivers/VornCalibration.h"
#include "drivers/analoginblock.h"
#include "drivers/iogather.h"
#include "image/boardsim.h"
#include "image/emulator.h"
#include "tests/application/analog_inputs.h"
#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

struct AnalogInput : ::testing::Test {
  vx::Emulator emu;
  InCharge inCharge;  // the filters advance only in the controller in charge
  std::unique_ptr<AppHarness> app;

  void SetUp() override {
    vx::board::reset();
    SetCalDefaults();
    ClearDeviceBlocks();
    ASSERT_EQ(RegisterDeviceBlock(DeviceType::AI_VORN, {analoginblock::step, nullptr, nullptr}), DeviceRegistration::Done);
    // Every loop healthy from the start: a channel in use latches a low current at once.
    for (int n = 1; n <= 8; ++n) milliamps(n, 12.0);
    app = std::make_unique<AppHarness>();
    static_cast<void>(BindIoGatherWords());
    app->setTickHook([](const bool*) { _R20_iogather(); });  // the gather reads the board before the passes
  }
  void TearDown() override { ClearDeviceBlocks(); }

  // A pin or alias of channel n by the inner name it stands for, as the service tool resolves it.
  static std::string pin(int n, const std::string& name) {
    const std::string outer = analogin::channel(n) + "." + name;
    char sheet[kSheetPartBytes];
    char rest[kRestPartBytes];
    EXPECT_EQ(parseCatBlkFld(outer.c_str(), sheet, rest), 1) << outer;
    return std::string(sheet) + "." + rest;
  }
  static std::string block(int n, const std::string& field) { return analogin::channel(n) + "_VORN." + field; }
  void passes160(int n) { passes(n, kR160); }
  void milliamps(int n, double ma) { vx::board::setAnalogInMa(n - 1, ma); }
  void passes(int n, int group = kR20) { runPasses(*app, group, n); }
  // Settings written beforehand, taken by a configuration window.
  void inWindow() { sampleConfiguration(*app); }
  void function(int n, int f, float lo = 0.0f, float hi = 100.0f) {
    app->setInt(pin(n, "FUNCT_C"), f);
    app->setReal(pin(n, "RANGE_LO_C"), lo);
    app->setReal(pin(n, "RANGE_HI_C"), hi);
  }
};

// 12 mA on input 3, inlet pressure over 0 .. 300: half the range in the function's signals, the
// range and the used flag with them.
TEST_F(AnalogInput, TwelveMilliampsOnAnInletPressureInputReadHalfItsRange) {
  function(3, 12, 0.0f, 300.0f);
  inWindow();
  passes(25);
  EXPECT_NEAR(app->getReal(pin(3, "MA_A_OUT")), 12.0f, 1e-3f);
  EXPECT_NEAR(app->getReal(pin(3, "PCT_OUT")), 50.0f, 0.01f);
  EXPECT_NEAR(app->getReal("AI_MUX.INLET_PRES.A_NAME"), 150.0f, 0.03f);
  EXPECT_NEAR(app->getReal("AI_MUX.INLET_PRES_PCT.A_NAME"), 50.0f, 0.01f);
  EXPECT_EQ(app->getReal("AI_MUX.INLET_PRES_MAX.A_NAME"), 300.0f);
  EXPECT_TRUE(app->getBool("AI_MUX.INLET_PRESS_USED.B_NAME"));
  EXPECT_FALSE(app->getBool("AI_MUX.INLET_PRESS_FLT.B_NAME"));
  EXPECT_TRUE(app->getBool("AI_MUX.AI_03_USED.B_NAME"));
  EXPECT_FALSE(app->getBool("AI_MUX.AI_04_USED.B_NAME"));
}

// An open loop (1 mA) latches the low fault after the latch delay: at once with 0, on the 6th pass
// with 100 ms. It stays through the current's return until a reset finds it gone; a reset while
// the current is still low clears nothing.
TEST_F(AnalogInput, ALowCurrentLatchesAfterItsDelayAndClearsOnlyOnAResetOnceGone) {
  function(3, 12, 0.0f, 300.0f);
  inWindow();
  for (const auto& [delay, latchPass] : {std::pair{0.0f, 1}, std::pair{100.0f, 6}}) {
    app->setReal(block(3, "LATCH_DLY"), delay);
    milliamps(3, 12.0);
    passes(3);
    ASSERT_FALSE(app->getBool(block(3, "LO_LATCH")));
    milliamps(3, 1.0);
    int pass = 0;
    while (!app->getBool(block(3, "LO_LATCH")) && pass < 20) {
      passes(1);
      ++pass;
    }
    EXPECT_EQ(pass, latchPass) << "delay " << delay;
    EXPECT_TRUE(app->getBool(pin(3, "CHN_FLT_OUT")));
    EXPECT_TRUE(app->getBool("AI_MUX.INLET_PRESS_FLT.B_NAME"));
    EXPECT_FALSE(app->getBool(block(3, "HI_LATCH")));

    app->setBool("ANIN_LOGIC.RST_AI03.OR", true);
    passes(2);
    EXPECT_TRUE(app->getBool(block(3, "LATCH_OR"))) << "the condition holds";
    app->setBool("ANIN_LOGIC.RST_AI03.OR", false);
    milliamps(3, 12.0);
    passes(5);
    EXPECT_TRUE(app->getBool(block(3, "LO_LATCH"))) << "latched until a reset";
    app->setBool("ANIN_LOGIC.RST_AI03.OR", true);
    passes(5);  // the 80 ms reset reaches the 20 ms group at a frame boundary
    EXPECT_FALSE(app->getBool(block(3, "LO_LATCH")));
    EXPECT_FALSE(app->getBool("AI_MUX.INLET_PRESS_FLT.B_NAME"));
    app->setBool("ANIN_LOGIC.RST_AI03.OR", false);
  }
}

// The hardware block: the trim maps 4 and 20 mA onto its points and leaves the middle, gain and
// offset act after it, and the range checks look at the calibrated current only. A channel not in
// use never latches low and reports nothing, but latches high.
TEST_F(AnalogInput, TrimGainAndOffsetLeaveTheRangeChecksOnTheCalibratedCurrent) {
  const struct {
    double ma;
    float val4, val20, gain, offset;
    float current;
  } cases[] = {
      {12.0, 4.0f, 20.0f, 1.0f, 0.0f, 12.0f},  {12.0, 3.9f, 20.1f, 1.0f, 0.0f, 12.0f},
      {4.0, 3.9f, 20.1f, 1.0f, 0.0f, 3.9f},    {20.0, 3.9f, 20.1f, 1.0f, 0.0f, 20.1f},
      {12.0, 4.0f, 20.0f, 2.0f, 1.0f, 25.0f},  {12.0, 10.0f, 10.0f, 1.0f, 0.0f, 10.0f},
  };
  for (const auto& c : cases) {
    app->setReal(block(2, "VAL_4"), c.val4);
    app->setReal(block(2, "VAL_20"), c.val20);
    app->setReal("CNFG_AI.AI_02_GAIN.IN", c.gain);
    app->setReal("CNFG_AI.AI_02_OFFSET.IN", c.offset);
    milliamps(2, c.ma);
    passes160(2);  // gain and offset reach the 20 ms group at a frame boundary
    passes(2);
    EXPECT_NEAR(app->getReal(block(2, "AI_4_20")), c.current, 2e-3f) << c.ma << " mA, " << c.val4 << " .. " << c.val20;
  }
  // A gain of 0 and an offset of 30 cannot raise a fault; 22.5 mA does, 1 mA does not here.
  app->setReal("CNFG_AI.AI_02_GAIN.IN", 0.0f);
  app->setReal("CNFG_AI.AI_02_OFFSET.IN", 30.0f);
  milliamps(2, 1.0);
  passes160(2);
  passes(3);
  ASSERT_TRUE(app->getBool(pin(2, "CH_DSBL_OUT")));
  EXPECT_FALSE(app->getBool(block(2, "LATCH_OR")));
  milliamps(2, 22.5);
  passes(2);
  EXPECT_TRUE(app->getBool(block(2, "HI_LATCH")));
  EXPECT_FALSE(app->getBool(pin(2, "CHN_FLT_OUT"))) << "a channel not in use reports nothing";
}

// A function written outside the window is stored but not taken; the window takes it and it stays
// after. A generic input serves no function but is in use and shows its usage text.
TEST_F(AnalogInput, TheFunctionChangesOnlyInsideTheWindow) {
  holdConfigWindow(*app, false);  // past the power-up period
  app->setInt(pin(1, "FUNCT_C"), 5);
  passes160(4);
  EXPECT_EQ(app->getInt(pin(1, "FUNCT_INT_OUT")), 1);
  EXPECT_FALSE(app->getBool(pin(1, "CH_ENBL_OUT")));
  EXPECT_EQ(app->getText(pin(1, "FUN_STRG_OUT")), "--- Not Used ---");
  inWindow();
  EXPECT_EQ(app->getInt(pin(1, "FUNCT_INT_OUT")), 5);
  EXPECT_TRUE(app->getBool(pin(1, "CH_ENBL_OUT")));
  EXPECT_EQ(app->getText(pin(1, "FUN_STRG_OUT")), "Generator Load Input");
  EXPECT_TRUE(app->getBool(instanceSheet(analogin::channel(1)) + ".MASK_ON.OR")) << "a controller's process value";

  app->setBool(pin(1, "GENERIC_INPUT_IN"), true);
  passes160(1);
  EXPECT_EQ(app->getInt(pin(1, "FUNCT_INT_OUT")), 1);
  EXPECT_TRUE(app->getBool(pin(1, "CH_ENBL_OUT")));
  EXPECT_FALSE(app->getBool(pin(1, "CH_DSBL_OUT")));
  EXPECT_EQ(app->getText(pin(1, "FUN_STRG_OUT")), "AI_01 Description");
  app->setBool(pin(1, "GENERIC_INPUT_IN"), false);
  passes160(1);
  EXPECT_EQ(app->getInt(pin(1, "FUNCT_INT_OUT")), 5);
}

// The function texts of the channel, the I/H names of 13 and 14 and the fallback outside the list;
// the Modbus multiplier; the loop-power selection.
TEST_F(AnalogInput, TextsMultiplierAndLoopPower) {
  const std::string sheet = instanceSheet(analogin::channel(4));
  holdConfigWindow(*app, false);  // past the power-up period, whose samples take the entry again
  const struct {
    int function;
    const char* text;
  } texts[] = {{2, "Remote Speed Setpoint"}, {13, "I/H Actuator 1 Feedback"}, {14, "I/H Actuator 2 Feedback"},
               {40, "Trip/Throttle Valve Position FDBK"}, {50, "Spare_50"}, {51, "Not Configured"}};
  for (const auto& t : texts) {
    app->setInt(sheet + ".FUN_NUM.TUNE", t.function);
    app->setInt(sheet + ".FUN_NUM.SAMP_ITUNE", t.function);
    passes160(1);
    EXPECT_EQ(app->getText(pin(4, "FUN_STRG_OUT")), t.text) << t.function;
  }
  EXPECT_EQ(app->getReal(pin(4, "MOD_MULT_OUT")), 1.0f);
  app->setInt(pin(4, "AI_MOD_X_C"), 4);
  passes160(1);
  EXPECT_EQ(app->getReal(pin(4, "MOD_MULT_OUT")), 10.0f);
  app->setInt(pin(4, "AI_MOD_X_C"), 9);
  passes160(1);
  EXPECT_EQ(app->getReal(pin(4, "MOD_MULT_OUT")), 10.0f) << "a selection outside the list keeps it";
  EXPECT_EQ(app->getInt(pin(4, "TYPE_SEL_OUT")), 1);
  app->setBool(pin(4, "LOOP_PWR_C"), true);
  passes160(1);
  EXPECT_EQ(app->getInt(pin(4, "TYPE_SEL_OUT")), 2);
}

// Two channels on one function: the later in the list wins, a remote channel over both for the
// value; the percent and range stay the controller channel's.
TEST_F(AnalogInput, TheLaterSourceOfAFunctionWins) {
  function(1, 2);
  function(8, 2, 0.0f, 200.0f);
  inWindow();
  milliamps(1, 8.0);
  milliamps(8, 16.0);
  passes(25);
  EXPECT_NEAR(app->getReal("AI_MUX.RMT_SPD_SP.A_NAME"), 150.0f, 0.03f);
  EXPECT_NEAR(app->getReal("AI_MUX.RMT_SPD_PCT.A_NAME"), 75.0f, 0.01f);
  EXPECT_EQ(app->getReal("AI_MUX.RMT_SPD_MAX.A_NAME"), 200.0f);
  analogin::remoteValue(*app, 16, 2, 42.0f);
  passes160(2);  // the remote function number is a 160 ms value
  EXPECT_EQ(app->getReal("AI_MUX.RMT_SPD_SP.A_NAME"), 42.0f);
  EXPECT_NEAR(app->getReal("AI_MUX.RMT_SPD_PCT.A_NAME"), 75.0f, 0.01f);
}

// Sync sources: a primary set to none never fails, a backup set to none always has; a stored 5 is
// taken as none, so the signal does not freeze on the last source's value.
TEST_F(AnalogInput, SyncSourceFiveSelectsNothing) {
  app->setReal("IFACE_PXLR2.TCP_LINK.AR_V_1_49", 7.0f);  // the bias register, the link task not running
  analogin::peerTestMode(*app, "IFACE_PXLR2", 0.0f, true);
  const struct {
    int primary, backup;
    float value;
    bool primaryFault, backupFault, failed;
  } cases[] = {
      {3, 3, 7.0f, true, true, true}, {5, 5, 0.0f, false, true, false}, {3, 1, 0.0f, true, true, true},
      {1, 3, 0.0f, false, true, false}, {3, 5, 0.0f, true, true, true},
  };
  for (const auto& c : cases) {
    app->setInt("CNFG_OPERATE.CONFIG_I.IN_4", c.primary); app->setInt("CNFG_OPERATE.CONFIG_I.LIST_4", c.primary);
    app->setInt("CNFG_OPERATE.CONFIG_I.IN_5", c.backup); app->setInt("CNFG_OPERATE.CONFIG_I.LIST_5", c.backup);
    passes160(2);
    const std::string at = std::to_string(c.primary) + "/" + std::to_string(c.backup);
    EXPECT_EQ(app->getReal("AI_MUX.SYNC_INPUT_PCT.A_NAME"), c.value) << at;
    EXPECT_EQ(app->getBool("AI_MUX.SYNC_PRIME_FLT.B_MUX_N_1"), c.primaryFault) << at;
    EXPECT_EQ(app->getBool("AI_MUX.SYNC_BCKUP_FLT.B_MUX_N_1"), c.backupFault) << at;
    EXPECT_EQ(app->getBool("AI_MUX.SYNC_PV_FLT.B_NAME"), c.failed) << at;
  }
}

// A process input ranged down to or below zero: at 8 mA (a quarter of the range) each loop's PID
// sees the process value in percent of the span, maximum less minimum, and the Modbus table gives
// 25 % of the range (2500). A minimum only a little below zero, a range wholly below zero and the
// ranges the unit had before change none of that; a minimum above zero leaves the span at the
// maximum. Each row is one unit, its ranges in turn.
TEST_F(AnalogInput, AProcessRangeBelowZeroScalesItsLoopOnTheWholeSpan) {
  struct Loop {
    const char *options, *pid, *modbus;
    int function;
  };
  const Loop inlet{"CNFG_INLET.CONFIG_B", "INL_CTRL", "INL", 12}, exhaust{"CNFG_EXHAUST.CONFIG_B", "EXH_CTRL", "EXH", 18},
      extraction{"CNFG_EXTRACT.CONFIG_B", "EXT_CTRL", "EXT", 29}, auxiliary{"CNFG_AUX.CONFIG_B", "AUX_CTRL", "AUX", 8},
      cascade{"CNFG_CASC.CONFIG_B", "CASC_CTRL", "CAS", 6};
  struct Range {
    float lo, hi, pidPercent, modbus = 2500.0f;
  };
  const struct {
    Loop loop;
    std::vector<Range> ranges;
  } rows[] = {
      {inlet, {{-1.0f, 1.0f, -25.0f}}},
      {inlet, {{-0.5f, 0.5f, -25.0f}}},
      {inlet, {{-0.1f, 0.0f, -75.0f}}},
      {inlet, {{-0.2f, -0.05f, -108.333f}}},
      {inlet, {{-50.0f, 50.0f, -25.0f}, {-0.5f, 0.5f, -25.0f}, {50.0f, 150.0f, 50.0f, 5000.0f}, {-0.5f, 0.5f, -25.0f}}},
      {exhaust, {{-0.5f, 0.5f, -25.0f}}},
      {extraction, {{-0.5f, 0.5f, -25.0f}}},
      {auxiliary, {{-0.5f, 0.5f, -25.0f}}},
      {cascade, {{-0.5f, 0.5f, -25.0f}}},
  };
  for (const auto& row : rows) {
    app->reset();
    app->setBool(std::string(row.loop.options) + ".IN_1", true);  // in use, from the next window
    for (const auto& r : row.ranges) {
      SCOPED_TRACE(testing::Message() << row.loop.pid << " " << r.lo << " .. " << r.hi);
      function(1, row.loop.function, r.lo, r.hi);
      inWindow();
      milliamps(1, 8.0);
      passes160(10);
      EXPECT_NEAR(app->getReal(row.loop.pid + std::string(".PROC_MULT.MULTIPLY")), r.pidPercent, 0.02f);
      EXPECT_NEAR(app->getReal("MOD_SCALE." + std::string(row.loop.modbus) + "_VL_PRC.MULTIPLY"), r.modbus, 1.0f);
    }
  }
}

// The tables: the channels' instance numbers follow the analog-event blocks, every routing block
// has 40 outputs and the channel-used one 8.
TEST(AnalogInputTables, InstancesAndSelectorSizes) {
  for (int n = 1; n <= 8; ++n) {
    const std::string sheet = instanceSheet(analogin::channel(n));
    ASSERT_EQ(sheet.rfind("_ub", 0), 0u) << n;
    // The last channel's number is fixed once the other channel blocks give the table its size.
    if (9 + n <= numUserBlockNames) {
      EXPECT_EQ(sheet, "_ub" + std::to_string(9 + n));
    }
  }
  char type = 0;
  void* address = nullptr;
  const auto exists = [&](const std::string& name) {
    type = 0;
    return get_dbug_address(name.c_str(), &type, 0, &address, nullptr) == kLookupFound;
  };
  for (const char* b : {"AI_FLTS", "AI_MUX", "AI_PERCENT", "AI_MAX", "AI_MIN", "AI_MULT", "QT_DECIMAL_DISP",
                        "AI_ENG_UNITS", "AI_FUNC_USED"}) {
    EXPECT_TRUE(exists(std::string("AI_MUX.") + b + ".OUT_40")) << b;
    EXPECT_FALSE(exists(std::string("AI_MUX.") + b + ".OUT_41")) << b;
  }
  EXPECT_TRUE(exists("AI_MUX.AI_CHAN_USED.OUT_8"));
  EXPECT_FALSE(exists("AI_MUX.AI_CHAN_USED.OUT_9"));
}

}  // namespace
