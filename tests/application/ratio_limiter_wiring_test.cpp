// Sheet RATIO_LIM: the ratio limiter's 35 inputs in the order of its call, its HP maximum select,
// the test overrides of its demands, the LP limits, and what leaves the block on the initial map.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "blocks/catalogue.h"
#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

std::string RL(const std::string& blockField) { return "RATIO_LIM." + blockField; }

// The initial steam map's K1 .. K6.
constexpr float kMap[6] = {0.40928f, 0.63888f, 0.0f, 1.47339f, -0.36668f, -20.0f};

void setMap(AppHarness& app, const float (&k)[6]) {
  trimKValues(app, {k[0], k[1], k[2], k[3], k[4], k[5]});
}

// Each input of the call in its place, with the variable the sheet wires to it ("" for the three
// constants the block does not use).
TEST(RatioLimiterWiring, TheCallTakesThirtyFiveInputsInItsOrder) {
  const struct {
    const char* input;
    ValueType type;
    const char* source;
  } call[] = {
      {"MODE_SEL", ValueType::Int, "RATIO_MODE_REQ.MODE_SEL.I_NAME"},
      {"XFER_REQ", ValueType::Bool, "RATIO_MODE_REQ.MODE_XFER_REQ.B_NAME"},
      {"INH_XFER", ValueType::Bool, "RATIO_MODE_REQ.INH_MODE_XFER.B_NAME"},
      {"FORCE_MODE_0", ValueType::Bool, "RATIO_MODE_REQ.FORCE_MODE_0.B_NAME"},
      {"MINFLOW_ENBL", ValueType::Bool, "IFACE_IN_RATIO.MINFLOW_ENBLED.AND"},
      {"LP_MAX_PRIO", ValueType::Bool, "RATIO_LIM_PRIORITY.LP_MAX_PRIO.B_NAME"},
      {"LP_MIN_PRIO", ValueType::Bool, "RATIO_LIM_PRIORITY.LP_MIN_PRIO.B_NAME"},
      {"HP_MAX_PRIO", ValueType::Bool, "RATIO_LIM_PRIORITY.HP_MAX_PRIO.B_NAME"},
      {"K1", ValueType::Real, "IFACE_OUT_RATIO.K1_SEL.A_NAME"},
      {"K2", ValueType::Real, "IFACE_OUT_RATIO.K2_SEL.A_NAME"},
      {"K3", ValueType::Real, "IFACE_OUT_RATIO.K3_SEL.A_NAME"},
      {"K4", ValueType::Real, "IFACE_OUT_RATIO.K4_SEL.A_NAME"},
      {"K5", ValueType::Real, "IFACE_OUT_RATIO.K5_SEL.A_NAME"},
      {"K6", ValueType::Real, "IFACE_OUT_RATIO.K6_SEL.A_NAME"},
      {"S_DMD", ValueType::Real, "RATIO_LIM.SPD_SW.A_SW"},
      {"P_DMD", ValueType::Real, "RATIO_LIM.EXTRACT_SW.A_SW"},
      {"INLET_DMD", ValueType::Real, "RATIO_LIM.INLET_SW.A_SW"},
      {"EXH_DMD", ValueType::Real, "RATIO_LIM.EXH_SW.A_SW"},
      {"S_MAX", ValueType::Real, "IFACE_IN_RATIO.S_MAX.A_NAME"},
      {"MODE_XFER_THRESH", ValueType::Real, "RATIO_LIM.RATIO_LIM2.MODE_XFER_THRESH"},
      {"HP_MAX", ValueType::Real, "RATIO_LIM.HP_MAX.LSS_BUS"},
      {"LP_MAX", ValueType::Real, "RATIO_LIM.LP_MAX.A_LIMITER"},
      {"HP_MIN", ValueType::Real, "RATIO_LIM.HP_MIN_LIFT.A_SW"},
      {"LP_MIN", ValueType::Real, "RATIO_LIM.LP_MIN.A_LIMITER"},
      {"S0", ValueType::Real, "IFACE_IN_RATIO.S0.A_NAME"},
      {"S100", ValueType::Real, "IFACE_IN_RATIO.S100.A_NAME"},
      {"HP_FDBK", ValueType::Real, "HP_DRIVER.FDBK_TO_RLIM.ZMINUS1"},
      {"LP_FDBK", ValueType::Real, "LP_DRIVER.FDBK_TO_RLIM.ZMINUS1"},
      {"SPARE_1", ValueType::Real, ""},
      {"SPARE_2", ValueType::Real, ""},
      {"SPARE_3", ValueType::Real, ""},
      {"HP_MIN_PRIO", ValueType::Bool, "RATIO_LIM_PRIORITY.HP_MIN_PRIO.B_NAME"},
      {"P_MAX_PRIO", ValueType::Bool, "RATIO_LIM_PRIORITY.P_MAX_PRIO.B_NAME"},
      {"P_MIN_PRIO", ValueType::Bool, "RATIO_LIM_PRIORITY.P_MIN_PRIO.B_NAME"},
      {"S_MAX_PRIO", ValueType::Bool, "RATIO_LIM_PRIORITY.S_MAX_PRIO.B_NAME"},
  };
  const BlockTypeDef* type = findBlockType("RATIO_LIM2");
  ASSERT_NE(type, nullptr);
  int k = 0;
  for (const FieldDef& f : type->fields) {
    if (f.role != FieldRole::Input) continue;
    ASSERT_LT(k, 35);
    EXPECT_EQ(std::string(f.name), call[k].input) << k + 1;
    EXPECT_EQ(f.type, call[k].type) << call[k].input;
    if (*call[k].source) {
      EXPECT_TRUE(variableExists(call[k].source)) << call[k].source;
    }
    ++k;
  }
  EXPECT_EQ(k, 35);
}

// The lowest of the lift limit and the valve limiter, the first on a tie, clamped to 0 .. 100; the
// idle manual ramp and load rejection present 101 and never win against a lift limit.
TEST(RatioLimiterWiring, HpMaximumIsTheLowestLimitAndTheFirstOnATie) {
  const struct {
    float lift, limiter;
    float max;
    int selected;
    bool hi, lo;
  } cases[] = {
      {100.0f, 101.0f, 100.0f, 1, true, false},
      {60.0f, 60.0f, 60.0f, 1, false, false},
      {100.0f, 40.0f, 40.0f, 2, false, false},
      {-2.0f, 40.0f, 0.0f, 1, false, true},
  };
  for (const auto& c : cases) {
    AppHarness app;
    HeldValues limits(app);
    app.setReal("IFACE_IN_RATIO.HP_MAX_LIFT.IN", c.lift);
    limits.hold("IFACE_OUT_VLV.V1LMTR_VAL.A_NAME", c.limiter);
    runPasses(app, kR160, 3);
    const int row = static_cast<int>(&c - cases);
    EXPECT_FLOAT_EQ(app.getReal("IFACE_OUT_MAN.HP_MAN_OUT.A_NAME"), 101.0f);
    EXPECT_FLOAT_EQ(app.getReal("IFACE_OUT_SPEED.LD_REJCT_LSS.A_NAME"), 101.0f);
    EXPECT_FLOAT_EQ(app.getReal(RL("HP_MAX.LSS_BUS")), c.max) << row;
    for (int k = 1; k <= 4; ++k)
      EXPECT_EQ(app.getBool(RL("HP_MAX.SEL_" + std::to_string(k))), k == c.selected) << row << " SEL_" << k;
    EXPECT_EQ(app.getBool(RL("HP_MAX.HI_LIM_I")), c.hi) << row;
    EXPECT_EQ(app.getBool(RL("HP_MAX.LO_LIM_I")), c.lo) << row;
  }
}

// The LP valve limiter is the LP maximum of an admission/extraction turbine and the LP minimum of
// any other, each held within the lift limits.
TEST(RatioLimiterWiring, TheValveLimiterIsTheLpMaximumOrMinimumByTurbine) {
  const struct {
    bool admissionExtraction;
    float lagged;
    float max, min;
  } cases[] = {
      {true, -3.0f, 0.0f, 0.0f},
      {true, 40.0f, 40.0f, 0.0f},
      {false, -3.0f, 100.0f, 0.0f},
      {false, 40.0f, 100.0f, 40.0f},
  };
  for (const auto& c : cases) {
    AppHarness app;
    HeldValues inputs(app);
    inputs.hold("IFACE_IN_VLV.ADM_EA_TURB.B_NAME", c.admissionExtraction);
    inputs.hold("IFACE_OUT_VLV.LP_LMT_LAGGED.A_NAME", c.lagged);
    runPasses(app, kR160, 3);
    const int row = static_cast<int>(&c - cases);
    EXPECT_FLOAT_EQ(app.getReal(RL("LP_MAX.A_LIMITER")), c.max) << row;
    EXPECT_FLOAT_EQ(app.getReal(RL("LP_MIN.A_LIMITER")), c.min) << row;
    EXPECT_FLOAT_EQ(app.getReal(RL("LP_LMT_BLW_MAX.SUBTRACT")), 100.0f - c.max) << row;
    // The comparator and the negation of its equality together: the limit strictly inside the lift
    // range.
    const bool inside = app.getBool(RL("ADM_LP_LMTR_ACT.A_COMPARE")) && app.getBool(RL("LIM_NE_MIN.NOT"));
    EXPECT_EQ(inside, c.max < 100.0f) << row;
  }
}

// Minimum-flow limiting reaches the block only on an extraction-only turbine.
TEST(RatioLimiterWiring, MinimumFlowOnlyOnAnExtractionOnlyTurbine) {
  AppHarness app;
  for (int type : {0, 1, 2, 3}) {
    for (bool enabled : {false, true}) {
      setTurbineType(app, type);
      setOption(app, "IFACE_IN_RATIO.CONFIG_B", 1, enabled);
      runPasses(app, kR160, 2);
      EXPECT_EQ(app.getBool("IFACE_IN_RATIO.MINFLOW_ENBLED.AND"), enabled && type == 1)
          << "type " << type << ", enabled " << enabled;
    }
  }
}

// With the overrides on, the block runs on the fixed test values whatever the controllers ask, and
// in mode 0 on the initial map publishes K1 .. K6 as its coefficients and the map's demands.
TEST(RatioLimiterWiring, OverridesFeedTheTestValuesThroughTheMap) {
  AppHarness app;
  HeldValues limiter(app);
  limiter.hold("IFACE_OUT_VLV.V1LMTR_VAL.A_NAME", 100.0f);  // the HP valve limiter open
  setMap(app, kMap);
  app.setBool(RL("SPD_SW.CTRL"), true);
  app.setReal(RL("SPD_SW.NO"), 50.0f);
  app.setBool(RL("EXTRACT_SW.CTRL"), true);
  app.setReal(RL("EXTRACT_SW.NO"), 10.0f);
  app.setReal("IFACE_IN_RATIO.S_TERM.A_NAME", 80.0f);
  runPasses(app, kR160, 3);
  EXPECT_FLOAT_EQ(app.getReal(RL("SPD_SW.A_SW")), 50.0f);
  EXPECT_FLOAT_EQ(app.getReal(RL("EXTRACT_SW.A_SW")), 10.0f);
  EXPECT_FLOAT_EQ(app.getReal(RL("INLET_SW.A_SW")), app.getReal("IFACE_IN_RATIO.INLET_PID.A_NAME"));
  EXPECT_EQ(app.getInt(RL("RATIO_LIM2.MODE")), 0);
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(app.getReal(RL("RATIO_LIM2.D" + std::to_string(i + 1))), kMap[i]);
  const float hp = kMap[1] * 10.0f + kMap[0] * 50.0f + kMap[2];
  const float lp = kMap[4] * 10.0f + kMap[3] * 50.0f + kMap[5];
  EXPECT_FLOAT_EQ(app.getReal(RL("RATIO_LIM2.HP_DMD")), hp);
  EXPECT_FLOAT_EQ(app.getReal(RL("RATIO_LIM2.LP_DMD")), lp);
  EXPECT_FALSE(app.getBool(RL("RATIO_LIM2.K_ILLEGAL")));
  EXPECT_TRUE(app.getBool(RL("MODE_0_ACTIVE.NOT")));
}

// A demand the map cannot give (a coefficient that is not a number) reaches nobody as such.
TEST(RatioLimiterWiring, ANonFiniteDemandIsZero) {
  AppHarness app;
  float k[6] = {kMap[0], kMap[1], kMap[2], kMap[3], kMap[4], kMap[5]};
  k[0] = std::numeric_limits<float>::quiet_NaN();
  setMap(app, k);
  runPasses(app, kR10, 4);
  EXPECT_EQ(app.getReal(RL("RATIO_LIM2.HP_DMD")), 0.0f);
  EXPECT_TRUE(std::isfinite(app.getReal(RL("RATIO_LIM2.LP_DMD"))));
  EXPECT_TRUE(app.getBool(RL("RATIO_LIM2.K_ILLEGAL")));
}

// The decoupled mode number replaces the block's own, and the mode multiplexers follow it a pass
// later.
TEST(RatioLimiterWiring, DecoupledModeReplacesTheBlocksOwn) {
  const struct {
    bool decoupled, exhaust;
    std::int32_t mode;
  } cases[] = {{false, false, 0}, {true, false, 7}, {true, true, 8}};
  for (const auto& c : cases) {
    AppHarness app;
    HeldValues decoupling(app);
    decoupling.hold("IFACE_OUT_EXT_DMD.F_DECUP_MODE.B_NAME", c.decoupled);
    decoupling.hold("IFACE_IN_VLV.F_DCLP_EXH.AND", c.exhaust);
    runPasses(app, kR160, 3);
    EXPECT_EQ(app.getInt(RL("MODE_I.I_SW")), c.mode);
    EXPECT_EQ(app.getInt(RL("MODE_Z.ZMINUS1_I")), c.mode);
    EXPECT_EQ(app.getInt(RL("MODE_MUX_OFFSET.I_ADD")), c.mode + 1);
    EXPECT_FLOAT_EQ(app.getReal(RL("MODE_ANA.OUT_1")), static_cast<float>(c.mode));
  }
}

// The modes, priorities and limiter flags that the process controllers and messages read from the
// limiter's output sheet: through every mode each tag shows its source of the same pass, and each
// one takes both values on the way.
TEST(RatioLimiterWiring, TheOutputTagsFollowTheirSourcesThroughTheModes) {
  const struct {
    const char* tag;
    const char* source;
  } cases[] = {
      {"EXT_CTRL_MODE", "RATIO_MODE.EXT_CTRL_MODE.B_MUX_N_1"},
      {"NO_EXT_CTRL", "RATIO_MODE.EXT_CTRL_MODE_NOT.NOT"},
      {"INL_CTRL_MODE", "RATIO_MODE.INL_CTRL_MODE.B_MUX_N_1"},
      {"EXT_PRIO", "RATIO_LIM_PRIORITY.EXT_PRIO.AND"},
      {"INL_PRIO", "RATIO_LIM_PRIORITY.INL_PRIO.B_MUX_N_1"},
      {"PRIORITY_SEL", "RATIO_LIM_PRIORITY.MODE_PRIO_SEL.B_MUX_N_1"},
      {"MAP_LIMITD", "RATIO_LIM.RATIO_LIM2.MAP_LIMITD"},
      {"MODE_XFER_INH", "RATIO_LIM.RATIO_LIM2.MODE_XFER_INH"},
      {"LP_LMTR_CTRL", "RATIO_LIM.LP_LIM_CTRL.B_SW"},
  };
  AppHarness app;
  // Modes 2 and 4 (extraction with HP, with LP) give the extraction priority, so that the
  // priority tags change with the mode.
  app.setBool("IFACE_IN_RATIO.PRIO_MODE_2.IN", false);
  app.setBool("IFACE_IN_RATIO.PRIO_MODE_4.IN", false);
  runPasses(app, kR160, 2);
  HeldValues limiter(app);
  bool seen[std::size(cases)][2] = {};
  for (std::int32_t mode = 0; mode <= 5; ++mode) {
    limiter.hold(RL("RATIO_LIM2.MODE"), mode);
    limiter.hold(RL("RATIO_LIM2.MAP_LIMITD"), mode % 2 == 0);
    limiter.hold(RL("RATIO_LIM2.MODE_XFER_INH"), mode % 3 == 0);
    // The LP limiter above the minimum lift: in control of the LP valve while the map holds the LP
    // demand at its minimum.
    limiter.hold(RL("RATIO_LIM2.MIN_LP_LMT"), mode >= 3);
    limiter.hold(RL("EXT_LP_LMTR_ACT.A_COMPARE"), true);
    limiter.hold(RL("LMTR_NE_MIN.NOT"), true);
    runPasses(app, kR160, 1);
    for (const auto& c : cases) {
      const bool tag = app.getBool(std::string("IFACE_OUT_RATIO.") + c.tag + ".B_NAME");
      EXPECT_EQ(tag, app.getBool(c.source)) << c.tag << " in mode " << mode;
      seen[&c - cases][tag] = true;
    }
  }
  for (const auto& c : cases) {
    EXPECT_TRUE(seen[&c - cases][0] && seen[&c - cases][1]) << c.tag << " never changed";
  }
}

// The configured turbine type, taken over at power-up, gives the single-valve and admission flags.
TEST(RatioLimiterWiring, TheTurbineTypeGivesTheSingleValveAndAdmissionFlags) {
  const struct {
    int type;
    bool singleValve, admission;
  } cases[] = {{0, true, false}, {1, false, false}, {2, false, true}, {3, false, true}};
  for (const auto& c : cases) {
    AppHarness app;
    app.setInt("IFACE_IN_RATIO.CONFIG_I.IN_1", c.type);
    runPasses(app, kR160, 1);
    SCOPED_TRACE(c.type);
    EXPECT_EQ(app.getBool("IFACE_OUT_RATIO.SINGLE_VALVE.B_NAME"), c.singleValve);
    EXPECT_EQ(app.getBool("IFACE_OUT_RATIO.ADM_EA_TURB.OR"), c.admission);
    EXPECT_EQ(app.getBool("IFACE_OUT_RATIO.ANY_ADM_TURB.B_NAME"), c.admission);
    EXPECT_EQ(app.getBool("IFACE_IN_INL.SINGLE_VLV.B_NAME"), c.singleValve);
    EXPECT_EQ(app.getBool("IFACE_IN_EXH.SINGLE_VLV.B_NAME"), c.singleValve);
  }
}

// The unit starts off the ratio limiter: the flag is 1 before the first pass, for every reader.
TEST(RatioLimiterWiring, TheUnitStartsOffRatio) {
  AppHarness app;
  EXPECT_TRUE(app.getBool("IFACE_OUT_RATIO.OFF_RATIO.B_NAME"));
  runPasses(app, kR160, 1);
  EXPECT_TRUE(app.getBool("IFACE_OUT_RATIO.OFF_RATIO.B_NAME"));
  EXPECT_FALSE(app.getBool("IFACE_OUT_RATIO.ON_RATIO.B_NAME"));
}

}  // namespace
