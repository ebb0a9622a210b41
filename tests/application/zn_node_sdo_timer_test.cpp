// The SDO timer of a remote node on network B counts on every 20 ms pass while the node is asked
// nothing (network B closed, the node out of service); a node left so for weeks keeps its time-out.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "blocks/deviceblocks.h"
#include "canopen/znnode.h"
#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

struct ZnNodeSdoTimer : ::testing::Test {
  std::unique_ptr<AppHarness> app;
  void SetUp() override {
    ClearDeviceBlocks();
    ASSERT_TRUE(RegisterZnNodeBlock());
    ASSERT_EQ(BindZnNodeWords(), 0);  // as the controller's start does, before the blocks start
    app = std::make_unique<AppHarness>();
  }
  // The records back on private words, for the tests that run the nodes as nothing.
  void TearDown() override {
    app.reset();
    ClearDeviceBlocks();
    ResetZnNodes();
  }
};

TEST_F(ZnNodeSdoTimer, ANodeAskedNothingForWeeksKeepsItsTimeOut) {
  runPasses(*app, kR20, 2);
  std::int32_t* timer = CO_ZN_PLUS_CNFG_CAN2_ZN_NODE1_AIO_2097.SdoTimer;
  ASSERT_NE(timer, nullptr);
  const std::int32_t before = *timer;
  runPasses(*app, kR20, 1);
  ASSERT_EQ(*timer, before + 20) << "counting, no request outstanding";
  *timer = 0x7FFFFFFF - 30;  // 24.9 days of passes
  runPasses(*app, kR20, 3);
  EXPECT_GT(*timer, 0x7FFFFFFF - 30);
}

}  // namespace
