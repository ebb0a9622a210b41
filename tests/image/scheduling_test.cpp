// The single-CPU scheduling of the kernel emulator in virtual time.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "image/board.h"
#include "image/emulator.h"
#include "image/kernel.h"

namespace {

using vx::Emulator;

// A lower number is a higher priority. The task at 50 runs to its end inside its spawn, so it logs
// ahead of "root". The one at 150 is below the root and gets the CPU only when the root blocks in
// taskDelay(1); without that delay "low" would still be missing at the check.
TEST(Scheduling, SpawnedTaskOfHigherPriorityRunsBeforeTheCallerContinues) {
  Emulator emu;
  std::vector<std::string> log;
  emu.spawn("high", 50, [&] { log.push_back("high"); });
  log.push_back("root");
  emu.spawn("low", 150, [&] { log.push_back("low"); });
  log.push_back("root again");
  vx::taskDelay(1);
  EXPECT_EQ(log, (std::vector<std::string>{"high", "root", "root again", "low"}));
}

// A higher-priority task made ready by each kind of kernel call runs inside that call.
TEST(Scheduling, PreemptionAtEveryReadyingCall) {
  struct Case {
    const char* name;
    std::function<void(vx::SEM_ID sem, vx::TASK_ID waiter)> wake;
    // True for the case where the waiter suspends itself and never touches the semaphore, since
    // taskResume ends a suspension and not a pend.
    bool suspendInsteadOfPend;
  };
  const Case cases[] = {
      {"semGive", [](vx::SEM_ID sem, vx::TASK_ID) { vx::semGive(sem); }, false},
      {"semFlush", [](vx::SEM_ID sem, vx::TASK_ID) { vx::semFlush(sem); }, false},
      {"taskResume", [](vx::SEM_ID, vx::TASK_ID t) { vx::taskResume(t); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Emulator emu;
    std::vector<std::string> log;
    vx::SEM_ID sem = vx::semCCreate(vx::SEM_Q_PRIORITY, 0);
    bool suspend = c.suspendInsteadOfPend;
    // At priority 10 the waiter runs inside spawn until it blocks, so it is already waiting when
    // "before" is logged. Its entry can then only land between "before" and "after" if the wake
    // call itself hands over the CPU.
    vx::TASK_ID waiter = emu.spawn("waiter", 10, [&, sem, suspend] {
      if (suspend)
        vx::taskSuspend(0);
      else
        vx::semTake(sem, vx::WAIT_FOREVER);
      log.push_back("waiter");
    });
    log.push_back("before");
    c.wake(sem, waiter);
    log.push_back("after");
    EXPECT_EQ(log, (std::vector<std::string>{"before", "waiter", "after"}));
  }
}

// The root is set to 100 to tie with the peer. A tie does not preempt, so spawn returns with the
// peer merely ready; taskDelay(0) then puts the root behind it, and the peer runs to its end
// before the call returns.
TEST(Scheduling, EqualPriorityWaitsItsTurnAndDelayZeroYields) {
  Emulator emu({.rootPriority = 100});
  std::vector<std::string> log;
  emu.spawn("peer", 100, [&] { log.push_back("peer"); });
  log.push_back("root");
  vx::taskDelay(0);
  log.push_back("root after yield");
  EXPECT_EQ(log, (std::vector<std::string>{"root", "peer", "root after yield"}));
}

TEST(Scheduling, LoweringOwnPriorityHandsTheCpuOver) {
  Emulator emu({.rootPriority = 100});
  std::vector<std::string> log;
  emu.spawn("mid", 120, [&] { log.push_back("mid"); });
  log.push_back("root");
  // Task id 0 means the caller. At 130 the root falls below the ready task at 120, which therefore
  // finishes before this call returns.
  vx::taskPrioritySet(0, 130);
  log.push_back("root lowered");
  int p = 0;
  EXPECT_EQ(vx::taskPriorityGet(0, &p), vx::OK);
  EXPECT_EQ(p, 130);
  EXPECT_EQ(log, (std::vector<std::string>{"root", "mid", "root lowered"}));
}

TEST(Semaphores, WaitersLeaveByPriorityThenArrival) {
  Emulator emu;
  vx::SEM_ID sem = vx::semCCreate(vx::SEM_Q_PRIORITY, 0);
  std::vector<std::string> log;
  // All four outrank the root, so each is pending before the next is spawned and arrival follows
  // the list. The two at 60 are listed as c60, then b60, so that an order by name would give a
  // different log from an order by arrival.
  for (auto [name, prio] : {std::pair{"c60", 60}, {"a40", 40}, {"b60", 60}, {"d20", 20}}) {
    // The task logs its name long after this loop pass has ended, so it needs its own copy; a
    // reference to the loop's variables would dangle.
    std::string n = name;
    emu.spawn(name, prio, [&, n, sem] {
      vx::semTake(sem, vx::WAIT_FOREVER);
      log.push_back(n);
    });
  }
  // Each give releases one waiter, which outranks the root and logs before the next give is made.
  for (int i = 0; i < 4; ++i) vx::semGive(sem);
  EXPECT_EQ(log, (std::vector<std::string>{"d20", "a40", "c60", "b60"}));
}

// A test process runs many emulators one after the other; a task or semaphore id kept from an
// earlier one must name nothing in a later one (a stale id once closed the wrong semaphore).
TEST(Semaphores, AnIdFromAnEarlierEmulatorNamesNothing) {
  vx::SEM_ID stale = 0;
  vx::TASK_ID staleTask = 0;
  {
    Emulator first;
    stale = vx::semCCreate(vx::SEM_Q_PRIORITY, 0);
    staleTask = first.spawn("idle", 200, [] { vx::taskSuspend(0); });
  }
  Emulator second;
  // The second emulator creates the same things in the same order, so ids that started over with
  // each emulator would come out equal to the stale ones.
  vx::SEM_ID fresh = vx::semCCreate(vx::SEM_Q_PRIORITY, 0);
  vx::TASK_ID freshTask = second.spawn("idle", 200, [] { vx::taskSuspend(0); });
  EXPECT_NE(fresh, stale);
  EXPECT_NE(freshTask, staleTask);
  EXPECT_EQ(vx::semDelete(stale), vx::ERROR);
  EXPECT_EQ(vx::taskDelete(staleTask), vx::ERROR);
  // Shows that the refused delete of the stale id left the new semaphore usable.
  EXPECT_EQ(vx::semGive(fresh), vx::OK);
}

TEST(Semaphores, FifoQueueIgnoresPriority) {
  Emulator emu;
  vx::SEM_ID sem = vx::semCCreate(vx::SEM_Q_FIFO, 0);
  std::vector<std::string> log;
  // The later arrival has the better priority, 20 against 60, so a queue sorted by priority would
  // release "second" first.
  for (auto [name, prio] : {std::pair{"first", 60}, {"second", 20}}) {
    std::string n = name;
    emu.spawn(name, prio, [&, n, sem] {
      vx::semTake(sem, vx::WAIT_FOREVER);
      log.push_back(n);
    });
  }
  vx::semGive(sem);
  vx::semGive(sem);
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
}

// The initial count of 2 covers two takes. The third finds 0 and, with NO_WAIT, fails at once
// instead of pending. A give that finds no waiter is kept, which brings the count to 1.
TEST(Semaphores, CountsGivesWithoutWaiters) {
  Emulator emu;
  vx::SEM_ID sem = vx::semCCreate(vx::SEM_Q_PRIORITY, 2);
  EXPECT_EQ(vx::semTake(sem, vx::NO_WAIT), vx::OK);
  EXPECT_EQ(vx::semTake(sem, vx::NO_WAIT), vx::OK);
  EXPECT_EQ(vx::semTake(sem, vx::NO_WAIT), vx::ERROR);
  EXPECT_EQ(vx::errnoGet(), vx::S_objLib_OBJ_UNAVAILABLE);
  vx::semGive(sem);
  EXPECT_EQ(vx::semCountOf(sem, nullptr), 1);
}

// With the other tasks out of the way, virtual time moves straight to the next event. Seven ticks
// at the default 1 ms are 7,000,000 ns. The give is then raised at 7 + 3 = 10 ms, far ahead of the
// second take's limit of 100 ticks, so the clock must read 10 ms and not 107.
TEST(Semaphores, TimeOutExpiresOnTheTick) {
  Emulator emu;
  vx::SEM_ID sem = vx::semCCreate(vx::SEM_Q_PRIORITY, 0);
  EXPECT_EQ(vx::semTake(sem, 7), vx::ERROR);
  EXPECT_EQ(vx::errnoGet(), vx::S_objLib_OBJ_TIMEOUT);
  EXPECT_EQ(emu.nowNs(), 7'000'000);
  EXPECT_EQ(vx::tickGet(), 7u);

  // Given before the time-out: taken at the give, and the time-out is cancelled.
  emu.raiseAt(emu.nowNs() + 3'000'000, "give", [sem] { vx::semGive(sem); });
  EXPECT_EQ(vx::semTake(sem, 100), vx::OK);
  EXPECT_EQ(emu.nowNs(), 10'000'000);
}

TEST(Semaphores, FlushReleasesEveryWaiterAndKeepsTheCount) {
  Emulator emu;
  vx::SEM_ID sem = vx::semCCreate(vx::SEM_Q_PRIORITY, 0);
  int released = 0;
  for (const char* name : {"w1", "w2", "w3"})
    emu.spawn(name, 50, [&, sem] {
      // A flushed take returns OK, just as after a give. The waiters outrank the root, so all
      // three have counted themselves by the time semFlush returns.
      if (vx::semTake(sem, vx::WAIT_FOREVER) == vx::OK) ++released;
    });
  bool waiting = false;
  EXPECT_EQ(vx::semCountOf(sem, &waiting), 0);
  EXPECT_TRUE(waiting);
  EXPECT_EQ(vx::semFlush(sem), vx::OK);
  EXPECT_EQ(released, 3);
  EXPECT_EQ(vx::semCountOf(sem, &waiting), 0);
  EXPECT_FALSE(waiting);
}

TEST(Semaphores, DeletingReleasesWaitersWithAnErrorAndRefusesLaterUse) {
  Emulator emu;
  vx::SEM_ID sem = vx::semCCreate(vx::SEM_Q_PRIORITY, 0);
  vx::STATUS result = vx::OK;
  int err = 0;
  // The waiter is released inside semDelete and outranks the root, so both results are filled in
  // before the checks below. It reads the error itself, straight after its failed take.
  emu.spawn("waiter", 50, [&, sem] {
    result = vx::semTake(sem, vx::WAIT_FOREVER);
    err = vx::errnoGet();
  });
  EXPECT_EQ(vx::semDelete(sem), vx::OK);
  EXPECT_EQ(result, vx::ERROR);
  EXPECT_EQ(err, vx::S_objLib_OBJ_DELETED);
  EXPECT_EQ(vx::semGive(sem), vx::ERROR);
  EXPECT_EQ(vx::semTake(sem, 5), vx::ERROR);
  EXPECT_EQ(vx::semFlush(sem), vx::ERROR);
  EXPECT_EQ(vx::semDelete(sem), vx::ERROR);
}

TEST(Errors, BadArgumentsAnswerErrorAndNothingHangs) {
  Emulator emu;
  vx::SEM_ID sem = vx::semCCreate(vx::SEM_Q_PRIORITY, 0);
  const vx::TASK_ID unknown = 0x7fff0000;
  int p = 0;
  char status[16];
  EXPECT_EQ(vx::taskSuspend(unknown), vx::ERROR);
  EXPECT_EQ(vx::taskResume(unknown), vx::ERROR);
  EXPECT_EQ(vx::taskDelete(unknown), vx::ERROR);
  EXPECT_EQ(vx::taskPriorityGet(unknown, &p), vx::ERROR);
  EXPECT_EQ(vx::taskPrioritySet(unknown, 10), vx::ERROR);
  EXPECT_EQ(vx::taskIdVerify(unknown), vx::ERROR);
  // Zero stands for the caller in calls such as taskPrioritySet, but taskIdVerify does not accept
  // it as an id.
  EXPECT_EQ(vx::taskIdVerify(0), vx::ERROR);
  EXPECT_EQ(vx::taskIsSuspended(unknown), 0);
  EXPECT_EQ(vx::taskName(unknown), nullptr);
  EXPECT_EQ(vx::taskStatusString(unknown, status), vx::ERROR);
  EXPECT_EQ(vx::taskNameToId("nobody"), vx::ERROR);
  // Priorities run from 0 to 255; 256 and -1 are the nearest values outside, here and for spawn
  // below.
  EXPECT_EQ(vx::taskPrioritySet(0, 256), vx::ERROR);
  EXPECT_EQ(vx::taskPrioritySet(0, -1), vx::ERROR);
  EXPECT_EQ(emu.spawn("bad", 256, [] {}), vx::ERROR);
  EXPECT_EQ(emu.spawn("bad", -1, [] {}), vx::ERROR);
  EXPECT_EQ(emu.spawn("a_name_that_is_longer_than_the_sixty_three_characters_a_task_name_holds", 10, [] {}), vx::ERROR);
  EXPECT_EQ(vx::taskDelay(-5), vx::ERROR);
  EXPECT_EQ(vx::semTake(sem, -2), vx::ERROR);
  EXPECT_EQ(vx::semTake(sem, INT32_MIN), vx::ERROR);
  // A failed create answers 0, the id that names no semaphore, rather than ERROR.
  EXPECT_EQ(vx::semCCreate(0x80, 0), 0u);
  EXPECT_EQ(vx::semCCreate(vx::SEM_Q_PRIORITY, -1), 0u);
  EXPECT_EQ(vx::taskDelete(vx::taskIdSelf()), vx::ERROR);  // the root task is the host's thread
  // None of the refused calls above may have waited, so virtual time has not moved.
  EXPECT_EQ(emu.nowNs(), 0);

  // A huge time-out is a long wait, not an error: the give ends it.
  emu.raiseAt(1'000'000'000, "give", [sem] { vx::semGive(sem); });
  EXPECT_EQ(vx::semTake(sem, INT32_MAX), vx::OK);
  EXPECT_EQ(emu.nowNs(), 1'000'000'000);
}

// The first three tasks run inside their spawns until they block; "idle" at 150 is below the root
// and stays ready without running. The root never blocks in this test, so the waits of 1000 ticks
// cannot run out while the states are read.
TEST(Tasks, NamesIdsAndStates) {
  Emulator emu;
  vx::SEM_ID sem = vx::semCCreate(vx::SEM_Q_PRIORITY, 0);
  vx::TASK_ID pender = emu.spawn("pender", 50, [sem] { vx::semTake(sem, vx::WAIT_FOREVER); });
  vx::TASK_ID timed = emu.spawn("timed", 50, [sem] { vx::semTake(sem, 1000); });
  vx::TASK_ID sleeper = emu.spawn("sleeper", 50, [] { vx::taskDelay(1000); });
  vx::TASK_ID idle = emu.spawn("idle", 150, [] {});
  EXPECT_EQ(vx::taskNameToId("pender"), pender);
  EXPECT_STREQ(vx::taskName(sleeper), "sleeper");
  EXPECT_STREQ(vx::taskName(0), "tRoot");
  // Suspending adds to a wait without ending it: the timed pend reads PEND+T+S and the delay
  // DELAY+S, while the task that was only ready reads plain SUSPEND.
  vx::taskSuspend(timed);
  vx::taskSuspend(sleeper);
  vx::taskSuspend(idle);
  struct Row {
    vx::TASK_ID id;
    const char* text;
  };
  for (Row r : {Row{pender, "PEND"}, Row{timed, "PEND+T+S"}, Row{sleeper, "DELAY+S"}, Row{idle, "SUSPEND"},
                Row{vx::taskIdSelf(), "READY"}}) {
    char status[16];
    ASSERT_EQ(vx::taskStatusString(r.id, status), vx::OK);
    EXPECT_STREQ(status, r.text);
  }
  EXPECT_TRUE(vx::taskIsSuspended(idle));
  EXPECT_FALSE(vx::taskIsSuspended(pender));

  // A suspended task whose semaphore is given stays suspended until resumed.
  vx::semGive(sem);
  vx::semGive(sem);
  char status[16];
  vx::taskStatusString(timed, status);
  EXPECT_STREQ(status, "SUSPEND");
  EXPECT_EQ(vx::taskIdVerify(pender), vx::ERROR);  // it ran to its end
}

TEST(Tasks, DeletingBlockedSuspendedAndReadyTasks) {
  Emulator emu;
  vx::SEM_ID sem = vx::semCCreate(vx::SEM_Q_PRIORITY, 0);
  bool ranOn = false;
  vx::TASK_ID pender = emu.spawn("pender", 50, [&, sem] {
    vx::semTake(sem, vx::WAIT_FOREVER);
    ranOn = true;
  });
  vx::TASK_ID sleeper = emu.spawn("sleeper", 50, [&] {
    vx::taskDelay(10);
    ranOn = true;
  });
  vx::TASK_ID suspended = emu.spawn("suspended", 50, [&] {
    vx::taskSuspend(0);
    ranOn = true;
  });
  // Below the root, so it is still ready and has not started when it is deleted.
  vx::TASK_ID ready = emu.spawn("ready", 200, [&] { ranOn = true; });
  for (vx::TASK_ID t : {pender, sleeper, suspended, ready}) {
    EXPECT_EQ(vx::taskDelete(t), vx::OK);
    EXPECT_EQ(vx::taskIdVerify(t), vx::ERROR);
  }
  bool waiting = true;
  // Deleting a pending task must also take it off the semaphore's queue. Were it still queued, the
  // give below could go to it and the count would not reach 1.
  vx::semCountOf(sem, &waiting);
  EXPECT_FALSE(waiting);
  vx::semGive(sem);
  // Outlasts the sleeper's 10 ticks and leaves the CPU free for lower priorities, so a task that
  // survived its deletion would get to set ranOn.
  vx::taskDelay(20);
  EXPECT_FALSE(ranOn);
  EXPECT_EQ(vx::semCountOf(sem, nullptr), 1);  // nobody took the give
}

TEST(Tasks, TaskDeletingItselfStopsThere) {
  Emulator emu;
  bool after = false;
  vx::TASK_ID t = emu.spawn("self", 50, [&] {
    // Does not return: the task ends here, still inside the root's spawn call, so its id is
    // already unknown at the first check.
    vx::taskDelete(0);
    after = true;
  });
  EXPECT_EQ(vx::taskIdVerify(t), vx::ERROR);
  vx::taskDelay(5);
  EXPECT_FALSE(after);
}

TEST(Tasks, SpawnFaultAndNames) {
  Emulator emu;
  // The predicate is asked with the task's name, and true makes that spawn answer ERROR.
  emu.setSpawnFault([](const char* name) { return std::string(name) == "doomed"; });
  EXPECT_EQ(emu.spawn("doomed", 50, [] {}), vx::ERROR);
  // A null name gets a generated one starting with 't'. The task suspends itself so that it still
  // exists when its name is read; had it run to its end, taskName would return null and the index
  // below would read through it.
  vx::TASK_ID anon = vx::taskSpawn(nullptr, 50, 0, 4096,
                                   [](std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t,
                                      std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t,
                                      std::intptr_t) { return vx::taskSuspend(0); });
  ASSERT_NE(anon, vx::ERROR);
  EXPECT_EQ(vx::taskName(anon)[0], 't');
}

}  // namespace
