// The kernel's socket calls on host sockets: the port map, the kernel's option numbers, waits in
// kernel time, and waits that must end when the socket is closed or the emulator stops.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/loopback.h"

#include "image/board.h"
#include "image/emulator.h"
#include "image/kernel.h"
#include "image/sockets.h"

namespace {

int freeHostPort() {
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a = loopback(0);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  int port = boundPort(fd);
  ::close(fd);
  return port;
}

TEST(KernelSockets, BindUsesTheMappedHostPortAndNamesTheControllersPort) {
  int host = freeHostPort();
  vx::EmulatorConfig cfg;
  cfg.portMap = {{5005, host}};
  vx::Emulator emu(cfg);
  int s = vx::socket(vx::kAfInet, vx::kSockDgram, 0);
  sockaddr_in a = loopback(5005);
  ASSERT_EQ(vx::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), vx::OK);
  EXPECT_EQ(boundPort(s), host);
  sockaddr_in named{};
  int len = sizeof named;
  ASSERT_EQ(vx::getsockname(s, reinterpret_cast<sockaddr*>(&named), &len), vx::OK);
  EXPECT_EQ(ntohs(named.sin_port), 5005);
  vx::sockClose(s);
}

// A host port another program holds: the controller sees its bind fail, the host program's user is
// told where, once however often a server tries again, and again once the port was taken between.
TEST(KernelSockets, AHostPortABindCannotTakeIsToldToTheHostProgram) {
  auto hold = [](int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(port);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(::listen(fd, 1), 0);
    return fd;
  };
  int holder = hold(0);
  const int host = boundPort(holder);
  std::vector<std::string> told;
  vx::EmulatorConfig cfg;
  cfg.portMap = {{666, host}};
  cfg.hostNotice = [&told](std::string_view line) { told.emplace_back(line); };
  vx::Emulator emu(cfg);
  auto bindServer = [] {
    const int s = vx::socket(vx::kAfInet, vx::kSockStream, 0);
    const int on = 1;
    vx::setsockopt(s, vx::kSolSocket, vx::kSoReuseAddr, &on, sizeof on);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(666);
    const bool bound = vx::bind(s, reinterpret_cast<sockaddr*>(&any), sizeof any) == vx::OK;
    vx::sockClose(s);
    return bound;
  };
  const std::string line = "cannot listen on 127.0.0.1:" + std::to_string(host) + ": " + std::strerror(EADDRINUSE);
  EXPECT_FALSE(bindServer());
  EXPECT_FALSE(bindServer());
  EXPECT_EQ(told, std::vector<std::string>{line});
  ::close(holder);
  EXPECT_TRUE(bindServer());
  holder = hold(host);
  EXPECT_FALSE(bindServer());
  EXPECT_EQ(told, (std::vector<std::string>{line, line}));
  ::close(holder);
}

TEST(KernelSockets, OptionsTakeTheKernelsNumbers) {
  vx::Emulator emu;
  int s = vx::socket(vx::kAfInet, vx::kSockDgram, 0);
  const int bytes = 20000, on = 1;
  EXPECT_EQ(vx::setsockopt(s, vx::kSolSocket, vx::kSoRcvBuf, &bytes, sizeof bytes), vx::OK);
  EXPECT_EQ(vx::setsockopt(s, vx::kSolSocket, vx::kSoBroadcast, &on, sizeof on), vx::OK);
  int host = 0;
  socklen_t len = sizeof host;
  ::getsockopt(s, SOL_SOCKET, SO_BROADCAST, &host, &len);
  EXPECT_EQ(host, 1);
  EXPECT_EQ(vx::setsockopt(s, vx::kSolSocket, 0x7777, &on, sizeof on), vx::ERROR);
  EXPECT_EQ(vx::setsockopt(s, vx::kSolSocket, vx::kSoBroadcast, nullptr, 4), vx::ERROR);
  vx::sockClose(s);
}

// Also with the clock interrupt running: unpaced virtual time then has events to jump to while a
// task waits on a host socket, and the wait must still end at its own deadline, not whenever the
// host wakes the task.
TEST(KernelSockets, ReceiveTimeOutAndSelectCountKernelTime) {
  static int ticks = 0;
  for (bool clockRuns : {false, true}) {
    SCOPED_TRACE(clockRuns ? "clock running" : "no clock");
    vx::Emulator emu;
    ticks = 0;
    if (clockRuns) {
      ASSERT_EQ(vx::QMClkConnect([](int) { ++ticks; }, 0), vx::OK);
    }
    int s = vx::socket(vx::kAfInet, vx::kSockDgram, 0);
    sockaddr_in a = loopback(0);
    ASSERT_EQ(vx::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), vx::OK);
    timeval limit{0, 250'000};
    ASSERT_EQ(vx::setsockopt(s, vx::kSolSocket, vx::kSoRcvTimeo, &limit, sizeof limit), vx::OK);
    char b[4];
    std::int64_t start = emu.nowNs();
    EXPECT_EQ(vx::recv(s, b, sizeof b, 0), vx::ERROR);
    EXPECT_EQ(emu.nowNs() - start, 250'000'000);
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    timeval wait{1, 0};
    start = emu.nowNs();
    EXPECT_EQ(vx::select(s + 1, &readable, nullptr, nullptr, &wait), 0);
    EXPECT_EQ(emu.nowNs() - start, 1'000'000'000);
    EXPECT_FALSE(FD_ISSET(s, &readable));
    EXPECT_EQ(ticks, clockRuns ? 250 : 0);  // every 5 ms all along
    // Something to read: at once.
    int peer = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in here = loopback(0);
    ::bind(peer, reinterpret_cast<sockaddr*>(&here), sizeof here);
    sockaddr_in to = loopback(boundPort(s));
    ::sendto(peer, "x", 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    FD_SET(s, &readable);
    start = emu.nowNs();
    EXPECT_EQ(vx::select(s + 1, &readable, nullptr, nullptr, &wait), 1);
    EXPECT_EQ(emu.nowNs(), start);
    EXPECT_TRUE(FD_ISSET(s, &readable));
    ::close(peer);
    if (clockRuns) static_cast<void>(vx::QMClkDisconnect());
    vx::sockClose(s);
  }
}

// Virtual time runs unpaced while tasks wait on host sockets; an answer that a task of the same
// emulator has already sent must still arrive at once, however slowly the host wakes the waiter.
TEST(KernelSockets, AnAnswerFromATaskOfTheEmulatorArrivesWithoutTimePassing) {
  vx::Emulator emu;
  int s = vx::socket(vx::kAfInet, vx::kSockDgram, 0);
  sockaddr_in a = loopback(0);
  ASSERT_EQ(vx::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), vx::OK);
  timeval limit{1, 0};
  ASSERT_EQ(vx::setsockopt(s, vx::kSolSocket, vx::kSoRcvTimeo, &limit, sizeof limit), vx::OK);
  int t = vx::socket(vx::kAfInet, vx::kSockDgram, 0);
  for (int round = 0; round < 20; ++round) {
    std::int64_t receivedAt = -1;
    emu.spawn("receiver", 50, [&] {
      char b[4];
      if (vx::recv(s, b, sizeof b, 0) == 1) receivedAt = emu.nowNs();
    });
    vx::taskDelay(5);  // the receiver waits in its host call meanwhile
    std::int64_t sentAt = emu.nowNs();
    sockaddr_in to = loopback(boundPort(s));
    ASSERT_EQ(vx::sendto(t, "x", 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 1);
    // The sender goes on asking for time; none may pass before the receiver has its answer.
    for (int i = 0; i < 2000 && receivedAt < 0; ++i) vx::taskDelay(1);
    EXPECT_EQ(receivedAt, sentAt) << "round " << round;
  }
  vx::sockClose(t);
  vx::sockClose(s);
}

TEST(KernelSockets, AWaitingReceiveEndsWhenAnotherTaskClosesTheSocket) {
  vx::Emulator emu;
  int s = vx::socket(vx::kAfInet, vx::kSockDgram, 0);
  sockaddr_in a = loopback(0);
  ASSERT_EQ(vx::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), vx::OK);
  emu.spawn("closer", 120, [s] {
    vx::taskDelay(20);
    vx::sockClose(s);
  });
  char b[4];
  EXPECT_EQ(vx::recv(s, b, sizeof b, 0), vx::ERROR);
  EXPECT_GE(emu.nowNs(), 20'000'000);
}

TEST(KernelSockets, TheEmulatorsEndReleasesATaskWaitingInAccept) {
  int listener = -1;
  {
    vx::Emulator emu;
    listener = vx::socket(vx::kAfInet, vx::kSockStream, 0);
    sockaddr_in a = loopback(0);
    ASSERT_EQ(vx::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), vx::OK);
    ASSERT_EQ(vx::listen(listener, 1), vx::OK);
    emu.spawn("server", 50, [listener] { vx::accept(listener, nullptr, nullptr); });
    vx::taskDelay(10);
  }  // must not hang
  ::close(listener);
}

TEST(KernelSockets, BlockingConnectAndStreamTransfer) {
  vx::Emulator emu;
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = loopback(0);
  ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(listener, 1);
  int s = vx::socket(vx::kAfInet, vx::kSockStream, 0);
  sockaddr_in server = loopback(boundPort(listener));
  ASSERT_EQ(vx::connect(s, reinterpret_cast<sockaddr*>(&server), sizeof server), vx::OK);
  int peer = ::accept(listener, nullptr, nullptr);
  EXPECT_EQ(vx::send(s, "abc", 3, 0), 3);
  char b[8] = {};
  EXPECT_EQ(::recv(peer, b, sizeof b, 0), 3);
  int waiting = -1;
  ::send(peer, "12345", 5, 0);
  ASSERT_EQ(vx::sockIoctl(s, vx::kFionRead, reinterpret_cast<std::intptr_t>(&waiting)), vx::OK);
  EXPECT_EQ(waiting, 5);
  EXPECT_EQ(vx::recv(s, b, sizeof b, 0), 5);
  // The peer is gone: a receive answers 0 rather than waiting.
  ::close(peer);
  EXPECT_EQ(vx::recv(s, b, sizeof b, 0), 0);
  ::close(listener);
  vx::sockClose(s);
}

TEST(KernelSockets, AddressTexts) {
  EXPECT_EQ(vx::inet_addr("127.0.0.1"), htonl(INADDR_LOOPBACK));
  EXPECT_EQ(vx::inet_addr("nonsense"), 0xffffffffu);
  in_addr a{};
  EXPECT_EQ(vx::inet_aton("10.1.2.3", &a), vx::OK);
  char text[18];
  vx::inet_ntoa_b(a, text);
  EXPECT_STREQ(text, "10.1.2.3");
  EXPECT_EQ(vx::hostGetByName("localhost"), static_cast<int>(htonl(INADDR_LOOPBACK)));
  EXPECT_EQ(vx::hostGetByName("far.away.example"), vx::ERROR);
}

}  // namespace
