// Opening and closing a network, the driver glue's transmit and loop-back, and the receive pass
// bounded by the own SYNC.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/fpga.h"
#include "image/syslog.h"
#include "tests/canopen/test_network.h"

namespace {

using Network = NetworkTest;

TEST_F(Network, OpensOnlyWithANodeIdOfOneTo127AndSendsItsBootUp) {
  // An open without a close is refused whatever the node id, so closing first leaves the id as the
  // only reason for the refusals below.
  static_cast<void>(CanOpenClose(kPort));
  for (std::uint8_t id : {std::uint8_t{0}, std::uint8_t{0xFF}, std::uint8_t{128}}) {
    r.NodeId = id;
    EXPECT_EQ(CanOpenOpen(kPort), -1) << int(id);
    EXPECT_EQ(r.Open, 0);
  }
  r.NodeId = 127;
  ASSERT_EQ(CanOpenOpen(kPort), 0);
  settle();
  auto frames = sent();
  ASSERT_EQ(frames.size(), 1u);
  // A boot-up is a single zero byte on 0x700 + node id: 0x700 + 127 = 0x77F.
  EXPECT_EQ(frames[0].frame.cobId, 0x77F);
  EXPECT_EQ(bytesOf(frames[0].frame), (std::vector<std::uint8_t>{0x00}));
  EXPECT_EQ(r.NmtState, kNmtPreOperational);
  // No record has port 7, so both calls fail before any network is touched.
  EXPECT_EQ(CanOpenOpen(7), -1);
  EXPECT_EQ(CanOpen(7, 20), -1);
}

TEST_F(Network, AFailedReopenIsReportedAndNeverLeavesTheNetworkLookingOperational) {
  // Starting from operational gives the refused reopen a state that it must not leave standing.
  sendNmtAs(0x01, 0);
  ASSERT_EQ(r.NmtState, kNmtOperational);
  // The controller is still open in the driver: the reopen without a close is refused.
  EXPECT_EQ(CanOpenOpen(kPort), -1);
  EXPECT_EQ(r.Open, 0);
  EXPECT_NE(r.NmtState, kNmtOperational);
  // The failed open cleared Open, so the receive pass is refused until a close and a new open.
  EXPECT_EQ(CanOpen(kPort, 20), -1);
  EXPECT_EQ(CanOpenClose(kPort), 0);
  EXPECT_EQ(CanOpenOpen(kPort), 0);  // the retry after a close succeeds
  EXPECT_EQ(r.NmtState, kNmtPreOperational);
  // A port the driver glue has no controller for.
  std::string console;
  emu.setConsole([&](std::string_view text) { console += text; });
  static_cast<void>(CanOpenClose(kPort));
  vx::clearSystemLog();
  // The record itself gets port 4, so the stack finds it and the refusal comes from the driver
  // glue, as the logged message shows.
  r.ControllerId = 4;
  EXPECT_EQ(CanOpenOpen(4), -1);
  EXPECT_EQ(vx::systemLog(), std::vector<std::string>{"CanOpenDriverOpen - ControllerId invalid\n"});
  EXPECT_EQ(console, "CanOpenDriverOpen - ControllerId invalid\n");
  EXPECT_EQ(r.Open, 0);
  // Calls for kPort find the record by this id again.
  r.ControllerId = kPort;
}

TEST_F(Network, BitTimingFollowsTheBitRate) {
  // The low six bits plus one halve each time the rate doubles: 24, 12, 6 and 3 from 125 to 1000
  // kbit/s. A rate of 800 gets the value of 1000.
  const struct {
    std::uint16_t kbit;
    std::uint8_t timing;
  } cases[] = {{125, 0x97}, {250, 0x8B}, {500, 0x85}, {1000, 0x82}, {800, 0x82}};
  for (const auto& c : cases) {
    // The timing is set when the network opens, so each rate needs a close and a reopen.
    static_cast<void>(CanOpenClose(kPort));
    r.BaudRate = c.kbit;
    ASSERT_EQ(CanOpenOpen(kPort), 0);
    EXPECT_EQ(net.block.busTiming0, c.timing) << c.kbit;
    EXPECT_EQ(net.block.busTiming1, 0x4F);
    EXPECT_EQ(net.block.registerBase, 0x80001380u);
  }
}

TEST_F(Network, ThePassAfterASyncTakesExactlyTheFramesBeforeIt) {
  sendNmtAs(0x01, 0);
  for (int k = 0; k < 3; ++k) receive(0x703, {0x05});
  // Sending the SYNC latches the number of frames waiting, 3, before its own copy enters the FIFO.
  // The next pass takes those three and leaves the copy and whatever came later.
  static_cast<void>(CanOpenSendNmtNow(kPort, 0x80, &NmtCanMessageBufferB, 0));
  EXPECT_EQ(r.RxMsgCount, 3);
  settle();
  receive(0x704, {0x05});
  pass();
  EXPECT_EQ(net.consumers[0].heartbeats, 3);
  EXPECT_EQ(net.consumers[2].heartbeats, 0);
  EXPECT_EQ(FifoGetCount(&r.FifoParamsRx), 2);  // the SYNC copy and the late heartbeat
  // No SYNC since: the next pass drains the FIFO.
  pass();
  EXPECT_EQ(net.consumers[2].heartbeats, 1);
  EXPECT_EQ(FifoGetCount(&r.FifoParamsRx), 0);
}

TEST_F(Network, NotInChargeSendsAndLoopsBackNothing) {
  VmeMasterController = 0;
  static_cast<void>(CanOpenSendNmtNow(kPort, 0x80, &NmtCanMessageBufferB, 0));
  settle();
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(FifoGetCount(&r.FifoParamsRx), 0);
  // The flag is global and would otherwise stay 0 for whatever runs next.
  VmeMasterController = 1;
}

TEST_F(Network, OwnFramesCountOnceInTheDriverCountersWithoutTouchingTheFrameCount) {
  const std::uint16_t irq = r.NumIrq, bytes = r.NumBytes, frames = r.RxFrameCount;
  // The command has two data bytes and goes to node 9, so the counters move by one frame and two
  // bytes while the own node keeps its state.
  static_cast<void>(CanOpenNodeGoOperational(kPort, 9));  // looped back
  EXPECT_EQ(r.NumIrq, irq + 1);
  EXPECT_EQ(r.NumBytes, bytes + 2);
  EXPECT_EQ(r.RxFrameCount, frames);
  sendNmtAs(0x01, 0);
  // Read again after the state change, so that the differences below belong to the PDO alone.
  const std::uint16_t irq2 = r.NumIrq, bytes2 = r.NumBytes;
  net.txTimers[0].dataLength = 3;
  static_cast<void>(CanOpenSendPdoNow(kPort, 1, 3));  // not looped back: counted on the way out
  EXPECT_EQ(r.NumIrq, irq2 + 1);
  EXPECT_EQ(r.NumBytes, bytes2 + 3);
}

TEST_F(Network, ASyncWaitsForTheFramesAheadOfItAndStampsTheNextTimeFrame) {
  sendNmtAs(0x01, 0);
  // The SYNC is stamped with half of this reading: 1000 gives 500.
  vx::fpga::poke(kSyncTimerRegister, 1000);
  vx::can::clearLog(kPort);
  CanOpenFrame a, b, time;
  // The 11-bit identifier sits in the top bits of a 32-bit word, hence the shift by 32 - 11 = 21.
  a.identifier = 0x181u << 21;
  b.identifier = 0x182u << 21;
  time.identifier = 0x200u << 21;
  time.length = 4;
  // While interrupts are locked no buffer is released, so the first two frames still occupy theirs
  // when the SYNC is requested.
  int key = vx::intLock();
  CanOpenDriverTxRequest(kPort, &a);
  CanOpenDriverTxRequest(kPort, &b);
  static_cast<void>(CanOpenSendNmtNow(kPort, 0x80, &NmtCanMessageBufferB, 0));
  // Requested behind the waiting SYNC, this frame must not overtake it, because it carries a time
  // derived from the SYNC's stamp.
  CanOpenDriverTxRequest(kPort, &time);
  EXPECT_EQ(MsgOnDeck[kPort], 1);  // the SYNC waits while two buffers are busy
  vx::intUnlock(key);
  settle();
  auto frames = sent();
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[0].frame.cobId, 0x181);
  EXPECT_EQ(frames[1].frame.cobId, 0x182);
  EXPECT_EQ(frames[2].frame.cobId, 0x080);
  EXPECT_EQ(frames[3].frame.cobId, 0x200);
  EXPECT_EQ(r.SyncTimeStamp, 500);
  // The sum 704 is 0x02C0, sent low byte first.
  EXPECT_EQ(bytesOf(frames[3].frame), (std::vector<std::uint8_t>{0xC0, 0x02, 0x00, 0x00}));  // 500 + 204
}

TEST_F(Network, FullQueuesDropAndCountFrames) {
  // 25 receive slots hold 24 frames.
  r.RxMsgCount = 0;
  // Nothing drains the FIFO in this loop, so the last two of the 26 frames are lost.
  for (int k = 0; k < 26; ++k) receive(0x703, {0x05});
  EXPECT_EQ(FifoGetCount(&r.FifoParamsRx), 24);
  EXPECT_EQ(r.RxOverFlowCounter, 2);
  // Eight transmit slots behind three buffers: the rest is lost and counted.
  int key = vx::intLock();
  CanOpenFrame f;
  f.identifier = 0x181u << 21;
  // Of the 14 frames 3 go into the buffers, 7 into the queue and 4 are lost, which leaves 10 for
  // the bus.
  for (int k = 0; k < 14; ++k) CanOpenDriverTxRequest(kPort, &f);
  vx::intUnlock(key);
  EXPECT_EQ(r.TxOverFlowCounter, 4);
  settle();
  EXPECT_EQ(sent().size(), 10u);
}

TEST_F(Network, BusOffIsFlaggedUntilTheNextFrameLeaves) {
  // The second argument is the receive level and the third the transmit level, where 3 is bus-off.
  // BusOff and Errors change at once, the status flags only with the next pass.
  vx::can::setErrorStatus(kPort, 0, 3);
  EXPECT_EQ(r.BusOff, 1);
  EXPECT_EQ(r.Errors, 1);
  pass();
  EXPECT_EQ(r.TxStatusFlags, 3);
  // The change back counts in Errors too, and it does not clear BusOff; a frame that leaves does.
  vx::can::setErrorStatus(kPort, 1, 0);
  EXPECT_EQ(r.Errors, 2);
  static_cast<void>(CanOpenNodeGoOperational(kPort, 9));
  settle();
  EXPECT_EQ(r.BusOff, 0);
  pass();
  EXPECT_EQ(r.RxStatusFlags, 1);
  EXPECT_EQ(r.TxStatusFlags, 0);
}

TEST_F(Network, ARemotePortQueuesFramesWithoutTouchingAController) {
  static_cast<void>(CanOpenClose(kPort));
  r.RemotePort = 1;
  ASSERT_EQ(CanOpenOpen(kPort), 0);
  EXPECT_EQ(net.block.state, 0);  // the controller stayed closed
  EXPECT_EQ(FifoGetCount(&r.FifoParamsTx), 1);  // the boot-up waits in the transmit queue
  r.RxMsgCount = 0;
  static_cast<void>(CanOpenNodeGoOperational(kPort, 9));
  EXPECT_EQ(FifoGetCount(&r.FifoParamsTx), 2);
  // The latch is set to 25, one more than the FIFO can hold, instead of to the number of frames
  // waiting.
  EXPECT_EQ(r.RxMsgCount, r.FifoParamsRx.slotCount);
  EXPECT_EQ(FifoGetCount(&r.FifoParamsRx), 1);  // looped back all the same
  settle();
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(CanOpenClose(kPort), 0);
  r.RemotePort = 0;
}

TEST_F(Network, TheDumpListsTheRecordOfThePort) {
  std::string console;
  emu.setConsole([&](std::string_view text) { console += text; });
  // A port without a record prints nothing.
  CanOpenImageDump(7);
  EXPECT_TRUE(console.empty());
  CanOpenImageDump(kPort);
  EXPECT_NE(console.find("ImageIdx - 0\n"), std::string::npos);
  EXPECT_NE(console.find("CanOpenImage->Open - 1\n"), std::string::npos);
  // 127 is the CANopen code of pre-operational, the state after opening.
  EXPECT_NE(console.find("CanOpenImage->NmtState - 127\n"), std::string::npos);
  EXPECT_NE(console.find("CanOpenImage->FifoParamsTx Count - 0\n"), std::string::npos);
}

TEST_F(Network, ChangeCobIdGoesThroughTheOwnServerOnlyWhileOpen) {
  CanOpenChangeCobId(kPort, kOwnNode, 1, 1, 0x1A5);
  EXPECT_EQ(net.tpdo1.cobId, 0x1A5u);
  settle();
  EXPECT_EQ(sent().size(), 2u);  // the server answered both downloads
  static_cast<void>(CanOpenClose(kPort));
  CanOpenChangeCobId(kPort, kOwnNode, 1, 1, 0x1B5);
  // Still the first identifier: once closed, the own server takes no download.
  EXPECT_EQ(net.tpdo1.cobId, 0x1A5u);
}

}  // namespace
