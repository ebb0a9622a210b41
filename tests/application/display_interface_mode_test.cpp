// Sheet IFACE_MODE: the service connections as the application sees them, which of them is the
// front-panel display and whether its level permits simulation, the heartbeats exchanged with the
// display, its fault, and the configure and calibration modes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "blocks/deviceblocks.h"
#include "data/eefile.h"
#include "executive/appmain.h"
#include "service/QuenportSupport.h"
#include "service/ZqTcp.h"
#include "service/quenportblock.h"
#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

const std::string kQuenport = "IFACE_MODE.QUENPORT.";

// The application with the service connections' block running, on a controller in service (a
// measured load: not the network simulator, which would permit simulation from anywhere). The
// connection slots and identifiers the service task owns are put back afterwards.
class DisplayInterface : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memcpy(savedPorts_, ZQTcpPorts, sizeof savedPorts_);
    std::memcpy(savedVersion_, OSVersionNumber, sizeof savedVersion_);
    std::memcpy(savedConfig_, ee_ConfigID, sizeof savedConfig_);
    std::memcpy(savedControl_, ram_ControlID, sizeof savedControl_);
    std::memcpy(savedStoredControl_, ee_ControlID, sizeof savedStoredControl_);
    ASSERT_TRUE(RegisterQuenportBlock());
  }
  void TearDown() override {
    ClearDeviceBlocks();
    std::memcpy(ZQTcpPorts, savedPorts_, sizeof savedPorts_);
    std::memcpy(OSVersionNumber, savedVersion_, sizeof savedVersion_);
    std::memcpy(ee_ConfigID, savedConfig_, sizeof savedConfig_);
    std::memcpy(ram_ControlID, savedControl_, sizeof savedControl_);
    std::memcpy(ee_ControlID, savedStoredControl_, sizeof savedStoredControl_);
  }
  static void inService(AppHarness& app) { app.setInt("_MASTER._SYS_INFO.M_TOT_LOAD", 35); }

  // A connection in slot n (1 .. 8) from a.b.c.d, as the service task keeps it.
  static void connect(int n, const std::uint8_t (&octets)[4], std::uint8_t level, std::uint8_t error = 0) {
    ZqTcpPort& p = ZQTcpPorts[n - 1];
    std::memcpy(&p.peerAddress, octets, sizeof octets);  // network order
    p.session.inUse = 1;
    p.session.securityLevel = level;
    p.connected = 1;
    p.lastError = error;
  }
  static void disconnect(int n) { ZQTcpPorts[n - 1].session.inUse = 0; }

 private:
  ZqTcpPort savedPorts_[kZqTcpSlots];
  StoreString savedVersion_, savedConfig_, savedStoredControl_;
  char savedControl_[sizeof ram_ControlID];
};

std::string slot(const std::string& field, int n) { return kQuenport + field + "_" + std::to_string(n); }
std::string locate(int n, const char* which) { return "IFACE_MODE.LOCATE_DISPLY_" + std::to_string(n) + "." + which; }

TEST_F(DisplayInterface, TheLocalDisplayIsTheHighestLoopbackSlotAndItsLevelPermitsSimulation) {
  AppHarness app;
  inService(app);
  connect(2, {127, 0, 0, 1}, 2);
  connect(3, {10, 0, 0, 1}, 4, 0xD0);
  connect(4, {128, 0, 0, 0}, 1);
  connect(5, {127, 0, 0, 1}, 3);
  connect(6, {127, 0, 0, 2}, 1);
  runPasses(app, kR160, 2);

  const struct {
    int slot;
    std::int32_t address, level, error;
    const char* side;  // against 127.0.0.1
  } rows[] = {
      {1, 0, 0, 0, "LT"},  // free
      {2, 0x7F000001, 2, 0, "EQ"},
      {3, 0x0A000001, 4, 0xD0, "LT"},
      {4, INT32_MIN, 1, 0, "LT"},  // 128.0.0.0 and up are negative as int32
      {5, 0x7F000001, 3, 0, "EQ"},
      {6, 0x7F000002, 1, 0, "GT"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.slot);
    EXPECT_EQ(app.getInt(slot("IP_ADDR", r.slot)), r.address);
    EXPECT_EQ(app.getInt("IFACE_MODE.ZQ_SOCKET_" + std::to_string(r.slot) + ".I_NAME"), r.address);
    EXPECT_EQ(app.getInt(slot("IP_LEV", r.slot)), r.level);
    EXPECT_EQ(app.getInt(slot("IP_ERR", r.slot)), r.error);
    EXPECT_EQ(app.getInt(slot("IP_STS", r.slot)), r.slot == 1 ? 0 : 1);
    for (const char* side : {"GT", "EQ", "LT"}) {
      EXPECT_EQ(app.getBool(locate(r.slot, side)), std::string(side) == r.side) << side;
    }
  }
  EXPECT_EQ(app.getInt("IFACE_MODE.LOCAL_LEVEL.INT_SEL"), 5);
  EXPECT_EQ(app.getInt("IFACE_MODE.LOCAL_LEVEL.I_MUX_HSS"), 3);
  EXPECT_TRUE(app.getBool("IFACE_MODE.LOCAL_LVL.EQ"));
  EXPECT_TRUE(app.getBool("IFACE_MODE.SIM_PERM.B_NAME")) << "level 3 logged in at the display";

  disconnect(5);  // the display in slot 2, at level 2, is left
  runPasses(app, kR80, 1);
  EXPECT_EQ(app.getInt(slot("IP_ADDR", 5)), 0);
  EXPECT_EQ(app.getInt("IFACE_MODE.LOCAL_LEVEL.INT_SEL"), 2);
  EXPECT_TRUE(app.getBool("IFACE_MODE.LOCAL_LVL.LT"));
  EXPECT_FALSE(app.getBool("IFACE_MODE.SIM_PERM.B_NAME"));

  app.setInt("_MASTER._SYS_INFO.M_TOT_LOAD", 0);  // the network simulator: permitted whatever the level
  runPasses(app, kR160, 2);
  EXPECT_TRUE(app.getBool("IFACE_MODE.SIM_PERM.B_NAME"));
}

TEST_F(DisplayInterface, IdentifiersAreCopiedWhole) {
  std::strcpy(ee_ControlID, "Unit 4 HP");
  std::strcpy(ee_ConfigID, "Train B");
  AppHarness app;
  runPasses(app, kR80, 1);
  EXPECT_EQ(app.getText(kQuenport + "CONTROL_ID"), "Unit 4 HP");
  EXPECT_EQ(app.getText(kQuenport + "CONFIG_ID"), "Train B");
  EXPECT_EQ(app.getText(kQuenport + "PRODUCT_ID"), "Vornbox");
  EXPECT_EQ(app.getText(kQuenport + "PROTOCOL_ID"), "Quenport Classic v2.05");
  EXPECT_EQ(app.getText(kQuenport + "APP_ID"), SidApplicationIdentifier);
  EXPECT_EQ(app.getText(kQuenport + "SYSTEM_ID"), std::string(OSVersionNumber));
  EXPECT_EQ(app.getText(kQuenport + "SYSTEM_DATE"), "");

  std::strcpy(ee_ConfigID, "Train C");
  std::strcpy(ram_ControlID, "Unit 5");  // as the set command leaves it
  runPasses(app, kR80, 1);
  EXPECT_EQ(app.getText(kQuenport + "CONFIG_ID"), "Train C") << "read every pass";
  EXPECT_EQ(app.getText(kQuenport + "CONTROL_ID"), "Unit 5") << "read every pass";
}

// The control's name is the one the EE file keeps, as much of it as the service protocol's working
// copy holds; the working copy had the default name before the start.
TEST_F(DisplayInterface, TheControlsNameComesFromTheEeFileAtStart) {
  const struct {
    std::string stored, shown;
  } rows[] = {{"Unit 9", "Unit 9"}, {std::string(40, 'N'), std::string(31, 'N')}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.shown);
    std::strcpy(ram_ControlID, "Dflt Control ID");
    std::memset(ee_ControlID, 0, sizeof ee_ControlID);
    std::memcpy(ee_ControlID, r.stored.data(), r.stored.size());  // 40 characters leave no end
    AppHarness app;
    EXPECT_EQ(std::string(ram_ControlID), r.shown);
    runPasses(app, kR80, 1);
    EXPECT_EQ(app.getText(kQuenport + "CONTROL_ID"), r.shown);
  }
}

// Sources that fill all 40 bytes of a text leave no room for its end: the copies keep 39
// characters and end there, rather than running into the variable that follows.
TEST_F(DisplayInterface, IdentifiersThatFillTheirWholeStorageAreCutTo39Characters) {
  std::memset(OSVersionNumber, 'V', sizeof OSVersionNumber);
  std::memset(ee_ConfigID, 'C', sizeof ee_ConfigID);
  AppHarness app;
  runPasses(app, kR80, 1);
  EXPECT_EQ(app.getText(kQuenport + "SYSTEM_ID"), std::string(39, 'V'));
  EXPECT_EQ(app.getText(kQuenport + "CONFIG_ID"), std::string(39, 'C'));
}

// The control's heartbeat to the display turns over once the timer has reached the cycle, one
// pass later: every 14 passes with 2 s, every 5 with 0.5 s.
TEST_F(DisplayInterface, TheControlsHeartbeatTurnsOverOncePerCycle) {
  const struct {
    float cycle;
    int passes;
  } rows[] = {{2.0f, 14}, {0.5f, 5}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.cycle);
    AppHarness app;
    app.setReal("IFACE_MODE.HEART_CYCLE.IN_2", r.cycle);
    const std::string beat = "IFACE_MODE.ZED_HEARTBEAT.B_NAME";
    int last = -1, turns = 0;
    bool previous = app.getBool(beat);
    for (int n = 0; n < 4 * r.passes + 2; ++n) {
      runPasses(app, kR160, 1);
      if (app.getBool(beat) == previous) continue;
      previous = !previous;
      if (last >= 0) {
        EXPECT_EQ(n - last, r.passes);
      }
      last = n;
      ++turns;
    }
    EXPECT_GE(turns, 3);
  }
}

// From power-up without any heartbeat from the display: the start-up window runs its full 330 s,
// the trouble delay ends after 30 s, and the fault follows in the first pass after the window.
TEST_F(DisplayInterface, ASilentDisplayIsAFaultOnlyAfterItsStartUpWindow) {
  AppHarness app;
  inService(app);
  const int window = timerPasses(330.0f, 0.16f), trouble = timerPasses(30.0f, 0.16f);
  ASSERT_EQ(window, 2063);  // float32 steps of 0.16 s: the 2063rd is the first to reach 330 s
  ASSERT_EQ(trouble, 188);
  int inWindow = 0, troubleAt = 0, faultAt = 0, blinks = 0;
  for (int n = 1; n <= window + 3; ++n) {
    runPasses(app, kR160, 1);
    inWindow += app.getBool("IFACE_MODE.USER_STOP.ONE_SHOT") ? 1 : 0;
    if (troubleAt == 0 && app.getBool("IFACE_MODE.QT_TROUBLE.DELAY")) troubleAt = n;
    if (faultAt == 0 && app.getBool("IFACE_MODE.DISPLAY_FLT.B_NAME")) faultAt = n;
    if (n > troubleAt && troubleAt > 0 && n <= window) {
      EXPECT_EQ(app.getBool("IFACE_MODE.BLINK_ALMLED.AND"), app.getBool("F_KEY.BLINK_OFF.ONE_SHOT")) << n;
      blinks += app.getBool("IFACE_MODE.BLINK_ALMLED.AND") ? 1 : 0;
    }
  }
  EXPECT_EQ(inWindow, window);
  EXPECT_EQ(troubleAt, trouble + 1);
  EXPECT_EQ(faultAt, window + 1);
  EXPECT_GT(blinks, 0);
  EXPECT_FALSE(app.getBool("IFACE_MODE.BLINK_ALMLED.AND")) << "the window is over";
  EXPECT_TRUE(app.getBool("IFACE_MODE.BOOT_CMPLT.NOT"));
}

// The display's heartbeat written every 2 s ends the start-up window and keeps the trouble away;
// once it stops, the fault comes 30 s after the heartbeat's hold ran out, and goes with the next
// heartbeat.
TEST_F(DisplayInterface, AHeartbeatEveryTwoSecondsKeepsTheDisplayHealthy) {
  AppHarness app;
  inService(app);
  runPasses(app, kR160, 3);
  const std::string held = "IFACE_MODE.QT_OI_LOCAL.OUT_1";
  auto beat = [&] { serviceWrite(app, "IFACE_MODE", "QT_OI_LOCAL.IN_1"); };
  for (int n = 0; n < 196; ++n) {
    if (n % 13 == 0) beat();  // 13 passes: 2.08 s, the most the hold covers
    runPasses(app, kR160, 1);
    ASSERT_TRUE(app.getBool(held)) << n;
    ASSERT_FALSE(app.getBool("IFACE_MODE.QT_TROUBLE.DELAY")) << n;
  }
  EXPECT_FALSE(app.getBool("IFACE_MODE.USER_STOP.ONE_SHOT")) << "the first heartbeat ended the window";

  int fellAfter = 0;
  while (app.getBool(held) && fellAfter < 20) {
    runPasses(app, kR160, 1);
    ++fellAfter;
  }
  EXPECT_EQ(fellAfter, 13) << "the 14th pass from the last write is the first without";
  int faultAfter = 1;
  for (; faultAfter < 400 && !app.getBool("IFACE_MODE.DISPLAY_FLT.B_NAME"); ++faultAfter) runPasses(app, kR160, 1);
  EXPECT_EQ(faultAfter, timerPasses(30.0f, 0.16f) + 1);
  beat();
  runPasses(app, kR160, 1);
  EXPECT_FALSE(app.getBool("IFACE_MODE.DISPLAY_FLT.B_NAME"));
}

TEST_F(DisplayInterface, ConfigureIsTheIoLockAndCalibrationOnlyOutsideIt) {
  const struct {
    bool ioLock, calMode, configure, calibration;
  } rows[] = {{true, true, true, false}, {false, true, false, true}, {false, false, false, false}};
  AppHarness app;
  for (const auto& r : rows) {
    app.setBool("MASTER.IO_LOCK.B_NAME", r.ioLock);
    app.setBool("CALMODE.CALMODE.B_NAME", r.calMode);
    app.runPiece(kR160, 106);
    EXPECT_EQ(app.getBool("IFACE_MODE.CONFIGURE.B_NAME"), r.configure);
    EXPECT_EQ(app.getBool("IFACE_MODE.NO_CNFG.NOT"), !r.configure);
    EXPECT_EQ(app.getBool("IFACE_MODE.CALIBRATION.B_NAME"), r.calibration);
  }
}

}  // namespace
