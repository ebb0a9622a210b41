// The Modbus relay commands of remote relays 1 to 8 (sheets ZN5_BO .. ZN8_BO): command 51 switches
// all eight latches on, 52 off unless 51 is there too, 79 drives the eight functions without
// touching the latches; and the relay channels of node 5 that take them as their function 36. The
// coil that a Modbus master writes is followed into the latches on the board (ModbusMap).
#include <gtest/gtest.h>

#include <string>

#include "blocks/deviceblocks.h"
#include "canopen/remoterelays.h"
#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

std::string command(int k) { return "MOD_BW.BW_CMD.SEL_" + std::to_string(k); }
std::string latch(int r) { return (r <= 5 ? "ZN5_BO" : "ZN" + std::to_string(r) + "_BO") + ".RELAY_" + std::to_string(r) + ".LATCH"; }
std::string output(int r) { return "ZN5_BO.MOD_RELAY" + std::to_string(r) + "_ON.OR"; }

// Each pass of the 80 ms group with the commands as given: latches and outputs of all eight.
TEST(RemoteRelayCommands, OnWinsOffClearsAndSeventyNineDrivesWithoutTheLatches) {
  const struct {
    bool on, off, direct;
    bool latched, out;
  } rows[] = {
      {true, true, false, true, true},     // 51 and 52 together: on wins
      {false, false, false, true, true},   // held
      {false, false, true, true, true},    // 79 on a latched relay
      {false, true, false, false, false},  // 52 alone
      {false, false, true, false, true},   // 79 alone: outputs on, latches untouched
      {false, false, false, false, false},
  };
  AppHarness app;
  int row = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(row++);
    app.setBool(command(51), r.on);
    app.setBool(command(52), r.off);
    app.setBool(command(79), r.direct);
    runPasses(app, kR80, 1);
    for (int n = 1; n <= 8; ++n) {
      EXPECT_EQ(app.getBool(latch(n)), r.latched) << n;
      EXPECT_EQ(app.getBool(output(n)), r.out) << n;
    }
  }
  // The service tool's on input of relay 3 holds its latch against command 52.
  app.setBool("ZN5_BO.RLY3_ON.IN_2", true);
  app.setBool(command(52), true);
  runPasses(app, kR80, 1);
  EXPECT_TRUE(app.getBool(latch(3)));
  EXPECT_FALSE(app.getBool(latch(4)));
}

// Function 36 of relays 1 to 8 is the Modbus command of the relay itself, of relays 9 to 16 their
// own setting; the relay's energize command follows in the 40 ms group.
TEST(RemoteRelayCommands, FunctionThirtySixIsEachRelaysOwnCommand) {
  ClearDeviceBlocks();
  ASSERT_TRUE(RegisterRemoteRelayBlock());  // the relays' output points
  AppHarness app;
  app.setBool("CNFG_CAN2.CNFG_LIVE.IN", true);
  for (int n : {2, 9}) app.setInt("_ub" + std::to_string(137 + n) + ".RLY_FUNCT.IN", 36);
  runPasses(app, kR160, 4);
  app.setBool("CNFG_CAN2.CNFG_LIVE.IN", false);
  runPasses(app, kR160, 2);
  ASSERT_EQ(app.getText("_ub139.FUNCT_STRNG.S_NAME"), "Command from Modbus BW addresses");
  app.setBool("ZN5_BO.MOD_RELAY2_ON.IN_2", true);
  runPasses(app, kR160, 2);
  EXPECT_TRUE(app.getBool("_ub139.ENERGIZE_CMD.B_NAME"));
  EXPECT_FALSE(app.getBool("_ub146.ENERGIZE_CMD.B_NAME")) << "relay 9 has no Modbus command";
  app.setBool("_ub146.RLY_SEL_STAT.IN_36", true);
  runPasses(app, kR40, 2);
  EXPECT_TRUE(app.getBool("_ub146.ENERGIZE_CMD.B_NAME"));
  EXPECT_TRUE(app.getBool("ZN5_BO.BOUT_09.DISPLAY"));
  EXPECT_EQ(app.getText("_ub146.RLY_TAG.S_NAME"), "ZN5 Relay 09");
  ClearDeviceBlocks();
}

}  // namespace
