// The extraction demand: its settings as delivered, its inhibit list and ramp positions, and its
// taking over from the extraction controller when the extraction input fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/application/analog_inputs.h"
#include "tests/application/app_clock.h"
#include "tests/application/extraction_control.h"
#include "tests/application/held_values.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

// Twenty-two settings in nineteen rows, each a tunable of its sheet with its limits, and no other
// tunable on the four sheets.
TEST(ExtractionDemandTables, TwentyTwoSettingsAsDelivered) {
  AppHarness app;
  const struct {
    const char* name;
    float value, lo, hi;
  } reals[] = {
      {"EXT_DMD_ENBL.ACTIVE_HOLD.NEG_DTIME", 0.16f, 0, 0.32f},   {"EXT_DMD_RAMP.DMD_NOT_ACTIVE_Z.DLY_TIME", 0.01f, 0, 1},
      {"EXT_DMD_RAMP.INST_RST_DLY.DLY_TIME", 0.5f, 0, 5},        {"EXT_DMD_RAMP.INIT_SP.NC", 0.0f, 0, 100},
      {"EXT_DMD_RAMP.FAST_RATE.IN_1", 3.0f, 0.099f, 5},
  };
  // The sampled rates: their tunables' limits (their values follow the configured rate at power-up).
  const struct {
    const char* name;
    float lo, hi;
  } rates[] = {{"EXT_DMD_RAMP.ENTR_RATE.TUNE", 0.01f, 1000},
               {"EXT_DMD_RAMP.N_MTCH_RMT.TUNE", 0.01f, 1000},
               {"EXT_DMD_RAMP.FST_RATE.TUNE", 0.01f, 5000}};
  const struct {
    const char* name;
    bool value;
  } booleans[] = {{"EXT_DMD_ENBL.INHIBITED.RST", true},      {"EXT_DMD_ENBL.OR_ENABLE.IN_4", false},
                  {"EXT_DMD_ENBL.OR_DISABLE.IN_5", false},   {"EXT_DMD_ENBL.OR_DISABLE.IN_13", false},
                  {"EXT_DMD_ENBL.RL_DIS.IN_2", false},       {"EXT_DMD_ENBL.GO_BACKAUTO.IN_5", false},
                  {"EXT_DMD_ACTIVE.PERM.IN_3", true},        {"EXT_DMD_ACTIVE.ENTER_FULL.IN_2", false},
                  {"EXT_DMD_R_L.RAISE.IN_3", false},         {"EXT_DMD_R_L.LOWER.IN_3", false},
                  {"EXT_DMD_R_L.RST_LOW.RST_2", false},      {"EXT_DMD_R_L.RST_RAISE.RST_2", false},
                  {"EXT_DMD_RAMP.ENTER_SP.IN_2", false},     {"EXT_DMD_RAMP.PWR_UP_RST_OR.IN_2", false}};
  std::set<std::string> expected;
  std::map<std::string, const DbugVarEntry*> tunables;
  for (const char* name : {"EXT_DMD_ENBL", "EXT_DMD_ACTIVE", "EXT_DMD_R_L", "EXT_DMD_RAMP"}) {
    const DbugHdrEntry* sheet = sheetHeader(name);
    ASSERT_NE(sheet, nullptr) << name;
    for (int r = sheet->first; r <= sheet->last; ++r)
      if (_dbug_var[r].kind != kKindPlain) tunables[std::string(name) + "." + _dbug_var[r].name] = &_dbug_var[r];
  }
  for (const auto& r : reals) {
    SCOPED_TRACE(r.name);
    expected.insert(r.name);
    EXPECT_FLOAT_EQ(app.getReal(r.name), r.value);
    ASSERT_TRUE(tunables.count(r.name));
    const auto* range = static_cast<const RealTunableRange*>(tunables[r.name]->address);
    EXPECT_FLOAT_EQ(range->minimum, r.lo);
    EXPECT_FLOAT_EQ(range->maximum, r.hi);
  }
  for (const auto& r : rates) {
    SCOPED_TRACE(r.name);
    expected.insert(r.name);
    ASSERT_TRUE(tunables.count(r.name));
    const auto* range = static_cast<const RealTunableRange*>(tunables[r.name]->address);
    EXPECT_FLOAT_EQ(range->minimum, r.lo);
    EXPECT_FLOAT_EQ(range->maximum, r.hi);
  }
  for (const auto& b : booleans) {
    expected.insert(b.name);
    EXPECT_EQ(app.getBool(b.name), b.value) << b.name;
  }
  EXPECT_EQ(expected.size(), 22u);
  std::set<std::string> found;
  for (const auto& [name, entry] : tunables) found.insert(name);
  EXPECT_EQ(found, expected);
}

// Five inhibit reasons with their texts, and seven ramp positions.
TEST(ExtractionDemandTables, FiveInhibitReasonsAndSevenRampPositions) {
  EXPECT_TRUE(variableExists("EXT_DMD_ENBL.INHIBITED.SEL_5"));
  EXPECT_FALSE(variableExists("EXT_DMD_ENBL.INHIBITED.SEL_6"));
  EXPECT_TRUE(variableExists("EXT_DMD_RAMP.DEMAND.P_LIM_7"));
  EXPECT_FALSE(variableExists("EXT_DMD_RAMP.DEMAND.P_LIM_8"));
  const char* texts[] = {"No EXT Configured", "Unit is TRIPPED", "Unit in Freq/Speed Control",
                         "Initial Load Step Active", "Normal SD in Progress"};
  AppHarness app;
  HeldValues first(app);
  for (std::int32_t entry = 0; entry <= 6; ++entry) {
    first.hold("EXT_DMD_ENBL.INHIBITED.FIRST_ALM", entry);
    runPasses(app, kR80, 1);
    const std::string expected = entry >= 1 && entry <= 5 ? texts[entry - 1] : "Not Inhibited";
    EXPECT_EQ(app.getText("EXT_DMD_ENBL.WHY_INHIBIT.I_TO_STR"), expected) << "entry " << entry;
  }
}

// Without a steam map the demand is not configured: it stays at 0 and so does its published copy.
TEST(ExtractionDemand, UnconfiguredStaysAtZero) {
  InCharge inCharge;
  AppHarness app;
  ASSERT_TRUE(startCommissionedToMinimumGovernor(app));
  ASSERT_FALSE(app.getBool("CNFG_EXT_DMD.USE_EXT_DMD.B_NAME"));
  serviceWrite(app, "IFACE_IN_EXT_DMD", "RSE_LWR.IN_1");
  runPasses(app, kR160, 20);
  EXPECT_EQ(app.getReal("EXT_DMD_RAMP.DEMAND.RAMP"), 0.0f);
  EXPECT_EQ(app.getReal("IFACE_OUT_EXT_DMD.DMD_SP.A_NAME"), 0.0f);
}

// Extraction in control on the ratio limiter, the demand tracking its PID.
struct DemandTakesOver : ::testing::Test {
  InCharge inCharge;
  AppHarness app;
  void SetUp() override {
    commissionSpeeds(app);
    setStartMode(app, 2);
    ASSERT_TRUE(bringOnRatio(app));
    ASSERT_TRUE(app.getBool("CNFG_EXT_DMD.USE_EXT_DMD.B_NAME"));
    runPasses(app, kR160, 2);
    ASSERT_TRUE(app.getBool("EXT_ENBL.ENABLED.LATCH_R"));
  }
  float demand() { return app.getReal("EXT_DMD_RAMP.DEMAND.RAMP"); }
  float limited(float v) {
    return std::clamp(v, app.getReal("CNFG_EXT_DMD.MIN_DMD_SETPT.A_NAME"), app.getReal("CNFG_EXT_DMD.MAX_DMD_SETPT.A_NAME"));
  }
};

// The extraction input failing: the controller drops and the demand, enabled in its stead, holds the
// value it was tracking; a raise held past the fast-rate delay then moves first at the demand rate and
// then at the fast rate; off the ratio limiter at 40 % the demand goes back to its initial 0 %.
TEST_F(DemandTakesOver, InputFaultHandsOverThenRaiseAndOffRatio) {
  ASSERT_TRUE(app.getBool("EXT_DMD_RAMP.RMP_TRACK.AND"));
  EXPECT_FALSE(app.getBool("EXT_DMD_ENBL.ENABLED.LATCH_R"));
  runPasses(app, kR10, 1);
  EXPECT_FLOAT_EQ(demand(), limited(app.getReal("IFACE_OUT_EXT.EXT_PID.A_NAME")));

  // The fault ends the tracking in the pass it is seen; the demand keeps that pass's value.
  analogin::channelFault(app, 4, true);
  float tracked = demand();
  for (int n = 0; n < 100 && app.getBool("EXT_DMD_RAMP.RMP_TRACK.AND"); ++n) {
    tracked = demand();
    runPasses(app, kR10, 1);
  }
  ASSERT_FALSE(app.getBool("EXT_DMD_RAMP.RMP_TRACK.AND"));
  for (int n = 0; n < 20 && !app.getBool("EXT_DMD_ACTIVE.DMD_EN_CTL.AND"); ++n) runPasses(app, kR80, 1);
  runPasses(app, kR160, 2);
  EXPECT_FALSE(app.getBool("EXT_ENBL.ENABLED.LATCH_R"));
  EXPECT_TRUE(app.getBool("EXT_DMD_ENBL.ENABLED.LATCH_R"));
  EXPECT_TRUE(app.getBool("EXT_DMD_ACTIVE.DMD_EN_CTL.AND"));
  EXPECT_FALSE(app.getBool("EXT_DMD_RAMP.RMP_TRACK.AND"));
  EXPECT_EQ(demand(), tracked) << "held where it was tracking";
  EXPECT_EQ(app.getReal("IFACE_OUT_EXT_DMD.DMD_SP.A_NAME"), tracked);

  const float rate = app.getReal("CNFG_EXT_DMD.DMD_RATE.A_NAME");
  const float fast = app.getReal("EXT_DMD_RAMP.FST_RATE.SAMP_TUNE");
  EXPECT_FLOAT_EQ(fast, 3.0f * rate) << "the fast rate follows the configured one at power-up";
  serviceWrite(app, "IFACE_IN_EXT_DMD", "RSE_LWR.IN_1");
  runPasses(app, kR160, 1);
  const float a = demand();
  runPasses(app, kR10, 100);
  EXPECT_NEAR(demand() - a, rate * 1.0f, 0.01f) << "the demand rate in the first second";
  runPasses(app, kR10, 300);
  ASSERT_TRUE(app.getBool("EXT_DMD_RAMP.FAST.OR"));
  const float b = demand();
  runPasses(app, kR10, 100);
  EXPECT_NEAR(demand() - b, fast * 1.0f, 0.01f) << "the fast rate once held 3 s";
  serviceWrite(app, "IFACE_IN_EXT_DMD", "RSE_LWR.IN_1", false);
  runPasses(app, kR160, 2);

  // 40 % entered through the raise, then the ratio limiter taken off.
  serviceWrite(app, "IFACE_IN_EXT_DMD", "RSE_LWR.IN_1");
  for (int n = 0; n < 20000 && demand() < 40.0f; ++n) runPasses(app, kR10, 1);
  serviceWrite(app, "IFACE_IN_EXT_DMD", "RSE_LWR.IN_1", false);
  runPasses(app, kR160, 2);
  const float start = demand();
  ASSERT_GE(start, 40.0f);
  takeOffRatio(app);
  for (int n = 0; n < 10 && !app.getBool("EXT_DMD_RAMP.P_RESETTING.LATCH"); ++n) runPasses(app, kR80, 1);
  ASSERT_TRUE(app.getBool("EXT_DMD_RAMP.P_RESETTING.LATCH"));
  const float c = demand();
  runPasses(app, kR10, 100);
  EXPECT_NEAR(c - demand(), rate, 0.01f) << "toward the initial value at the demand rate";
  for (int n = 0; n < 20000 && demand() > 0.0f; ++n) runPasses(app, kR10, 1);
  EXPECT_EQ(demand(), 0.0f);
  runPasses(app, kR80, 2);
  EXPECT_FALSE(app.getBool("EXT_DMD_RAMP.P_RESETTING.LATCH")) << "reaching it clears the latch";
}

// The extraction controller and the extraction demand disable each other by their enable pulses,
// whichever comes last: the demand's pulse, the frame after its latch rose, drops the controller,
// and the controller's own pulse, one frame long, is the demand's disable.
TEST_F(DemandTakesOver, ControllerAndDemandDisableEachOtherByTheirEnablePulses) {
  app.setBool("EXT_DMD_ENBL.OR_ENABLE.IN_4", true);
  for (int n = 0; n < 8 && !app.getBool("EXT_DMD_ENBL.ENABLED.LATCH_R"); ++n) runPasses(app, kR80, 1);
  app.setBool("EXT_DMD_ENBL.OR_ENABLE.IN_4", false);
  ASSERT_TRUE(app.getBool("EXT_DMD_ENBL.ENABLED.LATCH_R"));
  EXPECT_FALSE(app.getBool("IFACE_IN_EXT.MAN_ENABLED.B_NAME")) << "in the frame the latch rose";
  EXPECT_TRUE(app.getBool("EXT_ENBL.ENABLED.LATCH_R"));
  runPasses(app, kR80, 1);
  EXPECT_TRUE(app.getBool("IFACE_IN_EXT.MAN_ENABLED.B_NAME")) << "the frame after it";
  EXPECT_FALSE(app.getBool("EXT_ENBL.ENABLED.LATCH_R"));
  EXPECT_EQ(passesWith(app, kR80, 6, "IFACE_IN_EXT.MAN_ENABLED.B_NAME"), 0);
  runPasses(app, kR160, 2);

  app.setBool("EXT_ENBL.OR_ENABLE.IN_4", true);
  for (int n = 0; n < 8 && !app.getBool("EXT_ENBL.ENABLED.LATCH_R"); ++n) runPasses(app, kR80, 1);
  app.setBool("EXT_ENBL.OR_ENABLE.IN_4", false);
  ASSERT_TRUE(app.getBool("EXT_ENBL.ENABLED.LATCH_R"));
  EXPECT_TRUE(app.getBool("EXT_DMD_ENBL.ENABLED.LATCH_R")) << "in the frame the controller's latch rose";
  EXPECT_EQ(passesWith(app, kR80, 1, "IFACE_IN_EXT_DMD.EXT_ENABLED.B_NAME"), 1) << "the frame after it";
  EXPECT_FALSE(app.getBool("EXT_DMD_ENBL.ENABLED.LATCH_R"));
  EXPECT_EQ(passesWith(app, kR80, 6, "IFACE_IN_EXT_DMD.EXT_ENABLED.B_NAME"), 0);
  EXPECT_TRUE(app.getBool("EXT_ENBL.ENABLED.LATCH_R"));
}

// The demand's disable reasons make the modes that use it unavailable in that frame; without the
// alternative modes configured only mode 0 is offered.
TEST_F(DemandTakesOver, DisableReasonsOfTheDemandMakeItUnavailableToTheRatioLimiter) {
  runPasses(app, kR80, 1);
  EXPECT_FALSE(app.getBool("EXT_DMD_ENBL.OR_DISABLE.OR"));
  EXPECT_TRUE(app.getBool("RATIO_MODE_REQ.EXT_AVAIL.AND"));
  EXPECT_TRUE(app.getBool("IFACE_OUT_RATIO.AVAIL_MODE_0.B_NAME"));
  for (int k = 1; k <= 5; ++k)
    EXPECT_FALSE(app.getBool("IFACE_OUT_RATIO.AVAIL_MODE_" + std::to_string(k) + ".B_NAME")) << "mode " << k;
  serviceWrite(app, "IFACE_IN_EXT_DMD", "DIS.IN");
  runPasses(app, kR160, 2);  // read in the 80 ms frames after the 160 ms frame that took it
  EXPECT_TRUE(app.getBool("EXT_DMD_ENBL.OR_DISABLE.OR"));
  EXPECT_FALSE(app.getBool("RATIO_MODE_REQ.EXT_AVAIL.AND"));
  serviceWrite(app, "IFACE_IN_EXT_DMD", "DIS.IN", false);
  runPasses(app, kR160, 2);
  EXPECT_TRUE(app.getBool("RATIO_MODE_REQ.EXT_AVAIL.AND"));
}

// The Modbus disable and enable and the normal-shutdown step act in the 80 ms pass that first sees
// them: the disable gives control back to the extraction controller by its pulse, the enable latches
// the demand, the step is an inhibit reason of the demand.
TEST_F(DemandTakesOver, ModbusCommandsAndNormalShutdownStepActInThePassTheySet) {
  ASSERT_TRUE(app.getBool("CNFG_EXT_DMD.DMD_CTRL_EN.B_NAME"));
  // The enable last: its latch drops the extraction controller.
  const struct {
    const char* source;
    std::vector<const char*> seen;
  } cases[] = {{"MOD_BW.BW_CMD.SEL_107", {"EXT_DMD_ENBL.GO_BACKAUTO.OR", "EXT_DMD_ENBL.ENA_EXT_OS.ONE_SHOT"}},
               {"SPDC.Z01_STEP.SFC_STEP", {"EXT_DMD_ENBL.CTLR_SD.AND"}},
               {"MOD_BW.BW_CMD.SEL_106", {"EXT_DMD_ENBL.OR_ENABLE.OR", "EXT_DMD_ENBL.ENABLED.LATCH_R"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    HeldValues held(app);
    held.hold(c.source, false);
    runPasses(app, kR160, 3);
    for (const char* name : c.seen) ASSERT_FALSE(app.getBool(name)) << name;
    held.hold(c.source, true);
    runPasses(app, kR80, 1);
    for (const char* name : c.seen) EXPECT_TRUE(app.getBool(name)) << name;
    held.hold(c.source, false);
  }
}

// The remote demand with its option on, enabled by its service command while the demand is in
// control: it takes over only from a healthy input of its own. With no input assigned to it, it is
// refused as with a failed input, instead of taking the unassigned input's 0 as its target, and the
// demand stays where it was.
TEST_F(DemandTakesOver, RemoteDemandTakesOverOnlyFromAHealthyInputOfItsOwn) {
  // The option taken with the demand not yet in control (its first pass reads the unwired enable
  // contact as opened, a disable); the remote band, which power-up narrowed to the unassigned
  // input's 0 .. 0, widened by its tunable.
  setOption(app, "CNFG_EXT_DMD.CONFIG_B", 7, true);
  app.setReal("REMOTE_EXT_DMD.RMT_EXT_MX.TUNE", app.getReal("CNFG_EXT_DMD.MAX_DMD_SETPT.A_NAME"));
  runPasses(app, kR160, 16);
  ASSERT_TRUE(app.getBool("CNFG_EXT_DMD.EXT_RMT.B_NAME"));
  analogin::channelFault(app, 4, true);
  for (int n = 0; n < 40 && !app.getBool("EXT_DMD_ACTIVE.DMD_EN_CTL.AND"); ++n) runPasses(app, kR80, 1);
  runPasses(app, kR160, 2);
  ASSERT_TRUE(app.getBool("EXT_DMD_ACTIVE.DMD_EN_CTL.AND"));
  serviceWrite(app, "IFACE_IN_EXT_DMD", "RSE_LWR.IN_1");
  for (int n = 0; n < 20000 && demand() < 40.0f; ++n) runPasses(app, kR10, 1);
  serviceWrite(app, "IFACE_IN_EXT_DMD", "RSE_LWR.IN_1", false);
  runPasses(app, kR160, 2);
  ASSERT_GE(demand(), 40.0f);

  constexpr int kRemoteDemandInput = 31;
  const struct {
    const char* what;
    bool assigned;
    bool failed;
    bool takesOver;
  } cases[] = {{"no input assigned", false, false, false},
               {"its input failed", true, true, false},
               {"its input healthy", true, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.assigned) {
      analogin::channelFunctions(app, {{5, kRemoteDemandInput}});
      analogin::channelPercent(app, 5, demand() < 50.0f ? 80.0f : 20.0f);
      analogin::channelFault(app, 5, c.failed);
      runPasses(app, kR160, 2);
    }
    const float held = demand();
    const float target = app.getReal("IFACE_IN_EXT_DMD.RMT_P_DMD.A_NAME");
    serviceWrite(app, "IFACE_IN_EXT_DMD", "RMT_ENBL.IN");
    runPasses(app, kR10, 1000);
    EXPECT_EQ(app.getBool("IFACE_OUT_EXT_DMD.RMT_DMD_ACTIVE.B_NAME"), c.takesOver);
    if (c.takesOver) {
      EXPECT_GT(std::abs(demand() - held), 1.0f) << "toward the remote value";
      EXPECT_LT(std::abs(demand() - target), std::abs(held - target));
    } else {
      EXPECT_EQ(demand(), held);
    }
    serviceWrite(app, "IFACE_IN_EXT_DMD", "RMT_ENBL.IN", false);
    runPasses(app, kR160, 2);
  }
}

}  // namespace
