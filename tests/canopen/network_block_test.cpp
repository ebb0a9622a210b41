// The CANopen network block's pass on a record set by hand: the bus load from the record's 16-bit
// counters, the indicators by NMT state and error level, and the report of a network that is not
// running.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <tuple>
#include <utility>
#include <vector>

#include "blocks/networkfields.h"
#include "canopen/canopen.h"
#include "canopen/canopen_networks.h"
#include "canopen/network_block.h"
#include "executive/runwords.h"

// Inside the block's own namespace rather than with a using-directive, which would reach the
// test files compiled after this one in the same unit.
namespace networkblock {
namespace {

// One block's words, wired as network A's: port 0, a 10 ms pass, no NODE_OP trigger.
struct Block {
  std::int32_t word[std::size(kFields)] = {};
  float load = 0.0f;
  void* field[std::size(kFields)] = {};
  Block() {
    for (std::size_t k = 0; k < std::size(kFields); ++k) field[k] = &word[k];
    field[kCanLoad.frameIndex(0)] = &load;
    field[kNodeOp.frameIndex(0)] = nullptr;
    (*this)[kInUse] = (*this)[kOpened] = 1;
  }
  template <ValueType V>
  std::int32_t& operator[](Field<V> h) {
    return word[h.frameIndex(0)];
  }
  void pass() { step(BlockFrame{field, 0, 0.01f}); }
};

struct NetworkBlock : ::testing::Test {
  void SetUp() override {
    // Nothing leaves the controller: the NMT calls of the pass are refused by the driver.
    master = VmeMasterController;
    VmeMasterController = 0;
    CanOpenInit(COImagesApp, 3);  // the stack finds the port's record among the three
    r = CanOpenImage{};
    r.ControllerId = 0;
    r.Open = 1;
    r.BaudRate = 250;
    r.NmtState = kNmtOperational;
  }
  void TearDown() override {
    r = CanOpenImage{};
    VmeMasterController = master;
  }
  std::uint32_t master = 0;
  CanOpenImage& r = COImagesApp[0];
  Block b;
};

// Frames cost 51 bits and data bytes 8; the counters wrap from 65535 to 0 between two passes.
TEST_F(NetworkBlock, BusLoadCountsAcrossTheCountersWrap) {
  const struct {
    std::uint16_t irqBefore, irqAfter, bytesBefore, bytesAfter;
    float load;
  } cases[] = {
      {65530, 4, 100, 100, 20.4f},   // 10 frames: 510 bits of the 2500 a 10 ms pass holds at 250 kbit/s
      {100, 120, 65500, 124, 92.0f},  // 20 frames and 160 bytes
      {7, 7, 9, 9, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.irqBefore);
    r.NumIrq = c.irqBefore;
    r.NumBytes = c.bytesBefore;
    b.load = 0.0f;
    b.pass();
    b.load = 50.0f;
    r.NumIrq = c.irqAfter;
    r.NumBytes = c.bytesAfter;
    b.pass();
    EXPECT_NEAR(b.load, 0.1f * c.load + 0.9f * 50.0f, 1e-3f) << "a tenth of the way to the pass's load";
  }
  // A bit rate of 0 gives no finite load: 0.
  r.BaudRate = 0;
  r.NumIrq = static_cast<std::uint16_t>(r.NumIrq + 3);
  b.pass();
  EXPECT_EQ(b.load, 0.0f);
}

TEST_F(NetworkBlock, IndicatorsFollowTheStateInACycleOf120Passes) {
  const auto greenPasses = [&](std::uint8_t state, std::uint8_t txStatus) {
    r.NmtState = state;
    r.TxStatusFlags = txStatus;
    b[kLedCount] = 0;
    std::vector<int> green, red;
    for (int k = 0; k < 240; ++k) {
      b.pass();
      if (b[kGreen] == 1) green.push_back(k % 120);
      if (b[kRed] == 1) red.push_back(k % 120);
    }
    return std::make_pair(green, red);
  };
  const auto range = [](std::initializer_list<std::pair<int, int>> spans) {
    std::vector<int> out;
    for (int repeat = 0; repeat < 2; ++repeat)
      for (const auto& [from, to] : spans)
        for (int k = from; k <= to; ++k) out.push_back(k);
    return out;
  };
  // Operational: green on; a warning flashes red in the last 200 ms of each cycle.
  auto [green, red] = greenPasses(kNmtOperational, 1);
  EXPECT_EQ(green.size(), 240u);
  EXPECT_EQ(red, range({{100, 119}}));
  EXPECT_EQ(b[kTxWarn], 1);
  EXPECT_EQ(b[kTxErr], 0);
  // Pre-operational: 200 ms on, 200 ms off.
  std::tie(green, red) = greenPasses(kNmtPreOperational, 0);
  EXPECT_EQ(green, range({{0, 19}, {40, 59}, {80, 99}}));
  EXPECT_TRUE(red.empty());
  // Stopped: one 200 ms flash per cycle.
  std::tie(green, red) = greenPasses(kNmtStopped, 2);
  EXPECT_EQ(green, range({{0, 19}}));
  EXPECT_EQ(red, range({{100, 119}}));
  EXPECT_EQ(b[kTxErr], 1);
  // Bus-off: red steady, green off.
  r.BusOff = 1;
  std::tie(green, red) = greenPasses(kNmtOperational, 3);
  EXPECT_TRUE(green.empty());
  EXPECT_EQ(red.size(), 240u);
  // Any other state keeps what they showed.
  r.BusOff = 0;
  b[kGreen] = 1;
  b[kRed] = 0;
  std::tie(green, red) = greenPasses(99, 2);
  EXPECT_EQ(green.size(), 240u);
  EXPECT_TRUE(red.empty());
}

TEST_F(NetworkBlock, ANetworkNotRunningReportsClosedAndKeepsItsCounts) {
  r.Errors = 7;
  r.BusOff = 0;
  b.pass();
  EXPECT_EQ(b[kRxTxErrs], 7);
  EXPECT_EQ(b[kNmtStatus], kNmtOperational);
  const struct {
    const char* what;
    bool inUse, opened, recordOpen;
  } cases[] = {
      {"not prepared", false, true, true},
      {"not opened by the supervision", true, false, true},
      {"the open failed", true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    b[kInUse] = c.inUse;
    b[kOpened] = c.opened;
    r.Open = c.recordOpen;
    b[kGreen] = b[kRed] = 1;
    b.load = 3.0f;
    const std::int32_t ledCount = b[kLedCount], lastIrq = b[kLastIrq];
    b.pass();
    EXPECT_EQ(b[kState], -1);
    EXPECT_EQ(b[kNmtStatus], -1);
    EXPECT_EQ(b[kBusOff], 1);
    EXPECT_EQ(b[kRxTxErrs], 0);
    EXPECT_EQ(b[kGreen] + b[kRed], 0);
    EXPECT_EQ(b.load, 3.0f);
    EXPECT_EQ(b[kLedCount], ledCount);
    EXPECT_EQ(b[kLastIrq], lastIrq);
  }
}

}  // namespace
}  // namespace networkblock
