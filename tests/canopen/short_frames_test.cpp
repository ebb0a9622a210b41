// Frames shorter than their kind needs, sent by a node on the bus: none is taken for a command or
// for values, while the same frames with their bytes are.
#include <gtest/gtest.h>

#include <cstring>

#include "sim/canopen/sim_node.h"
#include "tests/canopen/test_network.h"

namespace {

struct ShortFrames : NetworkTest {
  // A frame from the node, and the pass that takes it.
  void from(sim::CanOpenNode& node, std::uint16_t cob, const std::vector<std::uint8_t>& bytes) {
    r.RxMsgCount = r.FifoParamsRx.slotCount;
    node.sendFrame(cob, bytes);
    settle();
    pass();
    settle();
  }
  // What an untaken frame must leave as it was: buffers, answers and counts marked, no event.
  void mark() {
    for (RxPdoBufferEntry& e : net.rxBuffers) {
      e.newData = 0;
      std::memset(e.data, 0xEE, sizeof e.data);
    }
    for (SdoResponseData* d : {&net.response1, &net.response2}) {
      d->count = 0;
      std::memset(d->data, 0xEE, sizeof d->data);
    }
    for (NmtErrCntrlStatus& c : net.consumers) c.heartbeats = c.bootUps = 0;
    net.events.clear();
  }
  static bool allMarked(const std::uint8_t (&bytes)[8]) {
    for (std::uint8_t b : bytes)
      if (b != 0xEE) return false;
    return true;
  }
};

TEST_F(ShortFrames, AreTakenNeitherForACommandNorForValues) {
  // RPDO 1 maps four bytes, RPDO 3 one; RPDO 2 is synchronous and never taken.
  const std::uint8_t mapped[5] = {4, 0, 1, 0, 0};
  net.rxHeader.mappedBytes = mapped;
  sim::CanOpenNode node(kPort, 3);  // powered off: it only sends what the test gives it
  struct Case {
    const char* what;
    std::uint16_t cob;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {"stop without its node byte", 0x000, {0x02}},
      {"enter pre-operational without its node byte", 0x000, {0x80}},
      {"reset node without its node byte", 0x000, {0x81}},
      {"reset communication without its node byte", 0x000, {0x82}},
      {"heartbeat without its state byte", 0x703, {}},
      {"expedited upload answer of 7 bytes", 0x583, {0x43, 0x18, 0x10, 4, 0xD4, 0xC3, 0xB2}},
      {"download answer of 4 bytes", 0x583, {0x60, 0x00, 0x14, 1}},
      {"PDO one byte short of its mapping", 0x205, {1, 2, 3}},
      {"PDO without data", 0x205, {}},
      {"PDO at 0x7E4 without data", 0x7E4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    r.NmtState = kNmtOperational;
    mark();
    vx::can::clearLog(kPort);
    from(node, c.cob, c.bytes);
    EXPECT_EQ(r.NmtState, kNmtOperational);
    EXPECT_TRUE(sent().empty()) << "no boot-up, no answer";
    for (const NmtErrCntrlStatus& s : net.consumers) {
      EXPECT_EQ(s.heartbeats, 0);
      EXPECT_EQ(s.bootUps, 0);
    }
    for (const SdoResponseData* d : {&net.response1, &net.response2}) {
      EXPECT_EQ(d->count, 0);
      EXPECT_TRUE(allMarked(d->data));
    }
    EXPECT_TRUE(net.events.empty());
    for (const RxPdoBufferEntry& e : net.rxBuffers) {
      EXPECT_EQ(e.newData, 0);
      EXPECT_TRUE(allMarked(e.data));
    }
  }

  // The mapping's bytes are enough, and more are welcome; the bytes past the frame read 0.
  r.NmtState = kNmtOperational;
  mark();
  from(node, 0x205, {1, 2, 3, 4});
  from(node, 0x7E4, {9, 8, 7, 6, 5, 4, 3, 2});
  ASSERT_EQ(net.events.size(), 2u);
  EXPECT_EQ(net.events[0].rpdo, 1u);
  EXPECT_EQ(net.events[1].rpdo, 3u);
  EXPECT_EQ(std::vector<std::uint8_t>(net.rxBuffers[0].data, net.rxBuffers[0].data + 8),
            (std::vector<std::uint8_t>{1, 2, 3, 4, 0, 0, 0, 0}));
  EXPECT_EQ(net.rxBuffers[2].data[7], 2);
}

}  // namespace
