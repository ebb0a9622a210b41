// A master link over UDP and the replies it must not take for its request's: one that came twice
// or late, and one from a sender other than the entry's peer; and writes that go to their own
// entry's peer.
#include <string>

#include "tests/modbus/udp_link_rig.h"

namespace {

constexpr std::uint16_t kUdpMasterUnread = 0xDEAD;

// Peers answering code 4 with the values start + i + 1 and codes 6 and 16 with their echo; peer 0
// can answer each request twice, its first one late, or nothing. Entries 0 and 1 read addresses 0..1 and
// 100..101 of peer 0.
struct UdpMasterReplies : UdpLinkRig {
  int requests[2] = {}, writes[2] = {};
  int copies = 1;
  bool silent = false;
  std::uint32_t lateFirstMs = 0;

  void SetUp() override {
    UdpLinkRig::SetUp();
    std::fill(std::begin(regs), std::end(regs), kUdpMasterUnread);
    for (int i = 0; i < 2; ++i) setEntry(i, 4, 0, 100 * i, 0);
  }
  UdpRigAnswer answer(int peer, const std::uint8_t* in, std::uint8_t* out) override {
    const int seen = requests[peer]++;
    if (peer == 0 && seen == 0 && lateFirstMs > 0) QMOS_SleepMillisec(lateFirstMs);
    if (peer == 0 && silent) return {};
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

// The link's port takes datagrams from anyone: one from another port of the peer's host, or from
// another host at the peer's port, is no reply of the peer's, however well formed. Peer 0 never
// answers; the stray sender takes peer 1's place.
struct UdpMasterStraySender {
  const char* name;
  const char* address;
  bool peersPort;
};
struct UdpMasterStrayReplies : UdpMasterReplies, ::testing::WithParamInterface<UdpMasterStraySender> {};

TEST_P(UdpMasterStrayReplies, AreNotTaken) {
  silent = true;
  table[1] = table[2];
  peers[1].close();
  ASSERT_TRUE(peers[1].open(GetParam().address, GetParam().peersPort ? serverPorts[0] : 0));
  const int linkPort = boundPort(static_cast<SockPortRecord*>(*devtab[kUdpRigDevice].pram)->socket);
  start();
  std::uint8_t stray[9] = {1, 4, 4, 0xBE, 0xEF, 0xBE, 0xEF};
  const std::uint16_t crc = mod_crc16(stray, 7);
  stray[7] = static_cast<std::uint8_t>(crc & 0xff);
  stray[8] = static_cast<std::uint8_t>(crc >> 8);
  const sockaddr_in to = loopback(linkPort);
  for (int ms = 0; ms < 4000; ms += 20) {
    vx::sendto(peers[1].fd, stray, sizeof stray, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    QMOS_SleepMillisec(20);
  }
  EXPECT_GE(requests[0], 2);
  EXPECT_EQ(regs[0], kUdpMasterUnread);
  // 22 until the retry fails too, then 23.
  EXPECT_TRUE(status[0][0] == kModOtherAddress || status[0][0] == kModTimeout) << status[0][0];
}

INSTANTIATE_TEST_SUITE_P(Senders, UdpMasterStrayReplies,
                         ::testing::Values(UdpMasterStraySender{"AnotherPort", "127.0.0.1", false},
                                           UdpMasterStraySender{"AnotherHost", "127.0.0.2", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A write entry goes to its own peer, as the first entry of the link too: not to wherever the last
// read entry sent, nor nowhere.
TEST_F(UdpMasterReplies, AWriteEntryGoesToItsOwnPeer) {
  setEntry(0, 16, 1, 10, 1);
  setEntry(1, 4, 0, 100, 0);
  start();
  QMOS_SleepMillisec(3000);
  EXPECT_GT(writes[1], 10);
  EXPECT_EQ(writes[0], 0);
  EXPECT_EQ(status[0][0], 0u);
  EXPECT_EQ(status[1][0], 0u);
  EXPECT_EQ(regs[2], 101);
}

}  // namespace
