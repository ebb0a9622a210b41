// The own node's NMT states, heartbeat, the master commands and the frames on the bus, byte by byte.
#include <gtest/gtest.h>

#include "tests/canopen/test_network.h"

namespace {

using Nmt = NetworkTest;

TEST_F(Nmt, CommandsMoveTheOwnNodeAsTheStateTableSays) {
  struct Case {
    std::uint8_t from;
    std::uint8_t command;
    std::uint8_t to;
  };
  // Command 0x81 leads to initialisation from operational and stopped but leaves a pre-operational
  // node where it is. 0x82 goes straight to pre-operational, and the unknown 0x99 changes nothing.
  const Case cases[] = {
      {kNmtPreOperational, 0x01, kNmtOperational}, {kNmtOperational, 0x01, kNmtOperational},
      {kNmtStopped, 0x01, kNmtOperational},        {kNmtPreOperational, 0x02, kNmtStopped},
      {kNmtOperational, 0x02, kNmtStopped},        {kNmtStopped, 0x02, kNmtStopped},
      {kNmtStopped, 0x80, kNmtPreOperational},     {kNmtOperational, 0x80, kNmtPreOperational},
      {kNmtPreOperational, 0x80, kNmtPreOperational}, {kNmtOperational, 0x81, kNmtInitialisation},
      {kNmtStopped, 0x81, kNmtInitialisation},     {kNmtPreOperational, 0x81, kNmtPreOperational},
      {kNmtOperational, 0x82, kNmtPreOperational}, {kNmtOperational, 0x99, kNmtOperational},
  };
  for (const Case& c : cases) {
    // Set directly, so that no case depends on the result of the one before.
    r.NmtState = c.from;
    // Node id 0 in the second byte addresses all nodes.
    deliver(0x000, {c.command, 0});
    EXPECT_EQ(r.NmtState, c.to) << int(c.from) << " cmd " << int(c.command);
  }
  r.NmtState = kNmtPreOperational;
  deliver(0x000, {0x01, 6});  // another node
  EXPECT_EQ(r.NmtState, kNmtPreOperational);
}

TEST_F(Nmt, OwnMasterCommandsReachTheOwnNodeThroughTheLoopBack) {
  static_cast<void>(CanOpenNodeGoOperational(kPort, 9));
  // An own command acts on the own node only when a receive pass takes its looped-back copy from
  // the FIFO. This one names node 9, so the state stays.
  pass();
  EXPECT_EQ(r.NmtState, kNmtPreOperational);
  static_cast<void>(CanOpenGoOperational(kPort));
  pass();
  EXPECT_EQ(r.NmtState, kNmtOperational);
  static_cast<void>(CanOpenNodeGoPreOperational(kPort, kOwnNode));
  pass();
  EXPECT_EQ(r.NmtState, kNmtPreOperational);
  settle();
  auto frames = sent();
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].frame.cobId, 0x000);
  EXPECT_EQ(bytesOf(frames[0].frame), (std::vector<std::uint8_t>{0x01, 9}));
  // CanOpenGoOperational addresses all nodes, hence id 0.
  EXPECT_EQ(bytesOf(frames[1].frame), (std::vector<std::uint8_t>{0x01, 0}));
  EXPECT_EQ(bytesOf(frames[2].frame), (std::vector<std::uint8_t>{0x80, kOwnNode}));
}

TEST_F(Nmt, AResetNodeWaitsInInitialisationForTheNextTimerCall) {
  sendNmtAs(0x01, 0);
  vx::can::clearLog(kPort);
  deliver(0x000, {0x81, kOwnNode});
  EXPECT_EQ(r.NmtState, kNmtInitialisation);
  EXPECT_TRUE(sent().empty());
  // The reset is completed here: the timer call moves the node on to pre-operational and sends the
  // boot-up.
  EXPECT_EQ(CanOpenProcessTimers(kPort), 0);
  settle();
  EXPECT_EQ(r.NmtState, kNmtPreOperational);
  auto frames = sent();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].frame.cobId, 0x705);
  EXPECT_EQ(bytesOf(frames[0].frame), (std::vector<std::uint8_t>{0x00}));
}

TEST_F(Nmt, HeartbeatEveryPeriodAtTheTimerTick) {
  net.heartbeatMs = 100;  // TimerTick 20 ms: every fifth call
  // Ten calls of 20 ms make 200 ms, which is two periods of 100 ms.
  for (int call = 1; call <= 10; ++call) static_cast<void>(CanOpenProcessTimers(kPort));
  settle();
  auto frames = sent();
  ASSERT_EQ(frames.size(), 2u);
  for (const auto& f : frames) {
    EXPECT_EQ(f.frame.cobId, 0x705);
    EXPECT_EQ(bytesOf(f.frame), (std::vector<std::uint8_t>{kNmtPreOperational}));
  }
  // A period of 0 turns the heartbeat off. The log is not cleared, so the count has to stay at 2.
  net.heartbeatMs = 0;
  for (int call = 1; call <= 10; ++call) static_cast<void>(CanOpenProcessTimers(kPort));
  settle();
  EXPECT_EQ(sent().size(), 2u);
}

TEST_F(Nmt, HeartbeatPeriodOnTheBusInVirtualTime) {
  net.heartbeatMs = 60;
  r.TimerTick = 20000;
  sendNmtAs(0x01, 0);
  vx::can::clearLog(kPort);
  // Nine calls cover 180 ms, three periods of 60 ms. The delay moves the virtual clock on by as
  // much as each timer call accounts for, so the gaps on the bus equal the period.
  for (int k = 0; k < 9; ++k) {  // a 20 ms task
    static_cast<void>(CanOpenProcessTimers(kPort));
    vx::taskDelay(20);
  }
  std::vector<std::int64_t> at;
  for (const auto& f : sent()) at.push_back(f.atNs);
  ASSERT_EQ(at.size(), 3u);
  EXPECT_EQ(at[1] - at[0], 60'000'000);
  EXPECT_EQ(at[2] - at[1], 60'000'000);
}

TEST_F(Nmt, HeartbeatsAndBootUpsCountInEveryMatchingConsumer) {
  deliver(0x703, {0x05});
  // State 0 is a boot-up. It counts as a heartbeat as well, so the two frames give two heartbeats
  // and one boot-up.
  deliver(0x703, {0x00});
  EXPECT_EQ(net.consumers[0].heartbeats, 2);
  EXPECT_EQ(net.consumers[1].heartbeats, 2);
  EXPECT_EQ(net.consumers[0].bootUps, 1);
  EXPECT_EQ(net.consumers[1].bootUps, 1);
  EXPECT_EQ(net.consumers[2].heartbeats, 0);
  deliver(0x705, {0x05});  // the own heartbeat id is not a consumer's
  EXPECT_EQ(net.consumers[0].heartbeats, 2);
}

TEST_F(Nmt, SyncFrameAndTheReceiveCountLatch) {
  // Cleared so that the 3 found later can only come from sending the SYNC.
  r.RxMsgCount = 0;
  for (int k = 0; k < 3; ++k) receive(0x703, {0x05});
  EXPECT_EQ(CanOpenSendNmtNow(kPort, 0x80, &NmtCanMessageBufferB, 0), 0);
  EXPECT_EQ(r.RxMsgCount, 3);
  // The caller's buffer keeps the identifier as the driver wants it, in the top 11 bits.
  EXPECT_EQ(NmtCanMessageBufferB.identifier, 0x80u << 21);
  settle();
  auto frames = sent();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].frame.cobId, 0x080);
  EXPECT_EQ(frames[0].frame.length, 0);
}

TEST_F(Nmt, SendCallsRefuseBadLengthsPdoNumbersAndIdentifiers) {
  CanOpenFrame f;
  EXPECT_EQ(CanOpenSendNmtNow(kPort, 0x601, &f, 9), -1);
  EXPECT_EQ(CanOpenSendNmtNow(kPort, 0x601, &f, -1), -1);
  // 0x800 is the first value that no longer fits into 11 bits.
  EXPECT_EQ(CanOpenSendNmtNow(kPort, 0x800, &f, 8), -1);
  EXPECT_EQ(CanOpenSendNmtNow(kPort, 0x601, nullptr, 8), -1);
  EXPECT_EQ(CanOpenSendNmtNow(2, 0x601, &f, 8), -1);
  // Outside operational a PDO call returns 0 without sending, so the node is switched first.
  sendNmtAs(0x01, 0);
  EXPECT_EQ(CanOpenSendPdoNow(kPort, 1, 9), -1);
  EXPECT_EQ(CanOpenSendPdoNow(kPort, 0, 8), -1);
  EXPECT_EQ(CanOpenSendPdoNow(kPort, 4, 8), -1);  // the dictionary has TPDOs 1 to 3
  EXPECT_EQ(CanOpenSendPdoNow(kPort, 3, 8), 0);
}

TEST_F(Nmt, OnDemandPdoOnlyInOperationalAndWhileValid) {
  // The data of PDO 3 starts at the third slot.
  net.txData[2 * kTxPdoSlotBytes] = 0x11;
  net.txData[2 * kTxPdoSlotBytes + 1] = 0x22;
  // Not being allowed to send is no error: the call returns 0 and the bus stays silent, as it does
  // below with the PDO marked invalid.
  EXPECT_EQ(CanOpenSendPdoNow(kPort, 3, 2), 0);  // pre-operational
  sendNmtAs(0x01, 0);
  vx::can::clearLog(kPort);
  net.tpdo3.cobId |= kPdoInvalid;
  EXPECT_EQ(CanOpenSendPdoNow(kPort, 3, 2), 0);
  settle();
  EXPECT_TRUE(sent().empty());
  net.tpdo3.cobId &= ~kPdoInvalid;
  EXPECT_EQ(CanOpenSendPdoNow(kPort, 3, 2), 0);
  settle();
  auto frames = sent();
  ASSERT_EQ(frames.size(), 1u);
  // The predefined identifier of the third transmit PDO is 0x380 + node id, here 0x385.
  EXPECT_EQ(frames[0].frame.cobId, 0x385);
  EXPECT_EQ(bytesOf(frames[0].frame), (std::vector<std::uint8_t>{0x11, 0x22}));
}

TEST_F(Nmt, TimeOfDayIsProducedAndConsumedOnlyAsItsObjectSays) {
  // Milliseconds, reserved nibble and days. On the bus the nibble shares the fourth byte with the
  // top four bits of the milliseconds: 0x2 and 0xA give 0x2A.
  net.timeOfDay = {0x0ABCDEF1, 0x2, 0x3456};
  // With neither role set in the object, the call succeeds without a frame and a received time is
  // ignored.
  EXPECT_EQ(CanOpenSendTime(kPort), 0);
  deliver(0x100, {1, 2, 3, 4, 5, 6});
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(net.timeOfDay.milliseconds, 0x0ABCDEF1u);
  // Bit 30 makes the node a producer; the identifier 0x100 stays in the low bits.
  net.timeCobId = 0x40000100;  // producer
  EXPECT_EQ(CanOpenSendTime(kPort), 0);
  settle();
  auto frames = sent();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].frame.cobId, 0x100);
  // Milliseconds in 28 bits and the reserved nibble, then the days, least significant byte first.
  EXPECT_EQ(bytesOf(frames[0].frame), (std::vector<std::uint8_t>{0xF1, 0xDE, 0xBC, 0x2A, 0x56, 0x34}));
  net.timeCobId = 0x80000100;  // consumer
  // The first four bytes give 0x04302010, whose top nibble is 0, and the last two give 0x0102
  // days.
  deliver(0x100, {0x10, 0x20, 0x30, 0x04, 0x02, 0x01});
  EXPECT_EQ(net.timeOfDay.milliseconds, 0x04302010u);
  EXPECT_EQ(net.timeOfDay.days, 0x0102);
  deliver(0x100, {0x11, 0x22});  // too short to carry a time
  EXPECT_EQ(net.timeOfDay.milliseconds, 0x04302010u);
  EXPECT_EQ(CanOpenSendTime(2), -1);
}

TEST_F(Nmt, StoppedHandlesOnlyNmtAndHeartbeats) {
  deliver(0x000, {0x02, 0});
  ASSERT_EQ(r.NmtState, kNmtStopped);
  vx::can::clearLog(kPort);
  // An SDO upload request for object 0x1000 to the own server, which stays unanswered while the
  // node is stopped.
  deliver(0x605, {0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0});
  EXPECT_TRUE(sent().empty());
  // Heartbeats from node 3 are still counted in this state.
  deliver(0x703, {0x7F});
  EXPECT_EQ(net.consumers[0].heartbeats, 1);
}

}  // namespace
