// A task waiting on the host holds only itself: while it waits, a task of lower priority runs and
// the clock moves on, and the wait ends when its call says, in kernel time: by its time-out, by
// the stack's connection time-out, or not at all without a client.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <vector>

#include "image/emulator.h"
#include "image/hostwait.h"
#include "image/kernel.h"
#include "image/serialport.h"
#include "image/sockets.h"
#include "tests/support/loopback.h"

namespace {

constexpr std::int64_t kMs = 1'000'000;
constexpr std::int64_t kNoEnd = -1;
constexpr vx::NetEndpoint kUnit{0xC0A80114, 502};       // 192.168.1.20:502, a peer unit
constexpr vx::NetEndpoint kAbsentUnit{0xC0A80115, 502};  // 192.168.1.21:502, on no map

sockaddr_in plant(vx::NetEndpoint e) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(e.address);
  a.sin_port = htons(static_cast<std::uint16_t>(e.port));
  return a;
}

// What a case waits with: a peer unit on the host that takes connections and never reads or
// answers (reached through the plant map), and the kernel's sockets, closed at the end.
struct Env {
  int peer = ::socket(AF_INET, SOCK_STREAM, 0);
  std::vector<int> sockets;
  Env() {
    const int small = 4096;
    ::setsockopt(peer, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in a = loopback(0);
    EXPECT_EQ(::bind(peer, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(::listen(peer, 4), 0);
  }
  ~Env() {
    for (int s : sockets) vx::sockClose(s);
    ::close(peer);
  }
  int socket(int type) {
    sockets.push_back(vx::socket(vx::kAfInet, type, 0));
    return sockets.back();
  }
  int connectedToUnit() {
    vx::mapPeer(kUnit, {0x7F000001, boundPort(peer)});
    const int s = socket(vx::kSockStream);
    sockaddr_in to = plant(kUnit);
    EXPECT_EQ(vx::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to), vx::OK);
    return s;
  }
};

void limit(int s, int option, int ms) {
  const timeval t{ms / 1000, (ms % 1000) * 1000};
  EXPECT_EQ(vx::setsockopt(s, vx::kSolSocket, option, &t, sizeof t), vx::OK);
}

bool readable(int s, int ms, bool forWriting = false) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  timeval t{ms / 1000, (ms % 1000) * 1000};
  return vx::select(s + 1, forWriting ? nullptr : &set, forWriting ? &set : nullptr, nullptr, &t) != 0;
}

bool timedOut() { return vx::errnoGet() == EWOULDBLOCK; }

struct Case {
  const char* what;
  std::int64_t endsAtNs;  // kNoEnd: waits until something comes
  // The waiting call; true when it ended as its call says it ends.
  std::function<bool(Env&)> wait;
  bool pty = false;  // needs the host's pseudo-terminal
};

const Case kCases[] = {
    {"TCP receive, 300 ms time-out, from a peer that never answers", 300 * kMs,
     [](Env& env) {
       const int s = env.connectedToUnit();
       limit(s, vx::kSoRcvTimeo, 300);
       char b;
       return vx::recv(s, &b, 1, 0) == vx::ERROR && timedOut();
     }},
    {"TCP send, 300 ms time-out, to a peer that never reads", 300 * kMs,
     [](Env& env) {
       const int s = env.connectedToUnit();
       const int small = 4096;
       vx::setsockopt(s, vx::kSolSocket, vx::kSoSndBuf, &small, sizeof small);
       limit(s, vx::kSoSndTimeo, 300);
       static char bytes[8 << 20];
       const int sent = vx::send(s, bytes, sizeof bytes, 0);
       return sent > 0 && sent < static_cast<int>(sizeof bytes);
     }},
    {"select, 300 ms, on a connection whose peer never answers", 300 * kMs,
     [](Env& env) { return !readable(env.connectedToUnit(), 300); }},
    {"select, 300 ms, with no descriptor to watch", 300 * kMs,
     [](Env&) {
       timeval t{0, 300'000};
       return vx::select(0, nullptr, nullptr, nullptr, &t) == 0;
     }},
    {"UDP receive, 300 ms time-out", 300 * kMs,
     [](Env& env) {
       const int s = env.socket(vx::kSockDgram);
       sockaddr_in a = loopback(0);
       vx::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
       limit(s, vx::kSoRcvTimeo, 300);
       char b;
       return vx::recvfrom(s, &b, 1, 0, nullptr, nullptr) == vx::ERROR && timedOut();
     }},
    {"accept with no client coming", kNoEnd,
     [](Env& env) {
       const int s = env.socket(vx::kSockStream);
       sockaddr_in a = loopback(0);
       vx::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
       vx::listen(s, 1);
       return vx::accept(s, nullptr, nullptr) >= 0;
     }},
    {"connect to an address that nothing answers", vx::kConnectTimeoutNs,
     [](Env& env) {
       sockaddr_in to = plant(kAbsentUnit);
       return vx::connect(env.socket(vx::kSockStream), reinterpret_cast<sockaddr*>(&to), sizeof to) == vx::ERROR &&
              vx::errnoGet() == ETIMEDOUT;
     }},
    {"select, 300 ms, for a connection to an address that nothing answers", 300 * kMs,
     [](Env& env) {
       const int s = env.socket(vx::kSockStream);
       int on = 1;
       vx::sockIoctl(s, vx::kFionBio, reinterpret_cast<std::intptr_t>(&on));
       sockaddr_in to = plant(kAbsentUnit);
       vx::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to);
       return !readable(s, 300, true);
     }},
    {"serial line that nobody reads: twice its full wait, then what is left is dropped", 200 * kMs,
     [](Env&) {
       const int line = vx::ttyOpen("/tyCo/0", 0);
       static char bytes[1 << 20];
       const int sent = vx::ttyWrite(line, bytes, sizeof bytes);
       vx::ttyClose(line);
       return sent > 0 && sent < static_cast<int>(sizeof bytes);
     },
     true},
};

TEST(HostWaits, EachHoldsOnlyItsTaskForAsLongAsItsCallSays) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    if (c.pty && *vx::serialPortPath() == '\0') continue;  // the host has none to give
    Env env;
    vx::Emulator emu;
    int ticks = 0;
    std::int64_t endedAt = kNoEnd;
    bool asItSays = false;
    emu.spawn("ticker", 150, [&] {
      for (;;) {
        vx::taskDelay(10);
        ++ticks;
      }
    });
    emu.spawn("waiter", 50, [&] {
      asItSays = c.wait(env);
      endedAt = emu.nowNs();
    });
    // Past the end, off the ticker's beat.
    const std::int64_t watchMs = (c.endsAtNs == kNoEnd ? 1000 * kMs : c.endsAtNs + 100 * kMs) / kMs + 5;
    vx::taskDelay(static_cast<int>(watchMs));
    EXPECT_EQ(endedAt, c.endsAtNs);
    EXPECT_EQ(asItSays, c.endsAtNs != kNoEnd);
    EXPECT_EQ(emu.nowNs(), watchMs * kMs);
    EXPECT_EQ(ticks, watchMs / 10);
  }
}

// A task deleted in the middle of a host wait no longer counts as one: once every other task is
// blocked for good, the emulator says so rather than polling the host for ever.
TEST(HostWaitsDeathTest, ATaskDeletedInAHostWaitLeavesTheDeadlockToBeReported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        int quiet[2];
        if (::pipe(quiet) != 0) std::abort();
        vx::Emulator emu;
        const vx::TASK_ID waiter = emu.spawn("waiter", 50, [&] { vx::waitHostFd(quiet[0], POLLIN, -1, nullptr); });
        vx::taskDelay(1);
        vx::taskDelete(waiter);
        vx::semTake(vx::semCCreate(0, 0), vx::WAIT_FOREVER);
      },
      "every task is blocked");
}

}  // namespace
