// The clock interrupt, the interrupt lock, preemption locks and CPU time in virtual time.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "image/board.h"
#include "image/emulator.h"
#include "image/clocks.h"
#include "image/kernel.h"
#include "image/memory.h"

namespace {

using vx::Emulator;

// The clock interrupt calls a plain function with one int, which can't capture a test's locals, so
// these two globals carry the state. hookTimes points at the running fixture's vector, which
// collects the time of each interrupt in microseconds. hookResumes names a task for the hook to
// wake, 0 for none. SetUp must set both before a test connects the hook.
std::vector<std::uint32_t>* hookTimes = nullptr;
vx::TASK_ID hookResumes = 0;

void recordingHook(int arg) {
  EXPECT_EQ(arg, 7);
  EXPECT_TRUE(vx::intContext());
  hookTimes->push_back(vx::QMGetTimer());
  if (hookResumes) vx::taskResume(hookResumes);
}

struct ClockFixture : ::testing::Test {
  std::vector<std::uint32_t> times;
  void SetUp() override {
    hookTimes = &times;
    hookResumes = 0;
  }
  // The vector goes away with the fixture, and by now the test body's own Emulator has already
  // been destroyed.
  void TearDown() override { hookTimes = nullptr; }
};

using ClockInterrupt = ClockFixture;

TEST_F(ClockInterrupt, RunsEveryFiveMillisecondsAtExactInstants) {
  Emulator emu;
  ASSERT_EQ(vx::QMClkConnect(recordingHook, 7), vx::OK);
  // A tick is 1 ms here, so 21 ticks pass the instants at 5, 10, 15 and 20 ms and stop short of
  // 25.
  vx::taskDelay(21);
  EXPECT_EQ(times, (std::vector<std::uint32_t>{5000, 10000, 15000, 20000}));
  static_cast<void>(vx::QMClkDisconnect());
  vx::taskDelay(20);
  EXPECT_EQ(times.size(), 4u);
}

TEST_F(ClockInterrupt, ReconnectingKeepsThePhase) {
  Emulator emu;
  static_cast<void>(vx::QMClkConnect(recordingHook, 7));
  vx::taskDelay(7);
  // Connected again at 7 ms, a restarted period would fire at 12 ms, inside the 13 ms watched. The
  // expected 10000 shows that the old phase goes on.
  static_cast<void>(vx::QMClkConnect(recordingHook, 7));
  vx::taskDelay(6);
  EXPECT_EQ(times, (std::vector<std::uint32_t>{5000, 10000}));
}

TEST_F(ClockInterrupt, ResumedTaskPreemptsATaskConsumingCpuTime) {
  Emulator emu;
  std::vector<std::string> log;
  hookResumes = emu.spawn("high", 10, [&] {
    for (;;) {
      // 0 means the calling task. The loop suspends again after each entry, so each interrupt
      // yields one line.
      vx::taskSuspend(0);
      log.push_back("high at " + std::to_string(vx::QMGetTimer()));
    }
  });
  static_cast<void>(vx::QMClkConnect(recordingHook, 7));
  emu.spawn("busy", 50, [&] {
    // 12 ms of CPU time in nanoseconds. The interrupts at 5 and 10 ms fall inside it, and "high"
    // uses no CPU time itself, so "busy" still ends at exactly 12000 microseconds.
    emu.consume(12'000'000);
    log.push_back("busy done at " + std::to_string(vx::QMGetTimer()));
  });
  vx::taskDelay(30);
  static_cast<void>(vx::QMClkDisconnect());
  // At least three, because "high" keeps logging at 15 ms and later until the disconnect.
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0], "high at 5000");
  EXPECT_EQ(log[1], "high at 10000");
  EXPECT_EQ(log[2], "busy done at 12000");
}

TEST_F(ClockInterrupt, WaitsWhileARunningTaskHoldsTheInterruptLock) {
  Emulator emu;
  static_cast<void>(vx::QMClkConnect(recordingHook, 7));
  int key = vx::intLock();
  emu.consume(7'000'000);
  EXPECT_TRUE(times.empty());
  vx::intUnlock(key);
  // The interrupt due at 5 ms is taken the moment the lock opens.
  EXPECT_EQ(times, (std::vector<std::uint32_t>{7000}));
  // From 7 ms to 10 ms: the late interrupt doesn't shift the ones after it, or the next would come
  // at 12 ms.
  vx::taskDelay(3);
  EXPECT_EQ(times, (std::vector<std::uint32_t>{7000, 10000}));
}

TEST_F(ClockInterrupt, NestedLockOpensOnlyAtTheOutermostUnlock) {
  Emulator emu;
  static_cast<void>(vx::QMClkConnect(recordingHook, 7));
  int outer = vx::intLock();
  int inner = vx::intLock();
  emu.consume(6'000'000);
  // The inner key was taken with interrupts already locked, so giving it back leaves them locked
  // and the interrupt due at 5 ms still waits.
  vx::intUnlock(inner);
  EXPECT_TRUE(times.empty());
  vx::intUnlock(outer);
  EXPECT_EQ(times.size(), 1u);
}

TEST_F(ClockInterrupt, BlockedTaskGivesTheInterruptLockUp) {
  Emulator emu;
  vx::SEM_ID sem = vx::semCCreate(vx::SEM_Q_PRIORITY, 0);
  bool relocked = false;
  emu.spawn("holder", 50, [&, sem] {
    int key = vx::intLock();
    vx::semTake(sem, vx::WAIT_FOREVER);  // blocks with interrupts locked
    relocked = true;
    vx::intUnlock(key);
  });
  static_cast<void>(vx::QMClkConnect(recordingHook, 7));
  vx::taskDelay(11);
  EXPECT_EQ(times.size(), 2u);  // the interrupt ran while the holder was blocked
  int key = vx::intLock();      // and the lock is free for others
  vx::intUnlock(key);
  // The holder outranks the root, so it runs to its end before semGive returns, which is why
  // relocked can be checked at once.
  vx::semGive(sem);
  EXPECT_TRUE(relocked);
}

TEST_F(ClockInterrupt, TaskLockHoldsOffTasksButNotInterrupts) {
  Emulator emu;
  std::vector<std::string> log;
  vx::SEM_ID sem = vx::semCCreate(vx::SEM_Q_PRIORITY, 0);
  emu.spawn("high", 10, [&, sem] {
    vx::semTake(sem, vx::WAIT_FOREVER);
    log.push_back("high");
  });
  static_cast<void>(vx::QMClkConnect(recordingHook, 7));
  ASSERT_EQ(vx::taskLock(), vx::OK);
  // This makes "high" ready, but the task lock keeps the CPU with the root.
  vx::semGive(sem);
  log.push_back("root still running");
  emu.consume(11'000'000);
  EXPECT_EQ(times.size(), 2u);
  log.push_back("root unlocks");
  // "high" runs inside this call, so its entry lands before "root after unlock".
  vx::taskUnlock();
  log.push_back("root after unlock");
  EXPECT_EQ(log, (std::vector<std::string>{"root still running", "root unlocks", "high", "root after unlock"}));
}

TEST(VirtualTime, SameScenarioGivesTheSameTrace) {
  auto run = [] {
    Emulator emu;
    emu.enableTrace(true);
    vx::SEM_ID sem = vx::semCCreate(vx::SEM_Q_PRIORITY, 0);
    for (int i = 0; i < 4; ++i) {
      std::string name = "worker" + std::to_string(i);
      // Priorities alternate 20, 30, 20, 30, so the trace also depends on the order among equals.
      // Ten gives meet up to twenty takes, so some takes time out after 3 to 6 ticks.
      emu.spawn(name.c_str(), 20 + 10 * (i % 2), [&emu, sem, i] {
        for (int round = 0; round < 5; ++round) {
          vx::semTake(sem, 3 + i);
          emu.consume(400'000 * (i + 1));
          vx::taskDelay(i + 1);
        }
      });
    }
    for (int round = 0; round < 10; ++round) {
      vx::semGive(sem);
      vx::taskDelay(2);
    }
    vx::taskDelay(100);
    return emu.trace();
  };
  std::vector<std::string> first = run();
  // Two empty traces would be equal too, so the trace must first show real activity.
  EXPECT_GT(first.size(), 50u);
  EXPECT_EQ(first, run());
}

// Everything due at one instant: the kernel's time-outs first, then the interrupts, each in the
// order they were armed; a time-out cancelled earlier (a give before it) never fires.
TEST(VirtualTime, AtOneInstantTimeOutsComeFirstThenInterruptsInArmingOrder) {
  Emulator emu;
  std::vector<std::string> log;
  // Lets an interrupt record whether a task is ready before that task has had a chance to run.
  auto state = [](vx::TASK_ID t) {
    char s[16] = {};
    vx::taskStatusString(t, s);
    return std::string(s);
  };
  vx::SEM_ID given = vx::semCCreate(vx::SEM_Q_PRIORITY, 0);
  vx::SEM_ID never = vx::semCCreate(vx::SEM_Q_PRIORITY, 0);
  emu.spawn("early", 50, [&] {
    log.push_back(vx::semTake(given, 10) == vx::OK ? "given at " + std::to_string(emu.nowNs()) : "early timed out");
  });
  vx::TASK_ID first = emu.spawn("first", 50, [&] {
    vx::taskDelay(10);
    log.push_back("first");
  });
  vx::TASK_ID second = emu.spawn("second", 50, [&] {
    log.push_back(vx::semTake(never, 10) == vx::OK ? "second given" : "second timed out");
  });
  // "b" is armed before "a", so sorting by name would fail. READY for both tasks shows that their
  // time-outs were handled before the interrupts, though neither task has run yet.
  for (const char* name : {"interrupt b", "interrupt a"})
    emu.raiseAt(10'000'000, name, [&, name] { log.push_back(std::string(name) + " " + state(first) + " " + state(second)); });
  // Armed last but due first, at 4 ms: it ends the wait of "early" well before its time-out at 10
  // ms.
  emu.raiseAt(4'000'000, "give", [given] { vx::semGive(given); });
  vx::taskDelay(20);
  EXPECT_EQ(log, (std::vector<std::string>{"given at 4000000", "interrupt b READY READY", "interrupt a READY READY",
                                           "first", "second timed out"}));
}

TEST(Heap, AllocationFaultsAndAccounting) {
  Emulator emu({.heapBytes = 1 << 20});
  long before = vx::memFindMax();
  void* a = vx::malloc(1000);
  ASSERT_NE(a, nullptr);
  vx::MEM_PART_STATS stats{};
  ASSERT_EQ(vx::memPartInfoGet(vx::memSysPartId, &stats), vx::OK);
  // The count may exceed the 1000 bytes asked for, so only a lower bound is checked.
  EXPECT_GE(stats.numBytesAlloc, 1000u);
  EXPECT_EQ(stats.numBlocksAlloc, 1u);
  EXPECT_LT(vx::memFindMax(), before);
  // 2 MiB can't fit in the 1 MiB heap.
  EXPECT_EQ(vx::malloc(2 << 20), nullptr);
  emu.setAllocFault([](std::size_t n) { return n == 77; });
  EXPECT_EQ(vx::malloc(77), nullptr);
  vx::free(a);
  // The largest free block is back to its full size, so the free merged its neighbours and the
  // refused requests took nothing.
  EXPECT_EQ(vx::memFindMax(), before);
  EXPECT_EQ(vx::memPartInfoGet(99, &stats), vx::ERROR);
}

TEST(Clocks, TimeOfDayFollowsVirtualTimeAndCanBeSet) {
  Emulator emu({.bootTimeOfDaySec = 1'000'000});
  timespec ts{};
  ASSERT_EQ(vx::clock_gettime(CLOCK_REALTIME, &ts), 0);
  EXPECT_EQ(ts.tv_sec, 1'000'000);
  vx::taskDelay(1500);
  vx::clock_gettime(CLOCK_REALTIME, &ts);
  EXPECT_EQ(ts.tv_sec, 1'000'001);
  EXPECT_EQ(ts.tv_nsec, 500'000'000);
  // Setting the time moves only the realtime clock. The monotonic one still counts 1500 + 1000
  // ticks, which gives the 2.5 s below.
  timespec set{2'000'000'000, 250'000'000};
  ASSERT_EQ(vx::clock_settime(CLOCK_REALTIME, &set), 0);
  vx::taskDelay(1000);
  vx::clock_gettime(CLOCK_REALTIME, &ts);
  EXPECT_EQ(ts.tv_sec, 2'000'000'001);
  EXPECT_EQ(ts.tv_nsec, 250'000'000);
  vx::clock_gettime(CLOCK_MONOTONIC, &ts);
  EXPECT_EQ(ts.tv_sec, 2);
  EXPECT_EQ(ts.tv_nsec, 500'000'000);
  // Nanoseconds must stay below 1,000,000,000.
  timespec bad{1, 2'000'000'000};
  EXPECT_EQ(vx::clock_settime(CLOCK_REALTIME, &bad), -1);
  EXPECT_EQ(vx::sysTimestampPeriod(), vx::sysTimestampFreq() / 1000);
}

TEST(Symbols, OptionalServicesByName) {
  Emulator emu({.osVersion = "VxWorks 6.9.4.12"});
  int word = 5;
  emu.addSymbol("ApplicationShutdownPermissive", &word);
  void* found = nullptr;
  EXPECT_EQ(vx::QMSymFindByName("ApplicationShutdownPermissive", &found), 0);
  EXPECT_EQ(found, &word);
  EXPECT_EQ(vx::QMSymFindByName("QMGetVornDR", &found), -1);
  EXPECT_STREQ(vx::vxWorksVersion(), "VxWorks 6.9.4.12");
}

TEST(RealTime, TicksArriveTasksRunAndStopWorks) {
  std::atomic<int> ticks{0};
  // The connected lambda must convert to a plain function pointer, so it can't capture ticks and
  // goes through this static instead. ticks lives outside the block and so outlasts the emulator.
  static std::atomic<int>* counter;
  counter = &ticks;
  {
    Emulator emu({.mode = vx::TimeMode::Real});
    vx::SEM_ID sem = vx::semCCreate(vx::SEM_Q_PRIORITY, 0);
    std::atomic<int> wakes{0};
    emu.spawn("worker", 50, [&, sem] {
      while (vx::semTake(sem, vx::WAIT_FOREVER) == vx::OK) ++wakes;
    });
    static_cast<void>(vx::QMClkConnect([](int) { ++*counter; }, 0));
    for (int i = 0; i < 5; ++i) {
      vx::taskDelay(10);
      vx::semGive(sem);
    }
    // Gives the worker time to take the last give before wakes is read.
    vx::taskDelay(10);
    static_cast<void>(vx::QMClkDisconnect());
    // Real time promises no exact number of interrupts, while the wakes must match the five gives.
    EXPECT_GT(ticks.load(), 0);
    EXPECT_EQ(wakes.load(), 5);
  }
  SUCCEED();  // the emulator stopped with a task still blocked
}

}  // namespace
