// The process set points (inlet, exhaust): raise and lower, the fast rate after a held command
// and the rates the power-up reset samples.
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
// rate tunables, with their initial values and limits, alike in every member.
TEST(InletSetpointTables, TheRaiseLowerAndRateTunablesWithTheirValuesAndLimits) {
  const struct {
    const char *sheet, *name;
    char type;
    float initial, lo, hi;
  } rows[] = {
      {"_R_L", "SP_STEP.TUNE", kTypeReal, 0, -100, 100},
      {"_R_L", "STEP_LIMIT.IN_2", kTypeReal, 0.25f, 0, 1},
      {"_R_L", "IFENA_STEPTEST.ACT_Q", kTypeInt, 2, 1, 8},
      {"_R_L", "GO_STEP_SP.IN_1", kTypeBool, 0, 0, 0},
      {"_R_L", "GO_STEP_SP.IN_2", kTypeBool, 0, 0, 0},
      {"_R_L", "GO_STEP_SP.IN_3", kTypeBool, 0, 0, 0},
      {"_R_L", "LOWER.IN_3", kTypeBool, 0, 0, 0},
      {"_R_L", "RAISE.IN_3", kTypeBool, 0, 0, 0},
      {"_R_L", "RST_LOW.RST_2", kTypeBool, 0, 0, 0},
      {"_R_L", "RST_RAISE.RST_2", kTypeBool, 0, 0, 0},
      {"_SETPT", "ENTER_SP.IN_2", kTypeBool, 0, 0, 0},
      {"IFACE_IN_", "FAST_RATE_DLY.IN", kTypeReal, 3, 0, 100},
      {"_RATE", "ENTR_RATE.TUNE", kTypeReal, 2.5f, 0.01f, 1000},
      {"_RATE", "FST_RATE.TUNE", kTypeReal, 10, 0.01f, 5000},
      {"_RATE", "N_MTCH_RMT.TUNE", kTypeReal, 2.5f, 0.01f, 1000},
      {"_RATE", "FAST_RATE.IN_1", kTypeReal, 3, 0.099f, 5},
      {"IFACE_IN_", "HOLD_CHANGES.IN", kTypeBool, 0, 0, 0},
      {"IFACE_IN_", "HOLD_CHANGES_RMT.IN", kTypeBool, 0, 0, 0},
  };
  AppHarness app;
  for (const std::string member : {"INL", "EXH"}) {
    SCOPED_TRACE(member);
    std::set<std::string> expected;
    for (const auto& row : rows) {
      const std::string affix = row.sheet;
      const bool iface = affix == "IFACE_IN_";
      const std::string sheet = iface ? affix + member : member + affix;
      const std::string full = sheet + "." + row.name;
      SCOPED_TRACE(full);
      if (!iface) expected.insert(full);
      const DbugVarEntry* v = record(sheet, row.name);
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
    for (const char* affix : {"_R_L", "_SETPT", "_RATE"}) found.merge(tunablesOf(member + affix));
    EXPECT_EQ(found, expected);
    // The ramp chooses among six positions.
    const std::string setpt = member + "_SETPT";
    for (int k = 1; k <= 6; ++k) EXPECT_NE(record(setpt, "SETPT.P_LIM_" + std::to_string(k)), nullptr) << k;
    EXPECT_EQ(record(setpt, "SETPT.P_LIM_7"), nullptr);
  }
}

// A member in use with its pressure input and no steam map, so no tracking: the raise and lower
// commands move its set point.
struct Member {
  const char *name, *option;
  int function;  // analog-input function of its process value
  const char* setpoint;
};
constexpr Member kMembers[] = {
    {"INL", "CNFG_INLET.CONFIG_B", kInletInput, kSetpoint},
    {"EXH", "CNFG_EXHAUST.CONFIG_B", 18, "IFACE_OUT_EXH.EXH_SP.A_NAME"},
};

// One member brought into use on a unit at minimum governor, read by its own names.
struct ProcessSetpoint : ::testing::TestWithParam<Member> {
  InCharge inCharge;
  AppHarness app;
  const Member& m = GetParam();
  const std::string in = std::string("IFACE_IN_") + m.name;  // its input interface sheet
  void SetUp() override {
    ASSERT_TRUE(startCommissionedToMinimumGovernor(app));
    setOption(app, m.option, 1, true);
    analogin::channelFunctions(app, {{4, m.function}});
    runPasses(app, kR160, 3);
    ASSERT_TRUE(app.getBool(in + ".USE_" + m.name + ".B_NAME"));
    ASSERT_FALSE(app.getBool(in + "." + m.name + "_CTRL_EN.B_NAME"));
  }
  float setpoint() { return app.getReal(m.setpoint); }
  std::string own(const char* field) const { return std::string(m.name) + field; }
};

INSTANTIATE_TEST_SUITE_P(Members, ProcessSetpoint, ::testing::ValuesIn(kMembers),
                         [](const ::testing::TestParamInfo<Member>& p) { return std::string(p.param.name); });

// The service raise moves the set point at the slow rate, three times as fast once held for the
// fast-rate delay, stops at the maximum, and the command ends itself after 60 s. The delay tests
// its elapsed time at the start of a pass, so it rises in the pass after 3.04 s of raise; the
// 160 ms group takes it at its next frame boundary (one or two passes on) and the ramp sees the
// fast flag at the boundary after that: 3.28 s to 3.36 s of slow rate, whatever the phase.
TEST_P(ProcessSetpoint, AHeldRaiseTurnsToTheFastRateAndStopsAtTheMaximum) {
  ASSERT_FLOAT_EQ(app.getReal(own("_RATE.FST_RATE.SAMP_TUNE")), 15.0f) << "three times the slow rate of 5.0";
  ASSERT_FLOAT_EQ(setpoint(), 0.0f);
  serviceWrite(app, in, "RSE_LWR.IN_1");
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
    if (setpoint() == 100.0f) break;  // the last step may be short
    if (std::fabs(step - 5.0f * 0.08f) < 1e-3f) {
      ASSERT_EQ(fastPasses, 0) << "the slow rate came back while the raise was held";
      ++slowPasses;
    } else {
      ASSERT_NEAR(step, 15.0f * 0.08f, 1e-3f);
      ++fastPasses;
    }
  }
  EXPECT_FLOAT_EQ(setpoint(), 100.0f);
  EXPECT_GE(slowPasses, timerPasses(3.0f, 0.08f) + 3);
  EXPECT_LE(slowPasses, timerPasses(3.0f, 0.08f) + 4);
  EXPECT_GT(fastPasses, 60);
  runPasses(app, kR80, 10);
  EXPECT_FLOAT_EQ(setpoint(), 100.0f) << "held at the maximum";
  EXPECT_TRUE(app.getBool(own("_R_L.AND_RAISE.AND")));
  runPasses(app, kR160, timerPasses(60.0f, 0.16f));
  runPasses(app, kR80, 2);
  EXPECT_FALSE(app.getBool(in + ".RSE_LWR.IN_1")) << "the command ends itself after 60 s";
  EXPECT_FALSE(app.getBool(own("_R_L.AND_RAISE.AND")));
  EXPECT_FALSE(app.getBool(own("_SETPT.FAST.OR")));
}

// Raise and lower held together move the set point toward the minimum; released, it stays.
TEST_P(ProcessSetpoint, LowerWinsOverRaiseAndTheSetpointHoldsOnRelease) {
  const std::string position = own("_SETPT.SETPT.POS_SEL");
  serviceWrite(app, in, "RSE_LWR.IN_1");
  runPasses(app, kR80, 40);
  const float raised = setpoint();
  ASSERT_GT(raised, 10.0f);
  serviceWrite(app, in, "RSE_LWR.IN_2");
  runPasses(app, kR80, 6);
  EXPECT_LT(setpoint(), raised);
  EXPECT_EQ(app.getInt(position), 4);
  serviceWrite(app, in, "RSE_LWR.IN_1", false);
  serviceWrite(app, in, "RSE_LWR.IN_2", false);
  runPasses(app, kR160, 3);
  const float released = setpoint();
  runPasses(app, kR80, 20);
  EXPECT_FLOAT_EQ(setpoint(), released);
  EXPECT_EQ(app.getInt(position), 0);
}

// The step test with the inlet loop in control: a go while it is not enabled does nothing; enabled,
// each go steps the set point once by the step size, which is clamped to a quarter of the span;
// the disable command ends it.
TEST(InletStepTest, EachGoStepsOnceByTheClampedStepWhileEnabled) {
  InCharge inCharge;
  AppHarness app;
  ASSERT_TRUE(analogin::inletLoopInControl(app, 4, false, 50.0f));
  runPasses(app, kR160, 2);
  ASSERT_TRUE(app.getBool("IFACE_IN_INL.INL_INCTRL.B_NAME"));
  AllRgExecutedwMMM = 1;  // every group has run: the step size is held to its limits
  auto setpoint = [&] { return app.getReal("INL_SETPT.SETPT.RAMP"); };
  auto go = [&] {
    serviceWrite(app, "INL_R_L", "GO_STEP_SP.IN_1");
    runPasses(app, kR80, 20);  // past the command's 1.0 s
  };
  const float start = setpoint();
  app.setReal("INL_R_L.SP_STEP.TUNE", 10.0f);
  go();
  EXPECT_FLOAT_EQ(setpoint(), start) << "not enabled";

  serviceWrite(app, "INL_R_L", "GO_STEP_SP.IN_2");
  runPasses(app, kR80, 2);
  ASSERT_TRUE(app.getBool("INL_R_L.IFENA_STEPTEST.B_ACTION"));
  EXPECT_FLOAT_EQ(app.getReal("INL_R_L.SP_STEP.TUNE"), 0.0f) << "each enabling starts from 0";
  app.setReal("INL_R_L.SP_STEP.TUNE", 10.0f);
  serviceWrite(app, "INL_R_L", "GO_STEP_SP.IN_1");
  runPasses(app, kR80, 1);
  EXPECT_EQ(app.getInt("INL_SETPT.SETPT.POS_SEL"), 6);
  EXPECT_FLOAT_EQ(setpoint(), start + 10.0f) << "in one pass";
  runPasses(app, kR80, 20);
  EXPECT_FLOAT_EQ(setpoint(), start + 10.0f) << "one step per go";

  app.setReal("INL_R_L.SP_STEP.TUNE", 40.0f);
  runPasses(app, kR80, 1);
  EXPECT_FLOAT_EQ(app.getReal("INL_R_L.SP_STEP.TUNE"), 25.0f) << "0.25 of the span of 100";
  EXPECT_TRUE(app.getBool("INL_R_L.SP_STEP.LIMITED"));
  go();
  EXPECT_FLOAT_EQ(setpoint(), start + 35.0f);

  serviceWrite(app, "INL_R_L", "GO_STEP_SP.IN_3");
  runPasses(app, kR80, 2);
  EXPECT_FALSE(app.getBool("INL_R_L.IFENA_STEPTEST.B_ACTION"));
  go();
  EXPECT_FLOAT_EQ(setpoint(), start + 35.0f) << "disabled";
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
  const struct {
    const char *member, *config;
  } members[] = {{"INL", "CNFG_INLET"}, {"EXH", "CNFG_EXHAUST"}};
  for (const auto& m : members)
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(m.member) + " " + std::to_string(c.slow));
      const std::string rate = std::string(m.member) + "_RATE.";
      InCharge inCharge;
      AppHarness app;
      app.setReal(std::string(m.config) + ".SP_RATE.IN", c.slow);
      app.setBool(std::string("IFACE_IN_") + m.member + ".HOLD_CHANGES.IN", c.hold);
      app.setReal(rate + "ENTR_RATE.TUNE", 7.0f);
      app.setReal(rate + "FST_RATE.TUNE", 9.0f);
      ASSERT_TRUE(startCommissionedToMinimumGovernor(app));
      EXPECT_FLOAT_EQ(app.getReal(rate + "ENTR_RATE.SAMP_TUNE"), c.entered);
      EXPECT_FLOAT_EQ(app.getReal(rate + "FST_RATE.SAMP_TUNE"), c.fast);
      EXPECT_FLOAT_EQ(app.getReal(rate + "N_MTCH_RMT.SAMP_TUNE"), c.notMatched);
      EXPECT_FLOAT_EQ(app.getReal(rate + "TRACK_RATE.MULTIPLY"), c.tracking);
    }
}

}  // namespace
