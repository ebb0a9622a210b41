// Internal state of the kernel emulator, shared by the files of image/ only.
#pragma once
#include <poll.h>

#include <atomic>
#include <ctime>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "image/emulator.h"
#include "image/fibre.h"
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

// How a wait on host descriptors ended, as the scheduler saw it.
enum class HostWake { Ready, TimedOut, Recheck };

struct OffCpuCall;

struct Task {
  TASK_ID id = 0;
  char name[kMaxTaskNameLength + 1] = {};
  int priority = 0;
  int options = 0;
  unsigned state = 0;
  std::uint64_t readySeq = 0;  // order among ready tasks of one priority
  int readyAt = -1;            // place in the kernel's ready list, -1: not in it
  int lockCount = 0;           // taskLock depth
  int errnoValue = 0;
  bool dead = false;

  // Blocking.
  Semaphore* pendOn = nullptr;
  std::uint64_t pendSeq = 0;
  bool pendTimed = false;
  STATUS pendResult = OK;
  std::uint64_t timerKey = 0;  // 0: no time-out armed

  // CPU time still to consume.
  std::int64_t burnLeftNs = 0;
  std::int64_t burnUntilNs = 0;  // real time: when the burn ends
  bool burning = false;

  // The interrupt lock depth this task holds; the CPU's while it runs.
  int intDepth = 0;

  // The host descriptors the task waits on while in kHostCall; the scheduler writes their revents.
  pollfd* hostFds = nullptr;
  int hostFdCount = 0;
  HostWake hostWake = HostWake::Ready;
  // The host work the task waits for off the CPU (runOffCpu), shared with the worker thread.
  std::shared_ptr<OffCpuCall> offCpu;

  Fibre fibre;
  std::function<void()> body;
  Kernel* kernel = nullptr;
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

// The pending timer events, earliest first by (time, key); keys are unique. A binary heap over a
// pool of events: arming and firing at every tick allocate nothing once the pool has grown to the
// most events pending at once.
class TimerQueue {
 public:
  bool empty() const { return heap_.empty(); }
  std::int64_t firstAt() const { return heap_.front().at; }  // not empty
  void push(std::int64_t at, std::uint64_t key, TimerEvent ev);
  // Takes the earliest event out (not empty); `at` is its time.
  TimerEvent pop(std::int64_t& at);
  // Takes out the event with this key; false when none is pending.
  bool remove(std::uint64_t key);
  void clear();

 private:
  struct Ref {
    std::int64_t at;
    std::uint64_t key;
    std::uint32_t slot;
  };
  struct Later {
    bool operator()(const Ref& a, const Ref& b) const { return a.at != b.at ? a.at > b.at : a.key > b.key; }
  };
  void release(std::uint32_t slot);

  std::vector<Ref> heap_;
  std::vector<TimerEvent> pool_;
  std::vector<std::uint32_t> free_;
};

class Kernel : public std::enable_shared_from_this<Kernel> {
 public:
  explicit Kernel(EmulatorConfig cfg);
  ~Kernel();

  void bootRoot();
  void shutdown();

  // --- helpers for the kernel calls; all take the kernel mutex themselves unless noted ---
  Task* self() const;           // the calling task, or nullptr (interrupt or foreign thread)
  bool onCpu() const;           // the caller is the emulated CPU's host thread
  Task* find(TASK_ID id);       // needs mu
  Task* resolve(TASK_ID id);    // 0 = the calling task; needs mu

  TASK_ID spawn(const char* name, int priority, int options, std::size_t stackBytes, std::function<void()> body);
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
  bool raiseAt(std::int64_t atNs, std::string name, std::function<void()> handler);
  void connectClock(std::function<void()> hook);
  void disconnectClock();
  // A scheduling point between pieces: nothing to do unless another task or an interrupt is due
  // (inline: the generated code passes one between every two pieces).
  void yieldPoint();
  void interruptsUnlocked();

  // The calling task waits until one of the descriptors is ready (their revents are then set), the
  // deadline passes (-1: none), or recheckHostWaits() is called.
  HostWake hostWait(pollfd* fds, int count, std::int64_t deadlineNs);
  // Every task in a host wait looks again at what it waits for (a descriptor was closed).
  void recheckHostWaits();
  // Host work on a thread of its own while the calling task waits.
  void runOffCpu(const std::function<void()>& work);
  // Until no worker of any kernel runs host work: a worker outlives its task and its kernel.
  static void waitOffCpuWorkers();
  // The task waits for its host work no more (it got it, or is deleted). Needs mu.
  void endOffCpu(Task* t);
  // A peer outside the emulator connected (+1) or gone (-1): virtual time is paced meanwhile.
  void outsidePeer(int delta);

  std::int64_t nowNs() const;
  std::int64_t tickNs() const { return 1'000'000'000LL / cfg.clockRate; }
  // The kernel tick `ticks` after the current one; a wait beyond the time base's end never ends.
  std::int64_t tickDeadline(int ticks) const;

  void traceLine(const std::string& line);

  EmulatorConfig cfg;
  mutable std::mutex mu;
  std::map<TASK_ID, std::shared_ptr<Task>> tasks;
  std::vector<Task*> taskList;  // the same tasks
  // The tasks that are ready (no state bit, not dead), in no order: the scan at every scheduling
  // point looks at these few rather than at every task.
  std::vector<Task*> readyTasks;
  void addTask(const std::shared_ptr<Task>& t);
  void removeTask(TASK_ID id);
  // Deleted tasks whose stacks are still mapped: the CPU may not have left one for good yet, or host
  // work it began off the CPU (`work`) may still write into its frames. Their records stay buried.
  struct DeadStack {
    Task* task;
    std::shared_ptr<OffCpuCall> work;
  };
  std::vector<DeadStack> deadStacks;
  // Sets state bits of a task: it waits, is delayed or suspended. Needs mu.
  void block(Task* t, unsigned bits);
  std::map<SEM_ID, std::unique_ptr<Semaphore>> sems;
  Task* current = nullptr;
  Task* root = nullptr;
  TASK_ID firstTaskId = 0x10000;
  TASK_ID nextTaskId = 0x10000;
  SEM_ID nextSemId = 0x5e0001;
  std::uint64_t seq = 1;
  std::atomic<bool> stopping{false};
  std::atomic<bool> needResched{false};

  // The interrupt lock depth of what runs on the CPU now (a task, or an interrupt handler).
  int cpuIntDepth = 0;

  // Time.
  std::int64_t virtualNow = 0;
  std::int64_t realAnchor = 0;  // host monotonic ns at boot (real time)
  std::int64_t timeOfDayOffsetNs = 0;
  TimerQueue timers;
  std::atomic<std::int64_t> earliest{INT64_MAX};  // the first timer's time, for a check without mu
  std::uint64_t clockTimerKey = 0;
  std::function<void()> clockHook;
  // Under an outside clock master: the time granted, and the grant last reported reached.
  std::int64_t grantNs = 0;
  std::int64_t grantReported = 0;

  // Host waits and pacing.
  // The tasks in a host wait, in the order of taskList (ids rise with it): the look at the host
  // descriptors at every wake of the idle CPU reads these few rather than every task.
  std::vector<Task*> hostWaitTasks;
  std::atomic<int> offCpuCalls{0};
  std::atomic<int> outsidePeers{0};
  std::atomic<bool> hostIoSincePoll{false};
  std::int64_t lastHostPollWall = 0;
  std::int64_t paceWall = 0, paceVirtual = 0;
  // What one look at the host descriptors polls, and whose they are (kept between looks).
  std::vector<pollfd> pollFds;
  std::vector<Task*> pollOwners;
  bool pacingActive = false;
  int wakeFd = -1;  // rung by other host threads when the CPU has something new to look at
  void wakeCpu();

  // Trace.
  bool tracing = false;
  std::vector<std::string> traceLines;

  // The plant network's peer map: the configuration's, as mapPeer changes it (under netMu).
  std::mutex netMu;
  std::map<NetEndpoint, NetEndpoint> peerMap;
  // Host endpoints (address, port, stream or not) a bind of the controller could not take and
  // cfg.hostNotice was told of, until a bind takes them (under netMu): a server that tries again
  // every second is told of once.
  std::set<std::tuple<std::uint32_t, int, bool>> untakenBinds;

  // Services of the host program and tests.
  std::map<std::string, void*> symbols;
  std::function<void(std::string_view)> console;
  std::function<bool(const char*)> spawnFault;
  std::function<int(const std::tm&)> rtcHook;

 private:
  std::uint64_t armTimer(std::int64_t at, TimerEvent ev, int cls);
  void noteEarliest();
  void cancelTimer(Task* t);
  void makeReady(Task* t);
  void enterReady(Task* t);
  void leaveReady(Task* t);
  void clearState(Task* t, unsigned bits);
  Task* pickNext();
  // Runs the CPU from the calling task's context until that task is the one to run on: switches
  // to other tasks, delivers interrupts and moves time. Needs mu (held again on return).
  void schedule(std::unique_lock<std::mutex>& lk, Task* caller);
  // After a change made outside any task (an interrupt handler, a foreign thread).
  void reschedule(std::unique_lock<std::mutex>& lk);
  void switchTask(Task* from, Task* to, bool finished);
  static void fibreEntry(void* task);
  void taskMain(Task* t);
  void idleStep(std::unique_lock<std::mutex>& lk, Task* caller);
  bool deliverDue(std::unique_lock<std::mutex>& lk);
  void runIsr(std::unique_lock<std::mutex>& lk, TimerEvent& ev);
  bool dueNow() const;
  void yieldToDue();  // yieldPoint's switch
  std::int64_t timeNow() const;  // kernel time, needs nothing
  bool pollHostWaiters(std::unique_lock<std::mutex>& lk, std::int64_t untilWallNs);
  void removeWaiter(Task* t);
  // Gives back the stacks in deadStacks that nothing uses any more, as `runningOn` runs on its own,
  // and those that stopped kernels left with host work still running, once it has ended.
  // Needs mu; runs no code of any task and never switches.
  void releaseStacks(Task* runningOn);
  void deadlock();
  // Under a clock master, at the grant with the next event at `next`: reports it once and waits
  // for the next grant. False when time may move on.
  bool holdAtGrant(std::unique_lock<std::mutex>& lk, std::int64_t next);
};

// Keeps the record of a task that was deleted or abandoned in the middle of its work, and what its
// body holds, for the life of the process.
void bury(std::shared_ptr<Task> t);

namespace detail {
extern std::atomic<Kernel*> liveKernel;
extern constinit thread_local Kernel* tlsCpu;  // the kernel whose CPU runs on this host thread
}  // namespace detail

// The live kernel. Inline, as the interrupt lock and every scheduling point ask for it.
inline Kernel* kernelOrNull() { return detail::liveKernel.load(std::memory_order_acquire); }
Kernel* kernelOfCaller();  // the kernel of the calling task, live or not; nullptr off tasks

extern constinit thread_local bool tlsInIsr;

inline bool Kernel::onCpu() const { return detail::tlsCpu == this; }

// Interrupt locks taken by host threads other than the CPU's: the CPU stands still meanwhile.
namespace intlock {
int foreignLock();
void foreignUnlock(int key);
extern std::atomic<int> foreignWant;
inline bool foreignWaiting() { return foreignWant.load(std::memory_order_relaxed) > 0; }
void letForeignIn();  // by the CPU thread, at a point where it may stand still
}  // namespace intlock

inline void Kernel::yieldPoint() {
  if (!needResched && !intlock::foreignWaiting() && !(cfg.mode == TimeMode::Real && cpuIntDepth == 0 && dueNow()))
    return;
  yieldToDue();
}

void heapConfigure(std::size_t capacity);
void heapSetFault(std::function<bool(std::size_t)> fault);

}  // namespace vx
