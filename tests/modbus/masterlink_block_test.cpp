// The pass of a master link block on its own: the link's status and poll count as the link task
// leaves them, the decode of the registers, the defaults and the image rewritten from them while
// the link has failed, and the error latches. No task runs: the block starts no link here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

#include "blocks/deviceblocks.h"
#include "blocks/families.h"
#include "blocks/masterlinkfields.h"
#include "modbus/MODMSTR.h"
#include "modbus/masterlinkblock.h"

namespace {

using namespace masterlink;

// TCP_LINK's place in the device family, where the step trampolines look up its code.
int linkTypeIndex() {
  const std::span<const BlockTypeDef> family = deviceTypes();
  for (std::size_t i = 0; i < family.size(); ++i)
    if (std::string_view(family[i].name) == "TCP_LINK") return static_cast<int>(i);
  return -1;
}
constexpr int kRegisters = 4;
constexpr int kInstanceUnderTest = 3;

// One block's fields as plain words, every optional field wired.
struct LinkRecord {
  std::vector<std::int32_t> words =
      std::vector<std::int32_t>(static_cast<std::size_t>(frameSize(*findBlockType("TCP_LINK"), kRegisters)), 0);
  std::vector<void*> fields;
  LinkRecord() {
    for (auto& w : words) fields.push_back(&w);
    word(kTimeout) = 2.0f;
    word(kInstance) = kInstanceUnderTest;
    word(kCycleMs) = 80;
    for (int k = 1; k <= kRegisters; ++k) scale(k) = 1.0f;
    ModbusLooper[kInstanceUnderTest] = 0;
    EXPECT_TRUE(RegisterMasterLinkBlocks());
  }
  BlockFrame frame() const { return BlockFrame{fields.data(), kRegisters, 0.08f}; }
  template <FieldHandle H>
  typename H::Value& word(H h) const {
    return frame()[h];
  }
  float& value(int k) const { return frame().at(kValue, k - 1); }
  float& scale(int k) const { return frame().at(kScale, k - 1); }
  float& fallback(int k) const { return frame().at(kDefault, k - 1); }
  void unscaled(int k) { fields[static_cast<std::size_t>(kScale.memberIndex(k - 1))] = nullptr; }
  void pass() { deviceblocks::runStep(linkTypeIndex(), frame()); }
};

// The image is written here as the link writes it while it has failed: from the defaults.
TEST(MasterLinkBlock, DecodesSignedRegistersTimesTheirScale) {
  LinkRecord l;
  l.scale(2) = 0.01f;
  l.fallback(2) = -1.0f;  // rewritten as -100: 0xFF9C
  l.unscaled(3);
  l.fallback(3) = 7.0f;  // unscaled: the register is 0 whatever the default
  l.word(kInhibit) = 1;
  l.pass();
  EXPECT_EQ(l.value(2), -1.0f);
  EXPECT_EQ(l.value(3), 7.0f);
  l.word(kInhibit) = 0;
  l.pass();  // decoded from the rewritten image
  EXPECT_FLOAT_EQ(l.value(2), -1.0f);
  EXPECT_EQ(l.value(3), 0.0f);
  EXPECT_EQ(l.word(kLinkError), 0);
  EXPECT_EQ(l.word(kLinkError2), 1);
}

// A scale of 0 (the power scale before the peer has sent its code) turns the default into 0/0 or
// an infinity: the conversion saturates, so the register is 0 or 0xFFFF and decodes as 0 or -0.
TEST(MasterLinkBlock, ADefaultOverAZeroScaleRewritesAWholeNumber) {
  const struct {
    float fallback;
    float decoded;
  } cases[] = {{0.0f, 0.0f}, {1500.0f, -1.0f}, {-1500.0f, 0.0f},
               {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fallback);
    LinkRecord l;
    l.scale(1) = 0.0f;
    l.fallback(1) = c.fallback;
    l.word(kInhibit) = 1;
    l.pass();
    l.word(kInhibit) = 0;
    l.scale(1) = 1.0f;
    l.pass();
    EXPECT_EQ(l.value(1), c.decoded);
  }
}

// The stall watch: a poll count that stands still for more than twice the time-out (0.04 a pass)
// fails the link; the next pass takes the defaults; a poll that comes restarts the watch.
TEST(MasterLinkBlock, AStalledPollCountFailsTheLinkAndAPollRecoversIt) {
  LinkRecord l;
  l.unscaled(1);          // rewritten as 0 while the link has failed
  l.word(kInhibit) = 1;  // an image of zeros to start from
  l.pass();
  l.word(kInhibit) = 0;
  l.word(kStall) = 0.0f;
  l.fallback(1) = 5.0f;
  int passes = 0;
  while (l.word(kLinkError) == 0 && passes < 200) {
    l.pass();
    ++passes;
  }
  float stall = 0.0f;
  int expected = 0;
  while (!(2.0f * 2.0f < stall)) {
    stall += 0.04f;
    ++expected;
  }
  EXPECT_EQ(passes, expected);
  EXPECT_EQ(l.value(1), 0.0f);  // the failing pass still decoded
  l.pass();
  EXPECT_EQ(l.value(1), 5.0f);
  ++ModbusLooper[kInstanceUnderTest];
  l.pass();
  EXPECT_EQ(l.word(kLinkError), 0);
  EXPECT_EQ(l.value(1), 5.0f);  // decoding resumes in the next pass
  l.pass();
  EXPECT_EQ(l.value(1), 0.0f);
}

TEST(MasterLinkBlock, TheTimeOutWordIsTheTruncatedMillisecondsAndNaNGivesTheLowestValue) {
  LinkRecord l;
  l.word(kTimeout) = 2.5009f;
  l.pass();
  EXPECT_EQ(l.word(kTimeoutMs), 2500);
  l.word(kTimeout) = std::numeric_limits<float>::quiet_NaN();
  l.pass();
  EXPECT_EQ(l.word(kTimeoutMs), std::numeric_limits<std::int32_t>::min());
}

}  // namespace
