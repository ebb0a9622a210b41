// The sheet ZN4_BI through the harness in virtual time: the instances of the sixteen channels and
// their settings, and the node input blocks' start grace. The tests write node 4's input word and
// its communication-lost flag where the unpacking and the node block put them (canopen/networkb.h),
// and the node block's ACTIVE as its supervision would.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "blocks/deviceblocks.h"
#include "canopen/networkb.h"
#include "canopen/znbin.h"
#include "data/vartables.h"
#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

constexpr int kInputNode = 3;  // node 4

std::string bin(int k) { return "ZN4_BI.BIN_" + std::string(k < 10 ? "0" : "") + std::to_string(k) + ".ZN_BIN"; }

// The range record of an integer tunable, or null.
const IntTunableRange* intRange(const std::string& sheet, const std::string& var) {
  const DbugHdrEntry* h = sheetHeader(sheet);
  if (h == nullptr) return nullptr;
  for (int r = h->first; r <= h->last; ++r)
    if (var == _dbug_var[r].name && _dbug_var[r].kind != kKindPlain && _dbug_var[r].type == kTypeInt)
      return static_cast<const IntTunableRange*>(_dbug_var[r].address);
  return nullptr;
}

struct RemoteInputNode : ::testing::Test {
  std::unique_ptr<AppHarness> app;

  void SetUp() override {
    ClearDeviceBlocks();
    ASSERT_TRUE(RegisterZnBinBlock());
    word(0);
    app = std::make_unique<AppHarness>();
  }
  void TearDown() override {
    word(0);
    *_netb_nodes[kInputNode].commLost = 0;
    ClearDeviceBlocks();
  }
  // The word as the unpacking copies it into every input's block.
  static void word(std::int32_t w) {
    for (std::int32_t* c : _netb_nodes[kInputNode].channel) *c = w;
  }
};

// Instances by the byte order of their names, each with its own tag; channel 7 takes the narrower
// ranges of its function and wizard function.
TEST_F(RemoteInputNode, TheChannelsHoldTheirNumbersAndSettings) {
  runPasses(*app, kR160, 1);
  const int order[] = {1, 10, 11, 12, 13, 14, 15, 16, 2, 3, 4, 5, 6, 7, 8, 9};
  for (int i = 0; i < 16; ++i) {
    const std::string inst = "ZN4_BI.BI_" + std::to_string(order[i]);
    const std::string ub = "_ub" + std::to_string(122 + i);
    EXPECT_EQ(instanceSheet(inst), ub) << inst;
    EXPECT_EQ(app->getText(ub + ".TAG.S_NAME"), "Contact ZN4_BI" + std::to_string(order[i]));
    EXPECT_EQ(app->getText(ub + ".USAGE.S_NAME"), "Not Used");
    EXPECT_EQ(app->getText(ub + ".BI_FUN_STRG.I_TO_STR"), "---Not Used---");
  }
  const struct {
    std::string sheet, var;
    std::int32_t lo, hi;
  } ranges[] = {{"_ub135", "FUNCT.IN", 1, 99},
                {"ZN4_BI", "WIZFUN_BI_CH7.IN", 1, 90},
                {"_ub135", "BI_FUNCTION.TUNE", 1, 110},
                {"_ub134", "FUNCT.IN", 1, 110},
                {"ZN4_BI", "WIZFUN_BI_CH6.IN", 1, 110}};
  for (const auto& r : ranges) {
    const IntTunableRange* range = intRange(r.sheet, r.var);
    ASSERT_NE(range, nullptr) << r.sheet << "." << r.var;
    EXPECT_EQ(range->minimum, r.lo) << r.sheet << "." << r.var;
    EXPECT_EQ(range->maximum, r.hi) << r.sheet << "." << r.var;
  }
}

// Word 0x8001 with the node not yet active: the inputs follow the word for the first five passes
// after the start, then read off; the node active, they follow it again, and a lost node reads off.
TEST_F(RemoteInputNode, ANodeNotActiveIsForgivenForFivePassesOnly) {
  word(0x8001);
  for (int pass = 1; pass <= 7; ++pass) {
    runPasses(*app, kR20, 1);
    EXPECT_EQ(app->getBool(bin(1)), pass <= 5) << "pass " << pass;
    EXPECT_EQ(app->getBool(bin(16)), pass <= 5) << "pass " << pass;
    EXPECT_FALSE(app->getBool(bin(2))) << "pass " << pass;
  }
  app->setBool("CNFG_CAN2.ZN_NODE4_BI.ACTIVE", true);
  runPasses(*app, kR20, 1);
  EXPECT_TRUE(app->getBool(bin(1)));
  EXPECT_TRUE(app->getBool(bin(16)));
  *_netb_nodes[kInputNode].commLost = 1;
  runPasses(*app, kR20, 1);
  EXPECT_FALSE(app->getBool(bin(1)));
  EXPECT_FALSE(app->getBool(bin(16)));
}

}  // namespace
