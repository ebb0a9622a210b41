// A task waiting on the host holds only itself: while it waits, a task of lower priority runs and
// the clock moves on, and the wait ends when its call says, in kernel time: by its time-out, by
// the stack's connection time-out, or not at all without a client. A call the host answers at once
// holds nothing up either: a task above the caller that is ready, or the clock interrupt that is
// due, comes in at it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <thread>
#include <vector>

#include "image/board.h"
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
  std::vector<int> hostSockets;
  Env() {
    const int small = 4096;
    ::setsockopt(peer, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in a = loopback(0);
    EXPECT_EQ(::bind(peer, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(::listen(peer, 4), 0);
  }
  ~Env() {
    for (int s : sockets) vx::sockClose(s);
    for (int s : hostSockets) ::close(s);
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
  // The peer unit's end of the connection it was asked for last.
  int farEnd() {
    hostSockets.push_back(::accept(peer, nullptr, nullptr));
    return hostSockets.back();
  }
  int hostSocket(int type) {
    hostSockets.push_back(::socket(AF_INET, type, 0));
    return hostSockets.back();
  }
  // A datagram socket of the kernel's with a datagram from the host waiting in it.
  int withDatagram() {
    const int s = socket(vx::kSockDgram);
    sockaddr_in a = loopback(0);
    EXPECT_EQ(vx::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), vx::OK);
    sockaddr_in to = loopback(boundPort(s));
    ::sendto(hostSocket(SOCK_DGRAM), "x", 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    waitReadable(s);
    return s;
  }
  static void waitReadable(int fd) {
    pollfd p{fd, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 5000), 1);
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

// Calls that find at once what they ask for, as a stream of requests or datagrams keeps them
// finding it. Each readies its socket or line and answers the call, which is true when it got what
// it asked for without waiting.
struct AtOnce {
  const char* what;
  std::function<std::function<bool()>(Env&)> ready;
};

const AtOnce kAtOnce[] = {
    {"UDP receive with a datagram waiting",
     [](Env& env) {
       const int s = env.withDatagram();
       return std::function<bool()>([s] {
         char b;
         return vx::recvfrom(s, &b, 1, 0, nullptr, nullptr) == 1;
       });
     }},
    {"TCP receive with bytes waiting",
     [](Env& env) {
       const int s = env.connectedToUnit();
       ::send(env.farEnd(), "x", 1, 0);
       Env::waitReadable(s);
       return std::function<bool()>([s] {
         char b;
         return vx::recv(s, &b, 1, 0) == 1;
       });
     }},
    {"UDP send",
     [](Env& env) {
       const int s = env.socket(vx::kSockDgram);
       const int sink = env.hostSocket(SOCK_DGRAM);
       sockaddr_in a = loopback(0);
       ::bind(sink, reinterpret_cast<sockaddr*>(&a), sizeof a);
       const sockaddr_in to = loopback(boundPort(sink));
       return std::function<bool()>(
           [s, to] { return vx::sendto(s, "x", 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 1; });
     }},
    {"TCP send with room",
     [](Env& env) {
       const int s = env.connectedToUnit();
       return std::function<bool()>([s] { return vx::send(s, "x", 1, 0) == 1; });
     }},
    {"select with a datagram waiting",
     [](Env& env) {
       const int s = env.withDatagram();
       return std::function<bool()>([s] { return readable(s, 1000); });
     }},
    {"count of the bytes waiting",
     [](Env& env) {
       const int s = env.withDatagram();
       return std::function<bool()>([s] {
         int waiting = 0;
         return vx::sockIoctl(s, vx::kFionRead, reinterpret_cast<std::intptr_t>(&waiting)) == vx::OK && waiting > 0;
       });
     }},
    {"accept with a client waiting",
     [](Env& env) {
       const int s = env.socket(vx::kSockStream);
       sockaddr_in a = loopback(0);
       vx::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
       vx::listen(s, 1);
       sockaddr_in to = loopback(boundPort(s));
       EXPECT_EQ(::connect(env.hostSocket(SOCK_STREAM), reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
       Env::waitReadable(s);
       return std::function<bool()>([&env, s] {
         const int client = vx::accept(s, nullptr, nullptr);
         if (client >= 0) env.sockets.push_back(client);
         return client >= 0;
       });
     }},
    {"connect to a peer unit that takes connections",
     [](Env& env) {
       vx::mapPeer(kUnit, {0x7F000001, boundPort(env.peer)});
       const int s = env.socket(vx::kSockStream);
       return std::function<bool()>([s] {
         sockaddr_in to = plant(kUnit);
         return vx::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == vx::OK;
       });
     }},
    // The line is closed within the call: left open, it would outlive its emulator.
    {"serial read with nothing waiting",
     [](Env&) {
       return std::function<bool()>([line = vx::ttyOpen("/tyCo/0", 0)] {
         char b;
         const bool none = vx::ttyRead(line, &b, 1) == 0;
         vx::ttyClose(line);
         return none;
       });
     }},
    {"serial write",
     [](Env&) {
       return std::function<bool()>([line = vx::ttyOpen("/tyCo/0", 0)] {
         const bool taken = vx::ttyWrite(line, "x", 1) == 1;
         vx::ttyClose(line);
         return taken;
       });
     }},
    {"count of the characters waiting on the serial line",
     [](Env&) {
       return std::function<bool()>([line = vx::ttyOpen("/tyCo/0", 0)] {
         int waiting = -1;
         const bool counted = vx::ttyIoctl(line, vx::kFioNRead, reinterpret_cast<std::intptr_t>(&waiting)) == vx::OK;
         vx::ttyClose(line);
         return counted && waiting == 0;
       });
     }},
};

TEST(HostWaits, ACallAnsweredAtOnceLetsInWhatIsDue) {
  static int ticks = 0;
  for (const AtOnce& c : kAtOnce) {
    SCOPED_TRACE(c.what);
    {
      // A task above the caller, made ready by a host thread while the caller runs (in virtual
      // time, so that no interrupt falls due meanwhile).
      Env env;
      vx::Emulator emu;
      const vx::SEM_ID go = vx::semCCreate(0, 0);
      int runs = 0;
      emu.spawn("urgent", 50, [&] {
        for (;;) {
          vx::semTake(go, vx::WAIT_FOREVER);
          ++runs;
        }
      });
      const std::function<bool()> call = c.ready(env);
      std::thread([go] { vx::semGive(go); }).join();
      EXPECT_EQ(runs, 0);
      EXPECT_TRUE(call());
      EXPECT_EQ(runs, 1) << "the ready task of higher priority waited past the call";
    }
    {
      // The clock interrupt, fallen due in real time while the caller ran on without a call.
      Env env;
      vx::EmulatorConfig cfg;
      cfg.mode = vx::TimeMode::Real;
      vx::Emulator emu(cfg);
      ticks = 0;
      ASSERT_EQ(vx::QMClkConnect([](int) { ++ticks; }, 0), vx::OK);
      const std::function<bool()> call = c.ready(env);
      const int before = ticks;
      const std::int64_t from = emu.nowNs();
      while (emu.nowNs() < from + 2 * cfg.clockInterruptNs) {
      }
      EXPECT_EQ(ticks, before);
      EXPECT_TRUE(call());
      EXPECT_GT(ticks, before) << "the clock interrupt waited past the call";
      static_cast<void>(vx::QMClkDisconnect());
    }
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
