// The inlet set point: raise and lower, the fast rate after a held command, the step test and the
// rates the power-up reset samples.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "blocks/catalogue.h"
#include "blocks/recordblock.h"
#include "tests/application/analog_inputs.h"
#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

constexpr int kInletInput = 12;  // analog-input function: the inlet process value
constexpr const char* kSetpoint = "IFACE_OUT_INL.INL_SP.A_NAME";

const DbugVarEntry* record(const std::string& sheetName, const std::string& blockField) {
  const DbugHdrEntry* sheet = sheetHeader(sheetName.c_str());
  if (sheet == nullptr) return nullptr;
  for (int r = sheet->first; r <= sheet->last; ++r)
    if (blockField == _dbug_var[r].name) return &_dbug_var[r];
  return nullptr;
}

std::set<std::string> tunablesOf(const std::string& sheetName) {
  std::set<std::string> out;
  const DbugHdrEntry* sheet = sheetHeader(sheetName.c_str());
  if (sheet == nullptr) return out;
  for (int r = sheet->first; r <= sheet->last; ++r)
    if (_dbug_var[r].kind != kKindPlain) out.insert(sheetName + "." + _dbug_var[r].name);
  return out;
}

// The raise/lower and ramp tunables (the fast-rate delay lives on the input interface) and the
// rate tunables, with their initial values and limits.
TEST(InletSetpointTables, TheRaiseLowerAndRateTunablesWithTheirValuesAndLimits) {
  const struct {
    const char *sheet, *name;
    char type;
    float initial, lo, hi;
  } rows[] = {
      {"INL_R_L", "SP_STEP.TUNE", kTypeReal, 0, -100, 100},
      {"INL_R_L", "STEP_LIMIT.IN_2", kTypeReal, 0.25f, 0, 1},
      {"INL_R_L", "IFENA_STEPTEST.ACT_Q", kTypeInt, 2, 1, 8},
      {"INL_R_L", "GO_STEP_SP.IN_1", kTypeBool, 0, 0, 0},
      {"INL_R_L", "GO_STEP_SP.IN_2", kTypeBool, 0, 0, 0},
      {"INL_R_L", "GO_STEP_SP.IN_3", kTypeBool, 0, 0, 0},
      {"INL_R_L", "LOWER.IN_3", kTypeBool, 0, 0, 0},
      {"INL_R_L", "RAISE.IN_3", kTypeBool, 0, 0, 0},
      {"INL_R_L", "RST_LOW.RST_2", kTypeBool, 0, 0, 0},
      {"INL_R_L", "RST_RAISE.RST_2", kTypeBool, 0, 0, 0},
      {"INL_SETPT", "ENTER_SP.IN_2", kTypeBool, 0, 0, 0},
      {"IFACE_IN_INL", "FAST_RATE_DLY.IN", kTypeReal, 3, 0, 100},
      {"INL_RATE", "ENTR_RATE.TUNE", kTypeReal, 2.5f, 0.01f, 1000},
      {"INL_RATE", "FST_RATE.TUNE", kTypeReal, 10, 0.01f, 5000},
      {"INL_RATE", "N_MTCH_RMT.TUNE", kTypeReal, 2.5f, 0.01f, 1000},
      {"INL_RATE", "FAST_RATE.IN_1", kTypeReal, 3, 0.099f, 5},
      {"IFACE_IN_INL", "HOLD_CHANGES.IN", kTypeBool, 0, 0, 0},
      {"IFACE_IN_INL", "HOLD_CHANGES_RMT.IN", kTypeBool, 0, 0, 0},
  };
  AppHarness app;
  std::set<std::string> expected;
  for (const auto& row : rows) {
    const std::string full = std::string(row.sheet) + "." + row.name;
    SCOPED_TRACE(full);
    if (std::string(row.sheet) != "IFACE_IN_INL") expected.insert(full);
    const DbugVarEntry* v = record(row.sheet, row.name);
    ASSERT_NE(v, nullptr);
    EXPECT_NE(v->kind, kKindPlain);
    ASSERT_EQ(v->type, row.type);
    if (row.type == kTypeReal) {
      const auto* range = static_cast<const RealTunableRange*>(v->address);
      EXPECT_FLOAT_EQ(app.getReal(full), row.initial);
      EXPECT_FLOAT_EQ(range->minimum, row.lo);
      EXPECT_FLOAT_EQ(range->maximum, row.hi);
    } else if (row.type == kTypeInt) {
      const auto* range = static_cast<const IntTunableRange*>(v->address);
      EXPECT_EQ(app.getInt(full), static_cast<int>(row.initial));
      EXPECT_EQ(range->minimum, static_cast<int>(row.lo));
      EXPECT_EQ(range->maximum, static_cast<int>(row.hi));
    } else {
      EXPECT_EQ(app.getBool(full), row.initial != 0);
    }
  }
  std::set<std::string> found;
  for (const char* sheet : {"INL_R_L", "INL_SETPT", "INL_RATE"}) found.merge(tunablesOf(sheet));
  EXPECT_EQ(found, expected);
  // The ramp chooses among six positions.
  for (int k = 1; k <= 6; ++k) EXPECT_NE(record("INL_SETPT", "SETPT.P_LIM_" + std::to_string(k)), nullptr) << k;
  EXPECT_EQ(record("INL_SETPT", "SETPT.P_LIM_7"), nullptr);
}

// The inlet function in use as a limiter on a single-valve turbine: no steam map, so no tracking,
// and the raise and lower commands move the set point.
struct InletInUse : ::testing::Test {
  InCharge inCharge;
  AppHarness app;
  void SetUp() override {
    ASSERT_TRUE(startCommissionedToMinimumGovernor(app));
    setOption(app, "CNFG_INLET.CONFIG_B", 1, true);
    analogin::channelFunctions(app, {{4, kInletInput}});
    runPasses(app, kR160, 3);
    ASSERT_TRUE(app.getBool("IFACE_IN_INL.USE_INL.B_NAME"));
    ASSERT_FALSE(app.getBool("IFACE_IN_INL.INL_CTRL_EN.B_NAME"));
  }
  float setpoint() { return app.getReal(kSetpoint); }
};

// The service raise moves the set point at the slow rate, three times as fast once held for the
// fast-rate delay (seen after the next 160 ms frame boundary), stops at the maximum, and the
// command ends itself after 60 s.
TEST_F(InletInUse, AHeldRaiseTurnsToTheFastRateAndStopsAtTheMaximum) {
  ASSERT_FLOAT_EQ(app.getReal("INL_RATE.FST_RATE.SAMP_TUNE"), 15.0f) << "three times the slow rate of 5.0";
  ASSERT_FLOAT_EQ(setpoint(), 0.0f);
  serviceWrite(app, "IFACE_IN_INL", "RSE_LWR.IN_1");
  int slowPasses = 0, fastPasses = 0, passes = 0;
  float before = setpoint();
  while (setpoint() < 100.0f && passes < 200) {
    runPasses(app, kR80, 1);
    ++passes;
    const float step = setpoint() - before;
    before = setpoint();
    if (step == 0.0f) {
      ASSERT_EQ(slowPasses, 0) << "the set point stalled after it began to move";
      continue;
    }
    if (std::fabs(step - 5.0f * 0.08f) < 1e-3f) {
      ASSERT_EQ(fastPasses, 0) << "the slow rate came back while the raise was held";
      ++slowPasses;
    } else if (std::fabs(step - 15.0f * 0.08f) < 1e-3f) {
      ++fastPasses;
    } else {
      ASSERT_FLOAT_EQ(setpoint(), 100.0f) << "only the last step may be short";
    }
  }
  EXPECT_FLOAT_EQ(setpoint(), 100.0f);
  // 3 s at 5.0/s, plus the 160 ms frame boundaries that carry the fast flag there and back.
  EXPECT_GE(slowPasses, timerPasses(3.0f, 0.08f));
  EXPECT_LE(slowPasses, timerPasses(3.0f, 0.08f) + 4);
  EXPECT_GT(fastPasses, 60);
  runPasses(app, kR80, 10);
  EXPECT_FLOAT_EQ(setpoint(), 100.0f) << "held at the maximum";
  EXPECT_TRUE(app.getBool("INL_R_L.AND_RAISE.AND"));
  runPasses(app, kR160, timerPasses(60.0f, 0.16f));
  runPasses(app, kR80, 2);
  EXPECT_FALSE(app.getBool("IFACE_IN_INL.RSE_LWR.IN_1")) << "the command ends itself after 60 s";
  EXPECT_FALSE(app.getBool("INL_R_L.AND_RAISE.AND"));
  EXPECT_FALSE(app.getBool("INL_SETPT.FAST.OR"));
}

// Raise and lower held together move the set point toward the minimum; released, it stays.
TEST_F(InletInUse, LowerWinsOverRaiseAndTheSetpointHoldsOnRelease) {
  serviceWrite(app, "IFACE_IN_INL", "RSE_LWR.IN_1");
  runPasses(app, kR80, 40);
  const float raised = setpoint();
  ASSERT_GT(raised, 10.0f);
  serviceWrite(app, "IFACE_IN_INL", "RSE_LWR.IN_2");
  runPasses(app, kR80, 6);
  EXPECT_LT(setpoint(), raised);
  EXPECT_EQ(app.getInt("INL_SETPT.SETPT.POS_SEL"), 4);
  serviceWrite(app, "IFACE_IN_INL", "RSE_LWR.IN_1", false);
  serviceWrite(app, "IFACE_IN_INL", "RSE_LWR.IN_2", false);
  runPasses(app, kR160, 3);
  const float released = setpoint();
  runPasses(app, kR80, 20);
  EXPECT_FLOAT_EQ(setpoint(), released);
  EXPECT_EQ(app.getInt("INL_SETPT.SETPT.POS_SEL"), 0);
}

// The power-up reset samples the entered, fast and not-matched rates from the configured slow
// rate, clamped to their limits, unless changes are held.
TEST(InletRates, ThePowerUpResetSamplesTheRatesFromTheSlowRate) {
  const struct {
    float slow;
    bool hold;
    float entered, fast, notMatched, tracking;
  } cases[] = {
      {2.0f, false, 2.0f, 6.0f, 2.0f, 150.0f},
      {2000.0f, false, 1000.0f, 5000.0f, 1000.0f, 150000.0f},
      {2.0f, true, 7.0f, 9.0f, 2.0f, 150.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slow);
    InCharge inCharge;
    AppHarness app;
    app.setReal("CNFG_INLET.SP_RATE.IN", c.slow);
    app.setBool("IFACE_IN_INL.HOLD_CHANGES.IN", c.hold);
    app.setReal("INL_RATE.ENTR_RATE.TUNE", 7.0f);
    app.setReal("INL_RATE.FST_RATE.TUNE", 9.0f);
    ASSERT_TRUE(startCommissionedToMinimumGovernor(app));
    EXPECT_FLOAT_EQ(app.getReal("INL_RATE.ENTR_RATE.SAMP_TUNE"), c.entered);
    EXPECT_FLOAT_EQ(app.getReal("INL_RATE.FST_RATE.SAMP_TUNE"), c.fast);
    EXPECT_FLOAT_EQ(app.getReal("INL_RATE.N_MTCH_RMT.SAMP_TUNE"), c.notMatched);
    EXPECT_FLOAT_EQ(app.getReal("INL_RATE.TRACK_RATE.MULTIPLY"), c.tracking);
  }
}

}  // namespace
