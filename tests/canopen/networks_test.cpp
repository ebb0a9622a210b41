// Start-up of the application's three networks, their receive-PDO callbacks and the
// identifier-table helpers.
#include <gtest/gtest.h>

#include "canopen/canopen_networks.h"
#include "canopen/network_block_words.h"
#include "image/canboard.h"
#include "image/canbus.h"
#include "image/emulator.h"

namespace {

// Runs the start-up of the three application networks with network A disabled, then checks the
// receive callbacks of network B and the helpers that sort the identifier table and count its
// duplicates. The start-up fills global records and words, so the test first sets network A's
// enable word, its record and the in-use words to known values. The two helpers belong together:
// duplicates are found only between neighbours, so a table has to be sorted before they are
// counted.
TEST(NetworkStartUp, NetworkADisabledStaysWithoutRecordWhileBAndCArePrepared) {
  vx::Emulator emu;
  vx::can::resetBoard();
  BindCanNetworkBlockWords();
  *CanNetworkBlock.networkAEnable = 0;
  for (std::int32_t* w : CanNetworkBlock.inUse) *w = 0;
  COImagesApp[0] = CanOpenImage{};
  init_can_protocols();
  EXPECT_EQ(COImagesApp[0].ControllerId, 0xFF);
  EXPECT_EQ(COImagesApp[0].OdTable, nullptr);
  EXPECT_EQ(COisused[0], 0u);
  EXPECT_EQ(*CanNetworkBlock.inUse[0], 0);
  for (int n = 1; n < 3; ++n) {
    EXPECT_EQ(COImagesApp[n].ControllerId, 0xFF);
    EXPECT_EQ(COImagesApp[n].NodeId, 0xFF);
    EXPECT_EQ(COisused[n], 1u);
    EXPECT_EQ(*CanNetworkBlock.inUse[n], 1);
    EXPECT_EQ(COImagesApp[n].ControllerMemory, &CANControllerMemory[n]);
    EXPECT_EQ(COImagesApp[n].Timers->txPdo->count, kTxPdoSynced[n]);
    EXPECT_EQ(COImagesApp[n].FifoParamsRx.slotCount, kRxFifoSlots[n]);
    EXPECT_EQ(COImagesApp[n].FifoParamsTx.slotSize, 28);
    EXPECT_EQ(COImagesApp[n].OdCount, kOdCount[n]);
    EXPECT_EQ(COImagesApp[n].HeartbeatCount, kHeartbeatCount[n]);
  }
  EXPECT_EQ(CANOpenBNmtErrProfileArea[5].consumer, 0xFFFF);
  EXPECT_EQ(CANOpenCNmtErrProfileArea[0].consumer, 0xFFFF);
  EXPECT_EQ(SyncCobIdB, 0x80u);
  EXPECT_TRUE(vx::can::controller4Enabled());
  EXPECT_FALSE(vx::can::ledOn(1));
  EXPECT_EQ(GetCanOpenImage(1), nullptr);  // no port until the network's set-up
  EXPECT_EQ(CanOpenOpen(1), -1);
}

TEST(NetworkStartUp, ReceiveCallbacksMarkOnlyTheirEntry) {
  for (RxPdoBufferEntry& e : RxPdoBufferB) e = {};
  // PDO numbers start at 1, so number 1 marks entry 0. An event of another kind, or with a number
  // past the buffer, must leave all entries alone.
  RxPdoEvent received{kRxPdoReceived, 1}, other{2, 1}, outside{kRxPdoReceived, 14};
  CallBackBHandler(&other);
  CallBackBHandler(&outside);
  for (const RxPdoBufferEntry& e : RxPdoBufferB) EXPECT_EQ(e.newData, 0);
  CallBackBHandler(&received);
  EXPECT_EQ(RxPdoBufferB[0].newData, 1);
  for (int k = 1; k < kRxPdoBufferBSlots; ++k) EXPECT_EQ(RxPdoBufferB[k].newData, 0);
  RxPdoBufferB[0].newData = 0;
  EXPECT_EQ(CallbackAltHandlerRxB(), 0);
}

TEST(IdentifierTable, SortKeepsEqualIdsInOrderAndPutsInvalidOnesLast) {
  // Bit 31 marks an identifier as invalid; compared as unsigned, 0x80000181 therefore sorts behind
  // all the valid ones.
  PdoIdTableEntry t[] = {{0x581, 1, 0}, {0x181, 2, 1}, {0x80000181, 3, 2}, {0x581, 4, 0}, {0xFFFFFFFF, 0xFF, 0xFF}};
  can_sort(5, t);
  const std::uint32_t ids[] = {0x181, 0x581, 0x581, 0x80000181, 0xFFFFFFFF};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(t[k].cobId, ids[k]);
  // Positions 1 and 4 share 0x581 and keep the order they had.
  EXPECT_EQ(t[1].position, 1);
  EXPECT_EQ(t[2].position, 4);
  PdoIdTableEntry one[] = {{0x581, 1, 0}};
  can_sort(1, one);
  // A count of 0 must leave the table as it is.
  can_sort(0, one);
  EXPECT_EQ(one[0].cobId, 0x581u);
}

TEST(IdentifierTable, DuplicatesAreFoundAmongNeighboursOnly) {
  PdoIdTableEntry t[] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {4, 0, 0}, {1, 0, 0}};
  EXPECT_EQ(can_duplicates(1, t), 0u);
  // The first five identifiers are 1, 2, 3, 4, 4 and hold one equal pair; the first four hold
  // none.
  EXPECT_EQ(can_duplicates(5, t), 1u);
  EXPECT_EQ(can_duplicates(4, t), 0u);
  PdoIdTableEntry apart[] = {{1, 0, 0}, {2, 0, 0}, {1, 0, 0}};
  EXPECT_EQ(can_duplicates(3, apart), 0u);
}

}  // namespace
