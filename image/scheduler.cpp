// The ready order, task switches between fibres on the CPU's one host thread, interrupts, and the
// movement of time: virtual time jumps while the CPU is idle, real time waits for the next event in
// the host kernel together with the host descriptors that tasks wait on.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "image/console.h"
#include "image/iosys.h"
#include "image/kernel_core.h"

namespace vx {

constinit thread_local bool tlsInIsr = false;

namespace detail {

constinit thread_local Kernel* tlsCpu = nullptr;
std::atomic<Kernel*> liveKernel{nullptr};

}  // namespace detail

using detail::liveKernel;
using detail::tlsCpu;

namespace {

constexpr std::int64_t kNever = INT64_MAX;
// Unpaced virtual time looks at the host descriptors of waiting tasks no more often than this
// (wall time): often enough that a host peer is served at once, seldom enough to cost nothing.
constexpr std::int64_t kHostPollEveryNs = 1'000'000;

std::int64_t hostMonotonicNs() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Each kernel numbers its tasks and semaphores in a block of its own, so that an identifier a
// test process kept from an earlier emulator never names an object of a later one.
constexpr std::int64_t kIdBlock = 0x10000;
std::atomic<std::int64_t> kernelsMade{0};

}  // namespace

namespace {

// Tasks that were deleted, or abandoned when their emulator stopped, in the middle of their work:
// what their bodies hold stays, as on the controller, for letting it go would run code of theirs as
// whichever task came by. A deleted task's stack alone goes back to the host (Kernel::deadStacks).
std::vector<std::shared_ptr<Task>>& graveyard() {
  static auto* kept = new std::vector<std::shared_ptr<Task>>();
  return *kept;
}
std::mutex graveyardMu;

// Stacks of deleted tasks whose host work still ran when their kernel stopped: a later kernel
// gives each back once the work has ended. Under graveyardMu.
std::vector<Kernel::DeadStack>& strandedStacks() {
  static auto* kept = new std::vector<Kernel::DeadStack>();
  return *kept;
}
void releaseStranded();

// The workers still running host work for a task, of every kernel of the process. Never destroyed:
// a worker may still end after main has returned.
struct Workers {
  std::mutex mu;
  std::condition_variable idle;
  int running = 0;
};
Workers& workers() {
  static auto* all = new Workers;
  return *all;
}

}  // namespace

void bury(std::shared_ptr<Task> t) {
  t->fibre.abandon();
  std::lock_guard g(graveyardMu);
  graveyard().push_back(std::move(t));
}

Kernel* kernelOfCaller() { return tlsCpu && !tlsInIsr && tlsCpu->current ? tlsCpu : nullptr; }

Kernel::Kernel(EmulatorConfig config) : cfg(std::move(config)), peerMap(cfg.peerMap) {
  std::int64_t block = kernelsMade.fetch_add(1) % 0x7000;  // stays within positive 32-bit ids
  firstTaskId = static_cast<TASK_ID>(0x10000 + block * kIdBlock);
  nextTaskId = firstTaskId;
  nextSemId = static_cast<SEM_ID>(0x5e0001 + block * kIdBlock);
  wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

Kernel::~Kernel() {
  if (wakeFd >= 0) ::close(wakeFd);
}

void Kernel::bootRoot() {
  auto r = std::make_shared<Task>();
  r->id = nextTaskId++;
  std::snprintf(r->name, sizeof r->name, "%s", cfg.rootName ? cfg.rootName : "tRoot");
  r->priority = std::clamp(cfg.rootPriority, 0, kLowestPriority);
  r->readySeq = seq++;
  r->kernel = this;
  root = r.get();
  current = root;
  addTask(r);
  tlsCpu = this;
  // Real time: the host kernel's default slack of 50 µs on every timed wait would be lateness.
  if (cfg.mode == TimeMode::Real) ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  realAnchor = hostMonotonicNs();
  liveKernel.store(this, std::memory_order_release);
}

void Kernel::shutdown() {
  {
    std::unique_lock lk(mu);
    stopping = true;
    // Every other task is abandoned where it stands: it never runs again.
    for (auto& [id, t] : tasks) {
      t->dead = true;
      endOffCpu(t.get());
      if (t.get() != root) bury(t);
    }
    // The root stops the kernel, so every deleted task has left the CPU for good: a stack whose host
    // work has ended goes back now, the others once a later kernel finds theirs ended.
    {
      std::lock_guard g(graveyardMu);
      strandedStacks().insert(strandedStacks().end(), deadStacks.begin(), deadStacks.end());
    }
    deadStacks.clear();
    releaseStranded();
    for (Task* t : readyTasks) t->readyAt = -1;
    readyTasks.clear();
    tasks.clear();
    taskList.clear();
    hostWaitTasks.clear();
    timers.clear();
    noteEarliest();
    current = nullptr;
    cpuIntDepth = 0;
  }
  liveKernel.store(nullptr, std::memory_order_release);
  tlsCpu = nullptr;
}

Task* Kernel::self() const { return tlsCpu == this && !tlsInIsr ? current : nullptr; }

void Kernel::addTask(const std::shared_ptr<Task>& t) {
  tasks[t->id] = t;
  taskList.push_back(t.get());
  if (t->state == 0 && !t->dead) enterReady(t.get());
}

void Kernel::removeTask(TASK_ID id) {
  auto it = tasks.find(id);
  if (it == tasks.end()) return;
  leaveReady(it->second.get());
  std::erase(hostWaitTasks, it->second.get());
  auto listed = std::find(taskList.begin(), taskList.end(), it->second.get());
  if (listed != taskList.end()) taskList.erase(listed);
  tasks.erase(it);
}

Task* Kernel::find(TASK_ID id) {
  auto it = tasks.find(id);
  return it == tasks.end() ? nullptr : it->second.get();
}

Task* Kernel::resolve(TASK_ID id) {
  if (id == 0) return tlsInIsr ? nullptr : self();
  return find(id);
}

std::int64_t Kernel::timeNow() const {
  return cfg.mode == TimeMode::Real ? hostMonotonicNs() - realAnchor : virtualNow;
}

std::int64_t Kernel::nowNs() const {
  if (cfg.mode == TimeMode::Real) return hostMonotonicNs() - realAnchor;
  if (onCpu()) return virtualNow;  // only this thread moves it
  std::lock_guard g(mu);
  return virtualNow;
}

void Kernel::traceLine(const std::string& line) {
  if (!tracing) return;
  traceLines.push_back(std::to_string(timeNow()) + " " + line);
}

std::int64_t Kernel::tickDeadline(int ticks) const {
  std::int64_t tick = tickNs();
  std::int64_t target = timeNow() / tick + ticks;
  return target > (kNever - 1) / tick ? kNever - 1 : target * tick;
}

void Kernel::wakeCpu() {
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(wakeFd, &one, sizeof one);
}

// --- timers --------------------------------------------------------------------------------

void TimerQueue::push(std::int64_t at, std::uint64_t key, TimerEvent ev) {
  std::uint32_t slot;
  if (free_.empty()) {
    slot = static_cast<std::uint32_t>(pool_.size());
    pool_.push_back(std::move(ev));
  } else {
    slot = free_.back();
    free_.pop_back();
    pool_[slot] = std::move(ev);
  }
  heap_.push_back(Ref{at, key, slot});
  std::push_heap(heap_.begin(), heap_.end(), Later{});
}

TimerEvent TimerQueue::pop(std::int64_t& at) {
  std::pop_heap(heap_.begin(), heap_.end(), Later{});
  const Ref first = heap_.back();
  heap_.pop_back();
  at = first.at;
  TimerEvent ev = std::move(pool_[first.slot]);
  release(first.slot);
  return ev;
}

bool TimerQueue::remove(std::uint64_t key) {
  auto it = std::find_if(heap_.begin(), heap_.end(), [key](const Ref& r) { return r.key == key; });
  if (it == heap_.end()) return false;
  release(it->slot);
  *it = heap_.back();
  heap_.pop_back();
  std::make_heap(heap_.begin(), heap_.end(), Later{});
  return true;
}

void TimerQueue::clear() {
  heap_.clear();
  pool_.clear();
  free_.clear();
}

// What a handler holds goes as the event fires or is cancelled, not when its slot is used again.
void TimerQueue::release(std::uint32_t slot) {
  TimerEvent& ev = pool_[slot];
  ev.task = nullptr;
  ev.name.clear();
  ev.handler = nullptr;
  ev.periodicClock = false;
  free_.push_back(slot);
}

void Kernel::noteEarliest() {
  earliest.store(timers.empty() ? kNever : timers.firstAt(), std::memory_order_relaxed);
}

std::uint64_t Kernel::armTimer(std::int64_t at, TimerEvent ev, int cls) {
  // At one instant the kernel's own time-outs come before interrupts, each in arming order.
  std::uint64_t key = (static_cast<std::uint64_t>(cls) << 62) | seq++;
  const bool first = timers.empty() || at < timers.firstAt();
  timers.push(at, key, std::move(ev));
  if (first) {
    noteEarliest();
    // A CPU waiting in the host kernel for a later event, or for nothing, must look again.
    if (!onCpu()) wakeCpu();
  }
  return key;
}

void Kernel::cancelTimer(Task* t) {
  if (t->timerKey == 0) return;
  timers.remove(t->timerKey);
  t->timerKey = 0;
  noteEarliest();
}

bool Kernel::raiseAt(std::int64_t atNs, std::string name, std::function<void()> handler) {
  std::lock_guard g(mu);
  if (stopping) return false;
  TimerEvent ev;
  ev.name = std::move(name);
  ev.handler = std::move(handler);
  armTimer(std::max(atNs, timeNow()), std::move(ev), 1);
  if (!onCpu()) needResched = true;  // a running task lets it in at its next scheduling point
  return true;
}

void Kernel::connectClock(std::function<void()> hook) {
  std::lock_guard g(mu);
  clockHook = std::move(hook);
  if (clockTimerKey != 0) return;  // already ticking: keep the phase
  std::int64_t period = cfg.clockInterruptNs;
  TimerEvent ev;
  ev.name = "clock";
  ev.periodicClock = true;
  clockTimerKey = armTimer((timeNow() / period + 1) * period, std::move(ev), 1);
}

void Kernel::disconnectClock() {
  std::lock_guard g(mu);
  clockHook = nullptr;
  if (clockTimerKey == 0) return;
  timers.remove(clockTimerKey);
  clockTimerKey = 0;
  noteEarliest();
}

// --- ready order and task switches -----------------------------------------------------------

void Kernel::clearState(Task* t, unsigned bits) {
  unsigned before = t->state;
  t->state &= ~bits;
  if (before != 0 && t->state == 0) {
    makeReady(t);
    if (!t->dead) enterReady(t);
  }
}

void Kernel::block(Task* t, unsigned bits) {
  if (t->state == 0) leaveReady(t);
  t->state |= bits;
}

void Kernel::makeReady(Task* t) { t->readySeq = seq++; }

void Kernel::enterReady(Task* t) {
  if (t->readyAt >= 0) return;
  t->readyAt = static_cast<int>(readyTasks.size());
  readyTasks.push_back(t);
}

void Kernel::leaveReady(Task* t) {
  if (t->readyAt < 0) return;
  Task* last = readyTasks.back();
  readyTasks[static_cast<std::size_t>(t->readyAt)] = last;
  last->readyAt = t->readyAt;
  readyTasks.pop_back();
  t->readyAt = -1;
}

Task* Kernel::pickNext() {
  if (current && !current->dead && current->state == 0 && current->lockCount > 0) return current;
  Task* best = nullptr;
  for (std::size_t i = 0; i < readyTasks.size();) {
    Task* t = readyTasks[i];
    if (t->state != 0 || t->dead) {  // blocked or ended without passing by the list: drop it here
      leaveReady(t);
      continue;
    }
    if (!best || t->priority < best->priority ||
        (t->priority == best->priority && t->readySeq < best->readySeq))
      best = t;
    ++i;
  }
  return best;
}

void Kernel::switchTask(Task* from, Task* to, bool finished) {
  if (tracing) traceLine(std::string("run ") + to->name);
  current = to;
  from->fibre.switchTo(to->fibre, finished);
  // Back on this task's stack, still under mu: whoever switched here decided this task runs.
}

void Kernel::fibreEntry(void* task) {
  auto* t = static_cast<Task*>(task);
  t->fibre.started();
  t->kernel->taskMain(t);
}

void Kernel::taskMain(Task* t) {
  // Switched to with mu held, as every task switch is.
  current = t;
  cpuIntDepth = 0;
  mu.unlock();
  t->body();
  t->body = nullptr;  // what it holds goes now, as the task ends
  std::unique_lock lk(mu);
  // The body returned: the task ends. Its stack is left for good below; the task and its stack
  // are freed once the next task to end has taken its place here (a task deleted meanwhile by a
  // host thread is kept for good instead).
  t->dead = true;
  auto listed = tasks.find(t->id);
  std::shared_ptr<Task> keep = listed != tasks.end() ? listed->second : nullptr;
  removeTask(t->id);
  static thread_local std::shared_ptr<Task> finished;
  cpuIntDepth = 0;
  for (;;) {
    Task* next = stopping ? nullptr : pickNext();
    if (next != nullptr) {
      finished = std::move(keep);
      switchTask(t, next, true);
    }
    if (current != nullptr && tracing) traceLine("idle");
    current = nullptr;
    idleStep(lk, nullptr);
  }
}

void Kernel::schedule(std::unique_lock<std::mutex>& lk, Task* caller) {
  caller->intDepth = cpuIntDepth;  // kept while others run, given back when it runs again
  for (;;) {
    if (caller->dead) {
      // Deleted by a host thread while it ran: it leaves the CPU for good. The descriptors of a host
      // wait it began since are in its frames, which go back to the host.
      std::erase(hostWaitTasks, caller);
      caller->hostFds = nullptr;
      caller->hostFdCount = 0;
      // A give must reach a live waiter, not the task that is gone.
      removeWaiter(caller);
      cancelTimer(caller);
      if (caller->offCpu) {
        // Host work it began since runs on with nothing waiting for it, and virtual time must not
        // wait for it either; its stack goes back once the work has ended.
        for (DeadStack& d : deadStacks)
          if (d.task == caller) d.work = caller->offCpu;
        endOffCpu(caller);
      }
      cpuIntDepth = 0;
      for (;;) {
        Task* next = pickNext();
        if (next != nullptr && next != caller) switchTask(caller, next, false);
        current = nullptr;
        idleStep(lk, nullptr);
      }
    }
    if (intlock::foreignWaiting()) {
      lk.unlock();
      intlock::letForeignIn();
      lk.lock();
    }
    Task* next = pickNext();
    if (next == caller) {
      current = caller;
      cpuIntDepth = caller->intDepth;
      needResched = false;
      if (!deadStacks.empty()) releaseStacks(caller);
      // Interrupts that fell due on the wall clock meanwhile are taken at this scheduling point.
      if (cpuIntDepth == 0 && cfg.mode == TimeMode::Real && dueNow()) {
        deliverDue(lk);
        continue;
      }
      if (!caller->burning) return;
      idleStep(lk, caller);
      continue;
    }
    if (next != nullptr) {
      switchTask(caller, next, false);
      continue;
    }
    if (current != nullptr && tracing) traceLine("idle");
    current = nullptr;
    cpuIntDepth = 0;
    idleStep(lk, nullptr);
  }
}

void Kernel::reschedule(std::unique_lock<std::mutex>& lk) {
  if (Task* me = self()) {
    schedule(lk, me);
    return;
  }
  // An interrupt handler (its caller picks the next task when it returns), or a host thread.
  needResched = true;
  if (!onCpu()) wakeCpu();
}

void Kernel::yieldToDue() {
  Task* me = self();
  if (!me) return;
  std::unique_lock lk(mu);
  schedule(lk, me);
}

// --- CPU time and interrupts that wait for the lock -----------------------------------------

void Kernel::consume(std::int64_t ns) {
  Task* me = self();
  if (!me || ns < 0) return;
  std::unique_lock lk(mu);
  me->burning = true;
  me->burnLeftNs += ns;
  if (cfg.mode == TimeMode::Real) me->burnUntilNs = timeNow() + me->burnLeftNs;
  schedule(lk, me);
}

void Kernel::interruptsUnlocked() {
  if (tlsInIsr || !dueNow()) return;
  consume(0);
}

bool Kernel::dueNow() const {
  std::int64_t first = earliest.load(std::memory_order_relaxed);
  if (first == kNever) return false;
  return first <= (cfg.mode == TimeMode::Real ? hostMonotonicNs() - realAnchor : virtualNow);
}

// --- interrupts and time -------------------------------------------------------------------

void Kernel::runIsr(std::unique_lock<std::mutex>& lk, TimerEvent& ev) {
  // The clock's hook is copied: a handler may disconnect the clock while it runs.
  std::function<void()> handler = ev.periodicClock ? clockHook : std::move(ev.handler);
  if (!handler) return;
  if (tracing) traceLine("isr " + ev.name);
  int interrupted = cpuIntDepth;
  cpuIntDepth = 1;
  lk.unlock();
  tlsInIsr = true;
  handler();
  tlsInIsr = false;
  lk.lock();
  cpuIntDepth = interrupted;
}

// Delivers what has fallen due; true when anything was. Needs an unlocked CPU.
bool Kernel::deliverDue(std::unique_lock<std::mutex>& lk) {
  bool any = false;
  std::int64_t now = timeNow();
  while (!stopping && !timers.empty() && timers.firstAt() <= now) {
    any = true;
    std::int64_t at = 0;
    TimerEvent ev = timers.pop(at);
    noteEarliest();
    if (ev.task) {
      Task* t = ev.task;
      t->timerKey = 0;
      if (t->state & kPend) {
        removeWaiter(t);
        t->pendResult = ERROR;
        t->errnoValue = S_objLib_OBJ_TIMEOUT;
      }
      if (t->state & kHostCall) t->hostWake = HostWake::TimedOut;
      clearState(t, kPend | kDelay | kHostCall);
      continue;
    }
    if (ev.periodicClock) {
      std::int64_t period = cfg.clockInterruptNs;
      std::int64_t next = at > kNever - 2 * period ? kNever - 1 : at + period;
      if (next <= now) next = (now / period + 1) * period;  // ticks missed while late are lost
      TimerEvent again;
      again.name = "clock";
      again.periodicClock = true;
      clockTimerKey = armTimer(next, std::move(again), 1);
    }
    runIsr(lk, ev);
    now = timeNow();
  }
  return any;
}

// Polls the wake descriptor and every host descriptor that a task waits on, until one is ready or
// the wall clock reaches untilWallNs (0: a mere look; kNever: no limit). Tasks whose descriptors
// are ready become ready. True when anything happened.
bool Kernel::pollHostWaiters(std::unique_lock<std::mutex>& lk, std::int64_t untilWallNs) {
  std::vector<pollfd>& fds = pollFds;
  std::vector<Task*>& owners = pollOwners;
  fds.clear();
  owners.clear();
  fds.push_back(pollfd{wakeFd, POLLIN, 0});
  owners.push_back(nullptr);
  for (Task* t : hostWaitTasks) {
    if (!(t->state & kHostCall)) continue;
    for (int i = 0; i < t->hostFdCount; ++i) {
      fds.push_back(pollfd{t->hostFds[i].fd, t->hostFds[i].events, 0});
      owners.push_back(t);
    }
  }
  timespec limit{0, 0};
  timespec* timeout = &limit;
  if (untilWallNs == kNever) {
    timeout = nullptr;
  } else if (untilWallNs > 0) {
    std::int64_t left = std::max<std::int64_t>(0, untilWallNs - hostMonotonicNs());
    limit = timespec{static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
  }
  hostIoSincePoll = false;
  lk.unlock();
  int n = ::ppoll(fds.data(), fds.size(), timeout, nullptr);
  lk.lock();
  lastHostPollWall = hostMonotonicNs();
  if (n <= 0) return false;
  if (fds[0].revents) {
    std::uint64_t count;
    [[maybe_unused]] ssize_t r = ::read(wakeFd, &count, sizeof count);
  }
  // A task counts as woken once, with the results of all its descriptors.
  for (std::size_t i = 1; i < fds.size();) {
    Task* t = owners[i];
    std::size_t end = i;
    bool ready = false;
    while (end < fds.size() && owners[end] == t) ready = ready || fds[end++].revents != 0;
    if (ready && (t->state & kHostCall)) {
      for (std::size_t j = i; j < end; ++j) t->hostFds[j - i].revents = fds[j].revents;
      cancelTimer(t);
      t->hostWake = HostWake::Ready;
      clearState(t, kHostCall);
    }
    i = end;
  }
  return true;
}

// One move of the CPU while no task runs its code: the idle CPU (burner nullptr) or a task that
// consumes CPU time. Interrupts are delivered, time moves, host descriptors are looked at.
void Kernel::idleStep(std::unique_lock<std::mutex>& lk, Task* burner) {
  if (intlock::foreignWaiting()) {
    lk.unlock();
    intlock::letForeignIn();
    lk.lock();
    return;
  }
  const bool locked = cpuIntDepth > 0;  // only a burning task can hold the lock here
  if (cfg.mode == TimeMode::Virtual && cfg.clockMasterIdle) {
    std::int64_t next = locked ? kNever : earliest.load(std::memory_order_relaxed);
    if (burner != nullptr) next = std::min(next, virtualNow + burner->burnLeftNs);
    // A burn moves the clock up to the grant first (below); host work runs to its end first, as
    // it takes no time on the master's clock.
    if ((burner == nullptr || virtualNow >= grantNs) && (offCpuCalls == 0 || grantReported == grantNs) &&
        holdAtGrant(lk, next))
      return;
  }
  if (!locked && dueNow()) {
    deliverDue(lk);
    return;
  }
  if (cfg.mode == TimeMode::Real) {
    std::int64_t until = locked ? kNever : earliest.load(std::memory_order_relaxed);
    if (burner != nullptr) {
      if (timeNow() >= burner->burnUntilNs) {
        burner->burning = false;
        burner->burnLeftNs = 0;
        return;
      }
      until = std::min(until, burner->burnUntilNs);
    }
    pollHostWaiters(lk, until == kNever ? kNever : until + realAnchor);
    return;
  }

  // Virtual time stands still while a task runs its code; it moves through a task's burn.
  if (burner != nullptr) {
    std::int64_t next = locked ? kNever : earliest.load(std::memory_order_relaxed);
    std::int64_t target = std::min(next, virtualNow + burner->burnLeftNs);
    if (cfg.clockMasterIdle) target = std::min(target, grantNs);
    burner->burnLeftNs -= target - virtualNow;
    virtualNow = target;
    if (burner->burnLeftNs == 0) burner->burning = false;
    return;
  }

  // A task of this emulator wrote to the host: a peer inside the emulator may have been answered,
  // and its answer must not look late.
  if (!hostWaitTasks.empty() && hostIoSincePoll && pollHostWaiters(lk, 0)) return;
  if (offCpuCalls > 0 && (cfg.pacing <= 0 || cfg.clockMasterIdle)) {
    // Unpaced or on a master's clock, host work takes no virtual time: the clock waits for it, so
    // that what a task does off the CPU never makes a time-out pass by the host's speed.
    pollHostWaiters(lk, kNever);
    return;
  }
  std::int64_t next = earliest.load(std::memory_order_relaxed);
  const std::int64_t wall = hostMonotonicNs();
  if (cfg.pacing > 0 && (outsidePeers > 0 || offCpuCalls > 0)) {
    // An outside peer is served in its own time: virtual time runs no faster than the pacing.
    if (!pacingActive) {
      pacingActive = true;
      paceWall = wall;
      paceVirtual = virtualNow;
    }
    std::int64_t wallDue =
        next == kNever ? kNever : paceWall + static_cast<std::int64_t>(static_cast<double>(next - paceVirtual) / cfg.pacing);
    if (wall < wallDue) {
      pollHostWaiters(lk, wallDue);
      return;
    }
  } else {
    pacingActive = false;
    if (!hostWaitTasks.empty() && wall - lastHostPollWall >= kHostPollEveryNs && pollHostWaiters(lk, 0)) return;
  }
  if (next == kNever) {
    if (hostWaitTasks.empty() && offCpuCalls == 0 && outsidePeers == 0 && cfg.abortOnDeadlock) deadlock();
    pollHostWaiters(lk, kNever);  // a host descriptor, or another host thread, brings something
    return;
  }
  virtualNow = next;
}

bool Kernel::holdAtGrant(std::unique_lock<std::mutex>& lk, std::int64_t next) {
  if (grantReported != grantNs) {
    if (next <= grantNs) return false;
    // Everything up to the grant is done: the clock stands at it, so that what outside work
    // brings in meanwhile happens no earlier than what the master already knows.
    virtualNow = std::max(virtualNow, grantNs);
    grantReported = grantNs;
    cfg.clockMasterIdle(grantNs, next);
  }
  // Only a grant (or a foreign interrupt lock) moves the CPU on: no due interrupt, no host
  // descriptor is looked at meanwhile.
  lk.unlock();
  pollfd p{wakeFd, POLLIN, 0};
  if (::poll(&p, 1, -1) > 0) {
    std::uint64_t count;
    [[maybe_unused]] ssize_t r = ::read(wakeFd, &count, sizeof count);
  }
  lk.lock();
  return true;
}

void Kernel::deadlock() {
  // The console lines that led here come before the report.
  static_cast<void>(consoleFlush(kConsoleEndWaitMs));
  std::fprintf(stderr, "kernel emulator: every task is blocked and nothing is left to happen at %lld ns\n",
               static_cast<long long>(virtualNow));
  for (auto& [id, t] : tasks)
    std::fprintf(stderr, "  task %s (0x%x) priority %d state 0x%x\n", t->name, static_cast<unsigned>(id),
                 t->priority, t->state);
  std::fflush(stderr);
  std::abort();
}

void Kernel::removeWaiter(Task* t) {
  if (!t->pendOn) return;
  auto& w = t->pendOn->waiters;
  w.erase(std::remove(w.begin(), w.end(), t), w.end());
  t->pendOn = nullptr;
}

// --- host waits ----------------------------------------------------------------------------

HostWake Kernel::hostWait(pollfd* fds, int count, std::int64_t deadlineNs) {
  Task* me = self();
  if (!me) return HostWake::Recheck;
  std::unique_lock lk(mu);
  me->hostFds = fds;
  me->hostFdCount = count;
  me->hostWake = HostWake::Recheck;
  block(me, kHostCall);
  hostWaitTasks.insert(std::upper_bound(hostWaitTasks.begin(), hostWaitTasks.end(), me,
                                        [](const Task* a, const Task* b) { return a->id < b->id; }),
                       me);
  if (deadlineNs >= 0) {
    TimerEvent ev;
    ev.task = me;
    me->timerKey = armTimer(deadlineNs, std::move(ev), 0);
  }
  schedule(lk, me);
  std::erase(hostWaitTasks, me);
  me->hostFds = nullptr;
  me->hostFdCount = 0;
  return me->hostWake;
}

void Kernel::recheckHostWaits() {
  std::unique_lock lk(mu);
  for (Task* t : hostWaitTasks) {
    if (!(t->state & kHostCall)) continue;
    cancelTimer(t);
    t->hostWake = HostWake::Recheck;
    clearState(t, kHostCall);
  }
  reschedule(lk);
}

void Kernel::outsidePeer(int delta) {
  int was = outsidePeers.load();
  while (!outsidePeers.compare_exchange_weak(was, std::max(0, was + delta))) {
  }
  if (!onCpu()) wakeCpu();
}

// The descriptor a worker rings when its host work is done. The worker and the waiting task's
// record hold it, and the last to let go closes it: a task deleted meanwhile lets go at once,
// while the worker may still ring it.
struct OffCpuCall {
  int fd = -1;
  std::atomic<bool> done{false};  // what the work did is the waiting task's once it reads this
  explicit OffCpuCall(int eventFd) : fd(eventFd) {}
  ~OffCpuCall() { ::close(fd); }
  OffCpuCall(const OffCpuCall&) = delete;
  OffCpuCall& operator=(const OffCpuCall&) = delete;
};

void Kernel::runOffCpu(const std::function<void()>& work) {
  Task* me = self();
  int fd = me != nullptr ? ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC) : -1;
  if (fd < 0) {
    work();
    return;
  }
  // Numbered above the descriptors tasks are handed, so that a call waiting here takes no number
  // from a file another task opens meanwhile; where the host allows no more, the number it has.
  if (fd <= kLastFileDescriptor) {
    const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, kLastFileDescriptor + 1);
    if (high >= 0) {
      ::close(fd);
      fd = high;
    }
  }
  auto call = std::make_shared<OffCpuCall>(fd);
  {
    std::lock_guard g(mu);
    me->offCpu = call;
    ++offCpuCalls;
  }
  // Detached: a task deleted while it waits here never joins it. Its stack, and so `work`, stays
  // mapped for as long as the worker may run.
  {
    std::lock_guard g(workers().mu);
    ++workers().running;
  }
  std::thread worker;
  bool started = true;
  try {
    worker = std::thread([&work, call = std::move(call)] {
      work();
      call->done.store(true, std::memory_order_release);
      std::uint64_t one = 1;
      [[maybe_unused]] ssize_t n = ::write(call->fd, &one, sizeof one);
      Workers& w = workers();
      std::lock_guard g(w.mu);
      if (--w.running == 0) w.idle.notify_all();
    });
  } catch (...) {  // the host has no thread, or no memory for one, to spare
    started = false;
  }
  if (!started) {
    // The work runs in place, holding the CPU meanwhile (outside the handler: a task switch inside
    // it would mix the tasks' records of the exception being handled).
    {
      std::lock_guard g(workers().mu);
      if (--workers().running == 0) workers().idle.notify_all();
    }
    {
      std::lock_guard g(mu);
      endOffCpu(me);
    }
    work();
    return;
  }
  worker.detach();
  pollfd p{fd, POLLIN, 0};
  while (!(p.revents & POLLIN)) {
    p.revents = 0;
    hostWait(&p, 1, -1);
  }
  std::lock_guard g(mu);
  if (me->offCpu) static_cast<void>(me->offCpu->done.load(std::memory_order_acquire));
  endOffCpu(me);
}

void Kernel::waitOffCpuWorkers() {
  Workers& w = workers();
  std::unique_lock lk(w.mu);
  w.idle.wait(lk, [&w] { return w.running == 0; });
}

void Kernel::endOffCpu(Task* t) {
  if (!t->offCpu) return;
  t->offCpu.reset();
  --offCpuCalls;
}

namespace {

// The worker has done with the frames of the task that began the work once it has told `done`.
bool stillWrites(const std::shared_ptr<OffCpuCall>& work) {
  return work && !work->done.load(std::memory_order_acquire);
}

void releaseStranded() {
  std::lock_guard g(graveyardMu);
  std::erase_if(strandedStacks(), [](const Kernel::DeadStack& d) {
    if (stillWrites(d.work)) return false;
    d.task->fibre.release();
    return true;
  });
}

}  // namespace

void Kernel::releaseStacks(Task* runningOn) {
  // The CPU runs on runningOn's stack, the one stack of this kernel in use: every other deleted
  // task has left its own for good, handing over any host work it began after it was deleted.
  std::erase_if(deadStacks, [runningOn](const DeadStack& d) {
    if (d.task == runningOn || stillWrites(d.work)) return false;
    d.task->fibre.release();
    return true;
  });
  releaseStranded();
}

}  // namespace vx
