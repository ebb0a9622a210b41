// Sheets CNFG_CAN1, CNFG_CAN2 and CNFG_CAN3 with the bit-rate search: whether network A is used and
// may trip, its backup and system faults, the timing of network B's own node, and the search of
// network C's bit rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

std::string A(const std::string& blockField) { return "CNFG_CAN1." + blockField; }

TEST(CanNetworkA, InUseAndTripFromItsUnitsBackupsAndTheHpActuator) {
  struct Case {
    const char* what;
    bool testing, unitUsed, backup, tripOption, hpOnNetwork;
    bool used, trips;
  } cases[] = {
      {"nothing on the network", false, false, false, true, true, false, true},
      {"test input alone", true, false, false, true, true, true, true},
      {"a unit on the network", false, true, false, true, true, true, true},
      {"an analog backup forbids the trip", false, true, true, true, true, true, false},
      {"trip option off", false, true, false, false, true, true, false},
      {"HP actuator elsewhere", false, true, false, true, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppHarness app;
    HeldValues units(app);  // the units' use as their configuration gives it
    app.setBool(A("FOR_TESTING.IN_1"), c.testing);
    units.hold("CNFG_RX4.RX4_3_USED.B_NAME", c.unitUsed);
    units.hold("CNFG_DRIVER.RX4_2_AB_USED.B_NAME", c.backup);
    app.setBool(A("ENA_TRIP.IN_2"), c.tripOption);
    // An HP actuator of a kind above 4 sits on a CAN network.
    app.setInt("CNFG_DRIVER.TYPE_DRVR_SEL.IN_1", c.hpOnNetwork ? 5 : 2);
    app.setInt("CNFG_DRIVER.TYPE_DRVR_SEL.LIST_1", c.hpOnNetwork ? 5 : 2);
    runPasses(app, kR160, 1);
    EXPECT_EQ(app.getBool(A("USE_CAN1.B_NAME")), c.used);
    EXPECT_EQ(app.getBool(A("CAN1_NOT_USED.NOT")), !c.used);
    EXPECT_EQ(app.getBool(A("ENA_TRIP.AND")), c.trips);
    EXPECT_TRUE(app.getBool("CNFG_DRIVER.DRX11_AB.EQ")) << "no servo controller: selection 1";
    EXPECT_FALSE(app.getBool("CNFG_DRIVER.DRX11_AB_USED.B_NAME"));
    EXPECT_EQ(app.getInt(A("BAUD_SEL.I_NAME")), 1);
    EXPECT_EQ(app.getInt(A("CAN_TO.I_NAME")), 40);
  }
}

// Unit 9 counts on network A when the unit list chooses it or the trip-and-throttle valve's
// actuator takes its place.
TEST(CanNetworkA, UnitNineFromItsListEntry) {
  AppHarness app;
  runPasses(app, kR160, 1);
  EXPECT_FALSE(app.getBool(A("USE_CAN1.B_NAME")));
  app.setBool("CNFG_RX4.NODE_RO.LIST_5", true);
  runPasses(app, kR160, 1);
  EXPECT_TRUE(app.getBool("CNFG_RX4.RX4_9_USED.B_NAME"));
  EXPECT_TRUE(app.getBool(A("USE_CAN1.B_NAME")));
}

// The port status as the supervision of network A gives it, after every 10 ms piece.
struct PortStatus {
  bool alarm, backupError, linkError;
};
AppHarness* drivenHarness = nullptr;
PortStatus port;

void standInForThePortStatus(int group, int) {
  if (group != kR10) return;
  drivenHarness->setBool(A("P_STAT.LNK_ALM"), port.alarm);
  drivenHarness->setBool(A("P_STAT.BKUP_ERR"), port.backupError);
  drivenHarness->setBool(A("P_STAT.LNK_ERR"), port.linkError);
}

// The system fault is the alarm stage of a silent network: alarm, no backup error and no link
// error yet (the link error is the network fault proper).
TEST(CanNetworkA, BackupErrorAndSystemFaultOnlyWhileInUse) {
  struct Case {
    const char* what;
    bool used;
    PortStatus status;
    bool backupError, systemFault;
  } cases[] = {
      {"not in use", false, {true, true, false}, false, false},
      {"alarm before the link error", true, {true, false, false}, false, true},
      {"alarm with a backup error", true, {true, true, false}, true, false},
      {"alarm and link error", true, {true, false, true}, false, false},
      {"no alarm", true, {false, false, false}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppHarness app;
    drivenHarness = &app;
    port = c.status;
    app.setPieceHook(standInForThePortStatus);
    app.setBool(A("FOR_TESTING.IN_1"), c.used);
    runPasses(app, kR160, 2);  // the 160 ms flags have reached the 10 ms group
    runPasses(app, kR10, 1);
    EXPECT_EQ(app.getBool(A("BKUP_ERR.AND")), c.backupError);
    EXPECT_EQ(app.getBool(A("CAN1_SYS_FLT.AND")), c.systemFault);
    app.setPieceHook(nullptr);
    drivenHarness = nullptr;
  }
}

// Network B's own node: a reset of seven passes when it reaches state 5, whatever the flag does
// then; not operational for 2 s before the delayed flag rises, and it drops at once.
TEST(CanNetworkB, StateFivePulseAndNotOperationalDelay) {
  AppHarness app;
  HeldValues own(app);  // the own node's state as network B's block would show it
  runPasses(app, kR160, 1);
  own.hold("CNFG_CAN2.STAT_5.EQ", true);
  std::vector<bool> pulse;
  for (int k = 0; k < 10; ++k) {
    runPasses(app, kR160, 1);
    pulse.push_back(app.getBool("CNFG_CAN2.GO_OPER_RST.ONE_SHOT"));
    if (k == 2) own.hold("CNFG_CAN2.STAT_5.EQ", false);
  }
  EXPECT_EQ(pulse, std::vector<bool>({1, 1, 1, 1, 1, 1, 1, 0, 0, 0}));
  own.hold("CNFG_CAN2.STAT_5.EQ", true);
  EXPECT_EQ(passesWith(app, kR160, 10, "CNFG_CAN2.GO_OPER_RST.ONE_SHOT"), 7);
  EXPECT_EQ(passesWith(app, kR160, 10, "CNFG_CAN2.GO_OPER_RST.ONE_SHOT"), 0) << "flag held at 1";

  // The node starts not operational: let it come up, so that the flag's delay starts from 0.
  own.hold("CNFG_CAN2.NOT_OPER.OR", false);
  runPasses(app, kR160, 1);
  ASSERT_FALSE(app.getBool("CNFG_CAN2.NO_OPERDLY.DELAY"));
  own.hold("CNFG_CAN2.NOT_OPER.OR", true);
  int rises = 0;
  while (!app.getBool("CNFG_CAN2.NO_OPERDLY.DELAY") && rises < 30) {
    runPasses(app, kR160, 1);
    ++rises;
  }
  EXPECT_EQ(rises, 14);
  own.hold("CNFG_CAN2.NOT_OPER.OR", false);
  runPasses(app, kR160, 1);
  EXPECT_FALSE(app.getBool("CNFG_CAN2.NO_OPERDLY.DELAY"));
}

// A reset of network B, asked by the power-up sequence or by hand, is one pulse of its set length
// however long the request stands; the pulse's own reset ends it early and a held request does not
// start it again.
TEST(CanNetworkB, ResetRequestGivesOnePulseOfItsLength) {
  const std::string pulse = "CNFG_CAN2.CAN2_RST_OS.ONE_SHOT";
  AppHarness app;
  runPasses(app, kR20, 1);
  EXPECT_EQ(app.getInt("CNFG_CAN2.BAUD_SEL.I_NAME"), 2);
  EXPECT_FALSE(app.getBool(pulse));

  app.setBool("CNFG_CAN2.RST_OR.IN_2", true);
  EXPECT_EQ(passesWith(app, kR20, 200, pulse), timerPasses(1.0f, 0.02f)) << "request held at 1";
  app.setBool("CNFG_CAN2.RST_OR.IN_2", false);
  runPasses(app, kR20, 1);

  app.setBool("CNFG_CAN2.RST_OR.IN_2", true);
  EXPECT_EQ(passesWith(app, kR20, 5, pulse), 5);
  app.setBool("CNFG_CAN2.CAN2_RST_OS.RST", true);
  runPasses(app, kR20, 1);
  EXPECT_FALSE(app.getBool(pulse)) << "the reset input ends the pulse";
  app.setBool("CNFG_CAN2.CAN2_RST_OS.RST", false);
  EXPECT_EQ(passesWith(app, kR20, 60, pulse), 0) << "the request still held gives no second pulse";
  app.setBool("CNFG_CAN2.RST_OR.IN_2", false);
  runPasses(app, kR20, 1);

  // The power-up sequence's long reset pulse (80 ms) asks for the same single pulse.
  // Every node silent and unidentified on the enabled network, with the detection switched on.
  HeldValues nodes(app);
  for (const char* n : {"ZN_NODE1_AIO", "ZN_NODE2_AIO", "ZN_NODE3_RTD_8C", "ZN_NODE4_BI", "ZN_NODE5_BO"}) {
    nodes.hold(std::string("CNFG_CAN2.") + n + ".ACTIVE", false);
    nodes.hold(std::string("CNFG_CAN2.") + n + ".ID_FAULT", true);
  }
  app.setBool("CNFG_CAN2.USE_ZN.IN", true);
  app.setBool("CNFG_CAN2.ALL_PWRUP.IN_8", true);
  EXPECT_EQ(passesWith(app, kR20, 200, pulse), timerPasses(1.0f, 0.02f));
  EXPECT_TRUE(app.getBool("CNFG_CAN2.RST_CAN2.ONE_SHOT"));
  EXPECT_TRUE(app.getBool("CNFG_CAN2.RST_OR.OR"));
}

// The bit-rate search of network C, whose health the test decides in place of its link supervision.
class BitRateSearch : public ::testing::Test {
 protected:
  BitRateSearch() { health.hold("CNFG_CAN3.NTW_HLTHY.NOT", false); }
  AppHarness app;
  HeldValues health{app};
  std::string ub = instanceSheet("CNFG_CAN3.FIND_BAUD");
  std::string at(const std::string& blockField) { return ub + "." + blockField; }
  int rate() { return app.getInt("CNFG_CAN3.PWR_MGMT_BAUD.SAMP_ITUNE"); }
  void start(bool on) { app.setBool(at("ENBL_PULSE.IN_1"), on); }
};

// A start held on gives one pulse: inside the window, where the search then runs and cuts it short;
// outside, none at all.
TEST_F(BitRateSearch, StartHeldGivesOnePulseAndOnlyInTheWindow) {
  holdConfigWindow(app, false);
  start(true);
  EXPECT_EQ(passesWith(app, kR160, 20, at("ENBL_PULSE.B_ACTION")), 0);
  EXPECT_TRUE(app.getBool(at("INH_OR.OR")));
  EXPECT_EQ(rate(), 3);

  start(false);
  holdConfigWindow(app, true);
  start(true);
  EXPECT_EQ(passesWith(app, kR160, 20, at("ENBL_PULSE.B_ACTION")), 1);
  EXPECT_TRUE(app.getBool(at("ENBLD.LATCH_R")));
}

// A network that never comes up: the rate cycles 1, 2, 3, 0 with at least 3 s between steps; the
// trigger that completes the third cycle raises the time-out, which stops the search before that
// trigger's own sample.
TEST_F(BitRateSearch, NeverHealthyCyclesTheRatesUntilTheTimeOut) {
  holdConfigWindow(app, true);
  start(true);
  runPasses(app, kR160, 1);
  EXPECT_EQ(rate(), 1) << "taken with the start pulse";
  EXPECT_EQ(app.getInt("CNFG_CAN3.BAUD_SEL.I_NAME"), 1);
  start(false);

  std::vector<int> rates{1};
  int lastChange = app.passes(kR160), minGap = 1000;
  for (int k = 0; k < 2000 && !app.getBool(pinVariable("CNFG_CAN3.FIND_BAUD.TIME_OUT")); ++k) {
    runPasses(app, kR160, 1);
    if (rate() != rates.back()) {
      minGap = std::min(minGap, app.passes(kR160) - lastChange);
      lastChange = app.passes(kR160);
      rates.push_back(rate());
    }
  }
  EXPECT_EQ(rates, std::vector<int>({1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}));
  EXPECT_GE(minGap * 0.16f, 3.0f);
  EXPECT_TRUE(app.getBool(pinVariable("CNFG_CAN3.FIND_BAUD.TIME_OUT")));
  runPasses(app, kR160, 200);
  EXPECT_EQ(rate(), 3) << "stopped";
  EXPECT_FALSE(app.getBool(at("ENBLD.LATCH_R")));
}

TEST_F(BitRateSearch, HealthEndsTheSearchOnTheRateFound) {
  holdConfigWindow(app, true);
  start(true);
  runPasses(app, kR160, 1);
  start(false);
  for (int k = 0; k < 200 && rate() != 2; ++k) runPasses(app, kR160, 1);
  ASSERT_EQ(rate(), 2);
  health.hold("CNFG_CAN3.NTW_HLTHY.NOT", true);
  runPasses(app, kR160, 2);
  EXPECT_FALSE(app.getBool(at("ENBLD.LATCH_R")));
  EXPECT_TRUE(app.getBool(pinVariable("CNFG_CAN3.FIND_BAUD.FOUND_BAUD")));
  runPasses(app, kR160, 200);
  EXPECT_EQ(rate(), 2);
  EXPECT_FALSE(app.getBool(pinVariable("CNFG_CAN3.FIND_BAUD.TIME_OUT")));
}

}  // namespace
