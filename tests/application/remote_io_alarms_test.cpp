// Sheet CLVN_ALMS: the remote I/O network's alarm summary and trip summary, latched lists 3 and 4,
// their entries, overrides and the network reset.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "data/latchlists.h"
#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

TEST(RemoteIoAlarmTables, TwoLoggedListsWithTheirEntriesAndSpecialRecords) {
  const struct {
    int number;
    const char* name;
    int entries;
  } lists[] = {{3, "CLVN_ALMS.SUMMARY", 90}, {4, "CLVN_ALMS.TRIP_SUM", 35}};
  for (const auto& l : lists) {
    const LatchList* list = _latch_lists[l.number];
    ASSERT_NE(list, nullptr) << l.number;
    EXPECT_STREQ(list->name, l.name);
    EXPECT_EQ(list->entries, l.entries);
    EXPECT_EQ(list->specialEntries, kLatchSpecials);
    EXPECT_TRUE(list->logged);
    EXPECT_NE(list->specialTime[2], nullptr) << l.name << ": the acknowledge time is kept";
  }

  const struct {
    int list, entry;
    const char* descriptor;
  } cases[] = {
      {3, 1, "CLVN_ALMS.SUMMARY.SEL_1,Colvane Node 1 Comm Fault,,500"},
      {3, 10, "CLVN_ALMS.SUMMARY.SEL_10,Colvane Node 5 Failed,,500"},
      {3, 30, "CLVN_ALMS.SUMMARY.SEL_30,Node 2 AO_2 Fault,,500"},
      {3, 40, "CLVN_ALMS.SUMMARY.SEL_40,Node 1 AI 1 Alarm Level 2,,500"},
      {3, 86, "CLVN_ALMS.SUMMARY.SEL_86,Node 3 RTD 8 Alarm Level 2,,500"},
      {3, 89, "CLVN_ALMS.SUMMARY.SEL_89,Errors on Real Time TX/RX messages,,500"},
      {3, 90, "CLVN_ALMS.SUMMARY.SEL_90,SPARE_90,,500"},
      {3, 91, "CLVN_ALMS.SUMMARY,Reset command activated,,1"},
      {3, 92, "CLVN_ALMS.SUMMARY,All events cleared,,1"},
      {3, 93, "CLVN_ALMS.SUMMARY,Acknowledge command activated,,1"},
      {4, 1, "CLVN_ALMS.TRIP_SUM.SEL_1,Loss of VIB Signals -Trip,,500"},
      {4, 2, "CLVN_ALMS.TRIP_SUM.SEL_2,Node 1 AI_1 Level 2 Trip,,500"},
      {4, 25, "CLVN_ALMS.TRIP_SUM.SEL_25,Node 3 RTD_8 Level 2 Trip,,500"},
      {4, 30, "CLVN_ALMS.TRIP_SUM.SEL_30,Spare30,,500"},
      {4, 31, ""},  // the reserved entries carry no descriptor at all
      {4, 35, ""},
      {4, 36, "CLVN_ALMS.TRIP_SUM,Reset command activated,,1"},
      {4, 38, "CLVN_ALMS.TRIP_SUM,Acknowledge command activated,,1"},
  };
  for (const auto& c : cases) {
    const LatchList* list = _latch_lists[c.list];
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->lPtr[c.entry - 1].pszDescriptor, c.descriptor) << c.list << " " << c.entry;
  }
}

// A controller whose remote network is in use with node 1 enabled; the nodes' states are the
// test's, in place of their supervision blocks.
struct RemoteIoLists : ::testing::Test {
  AppHarness app;
  HeldValues nodes{app};
  void SetUp() override {
    for (const char* n : {"ZN_NODE1_AIO", "ZN_NODE2_AIO", "ZN_NODE3_RTD_8C", "ZN_NODE4_BI", "ZN_NODE5_BO"})
      for (const char* flag : {"ACTIVE", "CFG_FAULT", "COMM_FLT_1", "ID_FAULT", "NODE_FLT"})
        nodes.hold(std::string("CNFG_CAN2.") + n + "." + flag, false);
    nodes.hold("CNFG_CAN2.COPEN_ERRS.OR", false);
    app.setBool("CNFG_CAN2.USE_ZN.IN", true);
    app.setBool("CNFG_CAN2.ZN1_ENA.IN", true);  // node 1 enabled by its configuration
    runPasses(app, kR80, 4);
    ASSERT_FALSE(app.getBool("CLVN_ALMS.OVRD_ALMS.OR"));
    ASSERT_FALSE(app.getBool("CLVN_ALMS.SUMMARY.LATCH_AE"));
  }
  void networkReset() {
    app.setBool("CNFG_CAN2.ZN_RST.IN_2", true);
    runPasses(app, kR80, 1);
    app.setBool("CNFG_CAN2.ZN_RST.IN_2", false);
    runPasses(app, kR80, 1);
  }
};

// The CANopen error flag must hold for the 2 s delay: 25 steps of 0.08 s reach it, so the fault
// and its entry come on the 26th pass that sees the flag.
TEST_F(RemoteIoLists, AMessageErrorFlagLatchesItsEntryAfterTheDelay) {
  app.setTime("VORNTARN_IO.RTC.TOD", {7000, 0});
  nodes.hold("CNFG_CAN2.COPEN_ERRS.OR", true);
  int faultAt = 0;
  for (int pass = 1; pass <= 40 && faultAt == 0; ++pass) {
    runPasses(app, kR80, 1);
    if (app.getBool("CLVN_ALMS.COPEN_FAULT.B_NAME")) {
      faultAt = pass;
      EXPECT_TRUE(app.getBool("CLVN_ALMS.SUMMARY.SEL_88")) << "the list takes the fault in the same pass";
    }
  }
  EXPECT_EQ(faultAt, 26);
  EXPECT_EQ(app.getInt("CLVN_ALMS.SUMMARY.FIRST_ALM"), 88);
  EXPECT_EQ(app.getInt("CLVN_ALMS.SUMMARY.ALM_NO_88"), 1);
  EXPECT_TRUE(app.getBool("CLVN_ALMS.SUMMARY.HORN"));
  EXPECT_EQ(app.getTime("CLVN_ALMS.SUMMARY.EV_TM_88").sec, 7000u);
  EXPECT_EQ(GetLatchAESize(3), 1u);
}

// A node's faults count only while it is enabled; two arriving together take entry order.
TEST_F(RemoteIoLists, NodeFaultsOfAnEnabledNodeArriveInEntryOrder) {
  nodes.hold("CNFG_CAN2.ZN_NODE2_AIO.COMM_FLT_1", true);  // node 2 is not enabled
  nodes.hold("CNFG_CAN2.ZN_NODE1_AIO.ID_FAULT", true);
  nodes.hold("CNFG_CAN2.ZN_NODE1_AIO.COMM_FLT_1", true);
  runPasses(app, kR80, 3);
  EXPECT_FALSE(app.getBool("CLVN_ALMS.SUMMARY.SEL_2"));
  EXPECT_TRUE(app.getBool("CLVN_ALMS.SUMMARY.SEL_1"));
  EXPECT_TRUE(app.getBool("CLVN_ALMS.SUMMARY.SEL_6"));
  EXPECT_EQ(app.getInt("CLVN_ALMS.SUMMARY.ALM_NO_1"), 1);
  EXPECT_EQ(app.getInt("CLVN_ALMS.SUMMARY.ALM_NO_6"), 2);
  EXPECT_EQ(app.getInt("CLVN_ALMS.SUMMARY.FIRST_ALM"), 1);
}

// Under override nothing new latches and a reset empties the list whatever the conditions.
TEST_F(RemoteIoLists, TheOverrideKeepsLatchedEntriesUntilAResetEmptiesTheList) {
  nodes.hold("CNFG_CAN2.ZN_NODE1_AIO.COMM_FLT_1", true);
  runPasses(app, kR80, 3);
  ASSERT_TRUE(app.getBool("CLVN_ALMS.SUMMARY.SEL_1"));

  networkReset();
  EXPECT_TRUE(app.getBool("CLVN_ALMS.SUMMARY.SEL_1")) << "its condition is still there";

  app.setBool("CLVN_ALMS.OVRD_ALMS.IN_1", true);
  nodes.hold("CNFG_CAN2.ZN_NODE1_AIO.NODE_FLT", true);
  runPasses(app, kR80, 3);
  EXPECT_TRUE(app.getBool("CLVN_ALMS.SUMMARY.SEL_1"));
  EXPECT_FALSE(app.getBool("CLVN_ALMS.SUMMARY.SEL_6")) << "nothing latches under override";

  networkReset();
  EXPECT_FALSE(app.getBool("CLVN_ALMS.SUMMARY.SEL_1"));
  EXPECT_FALSE(app.getBool("CLVN_ALMS.SUMMARY.LATCH_AE"));
  EXPECT_FALSE(app.getBool("CLVN_ALMS.SUMMARY.HORN"));
  EXPECT_EQ(app.getInt("CLVN_ALMS.SUMMARY.ALM_NO_1"), 0);
  EXPECT_EQ(app.getInt("CLVN_ALMS.SUMMARY.FIRST_ALM"), 0);
  EXPECT_TRUE(app.getBool("CLVN_ALMS.SUMMARY.LOGICAL_OR")) << "the conditions themselves remain";
}

// A network that is not used overrides both lists; the trip signals still follow their events. A
// latched trip summary trips the turbine with "TRIP_036 Colvane Summary Trip".
TEST(RemoteIoTrips, AnUnusedNetworkOverridesTheTripSummary) {
  for (bool used : {true, false}) {
    AppHarness app;
    app.setBool("CNFG_CAN2.USE_ZN.IN", used);
    app.setInt("CLVN_VIB.WIZ_RQRD.IN", 2);  // two good vibration signals required, one configured
    runPasses(app, kR160, 2);  // the network's use reaches the 80 ms group
    // RTD 2's event set to trip at once, at standstill; its hardware block has no code in the sheet
    // tests, so its temperature is set where the block would put it.
    for (const char* on : {"_ub115.USE_SP2.IN", "_ub115.TRIP_SP2.IN"}) app.setBool(on, true);
    app.setReal("_ub115.ALM_DLY.IN", 0.0f);
    app.setInt("_ub115.SPEED_ENA.IN", -1);
    app.setReal("_ub115.SPDENA.HYSTER", 0.0f);
    app.setReal("ZN3_RTD.RTD_2.ZN_RTD", 100.0f);
    runPasses(app, kR80, 3);
    EXPECT_EQ(app.getBool("CLVN_ALMS.OVRD_SDS.OR"), !used);
    EXPECT_TRUE(app.getBool("CLVN_ALMS.SD_ZN3_RTD2_LVL2.B_NAME"));
    EXPECT_EQ(app.getBool("CLVN_ALMS.TRIP_SUM.SEL_1"), used) << used;
    EXPECT_EQ(app.getBool("CLVN_ALMS.TRIP_SUM.SEL_19"), used) << used;
    EXPECT_EQ(app.getBool("CLVN_ALMS.TRIP_SUM.LATCH_AE"), used) << used;
    EXPECT_EQ(app.getInt("CLVN_ALMS.TRIP_SUM.FIRST_ALM"), used ? 1 : 0) << used;
    runPasses(app, kR80, 2);  // through the summary copy and the exchange to the 10 ms group
    EXPECT_EQ(app.getInt("CLVN_OUTS.CLVN_TRIP_FO.I_NAME"), used ? 1 : 0) << used;
    EXPECT_EQ(app.getBool("SHUTDOWNS.SD_36.B_ALARM"), used) << used;
    EXPECT_EQ(app.getBool("SHUTDOWNS.ANY.SEL_36"), used) << used;
  }
}

}  // namespace
