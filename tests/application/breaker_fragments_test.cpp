// Sheets BRKR_LOGIC and MPU, 80 ms: the load-share pulse with the generator breaker closed and the
// rated latch it sets, against the resets of the latch; the speed above minimum governor.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

std::string BL(const std::string& blockField) { return "BRKR_LOGIC." + blockField; }

// Values the other sheets would give, held after every piece of their group.
struct Held {
  int group;
  std::string name;
  bool value;
};
AppHarness* driven = nullptr;
std::vector<Held> held;

void holdInputs(int group, int) {
  for (const Held& h : held)
    if (h.group == group) driven->setBool(h.name, h.value);
}

class RatedLatch : public ::testing::Test {
 protected:
  AppHarness app;
  void SetUp() override {
    driven = &app;
    // Breaker closed, frequency control, no shutdown, no raise or lower, reference not at its
    // position 7, load sharing off.
    held = {{kR10, "BI_MUX.GEN_BRKR_CONT.B_NAME", true}, {kR10, "FREQ.ISOCH_CTRL.OR", true},
            {kR10, "SHUTDOWNS.ANY_SD.B_NAME", false},   {kR80, "SPD_R_L.RSE_LWR.OR", false},
            {kR40, "SPDC.SPEED_REF.P_LIM_7", false},     {kR80, "LOAD_SHARE.LS_CTRL.AND", false}};
    app.setPieceHook(holdInputs);
    runPasses(app, kR80, 4);
  }
  void TearDown() override {
    app.setPieceHook(nullptr);
    driven = nullptr;
  }
  void set(const std::string& name, bool value) {
    for (Held& h : held)
      if (h.name == name) h.value = value;
  }
};

TEST_F(RatedLatch, LoadSharingWithTheBreakerClosedGivesTwoPassesOnceAndLatches) {
  ASSERT_FALSE(app.getBool(BL("SYNC_RESET.OR")));
  ASSERT_FALSE(app.getBool(BL("RTD_LTCH.LATCH")));
  set("LOAD_SHARE.LS_CTRL.AND", true);
  EXPECT_EQ(passesWith(app, kR80, 10, BL("LS_CTRL_ONE_SHOT.ONE_SHOT")), 2);
  EXPECT_TRUE(app.getBool(BL("RTD_LTCH.LATCH")));

  set("LOAD_SHARE.LS_CTRL.AND", false);
  runPasses(app, kR80, 1);
  set("LOAD_SHARE.LS_CTRL.AND", true);
  EXPECT_EQ(passesWith(app, kR80, 10, BL("LS_CTRL_ONE_SHOT.ONE_SHOT")), 2) << "again after it dropped";
}

// A raise command clears the latch, except in a pass that sets it: set wins.
TEST_F(RatedLatch, SetAndResetInOnePassStaysSet) {
  set("SPD_R_L.RSE_LWR.OR", true);
  runPasses(app, kR80, 1);
  ASSERT_TRUE(app.getBool(BL("SYNC_RESET.OR")));
  set("LOAD_SHARE.LS_CTRL.AND", true);
  runPasses(app, kR80, 1);
  ASSERT_TRUE(app.getBool(BL("LS_CTRL_ONE_SHOT.ONE_SHOT")));
  EXPECT_TRUE(app.getBool(BL("RTD_LTCH.LATCH")));
  runPasses(app, kR80, 2);
  EXPECT_FALSE(app.getBool(BL("RTD_LTCH.LATCH"))) << "the pulse over, the reset acts";
}

// Minimum governor 3000 rpm with the hysteresis of -50: on at 3000, off below 2950.
float turbineSpeed = 0.0f;
void holdSpeed(int group, int) {
  if (group == kR10) driven->setReal("MPU.TURB_SPD.A_NAME", turbineSpeed);
}

TEST(SpeedAboveMinimum, OnAtMinimumGovernorOffFiftyBelow) {
  AppHarness app;
  driven = &app;
  app.setPieceHook(holdSpeed);
  setMinGov(app, 3000.0f);
  runPasses(app, kR160, 2);
  const std::pair<float, bool> steps[] = {{2999.9f, false}, {3000.0f, true}, {2951.0f, true}, {2949.9f, false}};
  for (const auto& [rpm, above] : steps) {
    turbineSpeed = rpm;
    runPasses(app, kR80, 3);
    EXPECT_EQ(app.getBool("MPU.SPD_GT_MIN.A_COMPARE"), above) << rpm;
  }
  app.setPieceHook(nullptr);
  driven = nullptr;
}

}  // namespace
