// A master link over UDP with two request entries: a check-field error is retried once; an entry
// that keeps failing is held off for 20 s while the other entry keeps succeeding.
#include "tests/modbus/udp_link_rig.h"

namespace {

// Peer 0 answers RTU frames: slave 1 always well, slave 2 with a wrong CRC, the first `badFirst`
// requests to slave 3 with a wrong CRC and the rest well; the values are 10 × unit + i. Entry 0
// asks slave 2, entry 1 slave 1.
struct UdpLink : UdpLinkRig {
  int requests[4] = {};
  int badFirst = 0;

  void SetUp() override {
    UdpLinkRig::SetUp();
    slaves[0] = 2;
    slaves[1] = 1;
    for (int i = 0; i < 2; ++i) setEntry(i, 4, i, 0, 0);
  }
  UdpRigAnswer answer(int, const std::uint8_t* in, std::uint8_t* out) override {
    if (in[0] > 3) return {};
    const int unit = in[0];
    const int seen = requests[unit]++;
    const int count = in[5];
    out[0] = in[0];
    out[1] = in[1];
    out[2] = static_cast<std::uint8_t>(2 * count);
    for (int i = 0; i < count; ++i) {
      out[3 + 2 * i] = 0;
      out[4 + 2 * i] = static_cast<std::uint8_t>(10 * unit + i);
    }
    return {3 + 2 * count, 1, unit == 2 || (unit == 3 && seen < badFirst)};
  }
};

TEST_F(UdpLink, AFailingEntryIsHeldOffTwentySecondsWhileTheOtherKeepsSucceeding) {
  start();
  QMOS_SleepMillisec(3000);
  EXPECT_EQ(status[0][0], 23u);  // retried once, then failed
  EXPECT_EQ(status[1][0], 0u);
  EXPECT_EQ(requests[2], 2);
  const int good = requests[1];
  EXPECT_GT(good, 5);
  EXPECT_EQ(regs[2], 10);
  EXPECT_EQ(regs[3], 11);
  EXPECT_EQ(regs[0], 0);  // nothing of the failing entry was stored
  QMOS_SleepMillisec(15000);
  EXPECT_EQ(requests[2], 2);  // still held off
  EXPECT_GT(requests[1], good);
  QMOS_SleepMillisec(6000);
  EXPECT_EQ(requests[2], 3);  // released once, not retried, held off again
}

TEST_F(UdpLink, ACheckFieldErrorFollowedByAGoodRetryLeavesNoError) {
  slaves[0] = 3;
  badFirst = 1;
  start();
  QMOS_SleepMillisec(3000);
  EXPECT_EQ(status[0][0], 0u);
  EXPECT_EQ(regs[0], 30);
  EXPECT_GT(requests[3], 5);
}

}  // namespace
