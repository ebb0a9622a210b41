// The controller's relays 2 to 8 switched from Modbus: an on and an off command move a latch,
// a direct command drives the relay while it stands.
#include <gtest/gtest.h>

#include <string>

#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

std::string relayCommand(int n) { return "MOD_BW.BW_CMD.SEL_" + std::to_string(n); }

TEST(ModbusRelays, OnWinsOverOffAndTheDirectCommandOutlastsTheLatch) {
  // Relays 2 to 7 follow a pattern, such as 49, 50 and 78 for relay 5, but relay 8 breaks it with
  // 94 to 96, so the numbers are listed.
  const struct {
    int relay, on, off, direct;
  } rows[] = {{2, 43, 44, 75}, {3, 45, 46, 76}, {4, 47, 48, 77}, {5, 49, 50, 78},
              {6, 51, 52, 79}, {7, 53, 54, 80}, {8, 94, 95, 96}};
  // One harness serves all rows, so each row must end with its commands off.
  AppHarness app;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.relay);
    const std::string n = std::to_string(r.relay);
    const std::string latch = "MOD_RELAY.RELAY_" + n + ".LATCH", out = "MOD_RELAY.RELAY" + n + "_ON.OR";
    app.setBool(relayCommand(r.on), true);
    app.setBool(relayCommand(r.off), true);
    runPasses(app, kR80, 1);
    EXPECT_TRUE(app.getBool(latch)) << "on and off in one pass";
    EXPECT_TRUE(app.getBool(out));

    // The off command is still on, so dropping the on command clears the latch; the direct command
    // rises before the same pass and keeps the output on.
    app.setBool(relayCommand(r.on), false);
    app.setBool(relayCommand(r.direct), true);
    runPasses(app, kR80, 1);
    EXPECT_FALSE(app.getBool(latch));
    EXPECT_TRUE(app.getBool(out)) << "held by the direct command";
    app.setBool(relayCommand(r.off), false);
    app.setBool(relayCommand(r.direct), false);
    runPasses(app, kR80, 1);
    EXPECT_FALSE(app.getBool(out));

    app.setBool("MOD_RELAY.RLY" + n + "_ON.IN_2", true);  // the service tool's on command
    runPasses(app, kR80, 1);
    // The extra pass without the command shows that the latch, not the input, holds the relay.
    app.setBool("MOD_RELAY.RLY" + n + "_ON.IN_2", false);
    runPasses(app, kR80, 1);
    EXPECT_TRUE(app.getBool(out)) << "latched";
    app.setBool("MOD_RELAY.RLY" + n + "_OFF.IN_2", true);
    runPasses(app, kR80, 1);
    // Dropped without another pass: the check reads the output of the pass that saw the off
    // command.
    app.setBool("MOD_RELAY.RLY" + n + "_OFF.IN_2", false);
    EXPECT_FALSE(app.getBool(out));
  }
}

}  // namespace
