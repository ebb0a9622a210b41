// The rate-group tasks: the network-B unpacking of the 20 ms task, the CAN passes of a frame, and
// tasks held back after a failed block start-up.
#include <gtest/gtest.h>

#include <cstdint>

#include "executive/rategroups.h"
#include "canopen/canopen_calls.h"
#include "canopen/networkb.h"
#include "tests/executive/can_rig.h"
#include "tests/executive/clock_rig.h"

namespace {

struct NetworkB : ::testing::Test {
  vx::Emulator emu;
  void SetUp() override {
    for (RxPdoBufferEntry& e : RxPdoBufferB) e = {};
    for (RemoteNodeWords& node : _netb_nodes) {
      for (int m = 0; m < 3; ++m) *node.received[m] = *node.raw[m][0] = *node.raw[m][1] = 0;
      for (std::int32_t* c : node.channel) *c = 0;
    }
    _R20_frame_count = _R40_frame_count = _R80_frame_count = 99;  // every window shut
  }
  static void put(int slot, std::initializer_list<std::uint8_t> bytes, std::uint8_t flag = 1) {
    int i = 0;
    for (std::uint8_t b : bytes) RxPdoBufferB[slot].data[i++] = b;
    RxPdoBufferB[slot].newData = flag;
  }
};

TEST_F(NetworkB, AnalogNodeWordsAreTakenEveryFrameAndSplitWhileTheWindowIsOpen) {
  put(1, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08});  // node 1, message 2
  UnpackNetworkB();
  RemoteNodeWords& node1 = _netb_nodes[0];
  EXPECT_EQ(RxPdoBufferB[1].newData, 0);
  EXPECT_EQ(*node1.received[1], 1);
  EXPECT_EQ(*node1.raw[1][0], 0x04030201);
  EXPECT_EQ(*node1.raw[1][1], 0x08070605);
  EXPECT_EQ(*node1.channel[0], 0);  // window shut

  _R20_frame_count = 4;
  UnpackNetworkB();
  EXPECT_EQ(*node1.channel[0], 0x0201);
  EXPECT_EQ(*node1.channel[1], 0x0403);
  EXPECT_EQ(*node1.channel[2], 0x0605);
  EXPECT_EQ(*node1.channel[3], 0x0807);
}

TEST_F(NetworkB, EachNodeDistributesInItsOwnWindow) {
  put(12, {0x01, 0x80});              // relay node: 0x8001
  put(11, {0x03, 0x02, 0x01, 0xFF});  // discrete-input node: 24 bits
  put(9, {0xFF, 0xFF, 0x00, 0x80, 0, 0, 0, 0});  // RTD node, message 1
  put(7, {0x34, 0x12, 0x78, 0x56}, 2);           // node 2, message 1: not exactly 1, left alone
  _R20_frame_count = 1;
  _R40_frame_count = 8;
  _R80_frame_count = 13;
  UnpackNetworkB();

  RemoteNodeWords& relays = _netb_nodes[4];
  for (int k = 1; k <= 16; ++k) EXPECT_EQ(*relays.channel[k - 1], k == 1 || k == 16 ? 1 : 0) << "relay " << k;
  for (std::int32_t* c : _netb_nodes[3].channel) EXPECT_EQ(*c, 0x010203);
  EXPECT_EQ(*_netb_nodes[2].channel[0], 0xFFFF);
  EXPECT_EQ(*_netb_nodes[2].channel[1], 0x8000);
  EXPECT_EQ(RxPdoBufferB[7].newData, 2);
  EXPECT_EQ(*_netb_nodes[1].received[0], 0);

  // Outside their windows the relay and RTD inputs keep their values while new words come in.
  put(12, {0x00, 0x00});
  _R40_frame_count = 4;
  _R80_frame_count = 12;
  UnpackNetworkB();
  EXPECT_EQ(*relays.raw[0][0], 0);
  EXPECT_EQ(*relays.channel[0], 1);
}

// A pass of a network answers the SDO request waiting in its receive FIFO: the answer on the bus
// shows which networks had their pass.
struct SdoAsker : vx::can::Node {
  void onFrame(int, const vx::can::Frame&) override {}
};

TEST(RateGroupTasks, CanPassesOnlyForNetworksInUseWhileTheUnpackingAlwaysRuns) {
  ClockRig rig;
  openBareCanNetworks();
  SdoAsker asker;
  vx::can::Frame upload;
  upload.cobId = 0x601;
  upload.length = 8;
  upload.data[0] = 0x40;
  upload.data[1] = 0x00;
  upload.data[2] = 0x10;
  for (int bus = 0; bus < 3; ++bus) {
    vx::can::attach(bus, &asker);
    vx::can::send(bus, &asker, upload);
  }
  COisused[0] = 1;
  COisused[1] = 0;
  COisused[2] = 1;
  RxPdoBufferB[12] = {1, {0x01, 0x00}};
  rig.start();
  rig.toTick(20);
  EXPECT_EQ(canFramesWithCobId(0, 0x581), 1);
  EXPECT_EQ(canFramesWithCobId(1, 0x581), 0);
  EXPECT_EQ(canFramesWithCobId(2, 0x581), 1);
  EXPECT_EQ(RxPdoBufferB[12].newData, 0);
  COisused[0] = COisused[2] = 0;
  closeCanNetworks();
}

TEST(RateGroupTasks, HeldTasksRunNoFrame) {
  ClockRig rig;
  RgFramesHeld = 1;
  rig.start();
  for (const RateGroupWords& w : kRateGroupWords) EXPECT_EQ(*w.framesDone, 0u) << w.taskName;
  EXPECT_FLOAT_EQ(rig.store.getReal("FAST.TWICE.ADD"), 0.0f);
  EXPECT_EQ(AllRgExecuted, 0u);
  RgFramesHeld = 0;
}

}  // namespace
