// The CAN controller driver on the simulated bus: reception through the callbacks, the three
// transmit buffers in priority order, arbitration, frame timing, acceptance and error injection.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "image/canbus.h"
#include "image/emulator.h"
#include "image/kernel.h"
#include "image/mscan.h"

namespace {

using vx::can::Frame;

struct Recorder : vx::can::Node {
  std::vector<Frame> got;
  void onFrame(int, const Frame& f) override { got.push_back(f); }
};

// What the stack would do: a queue behind push and pop, and every callback recorded.
struct Rig {
  static inline std::vector<std::vector<std::uint8_t>> queue;
  static inline std::vector<std::vector<std::uint8_t>> received;
  static inline std::vector<std::uint8_t> errors;
  static inline int callbacksOutsideLock = 0;
  static void push(int, const std::uint8_t* b) {
    if (vx::intLock() == 0) ++callbacksOutsideLock;
    queue.emplace_back(b, b + kMscanBufferBytes);
    vx::intUnlock(1);
  }
  static int pop(int, std::uint8_t* out) {
    if (queue.empty()) return 0;
    static std::uint8_t priority = 0;
    std::copy(queue.front().begin(), queue.front().end(), out);
    out[25] = ++priority;
    queue.erase(queue.begin());
    return 1;
  }
  static void rx(int, const std::uint8_t* b) { received.emplace_back(b, b + kMscanBufferBytes); }
  static void error(int, std::uint8_t flags) { errors.push_back(flags); }
};

std::vector<std::uint8_t> buffer(std::uint16_t cob, std::vector<std::uint8_t> data, std::uint8_t priority = 0) {
  std::vector<std::uint8_t> b(kMscanBufferBytes, 0);
  b[0] = static_cast<std::uint8_t>(cob >> 3);
  b[1] = static_cast<std::uint8_t>((cob & 7) << 5);
  static constexpr int kData[8] = {8, 9, 12, 13, 16, 17, 20, 21};
  for (std::size_t i = 0; i < data.size(); ++i) b[kData[i]] = data[i];
  b[24] = static_cast<std::uint8_t>(data.size());
  b[25] = priority;
  return b;
}

struct CanDriver : ::testing::Test {
  vx::Emulator emu;
  MscanParameterBlock blocks[4];
  Recorder node;
  void SetUp() override {
    vx::can::resetAll();
    Rig::queue.clear();
    Rig::received.clear();
    Rig::errors.clear();
    Rig::callbacksOutsideLock = 0;
    for (MscanParameterBlock& b : blocks) {
      b.busTiming0 = 0x8B;  // 250 kbit/s
      const std::uint8_t mask[8] = {0xFF, 0xE7, 0xFF, 0xFE, 0xFF, 0xE7, 0xFF, 0xFE};
      std::copy(mask, mask + 8, b.acceptanceMask);
      b.onReceive = Rig::rx;
      b.onError = Rig::error;
      b.onTxPush = Rig::push;
      b.onTxPop = Rig::pop;
    }
    ASSERT_EQ(MSCANInit(4, blocks), 0);
    ASSERT_EQ(MSCANOpenController(1, 0, &blocks[1]), 1);
    MSCANBintEnable(1);
    vx::can::attach(1, &node);
  }
  void TearDown() override { vx::can::resetAll(); }
};

TEST_F(CanDriver, OpenAndCloseKeepTheStateWordAndRefuseTwice) {
  EXPECT_NE(blocks[1].state, 0);
  EXPECT_EQ(MSCANOpenController(1, 0, &blocks[1]), -1);
  EXPECT_EQ(MSCANOpenController(4, 0, &blocks[1]), -1);
  EXPECT_EQ(MSCANCloseController(1), 0);
  EXPECT_EQ(blocks[1].state, 0);
  EXPECT_EQ(MSCANCloseController(1), -1);
}

TEST_F(CanDriver, FramesFromANodeReachTheReceiveCallbackAfterTheirBitTimes) {
  Frame f;
  f.cobId = 0x181;
  f.length = 2;
  f.data[0] = 0xAB;
  f.data[1] = 0xCD;
  std::int64_t start = emu.nowNs();
  vx::can::send(1, &node, f);
  vx::taskDelay(1);
  ASSERT_EQ(Rig::received.size(), 1u);
  auto expected = buffer(0x181, {0xAB, 0xCD});
  EXPECT_EQ(std::vector<std::uint8_t>(Rig::received[0].begin(), Rig::received[0].begin() + 25),
            std::vector<std::uint8_t>(expected.begin(), expected.begin() + 25));
  auto log = vx::can::frameLog(1);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].atNs - start, (47 + 16) * 4000);  // 63 bits of 4 us at 250 kbit/s
  EXPECT_EQ(log[0].from, &node);
}

TEST_F(CanDriver, QueuedFramesLeaveInQueueOrderThroughThePopCallback) {
  int key = vx::intLock();
  for (std::uint16_t cob : {0x300, 0x200, 0x100, 0x050, 0x400})
    MSCANTxRequest(1, buffer(cob, {static_cast<std::uint8_t>(cob)}).data());
  EXPECT_EQ(MSCANRegisterRead8(kMscanRegisterBase[1] + kMscanTransmitterFlags), 0);  // all three loaded
  vx::intUnlock(key);
  vx::taskDelay(5);
  std::vector<std::uint16_t> order;
  for (const Frame& f : node.got) order.push_back(f.cobId);
  EXPECT_EQ(order, (std::vector<std::uint16_t>{0x300, 0x200, 0x100, 0x050, 0x400}));
  EXPECT_EQ(MSCANRegisterRead8(kMscanRegisterBase[1] + kMscanTransmitterFlags), 7);
  EXPECT_EQ(Rig::callbacksOutsideLock, 0);
}

TEST_F(CanDriver, TheLowestIdentifierWinsTheIdleBus) {
  Recorder other;
  vx::can::attach(1, &other);
  Frame slow, fast;
  slow.cobId = 0x700;
  fast.cobId = 0x080;
  int key = vx::intLock();
  vx::can::send(1, &node, slow);  // starts at once: the bus was idle
  vx::can::send(1, &node, slow);
  vx::can::send(1, &other, fast);
  vx::intUnlock(key);
  vx::taskDelay(2);
  auto log = vx::can::frameLog(1);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].frame.cobId, 0x700);
  EXPECT_EQ(log[1].frame.cobId, 0x080);
  EXPECT_EQ(log[2].frame.cobId, 0x700);
  vx::can::detach(1, &other);
}

TEST_F(CanDriver, MaskedInterruptOrClosedControllerMissesFramesAndFiltersApply) {
  Frame f;
  f.cobId = 0x123;
  MSCANBintDisable(1);
  vx::can::send(1, &node, f);
  vx::taskDelay(1);
  EXPECT_TRUE(Rig::received.empty());
  EXPECT_EQ(vx::can::framesMissed(1), 1u);
  MSCANBintEnable(1);
  blocks[1].acceptanceMask[0] = 0x00;  // identifier bits 10..3 must now equal the code: 0
  blocks[1].acceptanceMask[4] = 0x00;
  vx::can::send(1, &node, f);
  f.cobId = 0x005;
  vx::can::send(1, &node, f);
  vx::taskDelay(1);
  ASSERT_EQ(Rig::received.size(), 1u);
  EXPECT_EQ(Rig::received[0][1], 0xA0);
}

TEST_F(CanDriver, BusOffStopsTransmissionAndReportsTheFlags) {
  vx::can::setErrorStatus(1, 0, 3);
  ASSERT_EQ(Rig::errors, (std::vector<std::uint8_t>{0x0C}));
  EXPECT_EQ(MSCANRegisterRead8(kMscanRegisterBase[1] + kMscanReceiverFlags), 0x0C);
  int key = vx::intLock();
  MSCANTxRequest(1, buffer(0x181, {1}).data());
  vx::intUnlock(key);
  vx::taskDelay(2);
  EXPECT_TRUE(node.got.empty());
  vx::can::setErrorStatus(1, 1, 1);  // back to warning level: the frame goes
  vx::taskDelay(2);
  EXPECT_EQ(Rig::errors.back(), 0x14);
  ASSERT_EQ(node.got.size(), 1u);
  EXPECT_EQ(node.got[0].cobId, 0x181);
}

// A close and reopen while the controller's frame is on the wire: that frame ends with the buffer
// it left, and the frame loaded after the reopen goes out in its turn.
TEST_F(CanDriver, AReopenWhileAFrameIsOnTheWireLosesNoFrame) {
  MSCANTxRequest(1, buffer(0x181, {1}).data());  // the bus is idle: on the wire at once
  ASSERT_EQ(MSCANCloseController(1), 0);
  ASSERT_EQ(MSCANOpenController(1, 0, &blocks[1]), 1);
  MSCANBintEnable(1);
  MSCANTxRequest(1, buffer(0x000, {1, 0}).data());
  vx::taskDelay(5);
  std::vector<std::uint16_t> heard;
  for (const Frame& f : node.got) heard.push_back(f.cobId);
  EXPECT_EQ(heard, (std::vector<std::uint16_t>{0x181, 0x000}));
  EXPECT_EQ(MSCANRegisterRead8(kMscanRegisterBase[1] + kMscanTransmitterFlags), 7);
}

// A reset of the buses while a frame is on the wire leaves that frame's end to come: the frame
// started after the reset is not taken for it, and each of the two ends once with its own frame.
TEST_F(CanDriver, AResetWhileAFrameIsOnTheWireKeepsEachFrameToItsOwnEnd) {
  Frame first, second;
  first.cobId = 0x181;
  second.cobId = 0x282;
  vx::can::send(1, &node, first);  // the bus is idle: on the wire at once
  vx::can::resetAll();
  Recorder other;
  vx::can::attach(1, &other);
  vx::can::send(1, &node, second);
  vx::taskDelay(2);
  std::vector<std::uint16_t> heard, logged;
  for (const Frame& f : other.got) heard.push_back(f.cobId);
  for (const vx::can::LoggedFrame& f : vx::can::frameLog(1)) logged.push_back(f.frame.cobId);
  EXPECT_EQ(logged, heard);
  // The reset took the bus's timing back to its default, so the second frame may end first.
  std::sort(heard.begin(), heard.end());
  EXPECT_EQ(heard, (std::vector<std::uint16_t>{0x181, 0x282}));
  vx::can::detach(1, &other);
}

// The controller's own frame on the wire through a reset: its end is no longer the controller's,
// which since took up its buffers afresh, so every frame sent after the reset goes out once.
TEST_F(CanDriver, AResetWhileTheControllersFrameIsOnTheWireLosesNoFrameSentAfter) {
  MSCANTxRequest(1, buffer(0x181, {1}).data());  // the bus is idle: on the wire at once
  vx::can::resetAll();
  ASSERT_EQ(MSCANInit(4, blocks), 0);
  ASSERT_EQ(MSCANOpenController(1, 0, &blocks[1]), 1);
  MSCANBintEnable(1);
  vx::can::attach(1, &node);
  for (std::uint16_t cob : {0x001, 0x002, 0x003, 0x004}) MSCANTxRequest(1, buffer(cob, {1, 0}).data());
  vx::taskDelay(5);
  std::vector<std::uint16_t> heard;
  for (const Frame& f : node.got) heard.push_back(f.cobId);
  EXPECT_EQ(heard, (std::vector<std::uint16_t>{0x181, 0x001, 0x002, 0x003, 0x004}));
  EXPECT_EQ(MSCANRegisterRead8(kMscanRegisterBase[1] + kMscanTransmitterFlags), 7);
}

}  // namespace
