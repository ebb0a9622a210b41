// The operating-system layer over the kernel: results, tick conversions and locked sections.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/board.h"
#include "image/emulator.h"
#include "image/kernel.h"
#include "platform/disabletmr.h"
#include "platform/qmosproc.h"

namespace {

using vx::Emulator;

struct Qmos : ::testing::Test {
  Emulator emu;
  std::string console;
  void SetUp() override {
    // The emulator hands its console output to this callback piece by piece, so the text is
    // appended and a test clears it between two expectations.
    emu.setConsole([this](std::string_view text) { console += text; });
  }
  // The tick counts of the delays made, read back from the trace; repeats as "N xCOUNT".
  std::vector<std::string> delays() {
    std::vector<std::string> out;
    std::string last;
    int repeat = 0;
    // Writes out the run collected so far. A repeat of 0 means that no delay has been seen yet, so
    // an empty trace gives an empty list.
    auto flush = [&] {
      if (repeat) out.push_back(repeat == 1 ? last : last + " x" + std::to_string(repeat));
    };
    for (const std::string& line : emu.trace()) {
      // The text searched for is 13 characters long, so the tick count starts at + 13. Only delays
      // of tRoot, the task that runs the test body, are collected.
      auto at = line.find(" delay tRoot ");
      if (at == std::string::npos) continue;
      std::string ticks = line.substr(at + 13);
      if (ticks == last) {
        ++repeat;
        continue;
      }
      flush();
      last = ticks;
      repeat = 1;
    }
    // The loop writes a run only when a different count follows, so the last one is still pending
    // here.
    flush();
    return out;
  }
};

// The task entry takes just one integer, which the test uses for the value to record, so the list
// is reached through this pointer. It must be set before the task is created, because the task
// runs at once.
std::vector<int>* events = nullptr;
// Each resume lets the loop go round once: one more entry, then suspended again. The length of the
// list therefore counts the rounds.
void suspendingTask(std::intptr_t arg) {
  for (;;) {
    events->push_back(static_cast<int>(arg));
    suspendSelf();
  }
}

TEST_F(Qmos, SuspendAndResumeAnswerWhetherTheyActed) {
  std::vector<int> seen;
  events = &seen;
  vx::TASK_ID t = QMOS_CreateProcess(suspendingTask, 4096, 50, "selfsuspender", 42);
  ASSERT_NE(t, 0);
  // At priority 50 the task is more urgent than the test's own task, so it has already run and
  // suspended itself when the create returns.
  EXPECT_EQ(seen, std::vector<int>{42});
  EXPECT_EQ(QMOS_SuspendProcess(t), 0);  // already suspended: not twice
  EXPECT_EQ(QMOS_ResumeProcess(t), 1);   // runs one round and suspends itself again
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(QMOS_ResumeProcess1(t), 1);
  EXPECT_EQ(seen.size(), 3u);

  // Not suspended: ready, delayed and pended tasks are left alone.
  vx::SEM_ID sem = QMOS_CreateSemaphore("s", 0, 1);
  // One task for each state. Priority 200 is less urgent than the test's task, so "ready" stays
  // ready without getting the CPU; the two at 50 run at once and block in their sleep and wait.
  vx::TASK_ID ready = emu.spawn("ready", 200, [] {});
  vx::TASK_ID delayed = emu.spawn("delayed", 50, [] { QMOS_SleepMillisec(100); });
  vx::TASK_ID pended = emu.spawn("pended", 50, [sem] { static_cast<void>(QMOS_WaitSemaphore(sem, -1)); });
  for (vx::TASK_ID id : {ready, delayed, pended, QMOS_GetCurrentProcessid()}) EXPECT_EQ(QMOS_ResumeProcess(id), 0);
  // A pended task is suspended in addition, and stays pended.
  EXPECT_EQ(QMOS_SuspendProcess1(pended), 1);
  char status[16];
  vx::taskStatusString(pended, status);
  EXPECT_STREQ(status, "PEND+S");
  EXPECT_EQ(QMOS_ResumeProcess(pended), 1);
  vx::taskStatusString(pended, status);
  EXPECT_STREQ(status, "PEND");
  // The list is a local of this test. The task is suspended here and is not resumed again, so it
  // does not reach the cleared pointer before it is killed.
  events = nullptr;
  static_cast<void>(QMOS_KillProcess(t));
}

TEST_F(Qmos, TaskQueriesAndMissingTasks) {
  vx::TASK_ID t = emu.spawn("worker", 77, [] { vx::taskSuspend(0); });
  EXPECT_EQ(QMOS_GetProcessId("worker"), t);
  EXPECT_EQ(QMOS_GetProcessId("nobody"), 0);
  EXPECT_EQ(QMOS_GetProcessStatus(t), 1);
  EXPECT_EQ(QMOS_GetProcessPriority(t), 77);
  EXPECT_EQ(QMOS_SetProcessPriority(t, 78), 1);
  EXPECT_EQ(QMOS_GetProcessPriority(t), 78);
  // Kernel priorities run from 0 to 255, so 300 is refused.
  EXPECT_EQ(QMOS_SetProcessPriority(t, 300), 0);
  EXPECT_EQ(QMOS_KillProcess(t), 1);
  EXPECT_EQ(QMOS_GetProcessStatus(t), 0);
  EXPECT_EQ(QMOS_KillProcess(t), 0);
  EXPECT_EQ(QMOS_SuspendProcess(t), 0);
  EXPECT_EQ(QMOS_ResumeProcess(t), 0);
  // A missing task answers -1 here, because 0 is a valid priority.
  EXPECT_EQ(QMOS_GetProcessPriority(t), -1);
  EXPECT_EQ(QMOS_SetProcessPriority(t, 10), 0);
}

TEST_F(Qmos, RefusedCreationPrintsTwoLinesAndAnswersZero) {
  // The name has 71 characters, more than the 63 the kernel keeps. The two console lines are
  // compared letter for letter, with the name printed in full.
  EXPECT_EQ(QMOS_CreateProcess(suspendingTask, 4096, 50, "a_task_name_far_too_long_for_the_kernel_which_keeps_sixty_three_at_most", 0), 0);
  EXPECT_EQ(console,
            "ERROR Detecteed in CreateThread().\n"
            "     Could not Create Thread a_task_name_far_too_long_for_the_kernel_which_keeps_sixty_three_at_most.\n");
  console.clear();
  // 256 is one past the lowest kernel priority, so this creation fails for another reason than the
  // name but prints the same message.
  EXPECT_EQ(QMOS_CreateProcess(suspendingTask, 4096, 256, "badprio", 0), 0);
  EXPECT_NE(console.find("Could not Create Thread badprio."), std::string::npos);
}

TEST_F(Qmos, TaskLockKeepsTheCpu) {
  std::vector<std::string> log;
  // Priority 10 would normally take the CPU at the spawn. Under the lock it has to wait, so "root"
  // is logged first, and "high" runs before the unlock returns.
  EXPECT_EQ(QMOS_TaskLock(), 1);
  emu.spawn("high", 10, [&] { log.push_back("high"); });
  log.push_back("root");
  EXPECT_EQ(QMOS_TaskUnlock(), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"root", "high"}));
}

TEST_F(Qmos, SemaphoreWaitsConvertMillisecondsToTicks) {
  vx::SEM_ID sem = QMOS_CreateSemaphore("s", 0, 1);
  ASSERT_NE(sem, 0u);
  EXPECT_EQ(QMOS_WaitSemaphore(sem, 0), -1);  // a test that never blocks
  EXPECT_EQ(emu.nowNs(), 0);
  EXPECT_EQ(QMOS_WaitSemaphore(sem, 25), -1);
  // A time-out of 25 ms passes exactly 25,000,000 ns on the emulated clock, whatever the host's
  // speed.
  EXPECT_EQ(emu.nowNs(), 25'000'000);
  // -1 waits without limit: here until a give 10 s later.
  emu.raiseAt(emu.nowNs() + 10'000'000'000, "give", [sem] { static_cast<void>(QMOS_SignalSemaphore(sem)); });
  EXPECT_EQ(QMOS_WaitSemaphore(sem, -1), 0);
  EXPECT_EQ(emu.nowNs(), 10'025'000'000);
  EXPECT_EQ(QMOS_SemaphoreCount(sem), 0);
  // A count of zero or less gives nothing but still reports success.
  EXPECT_EQ(QMOS_SignalnSemaphore(sem, 0), 1);
  EXPECT_EQ(QMOS_SignalnSemaphore(sem, -3), 1);
  EXPECT_EQ(QMOS_SemaphoreCount(sem), 0);
  EXPECT_EQ(QMOS_SignalnSemaphore(sem, 3), 1);
  // The semaphore was created with 0 and 1, and neither of them caps its count.
  EXPECT_EQ(QMOS_SemaphoreCount(sem), 3);
  EXPECT_EQ(QMOS_CloseSemaphore(sem), 1);
  // Closing twice answers success both times. The other calls on the closed semaphore fail, each
  // with its own failure value: -1 for the wait and 0 for signal and flush.
  EXPECT_EQ(QMOS_CloseSemaphore(sem), 1);
  EXPECT_EQ(QMOS_WaitSemaphore(sem, 5), -1);
  EXPECT_EQ(QMOS_SignalSemaphore(sem), 0);
  EXPECT_EQ(QMOS_SignalnSemaphore(sem, 2), 0);
  EXPECT_EQ(QMOS_FlushSemaphore(sem), 0);
}

TEST_F(Qmos, SemaphoreCountShowsWaiters) {
  vx::SEM_ID sem = QMOS_CreateSemaphore("s", 0, 1);
  emu.spawn("waiter", 50, [sem] { static_cast<void>(QMOS_WaitSemaphore(sem, -1)); });
  // A negative count is the number of waiting tasks: one waiter gives -1. The flush releases it
  // without adding to the count, which comes back to 0.
  EXPECT_EQ(QMOS_SemaphoreCount(sem), -1);
  EXPECT_EQ(QMOS_FlushSemaphore(sem), 1);
  EXPECT_EQ(QMOS_SemaphoreCount(sem), 0);
}

TEST_F(Qmos, NamedSemaphoreCallsAreNotSupported) {
  // Each call refuses with the failure value of its kind: 0 where a semaphore would be returned,
  // -1 where a status is.
  EXPECT_EQ(QMOS_OpenSemaphore("x"), 0u);
  EXPECT_EQ(QMOS_OpenAndSignalSemaphore("x"), -1);
  EXPECT_EQ(QMOS_OpenAndSignalnSemaphore("x", 2), -1);
  EXPECT_EQ(QMOS_OpenAndWaitSemaphore("x", 10), -1);
}

TEST_F(Qmos, SleepsSliceLongRequests) {
  // The trace has to be on before the first sleep, since delays() reads the expected tick counts
  // from it.
  emu.enableTrace(true);
  EXPECT_EQ(QMOS_SleepMillisec(0), 0);
  EXPECT_EQ(QMOS_SleepMillisec(3), 0);
  // The request for 0 ms still costs one tick, so the two sleeps take 1 + 3 = 4 ms.
  EXPECT_EQ(emu.nowNs(), 4'000'000);
  // One kernel delay covers at most 2,000,000 seconds, which is 2,000,000,000 ticks and still fits
  // a signed 32-bit count. Here that leaves one second, so a second delay of 1000 ticks follows.
  // Zero seconds, unlike zero milliseconds, makes a delay of 0 ticks.
  EXPECT_EQ(QMOS_SleepSeconds(2'000'001), 0);
  EXPECT_EQ(QMOS_SleepSeconds(0), 0);
  EXPECT_EQ(QMOS_SleepMinutes(30'000'001), 0);
  EXPECT_EQ(QMOS_SleepHours(2), 0);
  // 30,000,001 minutes: one slice of 1,800,000,000 seconds (900 kernel delays), then 1 minute.
  // 2 hours: 120 minutes, 7,200 seconds.
  EXPECT_EQ(delays(), (std::vector<std::string>{"1", "3", "2000000000", "1000", "0", "2000000000 x900", "60000",
                                                "7200000"}));
}

TEST_F(Qmos, HeapCallsAndLockedSections) {
  void* block = QMOS_GetMem(128);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(QMOS_FreeMem(block, 128), 1);
  // Freeing a null block is accepted and reported as success.
  EXPECT_EQ(QMOS_FreeMem(nullptr, 0), 1);
  // From here on the allocations in this test are made to fail, and QMOS_GetMem must pass that on
  // as a null pointer. The two calls after it have no result to check; they only have to return.
  emu.setAllocFault([](std::size_t) { return true; });
  EXPECT_EQ(QMOS_GetMem(16), nullptr);
  QMOS_InitMem();
  MallocFail();

  // Nested sections each need their own saved state, restored in reverse order. The inner restore
  // goes back to the state inside the outer section, and only the outer one to the state before
  // both.
  std::uint32_t outer, inner;
  disableTMR(&outer);
  disableTMR(&inner);
  restoreTMR(inner);
  restoreTMR(outer);
}

}  // namespace
