// Sheet LP_DRIVER: the LP demand from the ratio limiter or the map, the LP limiter as a minimum
// or a maximum by turbine type, the LP low-signal select with the shutdown and its recovery
// rates, action and the final limits; and the 160 ms constants of the second valves.
#include <gtest/gtest.h>

#include <string>

#include "data/appcode.h"
#include "tests/application/app_clock.h"
#include "tests/application/flat_lp_map.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

std::string LP(const std::string& blockField) { return "LP_DRIVER." + blockField; }

// The 160 ms settings the LP demand reads, as its tags present them to the 10 ms group.
struct LpSettings {
  bool admission = false, fullDecoupling = false, exhaustDecoupling = false, used = true, reverse = false;
  float lpMin = 0, lpMax = 100, fastRate = 10, slowRate = 1;
};

// The 10 ms inputs of one pass.
struct LpInputs {
  float ratioLp = 0, mapLp = 0, ramp = 1, limiter = 0;
  float exhaustPid = 0, extractionDemand = 0;
  bool shutdown = false;
};

struct LpDemand : ::testing::Test {
  AppHarness app;

  // The settings through their sources, so the sheet's own 160 ms constants follow them; the
  // tags of the extraction sheets, not written here, directly. The shutdown and minimum rate
  // limiters pass their inputs unless a test enables them; the load-rejection one always does
  // here (from its start at 0 it would take 101 s to let the valve go at the slow rate).
  void settle(const LpSettings& s, bool rateLimits = false) {
    setTurbineType(app, s.admission ? 2 : 0);
    setLpActuator(app, s.used);
    app.setBool("CNFG_DRIVER.CONFIG_B.LIST_6", s.reverse);
    app.setBool("CNFG_DRIVER.CONFIG_B.IN_6", s.reverse);
    app.setReal("IFACE_IN_RATIO.LP_MIN_LIFT.IN", s.lpMin);
    app.setReal("IFACE_IN_RATIO.LP_MAX_LIFT.IN", s.lpMax);
    app.setReal("IFACE_IN_VLV.LP_FST_RATE.IN", s.fastRate);
    app.setReal("IFACE_IN_VLV.LP_SLOW_RATE.IN", s.slowRate);
    for (const char* rl : {"SD_RATE", "LIM_MIN_RATE"}) app.setBool(LP(rl) + ".ENBL", rateLimits);
    app.setBool(LP("LD_RJCT.ENBL"), false);
    runPasses(app, kR160, 2);
    app.setBool("IFACE_IN_VLV.FULL_DECUP.B_NAME", s.fullDecoupling);
    app.setBool("IFACE_IN_VLV.F_DCLP_EXH.AND", s.exhaustDecoupling);
    _rg_movers[kR10][kR160]();
  }

  void pass(const LpInputs& in) {
    app.setReal("_ub157._C_FUNC.A_OUT_2", in.ratioLp);
    setFlatLpMap(app, in.mapLp);
    _rg_movers[kR10][kR160]();
    app.setReal("RATIO_XFER.RATIO_XFER.RAMP", in.ramp);
    app.setReal("IFACE_OUT_EXH.EXH_PID.A_NAME", in.exhaustPid);
    app.setReal("IFACE_OUT_EXT_DMD.DMD_SP.A_NAME", in.extractionDemand);
    app.setBool("IFACE_IN_VLV.ANY_SD.B_NAME", in.shutdown);
    app.setReal("IFACE_OUT_VLV.LP_LMT_LAGGED.A_NAME", in.limiter);
    _rg_movers[kR10][kR40]();
    app.runPiece(kR10, 16);
  }
};

// The map's LP position off the ratio limiter, the ratio limiter's on it; the LP limiter wins an
// extraction turbine's select when higher and an admission turbine's when lower, never on a tie.
TEST_F(LpDemand, TheLimiterIsAMinimumOnAnExtractionTurbineAndAMaximumOnAnAdmissionTurbine) {
  const struct {
    bool admission;
    float ratioLp, mapLp, ramp, limiter;
    float demand, selected;
    const char* winner;
  } cases[] = {
      {false, 20, 50, 1, 35, 20, 35, "LP_HSS.SEL_2"},
      {true, 20, 50, 1, 35, 20, 20, "LP_LSS.SEL_1"},
      {false, 30, 0, 1, 30, 30, 30, "LP_HSS.SEL_1"},
      {true, 30, 0, 1, 30, 30, 30, "LP_LSS.SEL_1"},
      {false, 60, 20, 0, 0, 20, 20, "LP_HSS.SEL_1"},     // off the ratio limiter: the map
      {false, 60, 20, 0.25f, 0, 30, 30, "LP_HSS.SEL_1"},  // a quarter of the way on
      {true, 60, 20, 1, 40, 60, 40, "LP_LSS.SEL_2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.admission ? "admission " : "extraction ") << c.ratioLp << " " << c.mapLp
                                      << " ramp " << c.ramp << " limiter " << c.limiter);
    LpSettings s;
    s.admission = c.admission;
    settle(s);
    pass({.ratioLp = c.ratioLp, .mapLp = c.mapLp, .ramp = c.ramp, .limiter = c.limiter});
    EXPECT_FLOAT_EQ(app.getReal(LP("LP_DMD.A_SW")), c.demand);
    EXPECT_FLOAT_EQ(app.getReal(LP("ADM_TURB.A_SW")), c.selected);
    EXPECT_TRUE(app.getBool(LP(c.winner)));
    EXPECT_FLOAT_EQ(app.getReal(LP("LP.A_LIMITER")), c.selected) << "identity linearisation";
  }
}

TEST_F(LpDemand, FullDecouplingTakesTheExhaustControllerOrTheExtractionDemand) {
  LpSettings s;
  s.fullDecoupling = true;
  s.exhaustDecoupling = true;
  settle(s);
  pass({.ratioLp = 70, .mapLp = 70, .exhaustPid = 42, .extractionDemand = 11});
  EXPECT_EQ(app.getReal(LP("LP_DMD.A_SW")), 42.0f);
  EXPECT_EQ(app.getReal("IFACE_IN_VLV.FULL_D_LP_DMD.A_NAME"), 42.0f);
  s.exhaustDecoupling = false;
  settle(s);
  pass({.ratioLp = 70, .mapLp = 70, .exhaustPid = 42, .extractionDemand = 11});
  EXPECT_EQ(app.getReal(LP("LP_DMD.A_SW")), 11.0f);
}

// The LP limits, the action and the final limits: a limiter above the LP maximum, reverse action,
// no LP valve (the output holds), a linearised demand outside -25 .. 100.
TEST_F(LpDemand, LimitsActionAndTheFinalRange) {
  LpSettings s;
  s.lpMin = 10;
  s.lpMax = 80;
  settle(s);
  pass({.ratioLp = 95});
  EXPECT_EQ(app.getReal(LP("LP_HSS.HSS_BUS")), 80.0f);
  EXPECT_TRUE(app.getBool(LP("LP_HSS.HI_LIM_I")));
  EXPECT_EQ(app.getReal(LP("A_LIMITER.A_LIMITER")), 80.0f);
  pass({.ratioLp = 2});
  EXPECT_EQ(app.getReal(LP("LP_HSS.HSS_BUS")), 10.0f);
  EXPECT_TRUE(app.getBool(LP("LP_HSS.LO_LIM_I")));

  s.reverse = true;
  settle(s);
  pass({.ratioLp = 30});
  EXPECT_EQ(app.getReal(LP("FORWRD_REV.PROP")), 70.0f);

  s.reverse = false;
  s.lpMin = 0;
  s.lpMax = 100;
  settle(s);
  app.setReal("ACTLPADJUST.S22.IN", 130.0f);  // top point (100, 130)
  app.setReal("ACTLPADJUST.S2.IN", -40.0f);   // bottom point (0, -40)
  runPasses(app, kR160, 2);
  pass({.ratioLp = 100});
  EXPECT_EQ(app.getReal(LP("LP_ACT.A_NAME")), 130.0f);
  EXPECT_EQ(app.getReal(LP("LP.A_LIMITER")), 100.0f);
  pass({.ratioLp = 0});
  EXPECT_EQ(app.getReal(LP("LP_ACT.A_NAME")), -40.0f);
  EXPECT_EQ(app.getReal(LP("LP.A_LIMITER")), -25.0f);

  s.used = false;
  settle(s);
  pass({.ratioLp = 50});
  EXPECT_EQ(app.getReal(LP("FORWRD_REV.PROP")), 0.0f);
  EXPECT_EQ(app.getReal(LP("LP.A_LIMITER")), -25.0f) << "held while no LP valve is used";
}

// A shutdown drops the LP demand to 0 in its pass; afterwards the LP minimum and the shutdown
// input climb back at the fast LP rate, 0.1 % a pass at 10 %/s.
TEST_F(LpDemand, AShutdownClosesAtOnceAndTheLimitsReturnAtTheFastRate) {
  LpSettings s;
  s.lpMin = 10;
  settle(s, true);
  pass({.ratioLp = 50, .shutdown = true});
  EXPECT_EQ(app.getReal(LP("SD_RATE.RATE_LIMIT")), -1.0f);
  EXPECT_EQ(app.getReal(LP("A_LIMITER.A_LIMITER")), 0.0f);
  EXPECT_TRUE(app.getBool(LP("LP_SD.SEL_2")));
  for (int n = 1; n <= 50; ++n) pass({.ratioLp = 50});
  EXPECT_NEAR(app.getReal(LP("LIM_MIN_RATE.RATE_LIMIT")), 5.0f, 1e-3f);
  EXPECT_NEAR(app.getReal(LP("SD_RATE.RATE_LIMIT")), 4.0f, 1e-3f);
  EXPECT_NEAR(app.getReal(LP("A_LIMITER.A_LIMITER")), 5.0f, 1e-3f) << "the minimum holds above the climbing input";
  for (int n = 1; n <= 1100; ++n) pass({.ratioLp = 50});
  EXPECT_EQ(app.getReal(LP("LIM_MIN_RATE.RATE_LIMIT")), 10.0f);
  EXPECT_EQ(app.getReal(LP("SD_RATE.RATE_LIMIT")), 101.0f);
  EXPECT_EQ(app.getReal(LP("A_LIMITER.A_LIMITER")), 50.0f);
  EXPECT_TRUE(app.getBool(LP("LP_SD.SEL_1")));
}

// Offset, gain and the second valve's share from the valve-driver configuration. An offset of
// -100 lies outside the entry's range, so it is written into the held configuration list.
TEST(SecondValveConstants, OffsetGainAndShareFromTheConfiguration) {
  const struct {
    const char* sheet;
    int used;  // driver-type entry of the second valve
    const char* share;
    float offset, gain, offCalc, valveOffset;
  } cases[] = {
      {"LP2_DRIVER", 9, "VLV_OFFSET", 25, 1.25f, 80, 20},
      {"HP2_DRIVER", 4, "V1B_OFFSET", 25, 1.25f, 80, 20},
      {"HP2_DRIVER", 4, "V1B_OFFSET", -100, 0, 1e34f, 100 - 1e34f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.sheet << " offset " << c.offset);
    AppHarness app;
    const std::string sheet = c.sheet;
    const int listEntry = sheet == "HP2_DRIVER" ? 1 : 2;
    enterDriverConfig(app, {{c.used, 2}});
    holdConfigWindow(app, false);
    app.setReal("CNFG_DRIVER.CONFIG_A.LIST_" + std::to_string(listEntry), c.offset);
    runPasses(app, kR160, 2);
    EXPECT_FLOAT_EQ(app.getReal(sheet + ".GAIN.DIVIDE"), c.gain);
    EXPECT_FLOAT_EQ(app.getReal(sheet + ".OFF_CALC.DIVIDE"), c.offCalc);
    EXPECT_FLOAT_EQ(app.getReal(sheet + "." + c.share + ".SUBTRACT"), c.valveOffset);
    EXPECT_TRUE(app.getBool(sheet + ".OR_USED.OR"));
  }
}

TEST(SecondValveConstants, WithoutTheSecondValveTheGainIsOneAndTheHpOffsetsHold) {
  AppHarness app;
  enterDriverConfig(app, {{4, 2}});
  holdConfigWindow(app, false);
  app.setReal("CNFG_DRIVER.CONFIG_A.LIST_1", 25.0f);
  runPasses(app, kR160, 2);
  ASSERT_FLOAT_EQ(app.getReal("HP2_DRIVER.V1B_OFFSET.SUBTRACT"), 20.0f);
  enterDriverConfig(app, {{4, 1}});
  runPasses(app, kR160, 2);
  EXPECT_FALSE(app.getBool("HP2_DRIVER.OR_USED.OR"));
  EXPECT_EQ(app.getReal("HP2_DRIVER.GAIN.DIVIDE"), 1.0f);
  EXPECT_FLOAT_EQ(app.getReal("HP2_DRIVER.OFF_CALC.DIVIDE"), 80.0f) << "held";
  EXPECT_FLOAT_EQ(app.getReal("HP2_DRIVER.V1B_OFFSET.SUBTRACT"), 20.0f) << "held";
  EXPECT_EQ(app.getReal("LP2_DRIVER.GAIN.DIVIDE"), 1.0f);
  EXPECT_EQ(app.getReal("LP2_DRIVER.OFF_CALC.DIVIDE"), 100.0f);
  EXPECT_EQ(app.getReal("LP2_DRIVER.VLV_OFFSET.SUBTRACT"), 0.0f);
}

}  // namespace
