// Internal state of the kernel emulator, shared by the files of image/ only.
#pragma once
#include <poll.h>

#include <atomic>
#include <condition_variable>
#include <ctime>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "image/emulator.h"
#include "image/vxtypes.h"

namespace vx {

struct Semaphore;

// Task state bits; a task with none of them is ready.
enum : unsigned {
  kPend = 1u << 0,
  kDelay = 1u << 1,
  kSuspend = 1u << 2,
  kHostCall = 1u << 3,
};

struct Task {
  TASK_ID id = 0;
  char name[kMaxTaskNameLength + 1] = {};
  int priority = 0;
  int options = 0;
  unsigned state = 0;
  std::uint64_t readySeq = 0;  // order among ready tasks of one priority
  int lockCount = 0;           // taskLock depth
  int errnoValue = 0;
  bool dead = false;

  // Blocking.
  Semaphore* pendOn = nullptr;
  std::uint64_t pendSeq = 0;
  bool pendTimed = false;
  STATUS pendResult = OK;
  std::uint64_t timerKey = 0;  // 0: no time-out armed

  // CPU time still to consume in virtual time, and a request to let due interrupts in.
  std::int64_t burnLeftNs = 0;
  bool waitClock = false;

  // The baton: a task's thread runs only after the kernel has set `go` for it.
  std::atomic<int> go{0};
  std::atomic<bool> sleeping{false};  // parked in the host kernel rather than spinning
  bool parked = false;  // the thread is inside the kernel and may be switched away from
  int savedIntDepth = 0;

  // The host descriptors a task waits on inside its host call, while it does (under mu).
  const pollfd* hostFds = nullptr;
  int hostFdCount = 0;

  std::function<void()> body;
  std::shared_ptr<Kernel> kernel;  // keeps the kernel alive for the thread
};

struct Semaphore {
  SEM_ID id = 0;
  int options = 0;
  int count = 0;
  std::vector<Task*> waiters;
};

// A timer event: a task's time-out or an interrupt.
struct TimerEvent {
  Task* task = nullptr;          // time-out of this task
  std::string name;              // interrupt
  std::function<void()> handler;
  bool periodicClock = false;    // the board's clock interrupt
};

class Kernel : public std::enable_shared_from_this<Kernel> {
 public:
  explicit Kernel(EmulatorConfig cfg);

  void bootRoot();
  void shutdown();

  // --- helpers for the kernel calls; all take the kernel mutex themselves unless noted ---
  Task* self() const;           // the calling task, or nullptr (interrupt or foreign thread)
  Task* find(TASK_ID id);       // needs mu
  Task* resolve(TASK_ID id);    // 0 = the calling task; needs mu

  TASK_ID spawn(const char* name, int priority, int options, std::function<void()> body);
  STATUS destroy(TASK_ID id);
  STATUS suspend(TASK_ID id);
  STATUS resume(TASK_ID id);
  STATUS delay(int ticks);
  STATUS setPriority(TASK_ID id, int priority);
  STATUS lockPreemption();
  STATUS unlockPreemption();

  SEM_ID semCreate(int options, int count);
  STATUS semTake(SEM_ID id, int timeout);
  STATUS semGive(SEM_ID id);
  STATUS semFlush(SEM_ID id);
  STATUS semDelete(SEM_ID id);

  void consume(std::int64_t ns);
  void raiseAt(std::int64_t atNs, std::string name, std::function<void()> handler);
  void connectClock(std::function<void()> hook);
  void disconnectClock();
  void yieldPoint();
  void intUnlockedWithPending();

  void hostCallBegin();
  void hostCallEnd();

  std::int64_t nowNs() const;
  std::int64_t tickNs() const { return 1'000'000'000LL / cfg.clockRate; }
  // The kernel tick `ticks` after the current one; a wait beyond the time base's end never ends.
  std::int64_t tickDeadline(int ticks) const;

  void traceLine(const std::string& line);

  EmulatorConfig cfg;
  mutable std::mutex mu;
  std::map<TASK_ID, std::shared_ptr<Task>> tasks;
  std::vector<Task*> taskList;  // the same tasks, for the scan at every scheduling point
  void addTask(const std::shared_ptr<Task>& t);
  void removeTask(TASK_ID id);
  std::map<SEM_ID, std::unique_ptr<Semaphore>> sems;
  Task* current = nullptr;
  Task* root = nullptr;
  TASK_ID firstTaskId = 0x10000;
  TASK_ID nextTaskId = 0x10000;
  SEM_ID nextSemId = 0x5e0001;
  std::uint64_t seq = 1;
  std::atomic<bool> stopping{false};
  bool isrActive = false;
  std::atomic<bool> needResched{false};
  int hostCalls = 0;

  // Time.
  std::int64_t virtualNow = 0;
  std::int64_t realAnchor = 0;  // host monotonic ns at boot (real time)
  std::int64_t timeOfDayOffsetNs = 0;
  std::map<std::pair<std::int64_t, std::uint64_t>, TimerEvent> timers;
  std::uint64_t clockTimerKey = 0;
  std::function<void()> clockHook;

  // Interrupts that fell due while a task held the interrupt lock (virtual time).
  std::vector<TimerEvent> pendingIsr;

  std::condition_variable clockCv;
  std::uint64_t clockEpoch = 0;  // bumped, under mu, whenever the clock thread may have work
  bool clockSleeping = false;
  // Virtual time: set while a thread moves the clock (the clock thread, or a task thread giving
  // up the CPU that moves it itself); stays set while it runs an interrupt handler unlocked.
  bool clockBusy = false;
  std::int64_t paceWall = 0, paceVirtual = 0, paceUntil = 0;
  bool pacingActive = false;
  void kickClock();
  void waitClockWork(std::unique_lock<std::mutex>& lk);
  std::thread clockThread;

  // Trace.
  bool tracing = false;
  std::vector<std::string> traceLines;

  // Services of the host program and tests.
  std::map<std::string, void*> symbols;
  std::function<void(std::string_view)> console;
  std::function<bool(const char*)> spawnFault;
  std::function<int(const std::tm&)> rtcHook;

 private:
  friend struct KernelAccess;
  std::uint64_t armTimer(std::int64_t at, TimerEvent ev, int cls);
  void cancelTimer(Task* t);
  void makeReady(Task* t);
  void clearState(Task* t, unsigned bits);
  Task* pickNext();
  bool canSwitch(Task* caller) const;
  // callerMovesClock: the caller goes on to move virtual time itself, the clock thread need not wake.
  void dispatch(std::unique_lock<std::mutex>& lk, Task* caller, bool callerMovesClock = false);
  void schedule(std::unique_lock<std::mutex>& lk, Task* caller);
  void park(std::unique_lock<std::mutex>& lk, Task* t);
  void wakeThread(Task* t);
  void parkForever(std::unique_lock<std::mutex>& lk, Task* t);
  void clockLoop();
  void deliverDue(std::unique_lock<std::mutex>& lk);
  void runIsr(std::unique_lock<std::mutex>& lk, TimerEvent& ev);
  bool clockMayAdvance() const;
  enum class ClockStep { Moved, TaskRuns, Pace, Empty, HostReady };
  bool hostWaitReady();
  ClockStep stepVirtual(std::unique_lock<std::mutex>& lk, bool byClockThread);
  ClockStep moveClockAsTask(std::unique_lock<std::mutex>& lk, Task* caller);
  void threadMain(std::shared_ptr<Task> t);
  void removeWaiter(Task* t);
  void deadlock();
};

Kernel* kernelOrNull();    // the live kernel
Kernel* kernelOfCaller();  // the kernel of the calling task, live or not; nullptr off tasks

// The interrupt lock: one lock for the whole process, recursive for its owner.
namespace intlock {
int depthOfCaller();
int releaseAll();             // by the caller; returns the depth it held
void reacquire(int depth);    // blocks until free
bool tryAcquireForIsr();      // the clock thread, without blocking
bool held();                 // some thread holds it
void acquireForIsr();         // the clock thread, blocking (real time)
void releaseIsr();
}  // namespace intlock

extern thread_local bool tlsInIsr;

void heapConfigure(std::size_t capacity);
void heapSetFault(std::function<bool(std::size_t)> fault);

}  // namespace vx
