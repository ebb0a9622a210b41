// Modbus coil commands (sheet MOD_BW): the coils of the slave map let through while a link is
// enabled for commands, held off for the first second after one has been, and frozen at 0 once the
// last link is disabled; the Modbus reset coil as the reset sheet takes it.
#include <gtest/gtest.h>

#include <string>

#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

std::string coil(int k) { return "MOD.MOD1.BW_V_" + std::to_string(k); }
std::string command(int k) { return "MOD_BW.BW_CMD.SEL_" + std::to_string(k); }
std::string order(int k) { return "MOD_BW.BW_CMD.ALM_NO_" + std::to_string(k); }

const std::string kInhibit = "MOD_BW.DLY_ON.DELAY";
const std::string kAnyLink = "RMT_LOCAL.ANY_MOD_EN.OR";

// Port 2 used, written to and selected for commands, as the service tool sets it up; the stored
// communication option that the tool does not offer is set directly.
void enablePort2(AppHarness& app, bool on) {
  app.setBool("C_COMM.C1.IN", on);
  app.setBool("CNFG_COMMS.LINK2_USED.IN", on);
  app.setBool("CNFG_COMMS.PORT2_WRT_ENBL.IN", on);
  app.setBool("RMT_LOCAL.MOD2_ENB.IN", on);
}

// The 160 ms passes until the link shows enabled, then those in which the inhibit still holds,
// checking on the way that a coil already at 1 is seen but not let through.
int inhibitPasses(AppHarness& app, int heldCoil) {
  for (int n = 0; n < 10 && !app.getBool(kAnyLink); ++n) runPasses(app, kR160, 1);
  EXPECT_TRUE(app.getBool(kAnyLink));
  int held = 0;
  while (held < 20 && app.getBool(kInhibit)) {
    ++held;
    EXPECT_FALSE(app.getBool(command(heldCoil))) << "inhibit pass " << held;
    runPasses(app, kR160, 1);
  }
  return held;
}

TEST(ModbusCoilCommands, AnEnabledPortIsHeldOffSevenPassesThenCommandsFollowTheCoils) {
  AppHarness app;
  runPasses(app, kR160, 3);
  app.setBool(coil(6), true);
  runPasses(app, kR160, 2);
  EXPECT_FALSE(app.getBool(command(6))) << "no link enabled";
  EXPECT_FALSE(app.getBool("MOD_BW.OR_ENABLE.OR"));
  ASSERT_TRUE(app.getBool(kInhibit));

  enablePort2(app, true);
  EXPECT_EQ(inhibitPasses(app, 6), 7);  // 0.16 s steps: the 7th reaches 1.12 > 1.0
  // The 80 ms list has seen the coil during the inhibit, without taking it.
  EXPECT_TRUE(app.getBool("MOD_BW.BW_CMD.LOGICAL_OR"));
  runPasses(app, kR80, 2);
  EXPECT_TRUE(app.getBool(command(6)));

  // Commands are numbered in coil order each pass, whatever order they came in.
  app.setBool(coil(6), false);
  app.setBool(coil(12), true);
  runPasses(app, kR160, 1);
  app.setBool(coil(7), true);
  runPasses(app, kR160, 2);
  EXPECT_EQ(app.getInt("MOD_BW.BW_CMD.FIRST_ALM"), 7);
  EXPECT_EQ(app.getInt(order(7)), 1);
  EXPECT_EQ(app.getInt(order(12)), 2);
  EXPECT_FALSE(app.getBool(command(6)));
  EXPECT_EQ(app.getInt(order(6)), 0);
  EXPECT_TRUE(app.getBool("MOD_BW.BW_CMD.HORN"));
  app.setBool(coil(7), false);
  runPasses(app, kR160, 2);
  EXPECT_EQ(app.getInt("MOD_BW.BW_CMD.FIRST_ALM"), 12);
  EXPECT_EQ(app.getInt(order(12)), 1);
  EXPECT_FALSE(app.getBool(command(7)));

  // A command reaches a reader of the 160 ms group as well.
  app.setBool(coil(42), true);
  runPasses(app, kR160, 3);
  EXPECT_TRUE(app.getBool(command(42)));
  EXPECT_TRUE(app.getBool("SHUTDOWNS.ACKNOWLEDG.OR"));
}

// Coil k is command k for all 125 coils: nothing renumbers on the way from the map to the list.
TEST(ModbusCoilCommands, EveryCoilIsTheCommandOfItsOwnNumber) {
  AppHarness app;
  enablePort2(app, true);
  runPasses(app, kR160, 12);
  for (int k = 1; k <= 125; ++k) {
    app.setBool(coil(k), true);
    runPasses(app, kR160, 2);
    ASSERT_EQ(app.getInt("MOD_BW.BW_CMD.FIRST_ALM"), k);
    ASSERT_TRUE(app.getBool(command(k))) << k;
    ASSERT_EQ(app.getInt(order(k)), 1) << k;
    app.setBool(coil(k), false);
  }
  runPasses(app, kR160, 2);
  EXPECT_EQ(app.getInt("MOD_BW.BW_CMD.FIRST_ALM"), 0);
  EXPECT_FALSE(app.getBool("MOD_BW.BW_CMD.HORN"));
}

TEST(ModbusCoilCommands, ADisabledPortClearsOnceAndFreezesItsCommandsAtZero) {
  AppHarness app;
  enablePort2(app, true);
  runPasses(app, kR160, 12);
  app.setBool(coil(3), true);
  runPasses(app, kR160, 2);
  ASSERT_TRUE(app.getBool(command(3)));

  enablePort2(app, false);
  for (int n = 0; n < 6 && app.getBool(command(3)); ++n) runPasses(app, kR80, 1);
  EXPECT_FALSE(app.getBool(command(3))) << "the clearing pass";
  EXPECT_FALSE(app.getBool("MOD_BW.BW_CMD.LATCH1"));
  EXPECT_TRUE(app.getBool("MOD_BW.BW_CMD.LOGICAL_OR")) << "the coil was still 1 in the clearing pass";

  runPasses(app, kR80, 2);
  EXPECT_FALSE(app.getBool("MOD_BW.OR_ENABLE.OR"));
  app.setBool(coil(3), false);
  app.setBool(coil(4), true);
  runPasses(app, kR160, 4);
  EXPECT_FALSE(app.getBool(command(3)));
  EXPECT_FALSE(app.getBool(command(4))) << "frozen: new coils change nothing";
  EXPECT_TRUE(app.getBool("MOD_BW.BW_CMD.LOGICAL_OR")) << "kept from the clearing pass";
}

// The Modbus reset coil held: one pass of the Modbus reset, the 1 s reset pulse in that same
// pass (discrete input 99 of the map shows it from the next 160 ms pass), and nothing more until
// the coil has gone to 0 and back to 1.
TEST(ModbusCoilCommands, TheResetCoilHeldGivesOneResetUntilItRisesAgain) {
  AppHarness app;
  setPowerUpTrip(app, false);
  enablePort2(app, true);
  runPasses(app, kR160, 20);  // past the power-up reset and the command inhibit
  ASSERT_FALSE(app.getBool("RESET.RST.ONE_SHOT"));

  auto holdCoil = [&](int passes80) {
    int modbusReset = 0, pulse = 0;
    for (int n = 0; n < passes80; ++n) {
      runPasses(app, kR80, 1);
      if (app.getBool("RESET.RST_M1.B_ACTION")) {
        ++modbusReset;
        EXPECT_TRUE(app.getBool("RESET.RST.ONE_SHOT")) << "the reset pulse starts in the same pass";
      }
      pulse += app.getBool("RESET.RST.ONE_SHOT") ? 1 : 0;
    }
    return std::pair{modbusReset, pulse};
  };

  app.setBool(coil(5), true);
  const auto [once, pulse] = holdCoil(60);
  EXPECT_EQ(once, 1);
  EXPECT_EQ(pulse, timerPasses(1.0f, 0.08f));
  EXPECT_TRUE(app.getBool(command(5))) << "the command stands while the coil does";

  app.setBool(coil(5), false);
  runPasses(app, kR160, 2);
  app.setBool(coil(5), true);
  EXPECT_EQ(holdCoil(20).first, 1) << "a new rise, a new reset";
}

}  // namespace
