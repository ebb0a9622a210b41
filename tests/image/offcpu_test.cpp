// Host work off the CPU and peers outside the emulator: the task that waits for host work gives
// the CPU up; virtual time waits for the work, or is paced meanwhile, and is paced while an outside
// peer is connected.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "image/board.h"
#include "image/emulator.h"
#include "image/kernel.h"
#include "image/sockets.h"
#include "tests/support/loopback.h"

namespace {

using vx::Emulator;

struct Pipe {
  int fd[2];
  Pipe() { EXPECT_EQ(pipe(fd), 0); }
  ~Pipe() {
    close(fd[0]);
    close(fd[1]);
  }
};

TEST(OffCpu, WaitingTaskGivesTheCpuToLowerPriorities) {
  Emulator emu;
  Pipe p;
  std::vector<std::string> log;
  emu.spawn("reader", 10, [&] {
    char c = 0;
    vx::runOffCpu([&] { EXPECT_EQ(read(p.fd[0], &c, 1), 1); });
    log.push_back(std::string("reader got ") + c);
  });
  // The high-priority reader waits for its host read, so the root task runs on.
  log.push_back("root runs");
  std::thread writer([&] { EXPECT_EQ(write(p.fd[1], "x", 1), 1); });
  writer.join();
  // The reader takes the CPU back at the root's next kernel call once the host has returned its
  // read; how soon that is, is up to the host, so the root waits on the wall clock for it.
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (log.size() < 2 && std::chrono::steady_clock::now() < giveUp) vx::taskDelay(1);
  EXPECT_EQ(log, (std::vector<std::string>{"root runs", "reader got x"}));
}

TEST(OffCpu, PacedVirtualTimeDoesNotRunAheadOfTheHost) {
  Emulator emu({.pacing = 1.0});
  static_cast<void>(vx::QMClkConnect([](int) {}, 0));  // something to advance to
  Pipe p;
  std::int64_t virtualAtRead = -1;
  emu.spawn("reader", 10, [&] {
    char c;
    vx::runOffCpu([&] { EXPECT_EQ(read(p.fd[0], &c, 1), 1); });
    virtualAtRead = emu.nowNs();
  });
  auto start = std::chrono::steady_clock::now();
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(write(p.fd[1], "x", 1), 1);
  });
  // The root waits in virtual time until the reader is through.
  for (int i = 0; i < 100'000 && virtualAtRead < 0; ++i) vx::taskDelay(5);
  writer.join();
  auto realNs = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
  ASSERT_GE(virtualAtRead, 0);
  EXPECT_LE(virtualAtRead, realNs + 10'000'000);  // within two ticks of the host's time
  static_cast<void>(vx::QMClkDisconnect());
}

}  // namespace

namespace {

// Unpaced, host work takes no virtual time, however long the host takes over it.
TEST(OffCpu, UnpacedVirtualTimeWaitsForHostWork) {
  Emulator emu;
  static_cast<void>(vx::QMClkConnect([](int) {}, 0));  // something the clock could run on to
  const std::int64_t before = emu.nowNs();
  vx::runOffCpu([] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); });
  EXPECT_EQ(emu.nowNs(), before);
  static_cast<void>(vx::QMClkDisconnect());
}

// A task deleted while it waits for host work holds virtual time no longer: nothing waits for the
// work, which here is still running when the delay ends.
TEST(OffCpu, ATaskDeletedWhileItWaitsForHostWorkLeavesVirtualTimeFree) {
  static std::atomic<bool> release;
  release = false;
  // The worker is let go however the test ends (a check failing below returns early).
  struct Release {
    ~Release() { release = true; }
  } letGo;
  Emulator emu;
  static_cast<void>(vx::QMClkConnect([](int) {}, 0));
  const vx::TASK_ID login = emu.spawn("login", 50, [] {
    vx::runOffCpu([] {
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
  });
  // The task ran up to its wait (it is above the root): deleted there.
  ASSERT_EQ(vx::taskDelete(login), vx::OK);
  const std::int64_t before = emu.nowNs();
  vx::taskDelay(200);  // 200 ms at the default rate
  EXPECT_EQ(emu.nowNs() - before, 200'000'000);
  release = true;
  static_cast<void>(vx::QMClkDisconnect());
}

// A unit that stops lets the host work its tasks began run to its end: a write to the disk is not
// cut off by the process's exit.
TEST(OffCpu, TheHostWorkOfAStoppedUnitIsWaitedFor) {
  static std::atomic<bool> release, finished;
  release = false;
  finished = false;
  {
    Emulator emu({.mode = vx::TimeMode::Real});
    std::atomic<bool> started{false};
    emu.spawn("writer", 50, [&started] {
      vx::runOffCpu([&started] {
        started = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        finished = true;
      });
    });
    while (!started) vx::taskDelay(1);
  }
  std::atomic<bool> waited{false};
  std::thread stop([&waited] {
    vx::waitOffCpuWork();
    waited = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(waited) << "the wait ended while the work still ran";
  release = true;
  stop.join();
  EXPECT_TRUE(finished);
}

// While a client outside the emulator is connected to one of its sockets, virtual time runs no
// faster than the wall clock; once the emulator's end of it is closed it runs free again.
TEST(OffCpu, AnOutsidePeerPacesVirtualTimeWhileItIsConnected) {
  Emulator emu({.pacing = 1.0});
  static_cast<void>(vx::QMClkConnect([](int) {}, 0));
  const int listener = vx::socket(vx::kAfInet, vx::kSockStream, 0);
  sockaddr_in any = loopback(0);
  ASSERT_EQ(vx::bind(listener, reinterpret_cast<sockaddr*>(&any), sizeof any), vx::OK);
  ASSERT_EQ(vx::listen(listener, 1), vx::OK);
  const int client = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to = loopback(boundPort(listener));
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  const int served = vx::accept(listener, nullptr, nullptr);
  ASSERT_GE(served, 0);
  const auto wallStart = std::chrono::steady_clock::now();
  const std::int64_t virtualStart = emu.nowNs();
  vx::taskDelay(200);
  const auto wallNs = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - wallStart).count();
  EXPECT_LE(emu.nowNs() - virtualStart, wallNs + 5'000'000);  // within a tick of the wall clock
  vx::sockClose(served);
  ::close(client);
  vx::sockClose(listener);
  static_cast<void>(vx::QMClkDisconnect());
}

// A connection to an address outside that is refused never paces virtual time; one that is made
// paces it until it is closed.
TEST(OffCpu, AnOutsideConnectionPacesOnlyOnceItIsMade) {
  Emulator emu({.pacing = 1.0});
  // A host port with nothing listening on it: bound, never listened to, so connects are refused.
  const int taken = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in none = loopback(0);
  ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&none), sizeof none), 0);
  socklen_t length = sizeof none;
  ASSERT_EQ(::getsockname(taken, reinterpret_cast<sockaddr*>(&none), &length), 0);
  const int refused = vx::socket(vx::kAfInet, vx::kSockStream, 0);
  EXPECT_EQ(vx::connect(refused, reinterpret_cast<sockaddr*>(&none), sizeof none), vx::ERROR);
  EXPECT_EQ(emu.outsidePeers(), 0);
  vx::sockClose(refused);

  const int outside = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at = loopback(0);
  ASSERT_EQ(::bind(outside, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  ASSERT_EQ(::listen(outside, 1), 0);
  length = sizeof at;
  ASSERT_EQ(::getsockname(outside, reinterpret_cast<sockaddr*>(&at), &length), 0);
  const int made = vx::socket(vx::kAfInet, vx::kSockStream, 0);
  ASSERT_EQ(vx::connect(made, reinterpret_cast<sockaddr*>(&at), sizeof at), vx::OK);
  EXPECT_EQ(emu.outsidePeers(), 1);
  vx::sockClose(made);
  EXPECT_EQ(emu.outsidePeers(), 0);
  ::close(outside);
  ::close(taken);
}

}  // namespace
