// A master link over UDP and the replies it must not take for its request's: one that came twice
// or late.
#include <string>

#include "tests/modbus/udp_link_rig.h"

namespace {

constexpr std::uint16_t kUdpMasterUnread = 0xDEAD;

// Peers answering code 4 with the values start + i + 1 and codes 6 and 16 with their echo; peer 0
// can answer each request twice, or its first one late. Entries 0 and 1 read addresses 0..1 and
// 100..101 of peer 0.
struct UdpMasterReplies : UdpLinkRig {
  int requests[2] = {}, writes[2] = {};
  int copies = 1;
  std::uint32_t lateFirstMs = 0;

  void SetUp() override {
    UdpLinkRig::SetUp();
    std::fill(std::begin(regs), std::end(regs), kUdpMasterUnread);
    for (int i = 0; i < 2; ++i) setEntry(i, 4, 0, 100 * i, 0);
  }
  UdpRigAnswer answer(int peer, const std::uint8_t* in, std::uint8_t* out) override {
    const int seen = requests[peer]++;
    if (peer == 0 && seen == 0 && lateFirstMs > 0) QMOS_SleepMillisec(lateFirstMs);
    const int copiesSent = peer == 0 ? copies : 1;
    if (in[1] == 6 || in[1] == 16) {
      ++writes[peer];
      std::copy(in, in + 6, out);
      return {6, copiesSent};
    }
    const int start = in[2] << 8 | in[3], count = in[5];
    std::copy(in, in + 2, out);
    out[2] = static_cast<std::uint8_t>(2 * count);
    for (int i = 0; i < count; ++i) {
      out[3 + 2 * i] = static_cast<std::uint8_t>((start + i + 1) >> 8);
      out[4 + 2 * i] = static_cast<std::uint8_t>(start + i + 1);
    }
    return {3 + 2 * count, copiesSent};
  }
  // Whether a register held, at any 10 ms, a value of another's: a reply taken for the wrong request.
  bool registersShiftedWithin(int ms) {
    const std::uint16_t own[4] = {1, 2, 101, 102};
    bool shifted = false;
    for (int waited = 0; waited < ms; waited += 10) {
      QMOS_SleepMillisec(10);
      for (int i = 0; i < 4; ++i) shifted = shifted || (regs[i] != kUdpMasterUnread && regs[i] != own[i]);
    }
    return shifted;
  }
};

// A reply carries nothing that tells which request it answers: a copy, or a reply that came after
// its time-out, taken for the next request's put each entry's values into the other's, for good
// and with no error shown.
struct UdpMasterRepeatedReply {
  const char* name;
  int copies;
  std::uint32_t lateFirstMs;
};
struct UdpMasterRepeatedReplies : UdpMasterReplies, ::testing::WithParamInterface<UdpMasterRepeatedReply> {};

TEST_P(UdpMasterRepeatedReplies, AreTakenForNoLaterRequest) {
  copies = GetParam().copies;
  lateFirstMs = GetParam().lateFirstMs;
  start();
  QMOS_SleepMillisec(2000);  // the link's settling
  EXPECT_FALSE(registersShiftedWithin(2000));
  EXPECT_EQ(regs[0], 1);
  EXPECT_EQ(regs[3], 102);
  EXPECT_EQ(status[0][0], 0u);
  EXPECT_EQ(status[1][0], 0u);
  EXPECT_GT(requests[0], 10);
}

INSTANTIATE_TEST_SUITE_P(Replies, UdpMasterRepeatedReplies,
                         ::testing::Values(UdpMasterRepeatedReply{"Twice", 2, 0},
                                           UdpMasterRepeatedReply{"LateFirst", 1, 300}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
