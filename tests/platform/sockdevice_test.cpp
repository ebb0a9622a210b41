// The socket devices over loopback through the device table: framed TCP receives (whole, split,
// several at once, cut off by the peer), byte and block I/O, UDP answers and time-outs, the
// firewall requests and the end of the devices.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/loopback.h"

#include <cstring>
#include <string>
#include <vector>

#include "image/emulator.h"
#include "image/kernel.h"
#include "image/sockets.h"
#include "platform/appevent_link.h"
#include "platform/appstate_link.h"
#include "platform/qmiodev.h"
#include "platform/qmosproc.h"
#include "platform/sockdevice.h"

namespace {

// These numbers index the device table. In the fixture's set-up kUdp uses port 5001 and kUdpBusy
// port 5002.
constexpr int kTcp = 2;
constexpr int kModbusServer = 3;
constexpr int kUdp = 4;
constexpr int kUdpBusy = 6;

// What the devices report is collected in globals because the senders and firewall functions are
// installed as plain function addresses. SetUp clears them, so no test sees the reports of an
// earlier one.
std::vector<std::string> loggedEvents;
std::vector<std::string> states;
std::vector<int> firewallCalls;  // +port added, -port removed
// 0 is success; any test that sets -1 makes the firewall request fail, which the device reports as
// an event.
int firewallAnswer = 0;
int securityState = 1;

// The code and text are joined with a space, so one comparison covers both, as in "3
// FirewallRuleAdd failed.".
int recordEvent(std::uint32_t code, const char* text) {
  loggedEvents.push_back(std::to_string(code) + " " + text);
  return 0;
}
void recordState(std::int32_t state, const char* text) { states.push_back(std::to_string(state) + " " + text); }
int checkSecurity() { return securityState; }
int addRule(int port) {
  firewallCalls.push_back(port);
  return firewallAnswer;
}
int removeRule(int port) {
  firewallCalls.push_back(-port);
  return firewallAnswer;
}

// Binds to port 0 on the loopback address, so that the host picks a free port and tests can run
// side by side; boundPort() reads it back. If the socket cannot be made, the bind fails as well
// and the answer is -1.
int hostSocket(int type) {
  int fd = ::socket(AF_INET, type, 0);
  sockaddr_in a = loopback(0);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// What arrived on a host socket within a second.
std::string hostReceive(int fd, sockaddr_in* from = nullptr) {
  // This wait runs on the host's clock, not the emulated one. The marker strings let a test
  // compare the result directly, whether data came or not.
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 1000) <= 0) return "<nothing>";
  char b[512];
  socklen_t len = sizeof(sockaddr_in);
  // The address and its length go together: without a place for the sender, recvfrom must get null
  // for both.
  ssize_t n = ::recvfrom(fd, b, sizeof b, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(from), from ? &len : nullptr);
  return n < 0 ? "<error>" : std::string(b, static_cast<std::size_t>(n));
}

struct SocketDevices : ::testing::Test {
  int busy = -1;  // holds the host port that device 6 is moved to, so that its bind fails
  // Held by pointer because its port map needs the busy socket's port first, and because TearDown
  // must destroy it at a chosen point, after the devices are gone.
  vx::Emulator* emu = nullptr;
  // The devices write their state into these through QMIO_devBindStatus, so the bindings must be
  // taken off before the fixture object goes away.
  std::int32_t tcpStatus = 0, tcpFault = 0, udpFault = 0, busyFault = 0;

  void SetUp() override {
    busy = hostSocket(SOCK_DGRAM);
    ASSERT_GE(busy, 0);
    vx::EmulatorConfig cfg;
    // Device ports on the left, host ports on the right, where 0 lets the host choose. Port 5002
    // is sent to the one that busy already holds, which is what makes the bind of kUdpBusy fail.
    cfg.portMap = {{5001, 0}, {5002, boundPort(busy)}, {5005, 0}};
    emu = new vx::Emulator(cfg);
    emu->addSymbol("QMCheckSecurityState", reinterpret_cast<void*>(&checkSecurity));
    loggedEvents.clear();
    states.clear();
    firewallCalls.clear();
    firewallAnswer = 0;
    securityState = 1;
    SetAppEventSender(recordEvent);
    SetAppStateSender(recordState);
    // A configured peer address left by another test would change where the UDP device sends, so
    // each test starts without any.
    std::memset(RodeEthPortIP, 0, sizeof RodeEthPortIP);
    std::memset(RodeEthPortNum, 0, sizeof RodeEthPortNum);
    static_cast<void>(QMIO_devBindStatus(kTcp, &tcpStatus, &tcpFault));
    static_cast<void>(QMIO_devBindStatus(kUdp, nullptr, &udpFault));
    static_cast<void>(QMIO_devBindStatus(kUdpBusy, nullptr, &busyFault));
    QMIO_devRegisterDriver(DevFamily::Tcp, QMIO_tcpDriver());
    QMIO_devRegisterDriver(DevFamily::Udp, QMIO_udpDriver());
  }
  void TearDown() override {
    // The devices end first, while the emulator, its firewall symbols and the event senders are
    // still in place, because ending a device may ask for its rule's removal and log an event.
    // After that the drivers, status pointers and senders are taken out, and the emulator goes
    // last.
    DeleteDevs();
    QMIO_devRegisterDriver(DevFamily::Tcp, DevDriver{});
    QMIO_devRegisterDriver(DevFamily::Udp, DevDriver{});
    for (int d : {kTcp, kUdp, kUdpBusy}) static_cast<void>(QMIO_devBindStatus(d, nullptr, nullptr));
    SetAppEventSender(nullptr);
    SetAppStateSender(nullptr);
    CpuSlot = 1;
    delete emu;
    ::close(busy);
  }
  // The table holds the address of the record pointer, so each call reads the record of the
  // moment. It may only be used between a successful init and DeleteDevs, which sets the pointer
  // to null.
  static SockPortRecord* record(int dev) { return static_cast<SockPortRecord*>(*devtab[dev].pram); }
  // Emulated time, which is why the tests can expect exact durations.
  std::int64_t nowMs() { return emu->nowNs() / 1'000'000; }
};

// ---- TCP ----

struct TcpDevice : SocketDevices {
  int listener = -1;
  int peer = -1;
  void SetUp() override {
    SocketDevices::SetUp();
    ASSERT_EQ(QMIO_devInit(kTcp), 0);
    listener = hostSocket(SOCK_STREAM);
    ASSERT_EQ(::listen(listener, 1), 0);
    // The device's user connects and hands the socket over, as the Modbus TCP client does.
    SockPortRecord* p = record(kTcp);
    // The socket is placed in the record directly, so the device's status word is not touched by
    // the connection and keeps the value that init gave it.
    p->socket = vx::socket(vx::kAfInet, vx::kSockStream, 0);
    sockaddr_in server = loopback(boundPort(listener));
    ASSERT_EQ(vx::connect(p->socket, reinterpret_cast<sockaddr*>(&server), sizeof server), vx::OK);
    // The accept can come after the connect in the same task, because the host completes the
    // connection in the listener's queue.
    peer = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);
  }
  void TearDown() override {
    // A test that closes the peer itself sets it to -1, so that the descriptor is not closed
    // twice.
    if (peer >= 0) ::close(peer);
    ::close(listener);
    SocketDevices::TearDown();
  }
  void peerSends(const std::string& bytes) {
    // MSG_NOSIGNAL turns a send on a broken connection into an error the assertion can show,
    // instead of a signal that ends the test program.
    ASSERT_EQ(::send(peer, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  }
  // A negative result becomes the text "result N" and anything else the bytes received, so
  // messages and error codes are checked by the same comparison. The default length of 261 has
  // room for the longest Modbus TCP message, 260 bytes.
  std::string receive(int length = 261) {
    std::vector<char> buffer(static_cast<std::size_t>(length));
    std::int32_t n = QMIO_devRecvfrom(kTcp, buffer.data(), length, 0, nullptr, nullptr);
    if (n < 0) return "result " + std::to_string(n);
    return std::string(buffer.data(), static_cast<std::size_t>(n));
  }
};

// Puts the six header bytes before the body: transaction, protocol 0 and the body's length, high
// byte first. The unit number counts as the first body byte. For transaction 1 and a body of 5
// bytes this gives 00 01 00 00 00 05 and then the body, 11 bytes in all.
std::string mbap(int transaction, const std::string& body) {
  std::string h = {0, static_cast<char>(transaction), 0, 0, static_cast<char>(body.size() >> 8),
                   static_cast<char>(body.size() & 0xff)};
  return h + body;
}

// Must have the same form as the text that TcpDevice::receive() builds for a negative result.
const std::string kTimedOut = "result " + std::to_string(QMIO_TIMEOUT);

TEST_F(TcpDevice, InitMarksTheConnectionClosed) {
  // Init sets the status to 12, the value the device also shows after a close. It is still there
  // although the fixture has connected since.
  EXPECT_EQ(tcpStatus, 12);
  EXPECT_EQ(record(kTcp)->timeout, 0);
  EXPECT_EQ(record(kTcp)->devMutex, 0u);
}

TEST_F(TcpDevice, FramedReceiveTakesOneMessageAtATime) {
  // Control code 20 sets the receive time-out in milliseconds.
  ASSERT_EQ(QMIO_devControl(kTcp, 20, 50, 0), 0);
  // The body contains a zero byte, so its length is given; a plain literal would end at that byte.
  const std::string first = mbap(1, std::string("\x11\x03\x02\x00\x07", 5));
  const std::string second = mbap(2, "\x11\x06");
  // A peer that sends more than a frame: two messages and the start of a third in one piece.
  peerSends(first + second + std::string("\x00\x03\x00", 3));
  EXPECT_EQ(receive(), first);
  EXPECT_EQ(receive(), second);
  // Three bytes are left, fewer than a header. The receive times out but must leave them in the
  // stream, or the next one would start in the middle of a message.
  EXPECT_EQ(receive(), kTimedOut);
  // The rest of the third arrives: it is framed from its header on.
  peerSends(std::string("\x00\x00\x01\x2a", 4));
  // Together the pieces read 00 03 00 00 00 01 2a: a header for transaction 3 with length 1, and
  // one body byte.
  EXPECT_EQ(receive(), std::string("\x00\x03\x00\x00\x00\x01\x2a", 7));
}

TEST_F(TcpDevice, FramedReceiveTimesOutAfterItsPolls) {
  ASSERT_EQ(QMIO_devControl(kTcp, 20, 50, 0), 0);
  std::int64_t start = nowMs();
  EXPECT_EQ(receive(), kTimedOut);
  EXPECT_EQ(nowMs() - start, 60);  // 7 polls, 6 pauses of 10 ms
}

// A header that announces no body is passed over and the six bytes after it are the next header;
// each one passed over costs a counted pause, so a run of them uses the time-out up and the
// message behind them waits for the next receive.
TEST_F(TcpDevice, FramedReceivePassesOverHeadersWithoutABody) {
  ASSERT_EQ(QMIO_devControl(kTcp, 20, 50, 0), 0);
  const std::string empty = mbap(9, "");
  const std::string message = mbap(1, "\x11\x06");
  struct Case {
    int empties;
    std::string result;
    // With two empty headers, two pauses of 10 ms pass before the message is taken at 20 ms. With
    // seven, each of the seven polls takes one off, the six pauses between them make 60 ms, and
    // the message is still unread.
    std::int64_t returnsAtMs;
  } cases[] = {{2, message, 20}, {7, kTimedOut, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.empties);
    std::string stream;
    for (int k = 0; k < c.empties; ++k) stream += empty;
    peerSends(stream + message);
    const std::int64_t start = nowMs();
    EXPECT_EQ(receive(), c.result);
    EXPECT_EQ(nowMs() - start, c.returnsAtMs);
  }
  // The message of the second case was left in the stream and comes out whole now.
  EXPECT_EQ(receive(), message);
}

// The peer sends pieces of one message at given times (ms after the receive began).
struct TimedPiece {
  std::uint32_t atMs;
  std::string bytes;
};

// The first piece of the late case is 7 bytes: the six of the header and one of the five it
// announces. The length is then known, but the frame cannot be taken until the other four bytes
// are there.
TEST_F(TcpDevice, FramedReceiveTakesAMessageWhenItArrivesAndKeepsItsWholeTimeOut) {
  const std::string message = mbap(4, std::string("\x11\x03\x02\x00\x07", 5));
  struct Case {
    const char* what;
    std::vector<TimedPiece> pieces;
    std::int64_t returnsAtMs;
    std::string result;
  } cases[] = {
      {"whole, during a pause", {{3, message}}, 3, message},
      // The pause cut short at 3 ms does not count: the polls at 13 .. 53 ms are the five of
      // the 50 ms time-out, and the one at 63 ms still finds the rest.
      {"in two pieces, the rest late", {{3, message.substr(0, 7)}, {58, message.substr(7)}}, 63, message},
  };
  ASSERT_EQ(QMIO_devControl(kTcp, 20, 50, 0), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The task gets its own copies of the descriptor and the pieces, since it runs on its own and
    // should not depend on the loop's variables.
    const int to = peer;
    emu->spawn("peer", 120, [to, pieces = c.pieces] {
      std::uint32_t at = 0;
      for (const TimedPiece& piece : pieces) {
        // The times count from the start of the receive, so each sleep covers only the gap to the
        // previous piece: 3 ms, then 55 ms to reach 58.
        QMOS_SleepMillisec(piece.atMs - at);
        at = piece.atMs;
        vx::send(to, piece.bytes.data(), static_cast<int>(piece.bytes.size()), 0);  // the emulator sees it go
      }
    });
    std::int64_t start = nowMs();
    EXPECT_EQ(receive(), c.result);
    EXPECT_EQ(nowMs() - start, c.returnsAtMs);
  }
}

TEST_F(TcpDevice, PeerThatDisconnectsMidFrameLeavesATimeOut) {
  ASSERT_EQ(QMIO_devControl(kTcp, 20, 100, 0), 0);
  // Nine of the message's 11 bytes arrive before the connection ends. The receive reports this as
  // a time-out, not as a closed connection, and leaves closing the device to its user.
  peerSends(mbap(7, std::string("\x11\x03\x02\x00\x07", 5)).substr(0, 9));
  ::close(peer);
  peer = -1;
  EXPECT_EQ(receive(), kTimedOut);
  // Its user closes the device: the connection must be made again.
  EXPECT_EQ(QMIO_devClose(kTcp), 0);
  EXPECT_EQ(record(kTcp)->socket, -1);
  EXPECT_EQ(tcpStatus, 12);
  // With the socket gone the receive is refused, which is a different answer from a time-out.
  EXPECT_EQ(receive(), "result " + std::to_string(QMIO_REFUSED));
}

TEST_F(TcpDevice, MessagesThatCannotBeFramedFailWithoutHarmToTheNext) {
  ASSERT_EQ(QMIO_devControl(kTcp, 20, 50, 0), 0);
  const std::string next = mbap(2, "\x11\x06");
  peerSends(mbap(1, std::string("\x11\x03\x02\x00\x07", 5)) + next);
  // Had the 11 bytes stayed in the stream, or only 8 been taken, the following receive would not
  // find the start of the next message.
  EXPECT_EQ(receive(8), kTimedOut);  // 11 bytes do not fit 8: taken off and reported
  EXPECT_EQ(receive(8), next);
  // A buffer that cannot even hold the six header bytes is refused, whatever the stream contains.
  EXPECT_EQ(receive(5), "result " + std::to_string(QMIO_REFUSED));
  peerSends(mbap(3, std::string(300, 'x')).substr(0, 40));  // no Modbus TCP length
  EXPECT_EQ(receive(), kTimedOut);
}

TEST_F(TcpDevice, BytesAndBlocksGoBothWays) {
  ASSERT_EQ(QMIO_devWrite(kTcp, "hello", 5), 0);
  // Only the low byte is sent: 0x121 becomes 0x21, the '!' that the peer sees.
  ASSERT_EQ(QMIO_devPutc(kTcp, 0x121), 0);
  EXPECT_EQ(hostReceive(peer), "hello!");
  peerSends("xyz");
  EXPECT_EQ(QMIO_devGetc(kTcp), 'x');
  char buffer[8];
  // A block read returns what has arrived, here 2 bytes, and does not wait for the 8 asked for.
  EXPECT_EQ(QMIO_devRead(kTcp, buffer, sizeof buffer), 2);
  EXPECT_EQ(std::string(buffer, 2), "yz");
}

// The Modbus connections are non-blocking: a peer that does not read leaves room for part of a
// block only. The rest cannot follow in step, so the connection ends after the part that went.
TEST_F(TcpDevice, ABlockTheConnectionTakesOnlyInPartClosesIt) {
  // Control code 16 makes the connection's socket non-blocking. Without it the large write below
  // would wait for a peer that is not reading.
  ASSERT_EQ(QMIO_devControl(kTcp, 16, 0, 0), 0);
  const int small = 4096;
  // Small buffers at both ends keep the host from taking in the whole block of 1 MiB, so that only
  // a part of it can go.
  ASSERT_EQ(vx::setsockopt(record(kTcp)->socket, vx::kSolSocket, vx::kSoSndBuf, &small, sizeof small), vx::OK);
  ASSERT_EQ(::setsockopt(peer, SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);
  ASSERT_EQ(QMIO_devWrite(kTcp, "hello", 5), 0);
  ASSERT_NE(record(kTcp)->socket, -1);  // a whole write leaves the connection as it was
  const std::string block(1 << 20, 'x');
  // The write answers 0 even so. The loss shows in the socket, now -1, and in the status word, so
  // a caller cannot rely on the result alone.
  EXPECT_EQ(QMIO_devWrite(kTcp, block.data(), static_cast<std::int32_t>(block.size())), 0);
  EXPECT_EQ(record(kTcp)->socket, -1);
  EXPECT_EQ(tcpStatus, 12);
  std::size_t received = 0;
  ssize_t n = 0;
  char b[4096];
  pollfd p{peer, POLLIN, 0};
  while (::poll(&p, 1, 1000) > 0 && (n = ::recv(peer, b, sizeof b, 0)) > 0) received += static_cast<std::size_t>(n);
  // The loop ends either on a receive of 0 or less, or on a poll that times out. In the second
  // case n still holds the last positive count, so this check fails if the connection was left
  // open.
  EXPECT_LE(n, 0);  // the peer sees the end of the connection
  // At least the five bytes of "hello" came through, and less than everything that was written.
  EXPECT_GE(received, 5u);
  EXPECT_LT(received, 5 + block.size());
}

// A single character is held to the rule of the block: one the connection does not take ends it.
TEST_F(TcpDevice, ACharacterTheConnectionDoesNotTakeClosesIt) {
  ASSERT_EQ(QMIO_devControl(kTcp, 16, 0, 0), 0);
  const int small = 4096;
  ASSERT_EQ(vx::setsockopt(record(kTcp)->socket, vx::kSolSocket, vx::kSoSndBuf, &small, sizeof small), vx::OK);
  ASSERT_EQ(::setsockopt(peer, SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);
  // Counts the characters sent while the connection is up. The limit of 1 MiB ends the loop if the
  // device never closes it, and the last check then fails.
  int sent = 0;
  while (sent < (1 << 20) && QMIO_devPutc(kTcp, 'x') == 0 && record(kTcp)->socket != -1) ++sent;
  EXPECT_EQ(record(kTcp)->socket, -1);
  EXPECT_EQ(tcpStatus, 12);
  EXPECT_LT(sent, 1 << 20);
}

TEST_F(TcpDevice, ClosingFromAnotherTaskEndsAWaitingCharacterRead) {
  // Init leaves the time-out at 0 and the peer sends nothing, so it is the close after 20 ms that
  // ends the read. The reader must notice it and return refused.
  emu->spawn("closer", 120, [] {
    QMOS_SleepMillisec(20);
    static_cast<void>(QMIO_devClose(kTcp));
  });
  EXPECT_EQ(QMIO_devGetc(kTcp), QMIO_REFUSED);
  EXPECT_EQ(tcpStatus, 12);
}

TEST_F(TcpDevice, NonBlockingModeNeedsASocket) {
  EXPECT_EQ(QMIO_devControl(kTcp, 16, 0, 0), 0);
  char c;
  // Nothing has been sent, so a blocking socket would hang here.
  EXPECT_EQ(vx::recv(record(kTcp)->socket, &c, 1, 0), vx::ERROR);  // answers at once
  EXPECT_EQ(QMIO_devClose(kTcp), 0);
  EXPECT_EQ(QMIO_devControl(kTcp, 16, 0, 0), QMIO_REFUSED);
}

TEST_F(SocketDevices, ModbusServerDeviceAsksTheFirewallForPort502) {
  // The rule functions must be known before the init, because the init itself asks for the rule.
  emu->addSymbol("QMFirewallAddTCPPortRule", reinterpret_cast<void*>(&addRule));
  emu->addSymbol("QMFirewallRemoveTCPPortRule", reinterpret_cast<void*>(&removeRule));
  firewallAnswer = -1;
  // A firewall that refuses does not stop the device: init still answers 0 and the failure is only
  // logged, with code 3.
  ASSERT_EQ(QMIO_devInit(kModbusServer), 0);
  ASSERT_EQ(firewallCalls, std::vector<int>{502});
  ASSERT_EQ(loggedEvents.size(), 1u);
  // The task number in the middle of the text varies, so only the start is compared here, and
  // below the end, which names the calling task.
  EXPECT_EQ(loggedEvents[0].rfind("3 FirewallRuleAdd failed.  TaskID 0x", 0), 0u) << loggedEvents[0];
  EXPECT_NE(loggedEvents[0].find(",-tRoot\n"), std::string::npos) << loggedEvents[0];
  DeleteDevs();
  // The removal is requested even though adding the rule had failed.
  EXPECT_EQ(firewallCalls, (std::vector<int>{502, -502}));
  ASSERT_EQ(loggedEvents.size(), 2u);
  EXPECT_EQ(loggedEvents[1].rfind("3 FirewallRuleRemove failed.", 0), 0u);
  EXPECT_EQ(Sockpram3, nullptr);
}

TEST_F(SocketDevices, FirewallCodesWithoutTheServiceOrSecurityDoNothing) {
  securityState = 0;
  ASSERT_EQ(QMIO_devInit(kModbusServer), 0);
  EXPECT_TRUE(firewallCalls.empty());
  // The firewall codes 24 and 25 are accepted and answer 0 although no rule function is registered
  // and security is off. The unknown code 99 also answers 0.
  EXPECT_EQ(QMIO_devControl(kModbusServer, 24, 502, 0), 0);
  EXPECT_EQ(QMIO_devControl(kModbusServer, 25, 502, 0), 0);
  EXPECT_EQ(QMIO_devControl(kModbusServer, 99, 0, 0), 0);
  EXPECT_TRUE(loggedEvents.empty());
}

// ---- UDP ----

struct UdpDevice : SocketDevices {
  int peer = -1;
  void SetUp() override {
    SocketDevices::SetUp();
    // Registered before the init, which asks for the rule of the device's port.
    emu->addSymbol("QMFirewallAddUDPPortRule", reinterpret_cast<void*>(&addRule));
    emu->addSymbol("QMFirewallRemoveUDPPortRule", reinterpret_cast<void*>(&removeRule));
    ASSERT_EQ(QMIO_devInit(kUdp), 0);
    peer = hostSocket(SOCK_DGRAM);
    ASSERT_GE(peer, 0);
  }
  void TearDown() override {
    ::close(peer);
    SocketDevices::TearDown();
  }
  // The host chose the real port, so it is read back from the device's socket; port 5001 exists
  // only on the emulator's side.
  sockaddr_in device() { return loopback(boundPort(record(kUdp)->socket)); }
  // A negative from means that the fixture's own peer sends; otherwise it is the host socket to
  // send from.
  void peerSends(const std::string& bytes, int from = -1) {
    sockaddr_in to = device();
    ASSERT_EQ(::sendto(from < 0 ? peer : from, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to),
                       sizeof to),
              static_cast<ssize_t>(bytes.size()));
  }
};

TEST_F(UdpDevice, InitBindsTheEntrysPortAndAsksTheFirewall) {
  EXPECT_NE(boundPort(record(kUdp)->socket), 0);
  EXPECT_EQ(udpFault, 0);
  // The firewall is told the device's configured port, not the host port it was mapped to.
  EXPECT_EQ(firewallCalls, std::vector<int>{5001});
  sockaddr_in named{};
  int len = sizeof named;
  ASSERT_EQ(vx::getsockname(record(kUdp)->socket, reinterpret_cast<sockaddr*>(&named), &len), vx::OK);
  EXPECT_NE(ntohs(named.sin_port), 0);
}

TEST_F(UdpDevice, AFailedBindMarksTheDeviceFaulty) {
  // Another socket already holds the mapped host port. The device keeps no socket, sets its fault
  // word and refuses later writes.
  EXPECT_EQ(QMIO_devInit(kUdpBusy), QMIO_REFUSED);
  EXPECT_EQ(busyFault, 1);
  EXPECT_EQ(record(kUdpBusy)->socket, -1);
  EXPECT_EQ(QMIO_devWrite(kUdpBusy, "x", 1), QMIO_REFUSED);
}

TEST_F(UdpDevice, AWriteAnswersTheSenderOfTheRequestRead) {
  peerSends("request");
  char buffer[64];
  ASSERT_EQ(QMIO_devRead(kUdp, buffer, sizeof buffer), 7);
  EXPECT_EQ(std::string(buffer, 7), "request");
  // No peer is configured, so the reply goes to the sender of the datagram just read.
  ASSERT_EQ(QMIO_devWrite(kUdp, "reply", 5), 0);
  EXPECT_EQ(hostReceive(peer), "reply");
  ASSERT_EQ(QMIO_devPutc(kUdp, 0x2a), 0);  // no peer host configured: the sender stays the peer
  EXPECT_EQ(hostReceive(peer), "*");
}

TEST_F(UdpDevice, ADatagramFromAnotherHostIsAnsweredOnceAndLeavesTheConfiguredPeer) {
  RodeEthPortIP[kUdp] = 0x7f000002;  // the configured peer: another loopback host
  RodeEthPortNum[kUdp] = 40000;
  // The configured address and port are in host byte order. This call takes them into the record,
  // where they are kept in network order, hence the conversions in the checks below.
  ASSERT_EQ(xudpupdate_WSock(&devtab[kUdp]), 0);
  peerSends("who");
  char buffer[8];
  ASSERT_EQ(QMIO_devRead(kUdp, buffer, sizeof buffer), 3);
  ASSERT_EQ(QMIO_devWrite(kUdp, "you", 3), 0);
  EXPECT_EQ(hostReceive(peer), "you");
  const SockPortRecord* p = record(kUdp);
  // The one write used the reply address up. The configured peer is unchanged, so later writes go
  // to it again.
  EXPECT_EQ(p->replyPending, 0);
  EXPECT_EQ(p->peer.sin_addr.s_addr, htonl(0x7f000002));
  EXPECT_EQ(ntohs(p->peer.sin_port), 40000);
}

TEST_F(UdpDevice, ReceiveTimeOutIsKeptInFiveMillisecondUnits) {
  struct Case {
    int ms, units;
  };
  // 11 and 100 ms become 2 and 20 by whole division by 5. Both 7 and 10 become 1, though 10 / 5
  // would be 2, and 0 stays 0.
  for (Case c : {Case{7, 1}, Case{10, 1}, Case{11, 2}, Case{100, 20}, Case{0, 0}}) {
    ASSERT_EQ(QMIO_devControl(kUdp, 20, c.ms, 0), 0);
    EXPECT_EQ(record(kUdp)->timeout, c.units) << c.ms;
  }
  ASSERT_EQ(QMIO_devControl(kUdp, 20, 100, 0), 0);
  char buffer[8];
  std::int64_t start = nowMs();
  EXPECT_EQ(QMIO_devRead(kUdp, buffer, sizeof buffer), QMIO_TIMEOUT);
  // 100 ms are kept as 20 units of 5 ms, so the full time passes before the time-out.
  EXPECT_EQ(nowMs() - start, 100);
  sockaddr_in source{};
  std::int32_t len = sizeof source;
  EXPECT_EQ(QMIO_devRecvfrom(kUdp, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&source), &len),
            QMIO_TIMEOUT);
}

TEST_F(UdpDevice, ADatagramLongerThanTheBufferIsAFailedReceive) {
  peerSends("0123456789");
  peerSends("abc");
  char buffer[4];
  // The ten bytes do not fit four, and the datagram is gone after the failure; the next read gets
  // "abc", not its remaining bytes.
  EXPECT_EQ(QMIO_devRead(kUdp, buffer, sizeof buffer), -1);
  EXPECT_EQ(QMIO_devRead(kUdp, buffer, sizeof buffer), 3);
  EXPECT_EQ(std::string(buffer, 3), "abc");
}

TEST_F(UdpDevice, ReceiveAndSendWithTheCallersAddresses) {
  peerSends("ping");
  char buffer[16];
  sockaddr_in source{};
  std::int32_t len = sizeof source;
  ASSERT_EQ(QMIO_devRecvfrom(kUdp, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&source), &len), 4);
  EXPECT_EQ(ntohs(source.sin_port), boundPort(peer));
  // Receiving into the caller's address does not make the sender the device's peer, as a plain
  // read would. To answer, the caller passes the address to QMIO_devSendto.
  EXPECT_EQ(record(kUdp)->peer.sin_port, 0);  // the device's peer is not touched
  ASSERT_EQ(QMIO_devSendto(kUdp, "pong", 4, 0, reinterpret_cast<sockaddr*>(&source), len), 0);
  EXPECT_EQ(hostReceive(peer), "pong");
  // An address length of 8 is too short for an Internet socket address. A missing address, or on
  // the receive a missing length, is refused in the same way.
  EXPECT_EQ(QMIO_devSendto(kUdp, "pong", 4, 0, reinterpret_cast<sockaddr*>(&source), 8), QMIO_REFUSED);
  EXPECT_EQ(QMIO_devSendto(kUdp, "pong", 4, 0, nullptr, len), QMIO_REFUSED);
  EXPECT_EQ(QMIO_devRecvfrom(kUdp, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&source), nullptr),
            QMIO_REFUSED);
}

TEST_F(UdpDevice, KillEndsTheDeviceAndItsFirewallRule) {
  // The set-up's init has already recorded +5001, which would hide what the kill adds.
  firewallCalls.clear();
  DeleteDevs();
  EXPECT_EQ(Sockpram4, nullptr);
  EXPECT_EQ(firewallCalls, std::vector<int>{-5001});
  // After the kill the device has no record, and its calls must refuse instead of reaching for
  // one.
  EXPECT_EQ(QMIO_devWrite(kUdp, "x", 1), QMIO_REFUSED);
  EXPECT_EQ(QMIO_devControl(kUdp, 20, 0, 0), QMIO_REFUSED);
  // A second init makes a new one.
  ASSERT_EQ(QMIO_devInit(kUdp), 0);
  EXPECT_NE(Sockpram4, nullptr);
}

TEST_F(UdpDevice, APartnersDeviceRefusesAndParksItsReceivers) {
  CpuSlot = 2;
  char buffer[8];
  std::int64_t start = nowMs();
  // On the other slot a read waits a second of emulated time before it answers, so a task that
  // keeps reading does not spin.
  EXPECT_EQ(QMIO_devRead(kUdp, buffer, sizeof buffer), QMIO_OTHER_SLOT);
  EXPECT_EQ(nowMs() - start, 1000);
  EXPECT_EQ(QMIO_devWrite(kUdp, "x", 1), QMIO_REFUSED);
  EXPECT_EQ(vxudpKill_WSock(&devtab[kUdp]), QMIO_REFUSED);
  // Only the refused kill reports a state; the read and the write before it are turned away
  // without one.
  EXPECT_EQ(states, std::vector<std::string>{"3 vxudpKill_WSock: devptr->dvram not valid"});
  // Must be set back here: TearDown calls DeleteDevs before it resets the slot itself, and on slot
  // 2 the kill would be refused.
  CpuSlot = 1;
}

TEST_F(UdpDevice, MulticastMembershipUsesTheInterfaceAddress) {
  int s = record(kUdp)->socket;
  EXPECT_EQ(vxMCastSetIF(s, 0), 0);
  // Interface 0 is accepted above, while 7 here and 9 below are numbers the call does not know and
  // refuses.
  EXPECT_EQ(vxMCastSetIF(s, 7), QMIO_REFUSED);
  EXPECT_EQ(vxMCastAddMembership(s, "not an address", 0), QMIO_REFUSED);
  EXPECT_EQ(vxMCastAddMembership(s, "239.255.10.1", 9), QMIO_REFUSED);
  // Whether a group can be joined depends on the host's network, so a failed join is no test
  // failure and the checks on leaving run only after a successful one.
  if (vxMCastAddMembership(s, "239.255.10.1", 0) == 0) {
    EXPECT_EQ(vxMCastDropMembership(s, "239.255.10.1", 0), 0);
    EXPECT_EQ(vxMCastDropMembership(s, "239.255.10.1", 0), QMIO_REFUSED);  // not a member any more
  }
}

}  // namespace
