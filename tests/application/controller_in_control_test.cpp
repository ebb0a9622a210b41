// Which PID is in control of the valves, on a commissioned unit running whole passes: the inlet
// flag and its relay state off the ratio limiter, the speed and exhaust flags in the ratio
// limiter's speed/exhaust mode under a map limit, and the mode selectors that name each mode's
// controlled variables and priority. The valve-demand selects and the limiter's outputs are held
// in place of the blocks that compute them.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

const std::string kInlet = "IN_CNTL_PID.INL_PID_CTRL.B_NAME";
const std::string kInletRelay = "BO_MUX.INL_PRES_PID_IN_CTRL.B_NAME";
const std::string kSpeed = "IN_CNTL_PID.SPD_PID_CTRL.B_NAME";
const std::string kExhaust = "IN_CNTL_PID.EXH_PID_CTRL.B_NAME";
const std::string kPrioritySel = "RATIO_LIM_PRIORITY.MODE_PRIO_SEL.B_MUX_N_1";

struct InControlOnAUnit : ::testing::Test {
  AppHarness app;
  HeldValues held{app};
  const int delay = timerPasses(0.5f, 0.01f);
  const int shorter = timerPasses(0.4f, 0.01f);

  void SetUp() override {
    commissionUnit(app);
    selects(0, false);
    holdConfigWindow(app, false);  // past the power-up period
  }
  // Which input wins the speed-side select (0: none of the four), and whether the HP valve
  // limiter wins the HP select.
  void selects(int speedSide, bool hpLimiter) {
    for (int k = 1; k <= 4; ++k) held.hold("HP_DRIVER.S_LSS.SEL_" + std::to_string(k), k == speedSide);
    held.hold("HP_DRIVER.HP_LSS.SEL_1", !hpLimiter);
    held.hold("HP_DRIVER.HP_LSS.SEL_2", hpLimiter);
  }
  // The 10 ms pass, out of `n`, in which `flag` first reads 1 (0: never).
  int firstPassWith(const std::string& flag, int n) {
    for (int k = 1; k <= n; ++k) {
      runPasses(app, kR10, 1);
      if (app.getBool(flag)) return k;
    }
    return 0;
  }
};

// Off the ratio limiter the inlet PID is in control once it has won the speed-side select for
// 0.5 s, unless the HP valve limiter wins the HP select; the relay state follows in the same pass.
TEST_F(InControlOnAUnit, InletFlagAndItsRelayFollowTheSelectThroughTheirDelays) {
  ASSERT_FALSE(app.getBool("IFACE_OUT_RATIO.ON_RATIO.B_NAME"));
  ASSERT_FALSE(app.getBool(kInlet));

  // A win shorter than the on-delay never sets the flag.
  selects(3, false);
  runPasses(app, kR10, shorter);
  selects(0, false);
  EXPECT_EQ(passesWith(app, kR10, 2 * delay, kInlet), 0);

  // Held 0.5 s: in control, with its relay state.
  selects(3, false);
  EXPECT_EQ(firstPassWith(kInlet, 2 * delay), delay + 1);
  EXPECT_TRUE(app.getBool(kInletRelay));
  EXPECT_TRUE(app.getBool("BO_MUX.SEL_STATES.LIST_58"));

  // A gap shorter than the off-delay never clears it.
  selects(0, false);
  EXPECT_EQ(passesWith(app, kR10, shorter, kInlet), shorter);
  selects(3, false);
  EXPECT_EQ(passesWith(app, kR10, 2 * delay, kInlet), 2 * delay);

  // The HP valve limiter takes the HP select: out of control after the off-delay, and it stays out
  // however long the inlet keeps winning the speed-side select.
  selects(3, true);
  EXPECT_EQ(passesWith(app, kR10, 4 * delay, kInlet), delay);
  EXPECT_EQ(passesWith(app, kR10, 4 * delay, kInletRelay), 0);
  EXPECT_FALSE(app.getBool("BO_MUX.SEL_STATES.LIST_58"));
  // Released, the inlet is in control 0.5 s later.
  selects(3, false);
  EXPECT_EQ(firstPassWith(kInlet, 2 * delay), delay + 1);
  EXPECT_TRUE(app.getBool(kInletRelay));
}

// In the speed/exhaust mode (3) with the map limiting, the priority of the mode decides: with the
// exhaust priority (mode-3 priority input 0) only the exhaust PID is in control. A change of the
// priority input counts only once the map stops limiting, when both are in control; a new limit
// then keeps the speed PID alone.
TEST_F(InControlOnAUnit, InTheSpeedExhaustModeTheMapLimitAndThePriorityDecide) {
  held.hold("RATIO_LIM.MODE_Z.ZMINUS1_I", std::int32_t{3});
  held.hold("RATIO_LIM.RATIO_LIM2.MAP_LIMITD", true);
  held.hold("RATIO_LIM.RATIO_LIM2.MAX_S_LMT", false);
  held.hold("RATIO_LIM_PRIORITY.PRIO_MODE_3.B_SW", false);
  runPasses(app, kR160, 2);  // off the ratio limiter the priority list takes its inputs

  held.hold("IFACE_OUT_RATIO.ON_RATIO.B_NAME", true);
  held.hold("IFACE_OUT_RATIO.OFF_RATIO.B_NAME", false);
  selects(1, false);  // the speed PID wins the speed-side select all the same
  EXPECT_EQ(firstPassWith(kExhaust, 2 * delay), delay + 1);
  EXPECT_EQ(passesWith(app, kR10, 2 * delay, kSpeed), 0);
  EXPECT_FALSE(app.getBool(kPrioritySel));

  // Under the map limit the priority input changes nothing.
  held.hold("RATIO_LIM_PRIORITY.PRIO_MODE_3.B_SW", true);
  runPasses(app, kR160, 2);
  EXPECT_EQ(passesWith(app, kR10, 2 * delay, kSpeed), 0);
  EXPECT_EQ(passesWith(app, kR10, 2 * delay, kExhaust), 2 * delay);
  EXPECT_FALSE(app.getBool(kPrioritySel));

  // The map stops limiting: both controlled variables are in control, and the priority is taken.
  held.hold("RATIO_LIM.RATIO_LIM2.MAP_LIMITD", false);
  EXPECT_EQ(firstPassWith(kSpeed, 2 * delay), delay + 1);
  EXPECT_TRUE(app.getBool(kExhaust));
  EXPECT_TRUE(app.getBool(kPrioritySel));

  // Limited again, now with the speed priority: the exhaust PID drops after its off-delay.
  held.hold("RATIO_LIM.RATIO_LIM2.MAP_LIMITD", true);
  EXPECT_EQ(passesWith(app, kR10, 2 * delay, kExhaust), delay);
  EXPECT_TRUE(app.getBool(kSpeed));
}

// Under a map limit the priority list is held until something releases it: the map letting go
// (above), the outputs locked, the turbine off the ratio limiter, or a forced speed priority's
// pulse. In the inlet/extraction mode (2) the released priority moves control from the
// extraction PID to the inlet PID.
TEST_F(InControlOnAUnit, AHeldPriorityChangesOnlyWhenReleased) {
  const char* const kExtraction = "IN_CNTL_PID.EXT_PID_CTRL.B_NAME";
  const std::string releases[] = {"MASTER.IO_LOCK_OR_PWR.B_NAME", "IFACE_OUT_RATIO.OFF_RATIO.B_NAME",
                                  "RATIO_LIM_PRIORITY.FRC_SPD_OS.ONE_SHOT"};
  held.hold("RATIO_LIM.MODE_Z.ZMINUS1_I", std::int32_t{2});
  held.hold("RATIO_LIM.RATIO_LIM2.MAP_LIMITD", true);
  held.hold("RATIO_LIM.RATIO_LIM2.MAX_S_LMT", false);
  held.hold("IFACE_OUT_RATIO.ON_RATIO.B_NAME", true);
  for (const std::string& release : releases) {
    SCOPED_TRACE(release);
    // The extraction loop has the priority and is in control; the inlet loop is not.
    held.hold("IFACE_IN_RATIO.PRIO_MODE_2.B_NAME", false);
    held.hold("IFACE_OUT_RATIO.OFF_RATIO.B_NAME", true);
    runPasses(app, kR160, 1);
    held.hold("IFACE_OUT_RATIO.OFF_RATIO.B_NAME", false);
    runPasses(app, kR10, 2 * delay);
    ASSERT_TRUE(app.getBool(kExtraction));
    ASSERT_FALSE(app.getBool(kInlet));
    EXPECT_TRUE(app.getBool("BO_MUX.EXT_ADM_PID_IN_CTRL.B_NAME"));

    held.hold("IFACE_IN_RATIO.PRIO_MODE_2.B_NAME", true);
    runPasses(app, kR160, 2);
    EXPECT_FALSE(app.getBool(kPrioritySel)) << "held under the map limit";
    EXPECT_TRUE(app.getBool(kExtraction));

    held.hold(release, true);
    runPasses(app, kR160, 2);  // across a boundary of every group
    held.release(release, false);
    EXPECT_TRUE(app.getBool(kPrioritySel));
    runPasses(app, kR10, 2 * delay);
    EXPECT_TRUE(app.getBool(kInlet));
    EXPECT_FALSE(app.getBool(kExtraction));
    EXPECT_FALSE(app.getBool("BO_MUX.EXT_ADM_PID_IN_CTRL.B_NAME"));
  }
}

// The seven mode selectors by the limiter's previous mode (0 .. 8): the four controlled-variable
// flags, the priority selection taking priority source k (modes 0 .. 5 from the held priority
// list, modes 6 .. 8 from the three tunables) at mode k - 1, and the inlet and exhaust priorities
// from it. Each source in turn is the only one at 1, so each selector's row shows where it reads.
TEST_F(InControlOnAUnit, ModeSelectorsFollowTheirTable) {
  constexpr std::array<std::array<int, 9>, 4> kControlled = {{
      {1, 1, 0, 1, 0, 0, 0, 1, 1},  // speed
      {0, 1, 1, 0, 0, 1, 0, 0, 0},  // inlet
      {0, 0, 0, 1, 1, 1, 0, 0, 1},  // exhaust
      {1, 0, 1, 0, 1, 0, 0, 1, 0},  // extraction
  }};
  const char* const kModeFlags[] = {"RATIO_MODE.S_CTRL_MODE.B_MUX_N_1", "RATIO_MODE.INL_CTRL_MODE.B_MUX_N_1",
                                    "RATIO_MODE.EXH_CTRL_MODE.B_MUX_N_1", "RATIO_MODE.EXT_CTRL_MODE.B_MUX_N_1"};
  // Per mode: 0, 1, the selection (S) or its negation (N).
  constexpr const char* kInletPriority = "0NS00S000";
  constexpr const char* kExhaustPriority = "000NSN001";
  const std::string kSources[] = {
      "RATIO_LIM_PRIORITY.PRIO_MODE_0.B_SW", "RATIO_LIM_PRIORITY.PRIO_MODE_1.B_SW",
      "IFACE_IN_RATIO.PRIO_MODE_2.B_NAME",   "RATIO_LIM_PRIORITY.PRIO_MODE_3.B_SW",
      "IFACE_IN_RATIO.PRIO_MODE_4.B_NAME",   "IFACE_IN_RATIO.PRIO_MODE_5.B_NAME",
      "RATIO_LIM_PRIORITY.MODE_PRIO_SEL.IN_7", "RATIO_LIM_PRIORITY.MODE_PRIO_SEL.IN_8",
      "RATIO_LIM_PRIORITY.MODE_PRIO_SEL.IN_9",
  };
  auto expected = [](char rule, bool selection) { return rule == '1' || (rule == 'S' && selection) || (rule == 'N' && !selection); };
  ASSERT_TRUE(app.getBool("IFACE_OUT_RATIO.OFF_RATIO.B_NAME")) << "off ratio the priority list follows its inputs";
  for (int source = 0; source < 9; ++source) {
    for (int k = 0; k < 9; ++k) {
      if (k < 6)
        held.hold(kSources[k], k == source);
      else
        app.setBool(kSources[k], k == source);
    }
    runPasses(app, kR160, 1);
    for (int mode = 0; mode <= 8; ++mode) {
      SCOPED_TRACE(testing::Message() << "source " << source + 1 << ", mode " << mode);
      held.hold("RATIO_LIM.MODE_Z.ZMINUS1_I", std::int32_t{mode});
      runPasses(app, kR10, 1);
      ASSERT_EQ(app.getInt("RATIO_LIM.MODE_MUX_OFFSET.I_ADD"), mode + 1);
      for (int f = 0; f < 4; ++f) EXPECT_EQ(app.getBool(kModeFlags[f]), kControlled[f][mode] == 1) << kModeFlags[f];
      const bool selection = app.getBool(kPrioritySel);
      EXPECT_EQ(selection, mode == source);
      EXPECT_EQ(app.getBool("RATIO_LIM_PRIORITY.INL_PRIO.B_MUX_N_1"), expected(kInletPriority[mode], selection));
      EXPECT_EQ(app.getBool("RATIO_LIM_PRIORITY.EXH_PRIO.B_MUX_N_1"), expected(kExhaustPriority[mode], selection));
    }
  }
  // A mode index outside 1 .. 9 keeps every selector as it stands (mode 8, selection 1).
  const std::string kAll[] = {kModeFlags[0], kModeFlags[1], kModeFlags[2], kModeFlags[3], kPrioritySel,
                              "RATIO_LIM_PRIORITY.INL_PRIO.B_MUX_N_1", "RATIO_LIM_PRIORITY.EXH_PRIO.B_MUX_N_1"};
  bool before[7];
  for (int i = 0; i < 7; ++i) before[i] = app.getBool(kAll[i]);
  for (std::int32_t outside : {-1, 9}) {
    held.hold("RATIO_LIM.MODE_Z.ZMINUS1_I", outside);
    runPasses(app, kR10, 2);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(app.getBool(kAll[i]), before[i]) << kAll[i] << " at mode " << outside;
  }
}

// A transfer command into a mode asks a loop to prepare for control only where the requested mode
// makes it a controlled variable and the present one does not, and only while the limiter does not
// inhibit transfers.
TEST_F(InControlOnAUnit, ATransferRequestReachesOnlyTheLoopsThatEnterControl) {
  const char* const kLoops[] = {"S", "INL", "EXH", "EXT"};
  const struct {
    std::int32_t present;
    std::array<bool, 4> requested;  // speed, inlet, exhaust, extraction in the requested mode
    bool command, inhibited;
    std::array<bool, 4> requests;
  } cases[] = {
      {0, {false, true, true, false}, true, false, {false, true, true, false}},   // mode 0 to mode 5
      {3, {true, true, false, false}, true, false, {false, true, false, false}},  // mode 3 to mode 1
      {5, {true, false, false, true}, true, false, {true, false, false, true}},   // mode 5 to mode 0
      {0, {false, true, true, false}, true, true, {false, false, false, false}},
      {0, {false, true, true, false}, false, false, {false, false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "from mode " << c.present << ", command " << c.command << ", inhibited " << c.inhibited);
    held.hold("RATIO_LIM.MODE_Z.ZMINUS1_I", c.present);
    held.hold("RATIO_LIM.MODE_XFER_INH_Z.ZMINUS1_B", c.inhibited);
    held.hold("RATIO_MODE_REQ.MODE_XFER_REQ.B_NAME", c.command);
    for (int k = 0; k < 4; ++k) held.hold(std::string("RATIO_MODE_REQ.") + kLoops[k] + "_CTRL_MODE.B_MUX_N_1", c.requested[k]);
    runPasses(app, kR80, 2);
    EXPECT_EQ(app.getBool("RATIO_MODE_REQ.SPD_MODE_REQ.AND"), c.requests[0]);
    EXPECT_EQ(app.getBool("RATIO_MODE_REQ.INL_MODE_REQ.AND"), c.requests[1]);
    EXPECT_EQ(app.getBool("RATIO_MODE_REQ.EXH_MODE_REQ.AND"), c.requests[2]);
    EXPECT_EQ(app.getBool("RATIO_MODE_REQ.EXT_MODE_REQ.AND"), c.requests[3]);
  }
}

// Who holds the LP valve: the LP limiter while the map holds the LP demand at the limiter's side
// (its minimum on an extraction turbine, its maximum on an admission turbine) with the limiter
// above the valve's minimum lift, or on that lift with the map's P term at its minimum; else the
// ratio limiter, which in full decoupling never yields it.
TEST_F(InControlOnAUnit, TheLpLimiterHoldsTheLpValveOnlyAtItsSideOfTheMap) {
  const struct {
    bool admission, minLp, maxLp, minP, aboveLift, onLift, decoupled;
    bool lpLimiter, ratioLimiterHoldsValve;
  } cases[] = {
      {false, true, false, false, true, false, false, true, false},
      {false, true, false, false, true, true, false, false, true},
      {false, true, false, true, true, true, false, true, false},
      {false, false, true, true, true, false, false, false, true},
      {false, true, false, true, false, false, false, false, true},
      {true, true, false, true, true, false, false, false, true},
      {true, false, true, false, true, false, false, true, false},
      {false, true, false, false, true, false, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "admission " << c.admission << ", min/max LP " << c.minLp << c.maxLp << ", min P "
                                    << c.minP << ", above/on lift " << c.aboveLift << c.onLift << ", decoupled "
                                    << c.decoupled);
    held.hold("IFACE_IN_VLV.ADM_EA_TURB.B_NAME", c.admission);
    held.hold("IFACE_OUT_EXT_DMD.F_DECUP_MODE.B_NAME", c.decoupled);
    held.hold("RATIO_LIM.RATIO_LIM2.MIN_LP_LMT", c.minLp);
    held.hold("RATIO_LIM.RATIO_LIM2.MAX_LP_LMT", c.maxLp);
    held.hold("RATIO_LIM.RATIO_LIM2.MIN_P_LMT", c.minP);
    for (const char* side : {"EXT_LP_LMTR_ACT", "ADM_LP_LMTR_ACT"}) {
      held.hold(std::string("RATIO_LIM.") + side + ".A_COMPARE", c.aboveLift || c.onLift);
      held.hold(std::string("RATIO_LIM.") + side + ".A_EQUAL", c.onLift);
    }
    held.hold("RATIO_LIM.LMTR_NE_MIN.NOT", !c.onLift);
    held.hold("RATIO_LIM.LIM_NE_MIN.NOT", !c.onLift);
    runPasses(app, kR160, 1);
    EXPECT_EQ(app.getBool("IFACE_OUT_RATIO.LP_LMTR_CTRL.B_NAME"), c.lpLimiter);
    EXPECT_EQ(app.getBool("IFACE_OUT_VLV.LP_RL_CNTRL.B_NAME"), c.ratioLimiterHoldsValve);
  }
}

// The controllers read their in-control flags through their input interfaces: the inlet
// controller its flag on a steam-map turbine and the plain speed-side select otherwise, the
// extraction controller always its flag, which off the ratio limiter falls after its off-delay.
TEST_F(InControlOnAUnit, ControllersReadTheirFlagsThroughTheirInputInterfaces) {
  const std::string inlet = "IFACE_IN_INL.INL_INCTRL.B_NAME";
  const std::string extraction = "IFACE_IN_EXT.EXT_INCTRL.B_NAME";
  const std::string steamMap = "IFACE_OUT_RATIO.STEAM_MAP_USED.B_NAME";

  held.hold(steamMap, false);
  runPasses(app, kR160, 2);
  selects(3, false);
  runPasses(app, kR10, 1);
  EXPECT_TRUE(app.getBool(inlet));
  EXPECT_FALSE(app.getBool(kInlet));
  selects(0, false);
  runPasses(app, kR10, 2 * delay);
  ASSERT_FALSE(app.getBool(kInlet));

  held.hold(steamMap, true);
  runPasses(app, kR160, 2);
  selects(3, false);
  EXPECT_EQ(firstPassWith(inlet, 2 * delay), delay + 1);
  EXPECT_TRUE(app.getBool(kInlet));

  // Mode 0 (speed and extraction) with the map not limiting.
  held.hold("RATIO_LIM.MODE_Z.ZMINUS1_I", std::int32_t{0});
  held.hold("RATIO_LIM.RATIO_LIM2.MAP_LIMITD", false);
  held.hold("IFACE_OUT_RATIO.ON_RATIO.B_NAME", true);
  EXPECT_EQ(firstPassWith(extraction, 2 * delay), delay + 1);
  EXPECT_TRUE(app.getBool("IN_CNTL_PID.EXT_PID_CTRL.B_NAME"));
  held.hold("IFACE_OUT_RATIO.ON_RATIO.B_NAME", false);
  EXPECT_EQ(passesWith(app, kR10, 2 * delay, extraction), delay);
}

}  // namespace
