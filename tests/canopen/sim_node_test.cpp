// The simulated node's own side of the protocol, where the controller's stack does not reach it:
// segmented downloads, toggle errors and uploads of unknown objects, in the standard frame layout.
#include <gtest/gtest.h>

#include <vector>

#include "image/canbus.h"
#include "image/emulator.h"
#include "image/kernel.h"
#include "sim/canopen/sim_node.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Client : vx::can::Node {
  std::vector<Bytes> answers;
  void onFrame(int, const vx::can::Frame& f) override {
    if (f.cobId == 0x583) answers.emplace_back(f.data, f.data + f.length);
  }
  void ask(Bytes request) {
    vx::can::Frame f;
    f.cobId = 0x603;
    f.length = 8;
    std::copy(request.begin(), request.end(), f.data);
    vx::can::send(2, this, f);
    vx::taskDelay(1);
  }
};

TEST(SimNode, SegmentedDownloadTogglesAndStoresTheValue) {
  vx::Emulator emu;
  vx::can::resetAll();
  sim::CanOpenNode node(2, 3);
  node.powerOn();
  Client client;
  vx::can::attach(2, &client);
  client.ask({0x21, 0x08, 0x10, 0, 10, 0, 0, 0});
  client.ask({0x00, 'n', 'e', 'w', ' ', 'n', 'a', 'm'});
  client.ask({0x19, 'e', '-', 'x', 0, 0, 0, 0});  // toggle 1, 3 bytes, last
  ASSERT_EQ(client.answers.size(), 3u);
  EXPECT_EQ(client.answers[0], (Bytes{0x60, 0x08, 0x10, 0, 0, 0, 0, 0}));
  EXPECT_EQ(client.answers[1][0], 0x20);
  EXPECT_EQ(client.answers[2][0], 0x30);
  EXPECT_EQ(node.object(0x1008, 0), (Bytes{'n', 'e', 'w', ' ', 'n', 'a', 'm', 'e', '-', 'x'}));
  client.ask({0x21, 0x08, 0x10, 0, 10, 0, 0, 0});
  client.ask({0x10, 'x', 'x', 'x', 'x', 'x', 'x', 'x'});  // toggle 1 first: refused
  EXPECT_EQ(client.answers.back(), (Bytes{0x80, 0x08, 0x10, 0, 0x00, 0x00, 0x04, 0x05}));
  client.ask({0x40, 0x00, 0x30, 1, 0, 0, 0, 0});
  EXPECT_EQ(client.answers.back(), (Bytes{0x80, 0x00, 0x30, 1, 0x00, 0x00, 0x02, 0x06}));
  vx::can::detach(2, &client);
  vx::can::resetAll();
}

}  // namespace
