// The remote-control chain: which controller owns the speed set point, and when the chain leaves
// and returns to its rest step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/application/app_clock.h"
#include "tests/application/cascade_enable.h"
#include "tests/application/exhaust_control.h"
#include "tests/application/held_values.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

std::string step(int n) { return "SPDC.B0" + std::to_string(n) + "_STEP.SFC_STEP"; }

// The one active B step, or -1 when none or several are.
int activeStep(AppHarness& app) {
  int found = -1;
  for (int n = 0; n <= 9; ++n)
    if (app.getBool(step(n))) {
      if (found >= 0) return -1;
      found = n;
    }
  return found;
}

// The first step the chain moves to from rest within a few passes, 0 when it stays.
int leaveRest(AppHarness& app) {
  for (int k = 0; k < 4; ++k) {
    runPasses(app, kR160, 1);
    if (activeStep(app) != 0) return activeStep(app);
  }
  return 0;
}

// The steps the chain passes through in the next passes of its group.
std::vector<int> nextSteps(AppHarness& app, int passes) {
  std::vector<int> seen;
  for (int k = 0; k < passes; ++k) {
    runPasses(app, kR160, 1);
    seen.push_back(activeStep(app));
  }
  return seen;
}

TEST(RemoteControlChain, EveryTransitionOfTheChainHasItsOwnConditionOnTheConditionsSheet) {
  AppHarness app;
  runPasses(app, kR160, 1);
  const DbugHdrEntry* sheet = sheetHeader("RCTRL");
  ASSERT_NE(sheet, nullptr);
  int conditions = 0;
  for (int r = sheet->first; r <= sheet->last; ++r) {
    const std::string name = _dbug_var[r].name;
    if (name.size() < 9 || name.compare(name.size() - 9, 9, ".B_ACTION") != 0) continue;
    ++conditions;
    EXPECT_STREQ(_dbug_var[r].rateGroup, "_R160") << name;
    const std::string block = name.substr(0, name.size() - 9);
    EXPECT_EQ(app.getInt("RCTRL." + block + ".ACT_OUT"), 1) << block;
  }
  EXPECT_EQ(conditions, 67);

  int transitions = 0;
  for (const auto& [block, info] : chartSteps("SPDC"))
    if (block.size() == 8 && block[0] == 'B') transitions += info.second;
  EXPECT_EQ(transitions, 67) << "one condition per transition of B00 .. B09";
  EXPECT_EQ(activeStep(app), 0) << "the rest step at start-up";
  EXPECT_TRUE(app.getBool("RCTRL.CTRL_INHIB.NAND")) << "the start is not complete";
}

// Before the start is complete only the exhaust request leaves the rest step, and the exhaust
// step's first transition returns at once: the chain alternates.
TEST(RemoteControlChain, BeforeTheStartIsCompleteOnlyTheExhaustRequestLeavesRest) {
  AppHarness app;
  HeldValues held(app);
  configureCascade(app);
  exhaust::configureController(app, held);
  runPasses(app, kR160, 2);
  for (const char* request : {"RCTRL.B00_C1.IN_2", "RCTRL.B00_C2.IN_2"}) app.setBool(request, true);
  setCascadeEnabled(app, true);
  EXPECT_EQ(nextSteps(app, 4), (std::vector<int>{0, 0, 0, 0}));

  app.setBool("RCTRL.B00_C5.IN_2", true);
  const std::vector<int> seen = nextSteps(app, 6);
  EXPECT_EQ(seen, (std::vector<int>{8, 0, 8, 0, 8, 0}));

  // A configured limiter is no exhaust controller to hand the set point to.
  held.hold("CNFG_EXHAUST.EXH_CTRL_EN.B_NAME", false);
  EXPECT_EQ(nextSteps(app, 3), (std::vector<int>{0, 0, 0}));
}

// The auxiliary and inlet controllers' requests are their enables, given and taken by their
// service commands. The cascade's request is the chain's own tunable: the cascade really enabled
// and the auxiliary controller disable each other, so the chain's choice between the two is only
// seen with one of them requested without its enable.
constexpr const char* kAuxiliaryEnabled = "IFACE_OUT_AUX.AUX_EN_CTL.B_NAME";
constexpr const char* kInletEnabled = "IFACE_OUT_INL.INL_EN_CTL.B_NAME";
constexpr const char* kCascadeRequest = "RCTRL.B00_C2.IN_2";

// A service command given for two 160 ms passes, then withdrawn.
void serviceCommand(AppHarness& app, const std::string& sheet, const std::string& tag) {
  serviceWrite(app, sheet, tag + ".IN", true);
  runPasses(app, kR160, 2);
  serviceWrite(app, sheet, tag + ".IN", false);
}

void setRequest(AppHarness& app, const std::string& request, bool on) {
  if (request == kAuxiliaryEnabled)
    serviceCommand(app, "IFACE_IN_AUX", on ? "AUX_ENB" : "AUX_DIS");
  else if (request == kInletEnabled)
    serviceCommand(app, "IFACE_IN_INL", on ? "INL_ENB" : "INL_DIS");
  else
    app.setBool(request, on);
}

struct ChainCase {
  const char* what;
  std::vector<const char*> requests;  // requests raised at rest
  int first;                          // the step the chain moves to
};

class RemoteControlChainStarted : public ::testing::Test {
 protected:
  void SetUp() override {
    // A remote speed set point, a cascade controller with its remote set point, and inlet, exhaust
    // and auxiliary controllers configured, with the analog inputs of the remote speed (channel 1)
    // and remote cascade (channel 3) set points, the inlet pressure (4) and the auxiliary input (5).
    // Only a steam-map turbine makes the inlet and exhaust functions controllers: that flag is
    // forced here, on a single-valve unit.
    app.setInt("CNFG_SETPT.CONFIG_I.IN_1", 2); app.setInt("CNFG_SETPT.CONFIG_I.LIST_1", 2);
    setOption(app, "CNFG_INLET.CONFIG_B", 1, true);
    held.hold("CNFG_INLET.INL_CTRL_EN.B_NAME", true);
    held.hold("CNFG_EXHAUST.EXH_CTRL_EN.B_NAME", true);
    setOption(app, "CNFG_AUX.CONFIG_B", 1, true);
    setOption(app, "CNFG_AUX.CONFIG_B", 4, true);
    app.setBool("CNFG_CASC.CONFIG_B.IN_4", true); app.setBool("CNFG_CASC.CONFIG_B.LIST_4", true);
    app.setBool("CASC_ENBL.CASC_CF.B_NAME", true);
    configureCascade(app, {{1, 2}, {3, 7}, {4, 12}, {5, 8}});
    ASSERT_TRUE(startToMinimumGovernor(app));
    runPasses(app, kR160, 3);  // the start-complete flag reaches the 160 ms group
  }
  InCharge inCharge;
  AppHarness app;
  HeldValues held{app};
};

// Two requests at once: the lower transition number wins.
TEST_F(RemoteControlChainStarted, TheLowerTransitionNumberWinsFromRest) {
  ASSERT_FALSE(app.getBool("RCTRL.CTRL_INHIB.NAND")) << "the start is complete";
  ASSERT_EQ(activeStep(app), 0);
  const ChainCase cases[] = {
      {"remote speed before cascade", {"RCTRL.B00_C1.IN_2", kCascadeEnablePulse}, 1},
      {"cascade before auxiliary", {kAuxiliaryEnabled, kCascadeRequest}, 2},
      {"auxiliary before inlet", {kAuxiliaryEnabled, kInletEnabled}, 4},
      {"inlet before exhaust", {kInletEnabled, "RCTRL.B00_C5.IN_2"}, 6},
  };
  // The requests are raised while remote control is inhibited (the cascade's enable latch takes
  // a 160 ms pass to see its pulse), then the inhibit is released.
  for (const ChainCase& c : cases) {
    app.setBool("RCTRL.CTRL_INHIB.IN_2", false);
    for (const char* r : c.requests) setRequest(app, r, true);
    runPasses(app, kR160, 2);
    ASSERT_EQ(activeStep(app), 0) << c.what;
    for (const char* r : c.requests) {
      if (r == kAuxiliaryEnabled || r == kInletEnabled) {
        ASSERT_TRUE(app.getBool(r)) << c.what << ": " << r;
      }
    }
    app.setBool("RCTRL.CTRL_INHIB.IN_2", true);
    EXPECT_EQ(leaveRest(app), c.first) << c.what;
    for (const char* r : c.requests) setRequest(app, r, false);
    app.setBool(kCascadeDisable, true);
    app.setBool("RCTRL.CTRL_INHIB.IN_2", false);  // back to rest through transition 1
    runPasses(app, kR160, 2);
    app.setBool(kCascadeDisable, false);
    ASSERT_EQ(activeStep(app), 0) << c.what;
  }
}

// In the remote cascade step, withdrawing the remote set point returns to cascade, and disabling
// the cascade returns to rest even though the remote set point is withdrawn too.
TEST_F(RemoteControlChainStarted, LeavingRemoteCascadeDependsOnWhatWasWithdrawn) {
  for (bool disableCascade : {false, true}) {
    setCascadeEnabled(app, true);
    ASSERT_EQ(leaveRest(app), 2);
    // The remote cascade request, held for one pass; the cascade's disable, if any, with it:
    // transition 4 of the cascade step comes before its disable (5).
    app.setBool("RCTRL.B02_C4.IN_2", true);
    if (disableCascade) setCascadeEnabled(app, false);
    runPasses(app, kR160, 1);
    ASSERT_EQ(activeStep(app), 3);
    app.setBool("RCTRL.B02_C4.IN_2", false);
    runPasses(app, kR160, 1);
    EXPECT_EQ(activeStep(app), disableCascade ? 0 : 2) << disableCascade;
    setCascadeEnabled(app, false);
    runPasses(app, kR160, 3);
    ASSERT_EQ(activeStep(app), 0);
  }
}

// With the inhibit's tunable at 0 remote control stays inhibited after the start too: a remote
// step goes back to rest at its next pass.
TEST_F(RemoteControlChainStarted, TheInhibitTunableSendsEveryRemoteStepBackToRest) {
  setAuxiliaryControl(app, true);
  ASSERT_EQ(leaveRest(app), 4);
  app.setBool("RCTRL.CTRL_INHIB.IN_2", false);
  EXPECT_EQ(nextSteps(app, 3), (std::vector<int>{0, 0, 0})) << "the auxiliary request is inhibited too";
}

}  // namespace
