// Local and remote operation: the selection latch, who may move it, and what the mode lets command
// the unit.
#include <gtest/gtest.h>

#include <string>

#include "tests/application/app_clock.h"
#include "tests/application/contacts.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

constexpr int kLocalRemote = 14;  // the local/remote contact's function
const std::string kRemote = "RMT_LOCAL.REMOTE_MODE.B_NAME";
const std::string kRemotePrev = "RMT_LOCAL.RMT_SEL_Z.ZMINUS1_B";

// Past the start's remote request (2 s), with or without the local/remote function configured.
AppHarness* displayFailed = nullptr;

void settle(AppHarness& app, bool configured) {
  app.setBool("CNFG_OPERATE.CONFIG_B.IN_16", configured); app.setBool("CNFG_OPERATE.CONFIG_B.LIST_16", configured);
  runPasses(app, kR160, 20);
}

TEST(LocalRemote, EveryStartSelectsRemoteAndWithoutTheFunctionNothingLeavesIt) {
  AppHarness app;
  runPasses(app, kR160, 1);
  EXPECT_TRUE(app.getBool(kRemote)) << "the power-up request";
  runPasses(app, kR160, 2);
  EXPECT_TRUE(app.getBool(kRemotePrev));
  EXPECT_FALSE(app.getBool("RMT_LOCAL.LOCAL_MODE.B_NAME"));
  EXPECT_FALSE(app.getBool("REMOTE.REMOTE.B_NAME")) << "contact commands count";

  settle(app, false);
  app.setBool("RMT_LOCAL.LOCAL_ENBL.IN", true);
  runPasses(app, kR160, 3);
  EXPECT_TRUE(app.getBool(kRemote)) << "no configured function: the latch is never reset";
}

// The contact closes for remote and opens for local, each edge a pulse; with the Modbus links
// not kept on in local mode, leaving remote disables them from the next pass.
TEST(LocalRemote, TheContactSelectsAndTheDerivedEnablesFollowOnePassLater) {
  AppHarness app;
  app.setBool("C_COMM.C1.IN", true);  // Modbus on, link 1 in use
  app.setBool("C_COMM.C2.IN", true);
  contacts::setContact(app, kLocalRemote, true);
  settle(app, true);
  ASSERT_TRUE(app.getBool(kRemote));
  ASSERT_TRUE(app.getBool("RMT_LOCAL.ANY_MOD_EN.OR"));

  contacts::setContact(app, kLocalRemote, false);
  runPasses(app, kR160, 1);
  // The contact is routed at 10 ms and reaches the selection at the next 160 ms frame.
  for (int n = 0; n < 3 && app.getBool(kRemote); ++n) runPasses(app, kR160, 1);
  EXPECT_FALSE(app.getBool(kRemote));
  EXPECT_TRUE(app.getBool("RMT_LOCAL.MOD1_ENABLED.B_NAME")) << "the previous pass's mode";
  runPasses(app, kR160, 1);
  EXPECT_TRUE(app.getBool("RMT_LOCAL.LOCAL_MODE.B_NAME"));
  EXPECT_TRUE(app.getBool("REMOTE.REMOTE.B_NAME")) << "contact commands ignored";
  EXPECT_FALSE(app.getBool("RMT_LOCAL.MOD1_ENABLED.B_NAME"));
  EXPECT_FALSE(app.getBool("RMT_LOCAL.ANY_MOD_EN.OR"));

  app.setBool("RMT_LOCAL.MOD1_ENB.IN", true);  // link 1 kept on in local mode
  runPasses(app, kR160, 1);
  EXPECT_TRUE(app.getBool("RMT_LOCAL.ANY_MOD_EN.OR"));

  contacts::setContact(app, kLocalRemote, true);
  for (int n = 0; n < 4 && !app.getBool(kRemote); ++n) runPasses(app, kR160, 1);
  EXPECT_TRUE(app.getBool(kRemote));
}

TEST(LocalRemote, ModbusRemoteAndLocalInOnePassSelectRemote) {
  AppHarness app;
  // Modbus chosen and port 1 in use: the stored options the service tool does not offer.
  app.setBool("C_COMM.C1.IN", true);
  app.setBool("C_COMM.C2.IN", true);
  settle(app, true);
  app.setBool("MOD.MOD1.BW_V_40", true);
  runPasses(app, kR160, 1);
  ASSERT_FALSE(app.getBool(kRemote)) << "link 1's local command";
  app.setBool("MOD.MOD1.BW_V_39", true);
  runPasses(app, kR160, 1);
  EXPECT_TRUE(app.getBool(kRemote)) << "set wins";
}

// A front display failed for 300 s gives one remote request, and only one while it stays failed.
TEST(LocalRemote, ALongDisplayFailureHandsTheUnitToRemoteOnce) {
  AppHarness app;
  settle(app, true);
  app.setBool("RMT_LOCAL.LOCAL_ENBL.IN", true);
  runPasses(app, kR160, 1);
  app.setBool("RMT_LOCAL.LOCAL_ENBL.IN", false);
  ASSERT_FALSE(app.getBool(kRemote));

  // The display fails: its fault stands from here on, whatever the display sheet would compute.
  displayFailed = &app;
  app.setPieceHook([](int group, int) {
    if (group == kR160) displayFailed->setBool("IFACE_MODE.DISPLAY_FLT.B_NAME", true);
  });
  runPasses(app, kR160, timerPasses(299.0f, 0.16f));
  EXPECT_FALSE(app.getBool(kRemote)) << "not before the 300 s";
  for (int n = 0; n < 12 && !app.getBool(kRemote); ++n) runPasses(app, kR160, 1);
  EXPECT_TRUE(app.getBool(kRemote));

  runPasses(app, kR160, 10);  // the request's pulse is over; the display is still failed
  app.setBool("RMT_LOCAL.LOCAL_ENBL.IN", true);
  runPasses(app, kR160, 1);
  app.setBool("RMT_LOCAL.LOCAL_ENBL.IN", false);
  runPasses(app, kR160, 20);
  EXPECT_FALSE(app.getBool(kRemote)) << "one request per failure";
}

}  // namespace
