// vornbox's simulated installation on the emulated board: the turbine with its emergency-stop loop,
// breaker contacts and power transducer wired as a healthy generator drive, seen by the controller
// through the drivers.
#include <cstdio>
#include <string>

#include "tests/support/board_rig.h"

namespace {

using namespace board;
// The contact as the input's driver block reads it.
bool contact(BoardRig& rig, int input) {
  char name[40];
  std::snprintf(name, sizeof name, "CNFG_BI.BI_%02d_VORN.BI_VORN", input);
  return rig.getBool(name);
}
float powerMa(BoardRig& rig) { return rig.getReal("CNFG_AI.AI_01_VORN.AI_4_20"); }

TEST(SimulatedInstallation, TheStopLoopHoldsThroughThePowerUpAndTheBreakerAndPowerReachTheController) {
  BoardRig rig({.installation = true});
  rig.passes10(pulsePasses(0.5f) + 50);  // well past the power-up override of the stop input
  EXPECT_FALSE(rig.getBool("CNFG_BI.ESD_BI01.B_NAME"));
  EXPECT_FALSE(rig.getBool("SHUTDOWNS.SD_01.B_ALARM")) << "no emergency-stop trip";
  EXPECT_TRUE(contact(rig, 1));
  EXPECT_FALSE(contact(rig, 2)) << "the breaker is open at start";
  EXPECT_TRUE(contact(rig, 3)) << "tied to the grid";
  for (int input = 4; input <= 20; ++input) EXPECT_FALSE(contact(rig, input)) << input;
  EXPECT_NEAR(powerMa(rig), 4.0f, 0.01f);

  // The breaker closes on half the rated load: its auxiliary contact and 2500 of 5000 kW.
  sim::Turbine& turbine = *rig.turbine();
  turbine.setLoad(0.5);
  rig.passes10(5);
  EXPECT_NEAR(powerMa(rig), 4.0f, 0.01f) << "an open breaker serves no load";
  turbine.setBreaker(true);
  rig.passes10(5);
  EXPECT_TRUE(contact(rig, 2));
  EXPECT_NEAR(powerMa(rig), 12.0f, 0.01f);
  turbine.setBreaker(false);
  rig.passes10(5);
  EXPECT_FALSE(contact(rig, 2));
  EXPECT_NEAR(powerMa(rig), 4.0f, 0.01f);
  EXPECT_FALSE(rig.getBool("SHUTDOWNS.SD_01.B_ALARM"));
}

}  // namespace
