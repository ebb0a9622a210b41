// The blocks that decode the CAN nodes' messages, each stepped alone on its own words, with
// settings beyond what the diagram gives them, as a changed diagram or a block used elsewhere
// could: a byte position at the top of its type, and an output window no node could drive.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string_view>

#include "blocks/deviceblocks.h"
#include "blocks/devicefields.h"
#include "canopen/canopen_networks.h"
#include "canopen/network_block_words.h"
#include "canopen/networkb.h"
#include "canopen/remoteanalog.h"
#include "canopen/rx4pdo.h"
#include "canopen/rxcpdo.h"
#include "data/iolock.h"
#include "image/emulator.h"
#include "tests/blocks/blocktest.h"

namespace {

constexpr std::int32_t kTop = std::numeric_limits<std::int32_t>::max();

struct NodeFields : ::testing::Test {
  vx::Emulator emu;
  void SetUp() override {
    ASSERT_TRUE(RegisterRx4PdoBlocks());
    ASSERT_TRUE(RegisterRxcPdoBlocks());
    ASSERT_TRUE(RegisterRemoteAnalogBlocks());
    BindCanNetworkBlockWords();
    *CanNetworkBlock.networkAEnable = 1;
    *CanNetworkBlock.inUse[0] = 1;
    *CanNetworkBlock.inUse[2] = 1;
    RxPdoBufferA[0] = RxPdoBufferEntry{1, {1, 2, 3, 4, 5, 6, 7, 8}};
    RxPdoBufferC[0] = RxPdoBufferEntry{1, {1, 2, 3, 4, 5, 6, 7, 8}};
  }
  void TearDown() override {
    *CanNetworkBlock.networkAEnable = 0;
    *CanNetworkBlock.inUse[0] = 0;
    *CanNetworkBlock.inUse[2] = 0;
    RxPdoBufferA[0] = RxPdoBufferEntry{};
    RxPdoBufferC[0] = RxPdoBufferEntry{};
    ClearDeviceBlocks();
  }
};

// A field whose last byte is the frame's last decodes; one whose last byte lies past the frame
// decodes nothing, up to the top of its type, where adding the field's width would wrap.
TEST_F(NodeFields, AFieldDecodesOnlyWhenItsLastByteIsInTheFrame) {
  struct Case {
    const char* type;
    std::int32_t byte, width;
    bool decodes;
  };
  for (const Case& c :
       {Case{"RX_PDO_OBJ", 6, 16, true}, Case{"RXC_PDO_OBJ", 4, 32, true}, Case{"RXC_PDO_OBJ", 7, 8, true},
        Case{"RX_PDO_OBJ", kTop, 16, false}, Case{"RX_PDO_OBJ", 7, 16, false}, Case{"RXC_PDO_OBJ", kTop, 32, false},
        Case{"RXC_PDO_OBJ", kTop - 1, 16, false}, Case{"RXC_PDO_OBJ", 5, 32, false}}) {
    const bool network4 = std::string_view(c.type) == "RX_PDO_OBJ";
    std::int32_t out = -7, notSup = 0, error = 0, fallback = 0, entry = 0, byte = c.byte, width = c.width, fresh = 1,
                 timedOut = 0, enable = 1;
    TestBlock b(c.type);
    b.bind("IOUT", out).bind("NOT_SUP", notSup).bind("ERROR", error).bind("ENTRY", entry).bind("BYTE", byte);
    b.bind("WIDTH", width).bind("NEW", fresh).bind("MSG_TO", timedOut).bind("ENABLE", enable);
    if (!network4) b.bind("DEF_IOUT", fallback);
    b.run();
    EXPECT_EQ(out != -7, c.decodes) << c.type << " byte " << c.byte << " width " << c.width;
  }
}

// A window past any current a node takes commands the largest word, not a wrapped one.
TEST_F(NodeFields, AnOutputWindowBeyondTheWordSaturatesIt) {
  _SYS_INFO_C_PWD = 0;
  float display = 0, minCur = 1e20f, maxCur = 1e20f, readback = 0, in = 12, gain = 1, offset = 0;
  std::int32_t fault = 0, shutdown = 0, node = 1, chan = 1, active = 1, nodeFault = 0, word = 0;
  TestBlock b("ZN_AO");
  b.bind("DISPLAY", display).bind("SD", shutdown).bind("MIN_CUR", minCur).bind("MAX_CUR", maxCur);
  b.bind("RDBK_MA", readback).bind("FAULT", fault).bind("NODE", node).bind("CHAN", chan).bind("IN", in);
  b.bind("GAIN", gain).bind("OFFSET", offset).bind("ACTIVE", active).bind("NODE_FLT", nodeFault);
  b.bind(kZnOutputWord, word);
  b.run(0.02f);
  EXPECT_EQ(word, kTop);
}

}  // namespace
