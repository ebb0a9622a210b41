// A deleted task's stack goes back to the host once nothing uses it any more, however the task was
// deleted: a unit stopped and started again and again in one process keeps the host's count of
// memory mappings level instead of running out of them. Its record, and what its body holds, stay.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "image/emulator.h"
#include "image/hostwait.h"
#include "image/kernel.h"
#include "tests/support/host_mappings.h"

namespace {

struct HostPipe {
  int fd[2];
  HostPipe() { EXPECT_EQ(::pipe(fd), 0); }
  ~HostPipe() {
    ::close(fd[0]);
    ::close(fd[1]);
  }
};

// Ends the run if the test has not ended within a minute, which it only fails to do when it hangs.
class HangGuard {
 public:
  explicit HangGuard(const char* what)
      : watch_([this, what] {
          std::unique_lock lk(mu_);
          if (!ended_.wait_for(lk, std::chrono::seconds(60), [this] { return done_; })) {
            std::fprintf(stderr, "hangs: %s\n", what);
            std::_Exit(1);
          }
        }) {}
  ~HangGuard() {
    {
      std::lock_guard g(mu_);
      done_ = true;
    }
    ended_.notify_all();
    watch_.join();
  }
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;

 private:
  std::mutex mu_;
  std::condition_variable ended_;
  bool done_ = false;
  std::thread watch_;
};

// Rounds of `round` before the count of mappings is taken, and after it: kept, the stacks that the
// later rounds delete and their guard pages would add two mappings each.
template <typename Round>
void keepsMappingsLevel(int rounds, Round round) {
  for (int i = 0; i < 5; ++i) round();
  const int settled = support::hostMappings();
  for (int i = 0; i < rounds; ++i) round();
  EXPECT_LE(support::hostMappings(), settled + 10);
}

TEST(TaskStacks, TasksDeletedByAnotherTaskOrByThemselvesGiveTheirStacksBack) {
  vx::Emulator emu;
  const vx::SEM_ID sem = vx::semCCreate(vx::SEM_Q_PRIORITY, 0);
  HostPipe silent;
  const int silentFd = silent.fd[0];
  keepsMappingsLevel(100, [&emu, sem, silentFd] {
    // Above the root, so each runs up to its wait before spawn returns.
    const std::vector<vx::TASK_ID> deleted = {
        emu.spawn("pender", 50,
                  [sem] {
                    std::vector<int> held(256, 1);  // a block its frames alone point to
                    vx::semTake(sem, vx::WAIT_FOREVER);
                    held[0] = 2;
                  }),
        emu.spawn("timed", 50, [sem] { vx::semTake(sem, 1000); }),
        emu.spawn("sleeper", 50, [] { vx::taskDelay(1000); }),
        emu.spawn("suspended", 50, [] { vx::taskSuspend(0); }),
        emu.spawn("hostWaiter", 50, [silentFd] { vx::waitHostFd(silentFd, POLLIN, -1); }),
        emu.spawn("neverRan", 200, [] {}),
    };
    EXPECT_NE(emu.spawn("selfDeleter", 50,
                        [] {
                          std::vector<int> held(256, 1);
                          vx::taskDelete(0);
                          held[0] = 2;
                        }),
              vx::ERROR);
    EXPECT_NE(emu.spawn("ended", 50, [] {}), vx::ERROR);
    for (vx::TASK_ID t : deleted) EXPECT_EQ(vx::taskDelete(t), vx::OK);
    vx::taskDelay(1);
  });
}

// Deleted by a host thread while it runs, a task uses its stack up to its next kernel call, which
// leaves the CPU for good, whatever the call.
enum class Then { Pends, WaitsOnTheHost, DeletesItself, DeletesItselfByItsId };

TEST(TaskStacks, ATaskDeletedByAHostThreadWhileItRunsGivesItsStackBackAsItLeaves) {
  vx::Emulator emu;
  const vx::SEM_ID sem = vx::semCCreate(vx::SEM_Q_PRIORITY, 0);
  HostPipe silent, wake;
  const vx::TASK_ID root = vx::taskIdSelf();
  for (const Then then : {Then::Pends, Then::WaitsOnTheHost, Then::DeletesItself, Then::DeletesItselfByItsId}) {
    SCOPED_TRACE(static_cast<int>(then));
    keepsMappingsLevel(50, [&] {
      std::atomic<vx::TASK_ID> busy{0};
      std::atomic<bool> deleted{false};
      std::atomic<bool> returned{false};
      std::thread deleter([&] {
        while (busy == 0) std::this_thread::yield();
        EXPECT_EQ(vx::taskDelete(busy), vx::OK);
        deleted = true;
        // Once the root waits on the host, the scheduler looks at the descriptors of every host
        // wait it lists to wake it.
        char status[16] = {};
        while (vx::taskStatusString(root, status) == vx::OK && std::string(status) != "PEND")
          std::this_thread::yield();
        EXPECT_EQ(::write(wake.fd[1], "x", 1), 1);
      });
      EXPECT_NE(emu.spawn("busy", 50,
                          [&, then] {
                            busy = vx::taskIdSelf();
                            while (!deleted) std::this_thread::yield();
                            char scratch[4096];
                            std::memset(scratch, 1, sizeof scratch);
                            asm volatile("" : : "r"(scratch) : "memory");
                            if (then == Then::Pends)
                              vx::semTake(sem, vx::WAIT_FOREVER);
                            else if (then == Then::WaitsOnTheHost)
                              vx::waitHostFd(silent.fd[0], POLLIN, -1);
                            else if (then == Then::DeletesItself)
                              EXPECT_EQ(vx::taskDelete(0), vx::OK);
                            else
                              EXPECT_EQ(vx::taskDelete(vx::taskIdSelf()), vx::OK);
                            returned = true;
                          }),
                vx::ERROR);
      EXPECT_EQ(vx::waitHostFd(wake.fd[0], POLLIN, -1), vx::WaitResult::Ready);
      char c = 0;
      EXPECT_EQ(::read(wake.fd[0], &c, 1), 1);
      deleter.join();
      EXPECT_FALSE(returned);
    });
  }
}

// Spawns a task above the root that a host thread deletes while it runs, and that then does `then`,
// which leaves the CPU for good at its first scheduling point.
template <typename Next>
void deletedByAHostThreadWhileItRuns(vx::Emulator& emu, Next then) {
  std::atomic<vx::TASK_ID> busy{0};
  std::atomic<bool> deleted{false};
  std::thread deleter([&busy, &deleted] {
    while (busy == 0) std::this_thread::yield();
    EXPECT_EQ(vx::taskDelete(busy), vx::OK);
    deleted = true;
  });
  EXPECT_NE(emu.spawn("busy", 50,
                      [&busy, &deleted, then] {
                        busy = vx::taskIdSelf();
                        while (!deleted) std::this_thread::yield();
                        then();
                        ADD_FAILURE() << "a deleted task ran on";
                      }),
            vx::ERROR);
  deleter.join();
}

// Nothing waits for host work that such a task begins, virtual time neither, but its stack stays
// until the work that writes into its frames has ended.
TEST(TaskStacks, HostWorkBegunByATaskDeletedByAHostThreadHoldsItsStackButNotVirtualTime) {
  vx::Emulator emu;
  HostPipe input;
  HangGuard guard("virtual time waits for host work of a deleted task");
  keepsMappingsLevel(20, [&emu, &input] {
    constexpr std::size_t kBytes = 4096;  // one write of the pipe, read whole
    std::atomic<char*> buffer{nullptr};
    std::atomic<ssize_t> got{0};
    deletedByAHostThreadWhileItRuns(emu, [&buffer, &got, inputFd = input.fd[0]] {
      char into[kBytes];
      buffer = into;
      vx::runOffCpu([&got, &into, inputFd] { got = ::read(inputFd, into, sizeof into); });
    });
    EXPECT_EQ(vx::taskDelay(2), vx::OK);
    EXPECT_TRUE(support::mapped(buffer));
    std::vector<char> data(kBytes, 'x');
    EXPECT_EQ(::write(input.fd[1], data.data(), data.size()), static_cast<ssize_t>(kBytes));
    vx::waitOffCpuWork();
    EXPECT_EQ(got, static_cast<ssize_t>(kBytes));
    vx::taskDelay(1);
  });
}

TEST(TaskStacks, AGiveReachesALiveWaiterNotATaskDeletedByAHostThreadAsItPended) {
  vx::Emulator emu;
  struct Case {
    int timeout;
    int count;  // given before the deleted task takes: one it must not take either
  };
  for (const Case c : {Case{vx::WAIT_FOREVER, 0}, Case{1000, 0}, Case{vx::WAIT_FOREVER, 1}}) {
    SCOPED_TRACE(testing::Message() << c.timeout << " " << c.count);
    const vx::SEM_ID sem = vx::semCCreate(vx::SEM_Q_FIFO, c.count);
    deletedByAHostThreadWhileItRuns(emu, [sem, timeout = c.timeout] { vx::semTake(sem, timeout); });
    bool got = false;
    EXPECT_NE(emu.spawn("live", 60, [sem, &got] { got = vx::semTake(sem, 100) == vx::OK; }), vx::ERROR);
    if (c.count == 0) {
      EXPECT_EQ(vx::semGive(sem), vx::OK);
    }
    vx::taskDelay(200);  // past the live waiter's time-out, which it must not reach
    EXPECT_TRUE(got);
    EXPECT_EQ(vx::semDelete(sem), vx::OK);
  }
}

TEST(TaskStacks, ATaskDeletedWhileItsHostWorkRunsKeepsItsStackUntilTheWorkEnds) {
  vx::Emulator emu;
  HostPipe input;
  const int inputFd = input.fd[0];
  keepsMappingsLevel(40, [&emu, &input, inputFd] {
    constexpr std::size_t kBytes = 4096;  // one write of the pipe, read whole
    std::atomic<char*> buffer{nullptr};
    std::atomic<ssize_t> got{0};
    const vx::TASK_ID reader = emu.spawn("reader", 50, [&buffer, &got, inputFd] {
      char into[kBytes];
      buffer = into;
      vx::runOffCpu([&got, &into, inputFd] { got = ::read(inputFd, into, sizeof into); });
    });
    ASSERT_NE(buffer.load(), nullptr);
    EXPECT_EQ(vx::taskDelete(reader), vx::OK);
    // Scheduling points on other stacks, with tasks that come and go, while the read still runs.
    EXPECT_NE(emu.spawn("passer", 50, [] { vx::taskDelay(1); }), vx::ERROR);
    vx::taskDelay(2);
    EXPECT_TRUE(support::mapped(buffer));
    std::vector<char> data(kBytes, 'x');
    EXPECT_EQ(::write(input.fd[1], data.data(), data.size()), static_cast<ssize_t>(kBytes));
    vx::waitOffCpuWork();
    EXPECT_EQ(got, static_cast<ssize_t>(kBytes));
    vx::taskDelay(1);  // a scheduling point after the work ended gives the stack back
  });
}

// A unit stopped while host work of a task it deleted still runs, or just after the work ended with
// no scheduling point since, gives the stack back all the same.
TEST(TaskStacks, AStackIsGivenBackThoughItsEmulatorStopsBeforeItsTurn) {
  HostPipe input;
  for (const bool workEndsFirst : {false, true}) {
    SCOPED_TRACE(workEndsFirst);
    keepsMappingsLevel(20, [&input, workEndsFirst] {
      auto endWork = [&input] {
        EXPECT_EQ(::write(input.fd[1], "x", 1), 1);
        vx::waitOffCpuWork();
      };
      {
        vx::Emulator emu;
        const vx::TASK_ID reader = emu.spawn("reader", 50, [inputFd = input.fd[0]] {
          char into[64];
          vx::runOffCpu([&into, inputFd] { EXPECT_EQ(::read(inputFd, into, sizeof into), 1); });
        });
        EXPECT_EQ(vx::taskDelete(reader), vx::OK);
        if (workEndsFirst) endWork();
      }
      if (!workEndsFirst) endWork();
    });
  }
}

}  // namespace
