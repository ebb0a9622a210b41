/*
 * Wraps the kernel's task, semaphore, delay and heap calls and turns their status into plain
 * numbers. Most task calls and the heap calls run inside locked(), which holds off the
 * clock-interrupt hook; the two calls ending in 1 lock interrupts instead, and the semaphore calls
 * and sleeps go straight to the kernel. A new task starts in taskEntry, which passes control to
 * the caller's function. The longer sleeps are built on the shorter ones, cut into slices so that
 * no unit conversion overflows.
 */
#include "platform/qmosproc.h"

#include <cstring>

#include "image/board.h"
#include "image/kernel.h"
#include "image/memory.h"
#include "platform/disabletmr.h"

namespace {

// Runs `call` so that it cannot interleave with the clock-interrupt hook.
template <typename Call>
auto locked(Call call) {
  // Holds what disableTMR stored, which restoreTMR needs to bring back the earlier state.
  std::uint32_t level;
  disableTMR(&level);
  // The result is kept across the restore, so `call` must return a value; that is why
  // QMOS_FreeMem's lambda returns 1.
  auto result = call();
  restoreTMR(level);
  return result;
}

// The kernel starts a task with ten integer arguments: the first carries the real entry, the
// second its argument. Returning from here ends the task.
int taskEntry(std::intptr_t entry, std::intptr_t arg, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t,
              std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t) {
  reinterpret_cast<QMOS_TaskEntry>(entry)(arg);
  return 0;
}

int suspendUnlessSuspended(vx::TASK_ID tid) {
  char status[16] = {};
  // Only the first seven characters are compared, so a longer status that begins with SUSPEND
  // counts too. When the status cannot be read, the suspend is still tried.
  if (vx::taskStatusString(tid, status) == vx::OK && std::strncmp(status, "SUSPEND", 7) == 0) return 0;
  return vx::taskSuspend(tid) == vx::OK ? 1 : 0;
}

// 1 means that this call resumed the task; a task that was not suspended and a failed resume both
// give 0.
int resumeIfSuspended(vx::TASK_ID tid) {
  if (!vx::taskIsSuspended(tid)) return 0;
  return vx::taskResume(tid) == vx::OK ? 1 : 0;
}

}  // namespace

vx::TASK_ID QMOS_CreateProcess(QMOS_TaskEntry entry, int stackSize, int priority, const char* name,
                               std::intptr_t arg) {
  vx::TASK_ID tid = locked([&] {
    // A negative stack size becomes 0, because the cast would make it huge. A null entry is passed
    // on as null, since taskEntry would otherwise call through it.
    return vx::taskSpawn(name, priority, vx::VX_FP_TASK, static_cast<std::size_t>(stackSize > 0 ? stackSize : 0),
                         entry ? taskEntry : nullptr, reinterpret_cast<std::intptr_t>(entry), arg);
  });
  if (tid == vx::ERROR) {
    vx::printf("ERROR Detecteed in CreateThread().\n");
    vx::printf("     Could not Create Thread %s.\n", name ? name : "");
    return 0;
  }
  return tid;
}

int QMOS_KillProcess(vx::TASK_ID tid) {
  return locked([&] { return vx::taskDelete(tid) == vx::OK ? 1 : 0; });
}

int QMOS_SuspendProcess(vx::TASK_ID tid) {
  return locked([&] { return suspendUnlessSuspended(tid); });
}

int QMOS_SuspendProcess1(vx::TASK_ID tid) {
  // The status test and the suspend must be one step; the key puts back the interrupt state found
  // here, so the call also works with interrupts already locked.
  int key = vx::intLock();
  int result = suspendUnlessSuspended(tid);
  vx::intUnlock(key);
  return result;
}

int QMOS_ResumeProcess(vx::TASK_ID tid) {
  return locked([&] { return resumeIfSuspended(tid); });
}

int QMOS_ResumeProcess1(vx::TASK_ID tid) {
  int key = vx::intLock();
  int result = resumeIfSuspended(tid);
  vx::intUnlock(key);
  return result;
}

// 1 says only that the id belongs to an existing task, not that the task is running.
int QMOS_GetProcessStatus(vx::TASK_ID tid) {
  return locked([&] { return vx::taskIdVerify(tid) == vx::OK ? 1 : 0; });
}

vx::TASK_ID QMOS_GetProcessId(const char* name) {
  vx::TASK_ID tid = vx::taskNameToId(name);
  return tid == vx::ERROR ? 0 : tid;
}

vx::TASK_ID QMOS_GetCurrentProcessid() {
  return locked([] { return vx::taskIdSelf(); });
}

int QMOS_SetProcessPriority(vx::TASK_ID tid, int priority) {
  return vx::taskPrioritySet(tid, priority) == vx::OK ? 1 : 0;
}

int QMOS_GetProcessPriority(vx::TASK_ID tid) {
  return locked([&] {
    int priority;
    // -1 cannot be mistaken for a priority, as the kernel's priorities start at 0.
    return vx::taskPriorityGet(tid, &priority) == vx::OK ? priority : -1;
  });
}

// The lock outlasts this call: other tasks stay held off until a matching QMOS_TaskUnlock, and
// nested locks need one unlock each.
int QMOS_TaskLock() {
  return locked([] { return vx::taskLock() == vx::OK ? 1 : 0; });
}

int QMOS_TaskUnlock() {
  return locked([] { return vx::taskUnlock() == vx::OK ? 1 : 0; });
}

// --- semaphores ---------------------------------------------------------------------------------

vx::SEM_ID QMOS_CreateSemaphore(const char*, int initialCount, int) {
  // The name and the maximum are ignored; waiting tasks are served by priority.
  return vx::semCCreate(vx::SEM_Q_PRIORITY, initialCount);
}

// Answers 0 or -1 here, not 1 or 0.
int QMOS_WaitSemaphore(vx::SEM_ID sem, int timeoutMs) {
  int ticks = vx::WAIT_FOREVER;
  if (timeoutMs != -1) {
    // Signed 32-bit arithmetic as on the controller: the product wraps, the division truncates.
    auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(vx::sysClkRateGet()) *
                                             static_cast<std::uint32_t>(timeoutMs));
    // At 60 ticks a second, 250 ms gives 15000 / 1000 = 15 ticks, while 10 ms gives 600 / 1000 =
    // 0, which only polls.
    ticks = product / 1000;
  }
  return vx::semTake(sem, ticks) == vx::OK ? 0 : -1;
}

int QMOS_SignalSemaphore(vx::SEM_ID sem) { return vx::semGive(sem) == vx::OK ? 1 : 0; }

// Stops at the first failed give, and the gives already made stay. With n of 0 or less nothing is
// given and the answer is 1.
int QMOS_SignalnSemaphore(vx::SEM_ID sem, int n) {
  for (int i = 0; i < n; ++i)
    if (vx::semGive(sem) != vx::OK) return 0;
  return 1;
}

// Releases every waiting task at once without changing the count.
int QMOS_FlushSemaphore(vx::SEM_ID sem) { return vx::semFlush(sem) == vx::OK ? 1 : 0; }

int QMOS_CloseSemaphore(vx::SEM_ID sem) {
  vx::semDelete(sem);
  return 1;
}

int QMOS_SemaphoreCount(vx::SEM_ID sem) {
  bool waiting = false;
  int count = vx::semCountOf(sem, &waiting);
  // A count of 0 is split in two: -1 when a task is waiting, 0 when none is.
  if (count != 0) return count;
  return waiting ? -1 : 0;
}

// Semaphores cannot be reached by name, as QMOS_CreateSemaphore keeps none; these four give fixed
// failure answers.
vx::SEM_ID QMOS_OpenSemaphore(const char*) { return 0; }
int QMOS_OpenAndSignalSemaphore(const char*) { return -1; }
int QMOS_OpenAndSignalnSemaphore(const char*, int) { return -1; }
int QMOS_OpenAndWaitSemaphore(const char*, int) { return -1; }

// --- sleeps -------------------------------------------------------------------------------------

int QMOS_SleepMillisec(std::uint32_t ms) {
  std::uint32_t ticks = ms * static_cast<std::uint32_t>(vx::sysClkRateGet()) / 1000u;
  if (ticks == 0) ticks = 1;  // a sleep always gives the processor up
  return vx::taskDelay(static_cast<int>(ticks));
}

int QMOS_SleepSeconds(std::uint32_t seconds) {
  // At 1000 ticks a second a slice is 2,000,000,000 ticks, which still fits taskDelay's int.
  constexpr std::uint32_t kSlice = 2'000'000;
  while (seconds > kSlice) {
    vx::taskDelay(2'000'000'000);
    seconds -= kSlice;
  }
  return vx::taskDelay(static_cast<int>(seconds * static_cast<std::uint32_t>(vx::sysClkRateGet())));
}

int QMOS_SleepMinutes(std::uint32_t minutes) {
  // A slice is 1,800,000,000 seconds, within 32 bits, so the product below cannot wrap.
  constexpr std::uint32_t kSlice = 30'000'000;
  while (minutes > kSlice) {
    QMOS_SleepSeconds(1'800'000'000u);
    minutes -= kSlice;
  }
  return QMOS_SleepSeconds(minutes * 60u);
}

int QMOS_SleepHours(std::uint32_t hours) {
  constexpr std::uint32_t kSlice = 30'000'000;
  while (hours > kSlice) {
    QMOS_SleepMinutes(1'800'000'000u);
    hours -= kSlice;
  }
  return QMOS_SleepMinutes(hours * 60u);
}

// --- heap ---------------------------------------------------------------------------------------

void* QMOS_GetMem(std::size_t bytes) {
  return locked([&] { return vx::malloc(bytes); });
}

// The size is ignored; the block alone tells the heap what to free.
int QMOS_FreeMem(void* block, std::size_t) {
  return locked([&] {
    vx::free(block);
    return 1;
  });
}

void QMOS_InitMem() {}
void MallocFail() {}
