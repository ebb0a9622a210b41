// The test network in a gtest fixture, with helpers to move frames in virtual time and look at the
// bus.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/canopen/network.h"

// A base before the network's: the emulator is there before the network and outlives it.
struct WithEmulator {
  vx::Emulator emu;
};

// The network opened on a fresh emulator and bus.
struct NetworkTest : ::testing::Test, WithEmulator, OpenNetwork {
  void SetUp() override { ASSERT_TRUE(open()); }
  void TearDown() override { close(); }
  // A frame from another node, arrived in the receive FIFO.
  void receive(std::uint16_t cob, std::vector<std::uint8_t> data) {
    vx::can::Frame f;
    f.cobId = cob;
    f.length = static_cast<std::uint8_t>(data.size());
    std::copy(data.begin(), data.end(), f.data);
    vx::can::send(kPort, &listener, f);
    settle();
  }
  void pass() { ASSERT_EQ(CanOpen(kPort, 20), 0); }
  void deliver(std::uint16_t cob, std::vector<std::uint8_t> data) {
    r.RxMsgCount = r.FifoParamsRx.slotCount;
    receive(cob, std::move(data));
    pass();
    settle();
  }
  std::vector<vx::can::LoggedFrame> sent() const {
    std::vector<vx::can::LoggedFrame> out;
    for (const vx::can::LoggedFrame& f : vx::can::frameLog(kPort))
      if (f.from == nullptr) out.push_back(f);
    return out;
  }
  std::vector<std::uint8_t> bytesOf(const vx::can::Frame& f) const { return {f.data, f.data + f.length}; }
  // A SYNC and the passes that act on its copy: the first is bounded by the frames before it.
  void syncCycle() {
    static_cast<void>(CanOpenSendNmtNow(kPort, 0x80, &NmtCanMessageBufferB, 0));
    pass();
    pass();
    settle();
  }
  void sendNmtAs(std::uint8_t command, std::uint8_t node) {
    CanOpenFrame f;
    f.length = 2;
    f.data[0] = command;
    f.data[1] = node;
    CanOpenDriverTxRequest(kPort, &f);
    pass();
    settle();
  }
};
