// The TCP transport: headers and channel errors, messages split and bunched, the eight slots, the
// idle limit and the share of a pass each connection gets.
#include <sys/ioctl.h>

#include <cstring>

#include "data/byteorder.h"
#include "image/pmlog.h"
#include "tests/service/rig.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using rig::Controller;

class Tcp : public ::testing::Test {
 protected:
  Controller c;
};

TEST_F(Tcp, HeadersAreCheckedBeforeAnythingIsServed) {
  const struct {
    const char* what;
    Bytes sent;
    Bytes reply;
  } cases[] = {
      {"a service request before the connect", {0x01, 0x00, 0x01, 0x00}, {0xE1, 0x00, 0x00}},
      {"a connect request without payload", {0x00, 0x00, 0x00}, {0xD0, 0x00, 0x00}},
      {"an unknown channel", {0x02, 0x00, 0x01}, {0xF2, 0x00, 0x00}},
      {"a request longer than the input", {0x01, 0x04, 0x01}, {0xD1, 0x00, 0x00}},
      {"the connect request", {0x00, 0x00, 0x02, 0xAB, 0xCD}, {0x00, 0x00, 0x04, 0x04, 0x00, 0x10, 0x00}},
      {"a second connect request", {0x00, 0x00, 0x01, 0x00}, {0xE0, 0x00, 0x00}},
      {"a ping", {0x01, 0x00, 0x01, 0x00}, {0x01, 0x00, 0x01, 0x00}},
  };
  rig::VxLink link(c.port());
  for (const auto& k : cases) {
    ASSERT_TRUE(link.sendBytes(k.sent)) << k.what;
    EXPECT_EQ(link.receiveBytes(k.reply.size()), k.reply) << k.what;
  }
  // After a length error the bytes that follow are a new header.
  ASSERT_TRUE(link.sendBytes({0x01, 0xFF, 0xFF, 0x01, 0x00, 0x01, 0x00}));
  EXPECT_EQ(link.receiveBytes(7), (Bytes{0xD1, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00}));
}

TEST_F(Tcp, AMessageIsServedOnlyOnceItIsCompleteAndBunchedOnesInOrder) {
  auto t = c.tool();
  const std::uint32_t count = Controller::handle("SVC.COUNT.IN");
  ASSERT_TRUE(t->link.sendBytes({0x01, 0x00, 0x05, 0x23, static_cast<std::uint8_t>(count >> 24)}));
  QMOS_SleepMillisec(100);  // ten passes
  EXPECT_EQ(t->link.waiting(), 0);
  ASSERT_TRUE(t->link.sendBytes({static_cast<std::uint8_t>(count >> 16), static_cast<std::uint8_t>(count >> 8),
                                 static_cast<std::uint8_t>(count)}));
  EXPECT_EQ(t->link.receiveBytes(8), (Bytes{0x01, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x05}));
  ASSERT_TRUE(t->link.sendBytes({0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x12, 0x01, 0x00, 0x01, 0x77}));
  EXPECT_EQ(t->link.receiveBytes(13),
            (Bytes{0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x01, 0x00, 0x01, 0xFF}));
}

// A message read but not served leaves no more behind than a served one: a login sent before the
// connect or on the connect channel keeps no password in the request buffer.
TEST_F(Tcp, AMessageReadButNotServedLeavesNothingInTheBuffer) {
  Bytes login{0x61};
  for (const char* text : {"service", "s3rvice"}) login.insert(login.end(), text, text + std::strlen(text) + 1);
  const struct {
    const char* what;
    std::uint8_t channel;
    bool connectFirst;
    Bytes reply;
  } cases[] = {
      {"on the service channel before the connect", 0x01, false, {0xE1, 0x00, 0x00}},
      {"on the connect channel of a connected link", 0x00, true, {0xE0, 0x00, 0x00}},
      {"as the payload of the connect request", 0x00, false, {0x00, 0x00, 0x04, 0x04, 0x00, 0x10, 0x00}},
  };
  for (const auto& k : cases) {
    rig::VxLink link(c.port());
    if (k.connectFirst) {
      ASSERT_TRUE(link.sendBytes({0x00, 0x00, 0x01, 0x00}));
      ASSERT_EQ(link.receiveBytes(7).size(), 7u);
    }
    std::memset(TheTcpBuffers.input, 0, sizeof TheTcpBuffers.input);
    Bytes message{k.channel, 0x00, static_cast<std::uint8_t>(login.size())};
    message.insert(message.end(), login.begin(), login.end());
    ASSERT_TRUE(link.sendBytes(message)) << k.what;
    EXPECT_EQ(link.receiveBytes(k.reply.size()), k.reply) << k.what;
    QMOS_SleepMillisec(20);  // the pass that answered is over
    const std::string kept(reinterpret_cast<const char*>(TheTcpBuffers.input), sizeof TheTcpBuffers.input);
    EXPECT_EQ(kept.find("s3rvice"), std::string::npos) << k.what;
  }
}

TEST_F(Tcp, AConnectionThatNeverPausesLeavesTheOthersTheirTurn) {
  auto busy = c.tool();
  auto other = c.tool();
  AllRgExecutedwMMM = 0;  // the service task serves nothing; the test runs the passes
  Bytes burst;
  for (int i = 0; i < 12; ++i) burst.insert(burst.end(), {0x01, 0x00, 0x01, 0x00});
  ASSERT_TRUE(busy->link.sendBytes(burst));
  ASSERT_TRUE(other->link.sendBytes({0x01, 0x00, 0x01, 0x00}));
  TcpZqSlave();
  EXPECT_EQ(other->link.receiveBytes(4), (Bytes{0x01, 0x00, 0x01, 0x00}));
  EXPECT_EQ(busy->link.receiveBytes(4 * kZqTcpRequestsPerPass).size(), 4u * kZqTcpRequestsPerPass);
  // The rest of the burst waits on the controller's side for the next passes.
  int unread = 0;
  ::ioctl(ZQTcpPorts[0].socket, FIONREAD, &unread);
  EXPECT_EQ(unread, 4 * (12 - kZqTcpRequestsPerPass));
  TcpZqSlave();
  TcpZqSlave();
  EXPECT_EQ(busy->link.receiveBytes(4 * (12 - kZqTcpRequestsPerPass)).size(), 4u * (12 - kZqTcpRequestsPerPass));
  AllRgExecutedwMMM = 1;
}

TEST_F(Tcp, ANinthConnectionIsResetAndTheEightOthersGoOn) {
  std::vector<std::unique_ptr<rig::Tool>> tools;
  for (int i = 0; i < kZqTcpSlots; ++i) tools.push_back(c.tool());
  rig::VxLink ninth(c.port());
  ASSERT_TRUE(ninth.ok());
  ninth.sendBytes({0x00, 0x00, 0x01, 0x00});
  EXPECT_TRUE(ninth.closedByPeer());
  for (auto& t : tools) EXPECT_EQ(t->client.ping(), 0);
}

TEST_F(Tcp, IdleConnectionsAreClosedAfterTwentyTwoSeconds) {
  auto idle = c.tool();
  auto connectsOnly = c.tool();
  auto busy = c.tool();
  for (int second = 10; second <= 20; second += 10) {
    QMOS_SleepMillisec(10'000);
    EXPECT_EQ(busy->client.ping(), 0);
    connectsOnly->link.sendBytes({0x00, 0x00, 0x01, 0x00});
    EXPECT_EQ(connectsOnly->link.receiveBytes(3), (Bytes{0xE0, 0x00, 0x00}));
  }
  EXPECT_EQ(idle->link.waiting(), 0);  // 20 s without a request: still open
  QMOS_SleepMillisec(5'000);
  EXPECT_TRUE(idle->link.closedByPeer());
  EXPECT_TRUE(connectsOnly->link.closedByPeer());
  EXPECT_EQ(busy->client.ping(), 0);
  EXPECT_NE(c.console.find("ZQ/TCP Socket Expired ("), std::string::npos);
}

// The platform's millisecond clock (5 ms ticks) wraps every 49.7 days; a client busy across the
// wrap keeps its connection, and one idle across it still goes.
TEST_F(Tcp, TheIdleLimitHoldsAcrossTheWrapOfTheMillisecondClock) {
  sysclock_ticks = (0xFFFFFFFFu - 10'000u) / 5u;  // 10 s before the wrap
  auto busy = c.tool();
  auto idle = c.tool();
  for (int second = 5; second <= 30; second += 5) {
    QMOS_SleepMillisec(5'000);
    EXPECT_EQ(busy->client.ping(), 0) << second << " s";
  }
  EXPECT_TRUE(idle->link.closedByPeer());
  EXPECT_EQ(busy->client.ping(), 0);
}

TEST_F(Tcp, TheChangeTokenComesBackWhenItsHolderExpires) {
  _SYS_INFO_C_PWD = 0;
  auto holder = c.tool();
  auto other = c.tool();
  // Level 0 is enough for these entries' writes.
  ASSERT_EQ(holder->client.write(Controller::handle("SVC.TOKEN.IN"), svc::Value::boolean(true)), 0);
  EXPECT_EQ(other->client.write(Controller::handle("SVC.COUNT.IN"), svc::Value::integer(1)), 4);
  for (int i = 0; i < 3; ++i) {
    QMOS_SleepMillisec(10'000);
    EXPECT_EQ(other->client.ping(), 0);
  }
  EXPECT_TRUE(holder->link.closedByPeer());
  EXPECT_EQ(other->client.write(Controller::handle("SVC.COUNT.IN"), svc::Value::integer(1)), 0);
}

TEST_F(Tcp, ABatchReplyThatWouldOverflowEndsWithWholeItems) {
  auto t = c.tool();
  Bytes request{0x28};
  for (int i = 0; i < 250; ++i) svc::put32(request, Controller::handle("SVC.LABEL.IN"));
  const auto r = t->client.request(request);
  ASSERT_TRUE(r);
  EXPECT_LE(r->payload.size(), 4092u);
  const std::size_t item = 1 + 4;  // status and "abc" with its NUL
  EXPECT_EQ((r->payload.size() - 1) % item, 0u);
  EXPECT_EQ((r->payload.size() - 1) / item, 250u);
  c.app.setText("SVC.LABEL.IN", std::string(39, 'z'));
  const auto full = t->client.request(request);
  EXPECT_EQ((full->payload.size() - 1) % 41, 0u);
  EXPECT_GT(full->payload.size(), 4092u - 41);
}

// A tool that reads late finds the controller's sending stalled on a full socket. A reply that
// cannot go out whole ends the connection: the tool sees the stream end, never a torn reply with
// the next reply's bytes after it, which it would take as the answer to the wrong request.
TEST_F(Tcp, AReplyThatCannotGoOutWholeEndsTheConnection) {
  c.app.setText("SVC.LABEL.IN", std::string(39, 'z'));
  // Every buffer on the way is set, none left to the host's tuning. The requests go out at once and
  // reach the controller whole: its socket takes its receive buffer from the listener, so that its
  // window holds them from the start (behind a window too small for them the controller, waiting for
  // the rest, reaches its idle limit before any reply stalls).
  const int receiveBuffer = 32768;
  ASSERT_EQ(::setsockopt(listenerSocket, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer), 0);
  rig::VxLink link(c.port(), 2048, 65536);
  ASSERT_TRUE(link.sendBytes({0x00, 0x00, 0x01, 0x00}));
  ASSERT_EQ(link.receiveBytes(7).size(), 7u);
  // The controller's socket holds as little as a target's stack does, not the megabytes the host's
  // tuning would grow it to.
  ASSERT_NE(ZQTcpPorts[0].session.inUse, 0);
  const int sendBuffer = 8192;
  ASSERT_EQ(::setsockopt(ZQTcpPorts[0].socket, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer), 0);
  // Batch reads of 20 to 99 labels: replies of 0.8 to 4 KB, each of a length no other has, together
  // far more than the sockets hold; the requests, 19 KB, fit either buffer on their way.
  const std::uint32_t label = Controller::handle("SVC.LABEL.IN");
  constexpr int kRequests = 80;
  Bytes requests;
  std::vector<Bytes> replies;
  for (int i = 0; i < kRequests; ++i) {
    const int items = 20 + i;
    Bytes request{0x28};
    for (int k = 0; k < items; ++k) svc::put32(request, label);
    requests.insert(requests.end(), {0x01, 0x00, 0x00});
    be::put16(&requests[requests.size() - 2], static_cast<std::uint16_t>(request.size()));
    requests.insert(requests.end(), request.begin(), request.end());
    Bytes reply{0x01, 0x00, 0x00, 0x00};
    be::put16(&reply[1], static_cast<std::uint16_t>(1 + 41 * items));
    for (int k = 0; k < items; ++k) {
      reply.push_back(0x00);
      reply.insert(reply.end(), 39, 'z');
      reply.push_back(0x00);
    }
    replies.push_back(reply);
  }
  ASSERT_TRUE(link.sendBytes(requests));
  // Unread for longer than the controller tries to send one reply.
  QMOS_SleepMillisec(10'000);
  int whole = 0;
  for (; whole < kRequests; ++whole) {
    const Bytes reply = link.receiveBytes(replies[whole].size());
    if (reply.empty()) break;  // the end of the stream, perhaps inside a reply
    ASSERT_TRUE(reply == replies[whole]) << "reply " << whole << " is not the answer to its request";
  }
  EXPECT_LT(whole, kRequests);
  EXPECT_TRUE(link.closedByPeer());
  EXPECT_NE(c.console.find("ZQ/TCP Socket Expired ("), std::string::npos);
}

std::int32_t securityActive() { return 1; }
std::int32_t clientListLength() { return 4; }
std::int32_t clientInfo(std::int32_t, std::int32_t, std::int32_t length, char* text) {
  if (length != 4) return 1;
  std::strcpy(text, "10.1.2.3");
  return 0;
}

TEST(TcpPlatform, TheClientAddressComesFromThePlatformWhenItsSecurityIsActive) {
  vx::clearPlatformMessageLog();
  Controller c(0.0, [](vx::Emulator& emu) {
    emu.addSymbol("QMCheckSecurityState", reinterpret_cast<void*>(&securityActive));
    emu.addSymbol("QMReturnClientListLength", reinterpret_cast<void*>(&clientListLength));
    emu.addSymbol("QMReturnClientInfo", reinterpret_cast<void*>(&clientInfo));
  });
  auto t = c.tool();
  EXPECT_EQ(ZQTcpPorts[0].peerAddress, vx::inet_addr("10.1.2.3"));
  const auto log = vx::platformMessageLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "Accepted ZQ/TCP connection (" + std::to_string(ZQTcpPorts[0].socket) + ", 10.1.2.3)\n");
}

}  // namespace
