/*
 * Drives a P_STAT block pass by pass against a faked frame counter and checks its alarm, error and
 * backup outputs. The counter is installed as the block's count source, so each pass sets the
 * count, the master flag and the reset before the run and reads the flags after it. The source and
 * VmeMasterController are global, so they are put back at the end.
 */
#include <cstdint>
#include <vector>

#include "blocks/portstatus.h"
#include "executive/runwords.h"
#include "tests/blocks/blocktest.h"

namespace {

std::uint16_t frames[3] = {};
// Last port the block asked for; -1 means the source was never called.
std::int32_t portsAsked = -1;

std::uint16_t countOf(std::int32_t port) {
  portsAsked = port;
  // A port outside 0 to 2 counts as 0 instead of reading past the array.
  return port >= 0 && port < 3 ? frames[port] : 0;
}

struct Pass {
  std::uint32_t master;
  std::uint16_t count;
  BoolWord rst;
  BoolWord alarm, error;  // expected after the pass
};

// At 20 ms: A_TIMEOUT 40 and E_TIMEOUT 80, two and four silent passes.
TEST(PortStatus, SilenceRaisesTheAlarmThenTheErrorUntilAReset) {
  const struct {
    const char* what;
    std::vector<Pass> passes;
  } cases[] = {
      {"frames keep both clear", {{1, 1, 0, 0, 0}, {1, 2, 0, 0, 0}, {1, 3, 0, 0, 0}, {1, 4, 0, 0, 0}}},
      {"silence: alarm after 40 ms, error after 80 ms, both kept when frames return",
       {{1, 1, 0, 0, 0}, {1, 1, 0, 0, 0}, {1, 1, 0, 1, 0}, {1, 1, 0, 1, 0}, {1, 1, 0, 1, 1}, {1, 2, 0, 1, 1}}},
      {"a reset clears the flags; the silence times restart with the next frame",
       {{1, 1, 0, 0, 0}, {1, 1, 0, 0, 0}, {1, 1, 0, 1, 0}, {1, 2, 1, 0, 0}, {1, 2, 0, 0, 0}, {1, 2, 0, 1, 0}}},
      {"a reset during silence past the time-out clears for this pass only",
       {{1, 1, 0, 0, 0}, {1, 1, 0, 0, 0}, {1, 1, 0, 1, 0}, {1, 1, 1, 1, 0}}},
      {"a controller not in charge counts no silence",
       {{0, 1, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 1, 0, 0, 0}, {1, 1, 0, 0, 0}}},
      {"the count is remembered when not in charge", {{0, 5, 0, 0, 0}, {1, 6, 0, 0, 0}, {1, 7, 0, 0, 0}}},
  };
  const std::uint32_t savedMaster = VmeMasterController;
  setPortFrameCountSource(countOf);
  for (const auto& c : cases) {
    // Fresh variables and a fresh block per case, so flags kept from one case cannot leak into the
    // next.
    BoolWord alarm = 0, error = 0, backup = 0, rst = 0;
    std::int32_t alarmTimeout = 40, errorTimeout = 80, port = 2;
    TestBlock block("P_STAT");
    block.bind("LNK_ALM", alarm).bind("LNK_ERR", error).bind("BKUP_ERR", backup).bind("A_TIMEOUT", alarmTimeout);
    block.bind("E_TIMEOUT", errorTimeout).bind("PORT", port).bind("RST", rst);
    int n = 0;
    for (const Pass& p : c.passes) {
      VmeMasterController = p.master;
      // Only port 2 moves: a block reading another port would see a constant 0 and take it for
      // silence.
      frames[2] = p.count;
      rst = p.rst;
      block.run(0.02f);
      EXPECT_EQ(alarm, p.alarm) << c.what << ", pass " << n;
      EXPECT_EQ(error, p.error) << c.what << ", pass " << n;
      // Starts at 0, so the block itself must have written the 1.
      EXPECT_EQ(backup, 1) << c.what << ", pass " << n;
      ++n;
    }
  }
  EXPECT_EQ(portsAsked, 2);
  // Left installed, countOf would answer the next test's port 0 with 0, and that test would pass
  // without trying the missing source.
  setPortFrameCountSource(nullptr);
  VmeMasterController = savedMaster;
}

// Without a CAN layer the count is 0: a time-out of 0 raises the alarm in the first pass in charge.
TEST(PortStatus, WithoutACountSourceTheCountIsZero) {
  const std::uint32_t savedMaster = VmeMasterController;
  VmeMasterController = 1;
  BoolWord alarm = 0, error = 0, backup = 0;
  std::int32_t alarmTimeout = 0, errorTimeout = 3000, port = 0;
  TestBlock block("P_STAT");
  block.bind("LNK_ALM", alarm).bind("LNK_ERR", error).bind("BKUP_ERR", backup).bind("A_TIMEOUT", alarmTimeout);
  // One pass is 10 ms of silence: past the alarm time of 0, far short of the 3000 for the error.
  block.bind("E_TIMEOUT", errorTimeout).bind("PORT", port).run(0.01f);
  EXPECT_EQ(alarm, 1);
  EXPECT_EQ(error, 0);
  VmeMasterController = savedMaster;
}

}  // namespace
