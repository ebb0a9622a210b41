// Sheets HP_DRIVER, DRVR_SCALE and the valve interface: the speed-side select, the HP select, the
// trip, stroking through the linearisation and the HP demand that leaves the module.
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <set>
#include <string>

#include "executive/runwords.h"
#include "tests/application/analog_inputs.h"
#include "tests/application/app_clock.h"
#include "tests/application/contacts.h"
#include "tests/application/held_values.h"
#include "tests/application/full_arc.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

std::string HP(const std::string& blockField) { return "HP_DRIVER." + blockField; }

// The number of SEL_n outputs of a select on HP_DRIVER: one per input.
int selectInputs(const std::string& block) {
  const DbugHdrEntry* sheet = sheetHeader("HP_DRIVER");
  if (sheet == nullptr) return -1;
  const std::regex flag(block + "\\.SEL_[0-9]+");
  int n = 0;
  for (int r = sheet->first; r <= sheet->last; ++r)
    if (std::regex_match(_dbug_var[r].name, flag)) ++n;
  return n;
}

TEST(HpDriverTables, SevenSpeedSideInputsAndFiveHpInputs) {
  EXPECT_EQ(selectInputs("S_LSS"), 7);
  EXPECT_EQ(selectInputs("HP_LSS"), 5);
}

// The unit delays of a sheet in the 10 ms group, by value type: "A" reals, "B" booleans.
std::set<std::string> delays(const std::string& sheetName, char type) {
  std::set<std::string> found;
  const DbugHdrEntry* sheet = sheetHeader(sheetName);
  if (sheet == nullptr) return {"no sheet"};
  const std::regex delay("([A-Z0-9_]+)\\.ZMINUS1(_B)?");
  for (int r = sheet->first; r <= sheet->last; ++r) {
    std::cmatch m;
    const DbugVarEntry& v = _dbug_var[r];
    if (v.type == type && std::regex_match(v.name, m, delay) && std::string(v.rateGroup) == "_R10") found.insert(m[1]);
  }
  return found;
}

// The 10 ms group's unit delays of the speed and valve-demand sheets, as the group's delay table
// lists them by sheet.
TEST(HpDriverTables, TheTenMillisecondUnitDelaysOfTheMainRoadSheets) {
  using Names = std::set<std::string>;
  const struct {
    const char* sheet;
    Names reals, booleans;
  } rows[] = {
      {"ACCEL", {"LP_BRKR", "MEM"}, {}},
      {"MPU_OVRD", {}, {"S_PWRACT_O", "NOT_SD_Z"}},
      {"HP_DRIVER", {"RATIO_XFER_Z", "FDBK_TO_RLIM"}, {"LSS_SEL_5_Z", "HP_HI_LIM_Z", "HP_LSS_SEL_3_Z"}},
      {"LP_DRIVER",
       {"FDBK_TO_RLIM"},
       {"LP_SD_SEL_3_Z", "EXT_RL_CNTL_Z", "EXT_LP_LIM_Z", "ADM_RL_CNTL_Z", "ADM_LP_LIM_Z"}},
      {"SD_LOGIC", {}, {"PSHBTN_Z", "HP_FLT_Z", "HP2_FLT_Z", "LP_FLT_Z", "LP2_FLT_Z"}},
      {"SPD_CTRL", {}, {"XFER_OS_AND_Z", "HPLIM_CTRL"}},
      {"DROOP", {"Z_SPD", "ACTR_Z", "LOAD_CALC_Z"}, {}},
      {"SPDC", {"MN_REF"}, {}},
      {"HP_MAN_RAMP", {"MAN_DMD_Z"}, {"P_LIM_5_Z"}},
      {"LP_MAN_RAMP", {"MAN_DMD_Z"}, {"P_LIM_5_Z"}},
      {"DRVR_SCALE", {}, {"FLT_HPCB", "FLT_HPCA", "FLT_LPCB", "FLT_LPCA", "SD_DVR_BRK"}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(delays(row.sheet, 'A'), row.reals) << row.sheet;
    EXPECT_EQ(delays(row.sheet, 'B'), row.booleans) << row.sheet;
  }
}

// The speed-side inputs as the other modules present them; 101 is a limiter that does not limit.
struct Demands {
  float spd, aux, inl, exh, accel, load, farc;
};
constexpr float kIdle = 101.0f;

void present(AppHarness& app, HeldValues& held, const Demands& d) {
  held.hold("AUX_CTRL.AUX_USE_IT.A_SW", d.aux);
  // The exhaust controller in use with its PID idle at 0: its minimum is its demand.
  held.hold("EXH_CTRL.EXH_DLY.DELAY", d.exh != kIdle);
  app.setReal("IFACE_IN_EXH.PID_MIN.IN", d.exh);
  const bool farc = d.farc != kIdle;  // the start demand counts only while the start drives it
  held.hold("_ub61.DMD_AT_TTV.A_SW", d.farc);
  forceFullArc(app, farc);
  runPasses(app, kR160, 2);  // the slower groups' demands reach the 10 ms group
  // The speed, inlet, acceleration and kW-limit PIDs' own demands are replaced just before the
  // select runs; the kW limiter's, computed in the 40 ms group, reaches the select through the move
  // that opens the next 10 ms pass.
  app.setReal("IFACE_IN_VLV.SPD_PID.A_NAME", d.spd);
  app.setReal("IFACE_IN_VLV.INL_USE.A_NAME", d.inl);
  app.setReal("ACCEL_CTRL.ACCEL_DIS_SW.A_SW", d.accel);
  app.setReal("LOAD_LIM.PID_RATELIM.RATE_LIMIT", d.load);
  _rg_movers[kR10][kR40]();
  app.runPiece(kR10, 14);
}

TEST(HpDriverSelect, TheLowestDemandWinsATieGoesToTheLowerInputAndTheResultIsClamped) {
  const struct {
    Demands in;
    float bus;
    int winner;
    bool hi, lo;
  } cases[] = {
      {{50, kIdle, kIdle, kIdle, kIdle, kIdle, kIdle}, 50, 1, false, false},
      {{50, 30, kIdle, kIdle, kIdle, kIdle, kIdle}, 30, 2, false, false},
      {{40, kIdle, kIdle, kIdle, 40, kIdle, kIdle}, 40, 1, false, false},  // tie: the speed PID
      {{60, kIdle, 20, 20, kIdle, kIdle, kIdle}, 20, 3, false, false},
      {{60, kIdle, 25, 20, kIdle, kIdle, kIdle}, 20, 4, false, false},
      {{60, kIdle, kIdle, 45, 44.9f, kIdle, kIdle}, 44.9f, 5, false, false},
      {{60, kIdle, kIdle, kIdle, kIdle, 10, kIdle}, 10, 6, false, false},
      {{60, 30, kIdle, kIdle, kIdle, 10, 5}, 5, 7, false, false},
      {{100, kIdle, kIdle, kIdle, kIdle, kIdle, kIdle}, 100, 1, true, false},
      {{kIdle, kIdle, kIdle, kIdle, kIdle, kIdle, kIdle}, 100, 1, true, false},
      {{-5, kIdle, kIdle, kIdle, kIdle, kIdle, kIdle}, 0, 1, false, true},
      {{70, kIdle, kIdle, kIdle, -3, kIdle, kIdle}, 0, 5, false, true},
  };
  AppHarness app;
  HeldValues held(app);
  commissionSpeeds(app);
  setStartMode(app, 2);  // the full-arc start needs the automatic start sequence
  for (const auto& c : cases) {
    const Demands& d = c.in;
    SCOPED_TRACE(::testing::Message() << d.spd << " " << d.aux << " " << d.inl << " " << d.exh << " " << d.accel
                                      << " " << d.load << " " << d.farc);
    present(app, held, d);
    EXPECT_EQ(app.getReal(HP("S_LSS.LSS_BUS")), c.bus);
    EXPECT_EQ(app.getReal("IFACE_OUT_VLV.LSS_OUT.A_NAME"), c.bus);
    for (int n = 1; n <= 7; ++n)
      EXPECT_EQ(app.getBool(HP("S_LSS.SEL_" + std::to_string(n))), n == c.winner) << "SEL_" << n;
    EXPECT_EQ(app.getBool(HP("S_LSS.HI_LIM_I")), c.hi);
    EXPECT_EQ(app.getBool(HP("S_LSS.LO_LIM_I")), c.lo);
    EXPECT_EQ(app.getBool("IFACE_OUT_VLV.ACT_LSS_SEL_2.B_NAME"), c.winner == 2);
  }
}

// Clears the power-up trip with a reset, as the operator does once the unit may start: after the
// start-up's own pulses, which the reset cannot cut short.
void clearShutdown(AppHarness& app) {
  setPowerUpTrip(app, false);
  if (app.passes(kR10) < 250) runPasses(app, kR10, 250 - app.passes(kR10));
  while (app.getBool("SHUTDOWNS.SD_SHOOT.ONE_SHOT")) runPasses(app, kR10, 1);  // a reset would be cut
  app.setBool("RESET.DEBUG_RST.TRIGGER", true);
  runPasses(app, kR10, 150);
  app.setBool("RESET.DEBUG_RST.TRIGGER", false);
  runPasses(app, kR160, 2);
}

// A commissioned unit without shutdown running on the governor (800 rpm, its rated speed, within
// 500 .. 900) whose HP limiter has opened on an automatic start; the auxiliary controller in
// command at 30 until manual control, enabled, takes that demand without a bump. The limiter lag
// follows only in the controller in charge.
struct HpDemand : ::testing::Test {
  AppHarness app;
  HeldValues held{app};  // the auxiliary controller's demand, whatever its loop computes
  std::uint32_t savedRunWord = AllRgExecutedwMMM, savedMaster = VmeMasterController;
  void SetUp() override {
    AllRgExecutedwMMM = 0;
    VmeMasterController = 1;
    app.setReal("CNFG_START.VLV_LIM_RATE.IN", 5.0f);
    app.setReal("CNFG_START.VLV_LIM_RATE.A_NAME", 5.0f);
    commissionGovernorRange(app, 500.0f, 900.0f, 800.0f);
    setStartMode(app, 2);
    setTurbineSpeed(app, 800.0f);
    app.setBool("SPDC.A08_STEP.SFC_STEP", true);
    app.setBool("IFACE_IN_HP_MAN.USE_MAN_DMD.IN", true);
    clearShutdown(app);
    ASSERT_FALSE(app.getBool("SHUTDOWNS.ANY_SD.B_NAME"));

    analogin::auxiliaryTransmitter(app, 1);
    enableAuxiliaryControl(app);
    held.hold("AUX_CTRL.AUX_USE_IT.A_SW", 30.0f);
    ASSERT_TRUE(serviceStart(app));
    runPasses(app, kR80, 120);  // 0.4 % a pass: the limiter is well above the auxiliary demand
    app.setBool("IFACE_IN_HP_MAN.ENABLE.IN", true);
    runPasses(app, kR160, 3);
    app.setBool("IFACE_IN_HP_MAN.ENABLE.IN", false);
    runPasses(app, kR160, 1);
    ASSERT_TRUE(app.getBool("IFACE_OUT_MAN.ENABLED.B_NAME"));
    ASSERT_EQ(app.getReal("IFACE_OUT_MAN.HP_MAN_OUT.A_NAME"), 30.0f);
  }
  void TearDown() override {
    AllRgExecutedwMMM = savedRunWord;
    VmeMasterController = savedMaster;
  }
};

TEST_F(HpDemand, ManualDemandBelowTheLimiterDrivesTheValveAndBothCoilsShareIt) {
  ASSERT_GT(app.getReal("HP_LIMTER.HP_RAMP.RAMP"), 40.0f);
  EXPECT_EQ(app.getReal(HP("MAN_OVRD.A_SW")), 100.0f);
  EXPECT_TRUE(app.getBool(HP("HP_LSS.SEL_3")));
  EXPECT_EQ(app.getReal(HP("HP_LSS.LSS_BUS")), 30.0f);
  EXPECT_EQ(app.getReal("IFACE_OUT_VLV.HP_DMD.A_NAME"), 30.0f) << "identity linearisation, factor 1";
  EXPECT_EQ(app.getReal("IFACE_OUT_VLV.HP_DMD_COIL_A.A_NAME"), 15.0f);
  EXPECT_EQ(app.getReal("IFACE_OUT_VLV.HP_DMD_COIL_B.A_NAME"), 15.0f);
  EXPECT_TRUE(app.getBool("IFACE_OUT_VLV.HP_LSS_SEL_3.B_NAME")) << "one pass late";
}

// A trip closes the HP demand in the pass it is raised, before the limiter closes in its group.
TEST_F(HpDemand, ATripWinsTheHpSelectInItsPassAndTheLimiterClosesInOneEightyMillisecondPass) {
  ASSERT_EQ(app.getReal("IFACE_OUT_VLV.HP_DMD.A_NAME"), 30.0f);
  app.setBool("SHUTDOWNS.TUNABLE_TRIP.IN", true);
  int passes = 0;
  while (!app.getBool("SHUTDOWNS.ANY_SD.B_NAME") && passes < 40) {
    runPasses(app, kR10, 1);
    ++passes;
  }
  ASSERT_TRUE(app.getBool("SHUTDOWNS.ANY_SD.B_NAME"));
  EXPECT_EQ(app.getReal(HP("TRIP.A_SW")), 0.0f);
  EXPECT_TRUE(app.getBool(HP("HP_LSS.SEL_5")));
  EXPECT_FALSE(app.getBool(HP("HP_LSS.SEL_3")));
  EXPECT_EQ(app.getReal(HP("HP_LSS.LSS_BUS")), 0.0f);
  EXPECT_EQ(app.getReal("IFACE_OUT_VLV.HP_DMD.A_NAME"), 0.0f);

  runPasses(app, kR80, 1);
  EXPECT_EQ(app.getReal("HP_LIMTER.HP_RAMP.RAMP"), 0.0f);
}

// Stroking: a stroke request during the shutdown in calibration mode hands the valve to the
// channel's forced set point, through the eleven linearisation points.
struct Stroking : ::testing::Test {
  AppHarness app;
  void SetUp() override {
    // A commissioned unit: a configuration error would end the stroke as soon as it latched.
    commissionSpeeds(app);
    setStartMode(app, 2);
    startStroking(app);  // the power-up trip holds the unit shut down
    ASSERT_TRUE(app.getBool("IFACE_IN_VLV.ANY_SD.B_NAME"));
    // Actuator channel 1 drives the HP valve in the default driver configuration.
    ASSERT_EQ(app.getInt(pinVariable("CNFG_ACT.ACT_01.FUNCT_INT_OUT")), 2);
  }
  void points(const float (&x)[11], const float (&y)[11]) {
    for (int k = 0; k < 11; ++k) {
      app.setReal("ACT1ADJUST.S" + std::to_string(2 * k + 1) + ".IN", x[k]);
      app.setReal("ACT1ADJUST.S" + std::to_string(2 * k + 2) + ".IN", y[k]);
    }
    runPasses(app, kR160, 2);  // copied in the 160 ms group, seen from its next frame
  }
  float at(float setPoint) {
    // Without stroking the go-to command is refused; the set point no longer matters then.
    const bool arrived = forceSetPoint(app, "CNFG_ACT.ACT_01", setPoint);
    EXPECT_TRUE(arrived || !app.getBool(HP("STRK_LTCH.LATCH_R"))) << setPoint;
    return app.getReal("IFACE_OUT_VLV.HP_DMD.A_NAME");
  }
};

TEST_F(Stroking, TheForcedSetPointPassesTheLinearisationWhileTheUnitIsShutDown) {
  ASSERT_TRUE(app.getBool(HP("STRK_LTCH.LATCH_R")));
  EXPECT_EQ(at(42.0f), 42.0f) << "the initial points are the identity";
  EXPECT_EQ(at(105.0f), 105.0f) << "the last segment continues";

  // Point 11 alone moves the top: 90 -> 90, 100 -> 120.
  points({0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 120});
  EXPECT_EQ(at(95.0f), 105.0f);
  EXPECT_EQ(at(50.0f), 50.0f);
  EXPECT_FALSE(app.getBool(HP("LINEARIZE.LIMIT_ALM")));
  EXPECT_EQ(app.getInt(HP("LINEARIZE.FIRST_X_A")), 0);

  // The tenth x above the eleventh is moved just below it and reported.
  points({0, 10, 20, 30, 40, 50, 60, 70, 80, 95, 90}, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100});
  at(50.0f);
  EXPECT_TRUE(app.getBool(HP("LINEARIZE.LIMIT_ALM")));
  EXPECT_EQ(app.getInt(HP("LINEARIZE.FIRST_X_A")), 10);
  EXPECT_TRUE(app.getBool("IFACE_OUT_VLV.LINEARIZATION_ALM.B_NAME"));
}

// Calibration mode is itself a shutdown: leaving it ends stroking, and the shutdown can then clear.
TEST_F(Stroking, EndsWithCalibrationModeAndTheShutdownClears) {
  ASSERT_TRUE(app.getBool(HP("STRK_LTCH.LATCH_R")));
  ASSERT_TRUE(setCalibrationMode(app, false));
  runPasses(app, kR160, 1);
  EXPECT_FALSE(app.getBool(HP("STRK_LTCH.LATCH_R")));
  clearShutdown(app);
  ASSERT_FALSE(app.getBool("SHUTDOWNS.ANY_SD.B_NAME"));
  EXPECT_FALSE(app.getBool(HP("STRK_LTCH.LATCH_R")));
  EXPECT_EQ(at(42.0f), app.getReal(HP("FORWRD_REV.PROP"))) << "the demand path again";
}

// A dual-coil HP actuator, coil A on actuator channel 1 and coil B on channel 2. Returns whether the
// configuration took it.
bool fitDualCoilHp(AppHarness& app) {
  enterDriverConfig(app, {{1, 3}, {2, 2}, {3, 3}});
  return app.getBool("CNFG_DRIVER.HP_DUAL_COIL.B_NAME");
}

// The coils carry the HP demand that leaves the module, whatever set it: half each while both are
// healthy, the whole of it on a coil whose partner has failed; each actuator channel is told its
// coil's share.
void expectCoilsCarryTheHpDemand(AppHarness& app, float demand, bool aWhole, bool bWhole) {
  ASSERT_EQ(app.getReal("IFACE_OUT_VLV.HP_DMD.A_NAME"), demand);
  const float a = aWhole ? demand : demand * 0.5f, b = bWhole ? demand : demand * 0.5f;
  EXPECT_EQ(app.getReal("IFACE_OUT_VLV.HP_DMD_COIL_A.A_NAME"), a);
  EXPECT_EQ(app.getReal("IFACE_OUT_VLV.HP_DMD_COIL_B.A_NAME"), b);
  EXPECT_EQ(app.getReal(pinVariable("CNFG_ACT.ACT_01.DEMAND_OUT")), a);
  EXPECT_EQ(app.getReal(pinVariable("CNFG_ACT.ACT_02.DEMAND_OUT")), b);
}

// Shutdown warm-up after a trip: the operator opens the limiter by hand and the HP valve follows
// it, on each coil of a dual-coil actuator too; a failed coil leaves the whole demand to the other.
// The limiter's lag runs only in the controller in charge.
struct HpDualCoilInCharge : ::testing::Test {
  AppHarness app;
  std::uint32_t savedRunWord = AllRgExecutedwMMM, savedMaster = VmeMasterController;
  void SetUp() override {
    AllRgExecutedwMMM = 0;
    VmeMasterController = 1;
  }
  void TearDown() override {
    AllRgExecutedwMMM = savedRunWord;
    VmeMasterController = savedMaster;
  }
};

TEST_F(HpDualCoilInCharge, InShutdownWarmUpTheCoilsFollowTheLimiter) {
  setPowerUpTrip(app, false);
  contacts::acceptContacts(app);
  commissionSpeeds(app);
  setStartMode(app, 2);
  ASSERT_TRUE(fitDualCoilHp(app));
  app.setBool("SHUTDOWNS.TUNABLE_TRIP.IN", true);
  runPasses(app, kR160, 3);
  ASSERT_TRUE(selectShutdownWarmUp(app));
  ASSERT_TRUE(app.getBool("IFACE_IN_VLV.ANY_SD.B_NAME"));
  contacts::setContact(app, 30, true);
  for (int n = 0; n < 200 && app.getReal("HP_LIMTER.HP_RAMP.RAMP") <= 30.0f; ++n) runPasses(app, kR80, 1);
  contacts::setContact(app, 30, false);
  runPasses(app, kR160, 2);
  const float open = app.getReal("HP_LIMTER.HP_RAMP.RAMP");
  ASSERT_GT(open, 30.0f);

  const struct {
    const char* what;
    const char* fault;  // the readback fault raised for this row ("" for none); they add up
    bool aWhole, bWhole;
  } rows[] = {{"both coils healthy", "", false, false},
              {"coil B failed", "CNFG_ACT.ACT_02_FLT_ANY.IN_3", true, false},
              {"both coils failed", "CNFG_ACT.ACT_01_FLT_ANY.IN_3", true, true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    if (*r.fault != '\0') app.setBool(r.fault, true);
    runPasses(app, kR160, 2);
    ASSERT_TRUE(app.getBool("START.SD_WARM_ON.B_NAME"));
    ASSERT_NO_FATAL_FAILURE(expectCoilsCarryTheHpDemand(app, open, r.aWhole, r.bWhole));
  }
}

// A trip-and-throttle-valve (full-arc) start holds the HP valve at the start's own HP demand; a
// dual-coil actuator's coils share that demand.
TEST(HpDualCoil, InAFullArcStartTheCoilsShareTheStartsHpDemand) {
  AppHarness app;
  commissionUnit(app);
  ASSERT_TRUE(fitDualCoilHp(app));
  runPasses(app, kR10, 250);
  clearShutdowns(app);
  forceFullArc(app, true);
  app.setReal("TTV_START.XFER_RATE.IN", 75.0f);
  runPasses(app, kR160, 2);
  app.setBool("TTV_START.GO_MAX_HP.IN_2", true);  // 6 % an 80 ms frame of the command
  for (int n = 0; n < 200 && app.getReal("TTV_START.FARC_HP.RAMP") < 54.0f; ++n) runPasses(app, kR20, 1);
  app.setBool("TTV_START.GO_MAX_HP.IN_2", false);
  runPasses(app, kR160, 2);
  ASSERT_TRUE(app.getBool("DRVR_SCALE.TTV_CNTRL.AND"));
  ASSERT_EQ(app.getReal("TTV_START.FARC_HPDMD.HSS_BUS"), 60.0f);
  ASSERT_NO_FATAL_FAILURE(expectCoilsCarryTheHpDemand(app, 60.0f, false, false));
}

}  // namespace
