// The service commands of unit 1's demand forcing: each held at most 60 s, and the enable and
// disable of forcing under the forcing inhibit.
#include <gtest/gtest.h>

#include <string>

#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

const std::string kInstance = "RX4_DATA_N1.DMD_FORCE";

TEST(Rx4DemandForce, SevenCommandsAndAFixedDisable) {
  AppHarness app;
  const std::string ub = instanceSheet(kInstance);
  const DbugHdrEntry* sheet = sheetHeader(ub);
  ASSERT_NE(sheet, nullptr);
  int commands = 0;
  for (int k = sheet->first; k <= sheet->last; ++k)
    commands += std::string(_dbug_var[k].name).rfind("COMMANDS.IN_", 0) == 0;
  EXPECT_EQ(commands, 7);
  EXPECT_FALSE(app.getBool(ub + ".FRC_DIS.IN_3"));
}

// A written command lasts 60 s counted in 0.01 s steps; then output and input drop together.
TEST(Rx4DemandForce, HeldEnableCommandDropsWithItsInputAfterSixtySeconds) {
  AppHarness app;
  const std::string ub = instanceSheet(kInstance);
  runPasses(app, kR10, 5);
  serviceWrite(app, ub, "COMMANDS.IN_6", true);
  const int held = timerPasses(60.0f, 0.01f);
  EXPECT_EQ(passesWith(app, kR10, held + 50, ub + ".COMMANDS.OUT_6"), held);
  EXPECT_FALSE(app.getBool(ub + ".COMMANDS.IN_6")) << "the input is cleared with the output";
  EXPECT_FALSE(app.getBool(ub + ".FRC_EN.AND"));
}

// The inhibit (taken from the unit's 160 ms forcing inhibit) blocks the enable and forces the disable.
TEST(Rx4DemandForce, InhibitBlocksEnableAndForcesDisableWhateverTheCommands) {
  const struct {
    bool inhibit, enable, disable, fixedDisable, frcEn, frcDis;
  } cases[] = {
      {false, true, false, false, true, false}, {false, false, true, false, false, true},
      {false, false, false, true, false, true}, {false, false, false, false, false, false},
      {true, true, false, false, false, true},  {true, true, true, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.inhibit << c.enable << c.disable << c.fixedDisable);
    AppHarness app;
    const std::string ub = instanceSheet(kInstance);
    app.setBool("RX4_DATA_N1.N1_FORCE_INH.CTRL", true);  // the manual override of the inhibit
    app.setBool("RX4_DATA_N1.N1_FORCE_INH.NO", c.inhibit);
    runPasses(app, kR160, 2);
    serviceWrite(app, ub, "COMMANDS.IN_6", c.enable);
    serviceWrite(app, ub, "COMMANDS.IN_7", c.disable);
    app.setBool(ub + ".FRC_DIS.IN_3", c.fixedDisable);
    runPasses(app, kR10, 1);
    EXPECT_EQ(app.getBool(ub + ".FORCE_FINH.B_NAME"), c.inhibit);
    EXPECT_EQ(app.getBool(ub + ".FRC_EN.AND"), c.frcEn);
    EXPECT_EQ(app.getBool(ub + ".FRC_DIS.OR"), c.frcDis);
  }
}

}  // namespace
