// Dictionary and COB-ID table lookups, PDO initialisation, reception and SYNC transmission.
#include <gtest/gtest.h>

#include "tests/canopen/test_network.h"

namespace {

TEST(Dictionary, LookupsNeverLeaveTheTable) {
  OdEntry od[4] = {{0x1000, 7, 7, 2, nullptr}, {0x1005, 7, 7, 2, nullptr}, {0x1017, 7, 6, 2, nullptr},
                   {0xFFFF, 255, 255, 255, kOdAbsentObject}};
  EXPECT_EQ(GetIndex2OdEntry(od, 0x1017, 4), 2);
  EXPECT_EQ(GetIndex2OdEntry(od, 0x1012, 4), 0);  // between 0x1005 and 0x1017
  EXPECT_EQ(GetOdEntryObjectByOdIndex(od, 0x1012, 4), kOdAbsentObject);
  EXPECT_EQ(GetOdEntryTypeByOdIndex(od, 0x1012, 4), 255);
  EXPECT_EQ(GetOdEntryAttributeByOdIndex(od, 0x1017, 4), 2);
  EXPECT_EQ(GetOdEntryObjectNameByOdIndex(od, 0x0001, 4), 255);
  EXPECT_EQ(DoesOdEntryExist(od, 0x1005, 4), 1u);
  // Below the first entry, and an empty table: the search ends at once (ASan would see a read
  // past the four entries).
  EXPECT_EQ(GetIndex2OdEntry(od, 0x0001, 4), 0);
  EXPECT_EQ(DoesOdEntryExist(od, 0x0001, 4), 0u);
  EXPECT_EQ(GetIndex2OdEntry(od, 0x1000, 0), 0);
  EXPECT_EQ(DoesOdEntryExist(od, 0x1000, 0), 0u);
  EXPECT_EQ(GetIndex2OdEntry(nullptr, 0x1000, 4), 0);
}

TEST(Dictionary, RepeatedSearchesFindEveryEntryOfACobIdInTableOrder) {
  PdoIdTableEntry t[] = {{0x581, 10, 0}, {0x581, 11, 1}, {0x581, 12, 0}, {0x600, 13, 0}, {0xFFFFFFFF, 0xFF, 0xFF}};
  std::uint16_t cursor = 0;
  EXPECT_EQ(GetSameIndexFromPdoIdTable(&cursor, t, 0x581, 0, 5), 10);
  EXPECT_EQ(GetSameIndexFromPdoIdTable(&cursor, t, 0x581, 0, 5), 12);
  EXPECT_EQ(GetSameIndexFromPdoIdTable(&cursor, t, 0x581, 0, 5), kPdoIdNone);
  EXPECT_EQ(cursor, 3);
  cursor = 9;
  EXPECT_EQ(GetSameIndexFromPdoIdTable(&cursor, t, 0x581, 0, 5), kPdoIdNone);
  EXPECT_EQ(GetIndexFromPdoIdTable(t, 0x581, 1, 5), 11);
  EXPECT_EQ(GetIndexFromPdoIdTable(t, 0x582, 1, 5), kPdoIdNone);
}

using Pdo = NetworkTest;

TEST_F(Pdo, InitialisationGivesUnconfiguredPdosTheirPredefinedIds) {
  EXPECT_EQ(net.rpdo1.cobId, 0x205u);
  EXPECT_EQ(net.rpdo2.cobId, 0x305u);
  EXPECT_EQ(net.rpdo3.cobId, 0x7E4u);  // configured: kept
  EXPECT_EQ(net.tpdo1.cobId, 0x185u);
  EXPECT_EQ(net.tpdo3.cobId, 0x385u);
  EXPECT_EQ(net.txTimers[1].syncCountdown, 3);
}

TEST_F(Pdo, EventReceivePdosReachTheirBufferAndCallbackOthersAreDropped) {
  net.rxBuffers[0].data[7] = 0x77;
  deliver(0x205, {1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_TRUE(net.events.empty());  // pre-operational: no PDOs
  sendNmtAs(0x01, 0);
  deliver(0x205, {1, 2, 3});  // a short frame: the bytes it does not carry are not stale data
  ASSERT_EQ(net.events.size(), 1u);
  EXPECT_EQ(net.events[0].kind, kRxPdoReceived);
  EXPECT_EQ(net.events[0].rpdo, 1u);
  EXPECT_EQ(std::vector<std::uint8_t>(net.rxBuffers[0].data, net.rxBuffers[0].data + 8),
            (std::vector<std::uint8_t>{1, 2, 3, 0, 0, 0, 0, 0}));
  deliver(0x305, {9, 9});  // transmission type 1: synchronous reception is not offered
  EXPECT_EQ(net.events.size(), 1u);
  deliver(0x7E4, {0xAA});  // among the heartbeat ids, but a receive PDO here
  ASSERT_EQ(net.events.size(), 2u);
  EXPECT_EQ(net.events[1].rpdo, 3u);
  EXPECT_EQ(net.rxBuffers[2].data[0], 0xAA);
  deliver(0x206, {1});  // no entry
  EXPECT_EQ(net.events.size(), 2u);
}

TEST_F(Pdo, ATableEntryOutsideTheReceiveObjectsIsIgnored) {
  sendNmtAs(0x01, 0);
  net.ids[0] = {0x123, kPosTpdo1, kPdoIdKindRxPdo};  // owned by a transmit object
  can_sort(8, net.ids);
  deliver(0x123, {1});
  EXPECT_TRUE(net.events.empty());
}

TEST_F(Pdo, SynchronousPdosGoOutEveryNthSyncInPdoOrder) {
  sendNmtAs(0x01, 0);
  net.txData[0] = 0x10;
  net.txData[kTxPdoSlotBytes] = 0x20;
  std::vector<int> tpdo2Syncs;
  for (int sync = 1; sync <= 9; ++sync) {
    vx::can::clearLog(kPort);
    syncCycle();
    auto frames = sent();
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[0].frame.cobId, 0x080);
    EXPECT_EQ(frames[1].frame.cobId, 0x185);
    EXPECT_EQ(bytesOf(frames[1].frame), (std::vector<std::uint8_t>{0x10, 0x00}));
    if (frames.size() == 3) {
      EXPECT_EQ(frames[2].frame.cobId, 0x285);
      tpdo2Syncs.push_back(sync);
    }
  }
  EXPECT_EQ(tpdo2Syncs, (std::vector<int>{3, 6, 9}));
  // A reduced type takes effect at the next SYNC.
  syncCycle();
  net.tpdo2.transmissionType = 1;
  vx::can::clearLog(kPort);
  syncCycle();
  EXPECT_EQ(sent().size(), 3u);
}

// A PDO that was not synchronous at the initialisation has no countdown; made synchronous by SDO
// downloads, it first goes out a full period after the SYNC that finds it so.
TEST_F(Pdo, APdoMadeSynchronousLaterStartsAPeriodAfterTheFirstSync) {
  net.tpdo3.transmissionType = 254;
  sendNmtAs(0x82, 0);
  ASSERT_EQ(net.txTimers[2].syncCountdown, 0);
  const std::vector<std::uint8_t> downloads[] = {
      {0x23, 0x02, 0x18, 1, 0x85, 0x03, 0, 0x80},  // made invalid for the change
      {0x2F, 0x02, 0x18, 2, 3, 0, 0, 0},           // every third SYNC
      {0x23, 0x02, 0x18, 1, 0x85, 0x03, 0, 0},     // valid again
  };
  for (const auto& d : downloads) {
    vx::can::clearLog(kPort);
    deliver(0x605, d);
    ASSERT_EQ(sent().size(), 1u);
    ASSERT_EQ(sent()[0].frame.data[0], 0x60);
  }
  sendNmtAs(0x01, 0);
  std::vector<int> tpdo3Syncs;
  for (int sync = 1; sync <= 10; ++sync) {
    vx::can::clearLog(kPort);
    syncCycle();
    for (const auto& f : sent())
      if (f.frame.cobId == 0x385) tpdo3Syncs.push_back(sync);
  }
  EXPECT_EQ(tpdo3Syncs, (std::vector<int>{4, 7, 10}));
}

TEST_F(Pdo, AnInvalidPdoIsNeverSentOnSyncAndKeepsItsCountdown) {
  sendNmtAs(0x01, 0);
  net.tpdo2.cobId |= kPdoInvalid;
  for (int sync = 1; sync <= 4; ++sync) syncCycle();
  for (const auto& f : sent()) EXPECT_NE(f.frame.cobId, 0x285);
  EXPECT_EQ(net.txTimers[1].syncCountdown, 3);
}

TEST_F(Pdo, PreOperationalIgnoresSyncAndPdosButAnswersSdo) {
  syncCycle();
  deliver(0x605, {0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0});
  auto frames = sent();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].frame.cobId, 0x080);
  EXPECT_EQ(frames[1].frame.cobId, 0x585);
}

}  // namespace
