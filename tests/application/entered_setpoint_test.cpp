// The entered set points of the process controllers: a typed value checked against the
// controller's limits and taken on a go, a value written over Modbus clamped into them and applied
// on its own after the auto-apply delay, and the target the set-point ramp is told to move to.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "tests/application/analog_inputs.h"
#include "tests/application/app_clock.h"
#include "tests/application/extraction_control.h"
#include "tests/application/held_values.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

constexpr const char* kTyped = "INL_ENTRD.ENTR_INL_SP.TUNE";
constexpr const char* kGo = "IFACE_IN_INL.INL_TUN_OK.IN";
constexpr const char* kRegister = "MOD.MOD1.AW_V_6";  // the inlet's entered set point

// Passes of the 160 ms group until `name` reads `value`, at most `limit`; -1 when it never does.
int passesUntil(AppHarness& app, const std::string& name, bool value, int limit) {
  for (int n = 1; n <= limit; ++n) {
    runPasses(app, kR160, 1);
    if (app.getBool(name) == value) return n;
  }
  return -1;
}

struct EnteredInletSetPoint : ::testing::Test {
  AppHarness app;
  void SetUp() override {
    commissionUnit(app);
    runPasses(app, kR160, 40);  // the power-up pulses are over
    ASSERT_EQ(app.getReal("IFACE_IN_INL.MIN_INL_SETPT.A_NAME"), 0.0f);
    ASSERT_EQ(app.getReal("IFACE_IN_INL.MAX_INL_SETPT.A_NAME"), 100.0f);
  }
  // The go written, and held past the 0.5 s go pulse.
  void go(bool on) {
    app.setBool(kGo, on);
    runPasses(app, kR160, on ? 6 : 2);
  }
};

TEST_F(EnteredInletSetPoint, TakenOnAGoAndAValueAboveMaximumPutBackAfterTheRefusalDelay) {
  app.setReal(kTyped, 40.0f);
  go(true);
  EXPECT_TRUE(app.getBool("INL_ENTRD.H_SER_LAT.LATCH_R"));
  EXPECT_EQ(app.getInt("INL_ENTRD.ENTRD_MUX.INT_SEL"), 2);
  EXPECT_EQ(app.getReal("INL_ENTRD.ENTRD_MUX.A_MUX_HSS"), 40.0f);

  app.setReal(kTyped, 60.0f);
  runPasses(app, kR160, 5);
  EXPECT_EQ(app.getReal("INL_ENTRD.ENTR_INL_SP_A_SW.A_SW"), 40.0f) << "a changed entry waits for the next go";

  // Above the maximum with the go still held: refused, flagged to the interface, then put back.
  app.setReal(kTyped, 150.0f);
  runPasses(app, kR160, 1);
  EXPECT_TRUE(app.getBool("INL_ENTRD.INVALID_SP.OR"));
  EXPECT_TRUE(app.getBool("IFACE_OUT_INL.INVALID_SP.B_NAME"));
  int restored = 0, pulses = 0;
  for (int n = 1; n <= 40 && restored == 0; ++n) {
    runPasses(app, kR160, 1);
    if (app.getReal(kTyped) != 150.0f) restored = n;
    else pulses += app.getBool("INL_ENTRD.H_SER_OK.ONE_SHOT") ? 1 : 0;
  }
  EXPECT_EQ(pulses, 0) << "the go is ignored while the entry is invalid";
  EXPECT_EQ(app.getReal(kTyped), 40.0f);
  EXPECT_EQ(restored, timerPasses(3.0f, 0.16f) + 1);
  EXPECT_EQ(app.getReal("INL_ENTRD.ENTR_INL_SP_A_SW.A_SW"), 40.0f);

  // The go still held re-applies the restored value in the same pass.
  EXPECT_TRUE(app.getBool("INL_ENTRD.H_SER_OK.ONE_SHOT"));
  EXPECT_FALSE(app.getBool("INL_ENTRD.INVALID_SP.OR"));
}

// The limits themselves are valid entries; a value beyond either is refused, not clamped.
TEST_F(EnteredInletSetPoint, ValidFromMinimumToMaximumInclusive) {
  const struct {
    float entry;
    bool invalid;
  } cases[] = {{0.0f, false}, {100.0f, false}, {-0.5f, true}, {100.5f, true}};
  float accepted = 0.0f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    app.setReal(kTyped, c.entry);
    go(true);
    EXPECT_EQ(app.getBool("INL_ENTRD.INVALID_SP.OR"), c.invalid);
    if (!c.invalid) accepted = c.entry;
    EXPECT_EQ(app.getReal("INL_ENTRD.ENTR_INL_SP_A_SW.A_SW"), accepted);
    go(false);
  }
}

// Modbus port 2 in use, written to and, when `commands`, selected for commands.
void modbusPort2(AppHarness& app, bool commands) {
  app.setBool("C_COMM.C1.IN", true);
  app.setBool("CNFG_COMMS.LINK2_USED.IN", true);
  app.setBool("CNFG_COMMS.PORT2_WRT_ENBL.IN", true);
  app.setBool("RMT_LOCAL.MOD2_ENB.IN", commands);
  runPasses(app, kR160, 20);
}

// The inlet function on channel 1, whose Modbus multiplier becomes the inlet's scale; the
// scale-change pulses are waited out.
float assignInletChannel(AppHarness& app) {
  analogin::channelFunction(app, 1, 12);
  runPasses(app, kR160, 60);
  return app.getReal("MOD_SCALE.INL_SCALE.A_NAME");
}

using ModbusInletEntry = EnteredInletSetPoint;

// A changed register value applies itself after the auto-apply delay while a port commands; with
// no port selected for commands nothing moves and the accepted value does not follow.
TEST(ModbusInletEntryPorts, AChangedValueAppliesItselfOnlyWhileAPortCommands) {
  for (bool commands : {true, false}) {
    SCOPED_TRACE(commands);
    AppHarness app;
    commissionUnit(app);
    if (commands) modbusPort2(app, commands);
    ASSERT_EQ(app.getBool("RMT_LOCAL.ANY_MOD_EN.OR"), commands);
    const float scale = assignInletChannel(app);
    ASSERT_NE(scale, 0.0f);
    app.setReal(kRegister, 40.0f * scale);
    const int latched = passesUntil(app, "INL_ENTRD.GOTO_M1_SP.LATCH_R", true, 40);
    if (commands) {
      // The delay counts from the pass after the value reaches the sheet (its unit delay).
      EXPECT_GE(latched, timerPasses(2.0f, 0.16f));
      EXPECT_LE(latched, timerPasses(2.0f, 0.16f) + 4);
      runPasses(app, kR160, 2);
      EXPECT_FLOAT_EQ(app.getReal("INL_ENTRD.M1_SMP_TUN.SAMP_TUNE"), 40.0f);
      EXPECT_EQ(app.getInt("INL_ENTRD.ENTRD_MUX.INT_SEL"), 1);
    } else {
      EXPECT_EQ(latched, -1);
      EXPECT_EQ(app.getReal("INL_ENTRD.M1_SMP_TUN.SAMP_TUNE"), 0.0f);
    }
  }
}

// A value above the maximum is clamped, not refused.
TEST_F(ModbusInletEntry, AValueBeyondTheLimitsIsClampedToThem) {
  modbusPort2(app, true);
  const float scale = assignInletChannel(app);
  ASSERT_NE(scale, 0.0f);
  app.setReal(kRegister, 250.0f * scale);
  ASSERT_NE(passesUntil(app, "INL_ENTRD.GOTO_M1_SP.LATCH_R", true, 40), -1);
  runPasses(app, kR160, 2);
  EXPECT_EQ(app.getReal("INL_ENTRD.M1_SMP_TUN.SAMP_TUNE"), 100.0f);
}

// A scale of 0 makes the register value divide to 1e34: the Modbus path keeps its accepted value
// and neither the automatic path nor the Modbus go starts a go-to. No configuration choice gives a
// multiplier of 0, so the input's multiplier is held there.
TEST_F(ModbusInletEntry, AZeroScaleHoldsTheAcceptedValueAndStartsNoGoTo) {
  modbusPort2(app, true);
  HeldValues held(app);
  held.hold("AI_MUX.INLET_PRES_MODX.A_NAME", 0.0f);
  runPasses(app, kR160, 60);
  app.setReal(kRegister, 1234.0f);
  runPasses(app, kR160, 1);
  ASSERT_EQ(app.getReal("MOD_SCALE.INL_MOD1.DIVIDE"), 1e34f);
  EXPECT_EQ(passesWith(app, kR160, 30, "INL_ENTRD.M1_PLS.ONE_SHOT"), 0) << "the automatic path";
  app.setBool("MOD.MOD1.BW_V_87", true);  // the inlet's go-to-entered coil
  EXPECT_EQ(passesWith(app, kR160, 10, "INL_ENTRD.M1_PLS.ONE_SHOT"), 0) << "the Modbus go";
  app.setBool("MOD.MOD1.BW_V_87", false);
  EXPECT_FALSE(app.getBool("INL_ENTRD.GOTO_M1_SP.LATCH_R"));
  EXPECT_EQ(app.getReal("INL_ENTRD.M1_SMP_TUN.SAMP_TUNE"), 0.0f);

  // Once the scale is set again the path works.
  held.hold("AI_MUX.INLET_PRES_MODX.A_NAME", 10.0f);
  runPasses(app, kR160, 60);
  app.setReal(kRegister, 300.0f);
  EXPECT_NE(passesUntil(app, "INL_ENTRD.GOTO_M1_SP.LATCH_R", true, 40), -1);
  runPasses(app, kR160, 2);
  EXPECT_FLOAT_EQ(app.getReal("INL_ENTRD.M1_SMP_TUN.SAMP_TUNE"), 30.0f);
}

// The members with a Modbus entry scaled by their input's multiplier: the configuration holding
// their limits, their register and the function of their input.
struct ModbusMember {
  const char* sheet;
  const char* config;
  const char* reg;
  int function;
};
constexpr ModbusMember kModbusMembers[] = {
    {"INL_ENTRD", "CNFG_INLET", "MOD.MOD1.AW_V_6", 12},
    {"EXH_ENTRD", "CNFG_EXHAUST", "MOD.MOD1.AW_V_7", 18},
    {"EXT_ENTRD", "CNFG_EXTRACT", "MOD.MOD1.AW_V_4", 29},
    {"CASC_ENTRD", "CNFG_CASC", "MOD.MOD1.AW_V_2", 6},
    {"AUX_ENTRD", "CNFG_AUX", "MOD.MOD1.AW_V_3", 8},
};

// The member's scale in MOD_SCALE.
std::string memberScale(const ModbusMember& m) {
  const std::string sheet = m.sheet;
  return "MOD_SCALE." + sheet.substr(0, sheet.find('_')) + "_SCALE.A_NAME";
}

// The member's limits set to lo .. hi and its input on controller channel 1 at its start
// multiplier (1), so that the register is taken one to one; the cascade and the auxiliary
// controller are set to their own input. The scale-change pulses are waited out and port 2
// commands.
void memberOnChannel1(AppHarness& app, const ModbusMember& m, float lo, float hi) {
  const std::string config = std::string(m.config) + ".CONFIG_A.";
  for (const auto& [k, limit] : {std::pair{1, lo}, std::pair{2, hi}})
    app.setReal(config + "IN_" + std::to_string(k), limit);
  if (std::string(m.sheet) == "CASC_ENTRD" || std::string(m.sheet) == "AUX_ENTRD")
    app.setInt(std::string(m.config) + ".CONFIG_I.IN_1", 1);
  sampleConfiguration(app);
  analogin::channelFunction(app, 1, m.function);
  runPasses(app, kR160, 60);
  ASSERT_FLOAT_EQ(app.getReal(memberScale(m)), 1.0f);
  modbusPort2(app, true);
}

// With limits wider than the Modbus value's sampled tunable (-20000 .. 20000) a register value
// beyond that range is taken at the tunable's end, and the next value written still counts as
// changed and is taken in its turn: one wild write must not shut the Modbus entry out.
TEST(ModbusEntries, AValueBeyondTheTunablesRangeLeavesTheNextOneFree) {
  const struct {
    float written, taken;
  } writes[] = {{25000.0f, 20000.0f}, {3100.0f, 3100.0f}, {-25000.0f, -20000.0f}, {3200.0f, 3200.0f}};
  for (const auto& m : kModbusMembers) {
    SCOPED_TRACE(m.sheet);
    const std::string sheet = m.sheet;
    AppHarness app;
    commissionUnit(app);
    memberOnChannel1(app, m, -30000.0f, 30000.0f);
    if (::testing::Test::HasFatalFailure()) return;
    for (const auto& w : writes) {
      SCOPED_TRACE(w.written);
      app.setReal(m.reg, w.written);
      runPasses(app, kR160, timerPasses(2.0f, 0.16f) + 6);  // past the auto-apply delay
      EXPECT_FLOAT_EQ(app.getReal(sheet + ".M1_SMP_TUN.SAMP_TUNE"), w.taken);
      EXPECT_FALSE(app.getBool(sheet + ".M1_CHANGED.NOR")) << "the taken value matches the register's";
    }
  }
}

// A changed multiplier changes what the register's number means, not what anyone entered: the
// register's old number read at the new scale becomes the accepted value, and neither the
// automatic path nor anything else moves the set point to it. A value written afterwards at the
// new scale applies itself as before.
TEST(ModbusEntries, AChangedScaleTakesTheRegisterAsAcceptedAndGoesNowhere) {
  const std::string multiplier = pinVariable(analogin::channel(1) + ".AI_MOD_X_C");
  for (const auto& m : kModbusMembers) {
    SCOPED_TRACE(m.sheet);
    const std::string sheet = m.sheet;
    AppHarness app;
    commissionUnit(app);
    memberOnChannel1(app, m, 0.0f, 100.0f);
    if (::testing::Test::HasFatalFailure()) return;
    app.setReal(m.reg, 40.0f);
    runPasses(app, kR160, timerPasses(2.0f, 0.16f) + 20);
    ASSERT_FLOAT_EQ(app.getReal(sheet + ".M1_SMP_TUN.SAMP_TUNE"), 40.0f);

    app.setInt(multiplier, 4);  // x 10, the register left at 40
    // The change pulse (5 s) and the auto-apply delay after it, with room.
    EXPECT_EQ(passesWith(app, kR160, timerPasses(5.0f + 2.0f, 0.16f) + 30, sheet + ".M1_PLS.ONE_SHOT"), 0)
        << "no Modbus go-to starts by itself";
    ASSERT_FLOAT_EQ(app.getReal(memberScale(m)), 10.0f);
    EXPECT_FALSE(app.getBool(sheet + ".GOTO_M1_SP.LATCH_R"));
    EXPECT_FLOAT_EQ(app.getReal(sheet + ".M1_SMP_TUN.SAMP_TUNE"), 4.0f);
    EXPECT_FALSE(app.getBool(sheet + ".M1_CHANGED.NOR"));

    app.setReal(m.reg, 123.0f);
    EXPECT_NE(passesUntil(app, sheet + ".M1_PLS.ONE_SHOT", true, timerPasses(2.0f, 0.16f) + 10), -1);
    runPasses(app, kR160, 2);
    EXPECT_FLOAT_EQ(app.getReal(sheet + ".M1_SMP_TUN.SAMP_TUNE"), 12.3f);
  }
}

// Every member takes a typed value at its maximum on its own go command and refuses one above it.
TEST(EnteredSetPoints, EachMemberTakesItsTypedValueOnItsOwnGo) {
  const struct {
    const char* sheet;
    const char* typed;
    const char* go;
    const char* maximum;
  } members[] = {
      {"INL_ENTRD", "ENTR_INL_SP", "IFACE_IN_INL.INL_TUN_OK.IN", "IFACE_IN_INL.MAX_INL_SETPT.A_NAME"},
      {"EXH_ENTRD", "ENTR_EXH_SP", "IFACE_IN_EXH.EXH_TUN_OK.IN", "IFACE_IN_EXH.MAX_EXH_SETPT.A_NAME"},
      {"EXT_ENTRD", "ENTR_EXT_SP", "IFACE_IN_EXT.EXT_TUN_OK.IN", "IFACE_IN_EXT.MAX_EXT_SETPT.A_NAME"},
      {"EXT_DMD_ENTRD", "ENTR_EXT_SP", "IFACE_IN_EXT_DMD.TUN_OK.IN", "CNFG_EXT_DMD.MAX_DMD_SETPT.A_NAME"},
      {"CASC_ENTRD", "ENTR_CASC_SP", "IFACE_IN_CASC.CAS_TUN_OK.IN", "CASC_SETPT.MAX_SETPT.A_NAME"},
      {"AUX_ENTRD", "ENTR_AUX_SP", "IFACE_IN_AUX.AUX_TUN_OK.IN", "IFACE_IN_AUX.MAX_AUX_SETPT.A_NAME"},
  };
  AppHarness app;
  commissionUnit(app);
  runPasses(app, kR160, 40);
  for (const auto& m : members) {
    SCOPED_TRACE(m.sheet);
    const std::string sheet = m.sheet;
    const float maximum = app.getReal(m.maximum);
    app.setReal(sheet + "." + m.typed + ".TUNE", maximum + 1.0f);
    app.setBool(m.go, true);
    runPasses(app, kR160, 2);
    EXPECT_TRUE(app.getBool(sheet + ".INVALID_SP.OR"));
    EXPECT_EQ(app.getReal(sheet + "." + m.typed + "_A_SW.A_SW"), 0.0f);
    app.setReal(sheet + "." + m.typed + ".TUNE", maximum);
    runPasses(app, kR160, 2);
    EXPECT_FALSE(app.getBool(sheet + ".INVALID_SP.OR"));
    EXPECT_EQ(app.getReal(sheet + "." + m.typed + "_A_SW.A_SW"), maximum);
    app.setBool(m.go, false);
    runPasses(app, kR160, 2);
  }
}

// The generated tables: each member's tunables with their ranges and its six unit delays. The
// extraction and cascade members have no forced-zero target; the demand's sample has a tunable
// input of its own.
TEST(EnteredSetPoints, TunablesAndUnitDelaysOfEachMember) {
  const std::set<std::string> common = {"LIMITED.DLY_TIME", "M1_SMP_TUN.TUNE", "RST_M1.IN_4"};
  const struct {
    const char* sheet;
    const char* typed;
    const char* resetTunable;
    bool zeroTarget;
    bool sampleTunable;
  } members[] = {
      {"INL_ENTRD", "ENTR_INL_SP", "RST_ENTR.IN_3", true, false},
      {"EXH_ENTRD", "ENTR_EXH_SP", "RST_ENTR.IN_3", true, false},
      {"EXT_ENTRD", "ENTR_EXT_SP", "RST_ENTR.IN_3", false, false},
      {"EXT_DMD_ENTRD", "ENTR_EXT_SP", "RST_ENTR.IN_3", true, true},
      {"CASC_ENTRD", "ENTR_CASC_SP", "RST_ENTR.IN_1", false, false},
      {"AUX_ENTRD", "ENTR_AUX_SP", "RST_ENTR.IN_3", true, false},
  };
  for (const auto& m : members) {
    SCOPED_TRACE(m.sheet);
    std::set<std::string> expected = common;
    expected.insert(std::string(m.typed) + ".TUNE");
    expected.insert(std::string(m.typed) + ".ENBL_ENTER");
    expected.insert(m.resetTunable);
    if (m.zeroTarget) expected.insert("ENTRD_MUX.SEL_3");
    if (m.sampleTunable) expected.insert("SMPL_M1.IN_4");
    std::set<std::string> tunables;
    int unitDelays = 0;
    const DbugHdrEntry* s = sheetHeader(m.sheet);
    ASSERT_NE(s, nullptr);
    for (int k = s->first; k <= s->last; ++k) {
      const DbugVarEntry& v = _dbug_var[k];
      const std::string name = v.name;
      if (v.kind == kKindTunable || v.kind == kKindTunableSideEffect) tunables.insert(name);
      if (name.ends_with(".ZMINUS1") || name.ends_with(".ZMINUS1_B")) ++unitDelays;
      const auto range = [&](float lo, float hi) {
        const auto* r = static_cast<const RealTunableRange*>(v.address);
        EXPECT_EQ(r->minimum, lo) << name;
        EXPECT_EQ(r->maximum, hi) << name;
      };
      if (name == std::string(m.typed) + ".TUNE") range(-1e30f, 1e30f);
      if (name == "M1_SMP_TUN.TUNE") range(-20000.0f, 20000.0f);
      if (name == "LIMITED.DLY_TIME") range(0.1f, 10.0f);
    }
    EXPECT_EQ(tunables, expected);
    EXPECT_EQ(unitDelays, 6);
  }
  AppHarness app;
  EXPECT_EQ(app.getReal("INL_ENTRD.LIMITED.DLY_TIME"), 3.0f);
  EXPECT_TRUE(app.getBool("INL_ENTRD.ENTR_INL_SP.ENBL_ENTER"));
  EXPECT_EQ(app.getReal("MOD.AW_DLY.IN"), 2.0f);
}

// The inlet in use as a limiter on a single-valve turbine (no steam map, so no tracking): 40 typed
// and the go move the set point there at the entered rate, and arriving ends the go-to; then 150
// is flagged to the interface, its go leaves the set point where it is, and the tunable reads 40
// again once the refusal delay has run out.
TEST(EnteredInletSetPointInUse, TheGoRampsToTheEntryAtTheEnteredRateAndARefusedEntryMovesNothing) {
  InCharge inCharge;
  AppHarness app;
  ASSERT_TRUE(analogin::processLoopInUse(app, "CNFG_INLET.CONFIG_B", 12));
  ASSERT_TRUE(app.getBool("IFACE_IN_INL.USE_INL.B_NAME"));
  const std::string setpoint = "IFACE_OUT_INL.INL_SP.A_NAME";
  ASSERT_EQ(app.getReal(setpoint), 0.0f);
  const float rate = app.getReal("INL_RATE.ENTR_RATE.SAMP_TUNE");
  ASSERT_GT(rate, 0.0f);

  app.setReal(kTyped, 40.0f);
  app.setBool(kGo, true);
  for (int n = 0; n < 20 && app.getReal(setpoint) == 0.0f; ++n) runPasses(app, kR80, 1);
  ASSERT_GT(app.getReal(setpoint), 0.0f);
  EXPECT_EQ(app.getInt("INL_SETPT.SETPT.POS_SEL"), 3) << "the entered target";
  const float moving = app.getReal(setpoint);
  runPasses(app, kR80, 25);
  EXPECT_NEAR(app.getReal(setpoint) - moving, rate * 25 * 0.08f, 1e-3f);
  for (int n = 0; n < 2000 && app.getReal(setpoint) < 40.0f; ++n) runPasses(app, kR80, 1);
  EXPECT_EQ(app.getReal(setpoint), 40.0f);
  runPasses(app, kR160, 3);
  EXPECT_FALSE(app.getBool("INL_ENTRD.H_SER_LAT.LATCH_R")) << "arriving ends the go-to";
  EXPECT_EQ(app.getInt("INL_ENTRD.ENTRD_MUX.INT_SEL"), 0);
  app.setBool(kGo, false);
  runPasses(app, kR160, 2);

  app.setReal(kTyped, 150.0f);
  app.setBool(kGo, true);
  runPasses(app, kR160, 1);
  EXPECT_TRUE(app.getBool("IFACE_OUT_INL.INVALID_SP.B_NAME"));
  int restored = 0;
  for (int n = 1; n <= 40 && restored == 0; ++n) {
    runPasses(app, kR160, 1);
    if (app.getReal(kTyped) != 150.0f) restored = n;
    else EXPECT_FALSE(app.getBool("INL_ENTRD.H_SER_LAT.LATCH_R")) << "the go is ignored";
  }
  EXPECT_EQ(app.getReal(kTyped), 40.0f);
  EXPECT_EQ(restored, timerPasses(3.0f, 0.16f) + 1);
  EXPECT_EQ(app.getReal(setpoint), 40.0f);
}

// An extraction unit on the ratio limiter, its process value at 50. While extraction is disabled
// and its set point tracks the process (the tracking option), a go-to entered, typed or written to
// the Modbus register, cannot move the set point; it must be dropped, not kept to pull the set point
// off the tracked value the moment extraction is enabled again. Without tracking a go while disabled
// moves the set point there and then, and one given in control moves it as ever.
TEST(EnteredExtractionSetPoint, AGoWhileDisabledAndTrackingIsDroppedAndOtherwiseMoves) {
  const struct {
    const char* what;
    bool tracking;
    bool disabled;
    bool overModbus;
    bool moves;
  } rows[] = {
      {"typed go while disabled and tracking", true, true, false, false},
      {"Modbus entry while disabled and tracking", true, true, true, false},
      {"typed go while disabled, not tracking", false, true, false, true},
      {"typed go in control", true, false, false, true},
  };
  const std::string setpoint = "IFACE_OUT_EXT.EXT_SP.A_NAME";
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    InCharge inCharge;
    AppHarness app;
    commissionUnit(app);
    if (r.overModbus) modbusPort2(app, true);
    setTurbineType(app, 1);
    analogin::configureExtraction(app);
    setOption(app, "CNFG_EXTRACT.CONFIG_B", 9, r.tracking);
    ASSERT_TRUE(bringOnRatio(app));
    if (r.disabled) takeOffRatio(app);
    runPasses(app, kR160, 60);
    ASSERT_EQ(app.getBool("IFACE_OUT_EXT.EXT_IN_CONTROL.B_NAME"), !r.disabled);
    const float before = app.getReal(setpoint);
    if (r.tracking) {
      ASSERT_FLOAT_EQ(before, 50.0f);
    }
    ASSERT_NE(before, 20.0f);

    if (r.overModbus) {
      app.setReal("MOD.MOD1.AW_V_4", 20.0f * app.getReal("MOD_SCALE.EXT_SCALE.A_NAME"));
      runPasses(app, kR160, 40);  // past the auto-apply delay
    } else {
      app.setReal("EXT_ENTRD.ENTR_EXT_SP.TUNE", 20.0f);
      app.setBool("IFACE_IN_EXT.EXT_TUN_OK.IN", true);
      runPasses(app, kR160, 6);
      app.setBool("IFACE_IN_EXT.EXT_TUN_OK.IN", false);
      runPasses(app, kR160, 2);
    }
    runPasses(app, kR160, 375);  // a minute
    EXPECT_FLOAT_EQ(app.getReal(setpoint), r.moves ? 20.0f : before) << "a minute after the entry";
    if (r.disabled) {
      setExtractionControl(app, true);
      ASSERT_TRUE(app.getBool("IFACE_OUT_EXT.EXT_IN_CONTROL.B_NAME"));
    }
    runPasses(app, kR160, 75);  // the entered ramp from 50 to 20 takes under 7 s
    EXPECT_FLOAT_EQ(app.getReal(setpoint), r.moves ? 20.0f : before);
    EXPECT_FALSE(app.getBool("IFACE_OUT_EXT.EN_ENTR_SETPT.B_NAME"));
  }
}

}  // namespace
