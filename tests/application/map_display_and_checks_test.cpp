// The steam map's display polygon (MAP.MAP_DISPLAY_POINTS) and the configuration checks computed
// with the map: kW signal sources and the controller's product model.
#include <gtest/gtest.h>

#include <string>

#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

const std::string kDisplay = "MAP.MAP_DISPLAY_POINTS.";

float corner(AppHarness& app, const std::string& pin) { return app.getReal(pinVariable(kDisplay + pin)); }

void setK(AppHarness& app, const float (&k)[6]) {
  trimKValues(app, {k[0], k[1], k[2], k[3], k[4], k[5]});
}

// The initial extraction map's K values: its points A (75.31 %, 33.333 %), B and C, with the
// loads counted from S0 = -33.062 %.
TEST(MapDisplay, AnExtractionMapIsAPolygonOfEightCornersWithHGAndCTogether) {
  AppHarness app;
  setK(app, {0.40928f, 0.63888f, 0.0f, 1.47339f, -0.36668f, -20.0f});
  setTurbineType(app, 1);
  runPasses(app, kR160, 2);

  const struct {
    char corner;
    float load, hp;
  } cases[] = {
      {'A', 81.446f, 33.334f},  // LP = 100 at P = 0
      {'B', 38.461f, 79.630f},  // LP = 0 at P = 100
      {'C', 13.574f, 5.5556f},  // LP = 0 at P = 0
      {'D', 100.0f, 88.562f},   // the LP = 100 line at load 100
      {'E', 88.233f, 100.0f},   // the P = 100 line at HP 100
      {'F', 100.0f, 100.0f},    // the lines meet outside the square
      {'G', 13.574f, 5.5556f},  {'H', 13.574f, 5.5556f},
  };
  for (const auto& c : cases) {
    const std::string name(1, c.corner);
    EXPECT_NEAR(corner(app, "S" + name), c.load, 2e-3f) << name;
    EXPECT_NEAR(corner(app, "H" + name), c.hp, 2e-3f) << name;
  }
  EXPECT_FALSE(app.getBool(pinVariable(kDisplay + "DISP_EA_0")));
  for (const char* zero : {"H_EA_0_PT1", "S_EA_0_PT1", "H_EA_0_PT2", "S_EA_0_PT2"})
    EXPECT_EQ(corner(app, zero), 0.0f) << zero << ": no zero-flow line on an extraction turbine";
  EXPECT_EQ(corner(app, "S_MIN_LOAD_PT1"), 10.0f) << "S0 2000 of 20000";
  EXPECT_EQ(corner(app, "S_MIN_LOAD_PT2"), 40.0f);
}

// Where the P = 100 and LP = 100 lines meet inside the 100 % square, D, E and F are that point:
// here load 85, HP 72.5. K4 = 0 leaves the corners' loads undefined: they read 0.
TEST(MapDisplay, LinesMeetingInsideTheSquareMakeDEAndFOnePoint) {
  AppHarness app;
  setTurbineType(app, 1);
  setK(app, {0.5f, 0.3f, 0.0f, 2.0f, -0.5f, -20.0f});
  runPasses(app, kR160, 2);
  for (const char* c : {"D", "E", "F"}) {
    EXPECT_NEAR(corner(app, std::string("S") + c), 85.0f, 1e-3f) << c;
    EXPECT_NEAR(corner(app, std::string("H") + c), 72.5f, 1e-3f) << c;
  }
  setK(app, {0.5f, 0.3f, 0.0f, 0.0f, -0.5f, -20.0f});
  runPasses(app, kR160, 2);
  for (const char* c : {"A", "B", "C"}) EXPECT_EQ(corner(app, std::string("S") + c), 0.0f) << c;
}

// The display tags of the ratio interface: the polygon's corners and lines as the display block
// gives them, and the largest exhaust flow, the HP flow of point A or the HP flow at 100 % less the
// maximum extraction (none on an admission-only turbine), whichever is larger.
TEST(MapDisplay, TheInterfaceCarriesThePolygonAndTheLargestExhaustFlow) {
  AppHarness app;
  setK(app, {0.40928f, 0.63888f, 0.0f, 1.47339f, -0.36668f, -20.0f});
  setTurbineType(app, 3);
  app.setBool("IFACE_IN_RATIO.ENA_ONL_ADJ.IN", true);  // the map entries taken at any time
  runPasses(app, kR160, 2);
  for (const char* pin : {"HA", "HB", "HC", "HD", "HE", "HF", "HG", "HH", "SA", "SB", "SC", "SD", "SE", "SF",
                          "SG", "SH", "H_EA_0_PT1", "S_EA_0_PT1", "H_EA_0_PT2", "S_EA_0_PT2"})
    EXPECT_EQ(app.getReal(std::string("IFACE_OUT_RATIO.") + pin + ".A_NAME"), corner(app, pin)) << pin;
  EXPECT_TRUE(app.getBool("IFACE_OUT_RATIO.DISP_EA_0.B_NAME"));
  EXPECT_EQ(app.getReal("IFACE_OUT_RATIO.MIN_LOAD_0.A_NAME"), 10.0f);
  EXPECT_EQ(app.getReal("IFACE_OUT_RATIO.MIN_LOAD_100.A_NAME"), 40.0f);
  EXPECT_EQ(app.getReal("IFACE_OUT_RATIO.MIN_LOAD_AT_0.A_NAME"), 0.0f);
  EXPECT_EQ(app.getReal("IFACE_OUT_RATIO.MIN_LOAD_AT_100.A_NAME"), 100.0f);

  const float beyondExtraction = 108000.0f - 79999.99f;
  const struct {
    int type;
    float pointAFlow, largest;
  } cases[] = {{1, 36000.0f, 36000.0f}, {1, 20000.0f, beyondExtraction}, {3, 20000.0f, beyondExtraction},
               {2, 36000.0f, 108000.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << ", HA " << c.pointAFlow);
    setTurbineType(app, c.type);
    app.setReal("IFACE_IN_RATIO.CONFIG_A.IN_2", c.pointAFlow);
    runPasses(app, kR160, 2);
    EXPECT_EQ(app.getReal("IFACE_OUT_RATIO.MAX_EXH.A_MAX"), c.largest);
    EXPECT_EQ(app.getReal("IFACE_OUT_RATIO.R_MAX_RCMD.A_NAME"), c.largest);
  }
}

// The lines the operator may show on the map are copies of their settings, shown from their start
// values and following a change at the next 160 ms pass.
TEST(MapDisplay, TheShownLinesAndTheirPointsFollowTheirSettings) {
  AppHarness app;
  runPasses(app, kR160, 1);
  const std::string ub = "_ub156.";
  EXPECT_TRUE(app.getBool(ub + "DIPS_MIN_LOAD_.B_NAME"));
  for (const char* flag : {"DIPS_HP_RAMP_", "DIPS_LP_RAMP_", "DIPS_P_MAX_", "DIPS_S_MAX_"})
    EXPECT_FALSE(app.getBool(ub + flag + ".B_NAME")) << flag;
  for (const char* hundred : {"POWER_MAX", "P_MAX_", "S_MAX_"}) EXPECT_EQ(app.getReal(ub + hundred + ".A_NAME"), 100.0f);
  app.setBool(ub + "DIPS_P_MAX_.IN", true);
  app.setReal(ub + "H_P_MAX_PT2_.IN", -12.5f);
  app.setReal(ub + "POWER_MIN.IN", -2.5e7f);
  runPasses(app, kR160, 1);
  EXPECT_TRUE(app.getBool(ub + "DIPS_P_MAX_.B_NAME"));
  EXPECT_EQ(app.getReal(ub + "H_P_MAX_PT2_.A_NAME"), -12.5f);
  EXPECT_EQ(app.getReal(ub + "POWER_MIN.A_NAME"), -2.5e7f);
}

// kW signal 1 from its source: 1 is none; 3 (the PXLR2 link) and 6 need a source that is
// configured; another number keeps the last answer of the source check.
TEST(ConfigChecks, AKwSignalFromASourceThatIsNotConfiguredIsAnErrorOnAGenerator) {
  AppHarness app;
  runPasses(app, kR160, 20);  // the list holds outside the configuration window
  const struct {
    int source;
    bool pxlr, generator, used, error;
  } cases[] = {
      {1, false, true, false, false}, {3, false, true, true, true}, {3, true, true, true, false},
      {6, true, true, true, true},    {6, true, false, true, false}, {8, true, true, true, true},
  };
  for (const auto& c : cases) {
    app.setInt("CNFG_OPERATE.CONFIG_I.LIST_2", c.source);
    setOption(app, "CNFG_COM_PXLR.CONFIG_B", 1, c.pxlr);
    app.setBool("CNFG_COM_PXLR.USE_PXLR2.B_NAME", c.pxlr);
    app.setBool("CNFG_OPERATE.CONFIG_B.IN_1", c.generator); app.setBool("CNFG_OPERATE.CONFIG_B.LIST_1", c.generator);
    runPasses(app, kR160, 1);
    EXPECT_EQ(app.getInt("CNFG_OPERATE.KW_SRC1.I_NAME"), c.source);
    EXPECT_EQ(app.getBool("CNFG_CHECK.KW1_SIG_USED.B_NAME"), c.used) << c.source;
    EXPECT_EQ(app.getBool("CNFG_CHECK.KW1_NOT_CNFG.AND"), c.error) << c.source << c.pxlr << c.generator;
    EXPECT_EQ(app.getBool("CNFG_CHECK.KW_1_OR_2_NOT_CNFG.OR"), c.error);
  }
}

// Another product model is stored once the power-up pulse has ended, outside network simulation;
// only a restart or the reset clears it.
TEST(ConfigChecks, AControllerOfAnotherModelIsLatchedAfterThePowerUpPulse) {
  const struct {
    const char* model;
    int load;  // a measured load: not a network simulation
    bool latched;
  } cases[] = {{"RERIZO", 12, false}, {"RERIZO-XT", 12, true}, {"RERIZO-XT", 0, false}, {"rerizo", 12, true}};
  for (const auto& c : cases) {
    AppHarness app;
    app.setText("VORNTARN_IO.CHASS_STATUS.PRODUCT_MODEL", c.model);
    app.setInt("_MASTER._SYS_INFO.M_TOT_LOAD", c.load);
    runPasses(app, kR160, 1);
    EXPECT_FALSE(app.getBool("CNFG_LATCH.XT_HW_CHECK.B_ACTION")) << "held during the power-up pulse";
    runPasses(app, kR160, 30);
    EXPECT_EQ(app.getBool("CNFG_LATCH.XT_HW_CHECK.B_ACTION"), c.latched) << c.model << " " << c.load;
    if (!c.latched) continue;
    app.setText("VORNTARN_IO.CHASS_STATUS.PRODUCT_MODEL", "RERIZO");
    runPasses(app, kR160, 2);
    EXPECT_TRUE(app.getBool("CNFG_LATCH.XT_HW_CHECK.B_ACTION")) << "stored";
    app.setBool("CNFG_LATCH.XT_HW_CHECK.RST_2", true);
    runPasses(app, kR160, 1);
    EXPECT_FALSE(app.getBool("CNFG_LATCH.XT_HW_CHECK.B_ACTION"));
  }
}

}  // namespace
