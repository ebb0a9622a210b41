// The CPU token, the ready order, parking of task threads, and the clock thread that advances
// time and runs the interrupt handlers.
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "image/kernel_core.h"

namespace vx {

thread_local bool tlsInIsr = false;

namespace {

thread_local Task* tlsTask = nullptr;
thread_local bool tlsClockThread = false;
std::atomic<Kernel*> liveKernel{nullptr};
std::atomic<bool> dueWhileLocked{false};

constexpr std::int64_t kNever = INT64_MAX;

std::int64_t hostMonotonicNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::chrono::steady_clock::time_point hostPoint(std::int64_t ns) {
  return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(ns));
}

}  // namespace

Kernel* kernelOrNull() { return liveKernel.load(std::memory_order_acquire); }

Kernel* kernelOfCaller() { return tlsTask && !tlsInIsr ? tlsTask->kernel.get() : nullptr; }

namespace {

// Each kernel numbers its tasks and semaphores in a block of its own, so that an identifier a
// test process kept from an earlier emulator never names an object of a later one.
constexpr std::int64_t kIdBlock = 0x10000;
std::atomic<std::int64_t> kernelsMade{0};

}  // namespace

Kernel::Kernel(EmulatorConfig config) : cfg(std::move(config)) {
  std::int64_t block = kernelsMade.fetch_add(1) % 0x7000;  // stays within positive 32-bit ids
  firstTaskId = static_cast<TASK_ID>(0x10000 + block * kIdBlock);
  nextTaskId = firstTaskId;
  nextSemId = static_cast<SEM_ID>(0x5e0001 + block * kIdBlock);
}

void Kernel::bootRoot() {
  auto r = std::make_shared<Task>();
  r->id = nextTaskId++;
  std::snprintf(r->name, sizeof r->name, "%s", cfg.rootName ? cfg.rootName : "tRoot");
  r->priority = std::clamp(cfg.rootPriority, 0, kLowestPriority);
  r->readySeq = seq++;
  r->go = 1;
  r->kernel = shared_from_this();
  root = r.get();
  current = root;
  addTask(r);
  tlsTask = root;
  realAnchor = hostMonotonicNs();
  liveKernel.store(this, std::memory_order_release);
  clockThread = std::thread([this] { clockLoop(); });
}

void Kernel::shutdown() {
  {
    std::unique_lock lk(mu);
    stopping = true;
    // Every other task is abandoned where it stands: its thread stays parked for good.
    for (auto& [id, t] : tasks) t->dead = true;
    tasks.clear();
    taskList.clear();
    timers.clear();
    current = nullptr;
    kickClock();
  }
  clockThread.join();
  intlock::releaseAll();
  liveKernel.store(nullptr, std::memory_order_release);
  tlsTask = nullptr;
}

Task* Kernel::self() const { return tlsTask && tlsTask->kernel.get() == this ? tlsTask : nullptr; }

void Kernel::addTask(const std::shared_ptr<Task>& t) {
  tasks[t->id] = t;
  taskList.push_back(t.get());
}

void Kernel::removeTask(TASK_ID id) {
  auto it = tasks.find(id);
  if (it == tasks.end()) return;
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

std::int64_t Kernel::nowNs() const {
  if (cfg.mode == TimeMode::Real) return hostMonotonicNs() - realAnchor;
  std::lock_guard g(mu);
  return virtualNow;
}

void Kernel::traceLine(const std::string& line) {
  if (!tracing) return;
  std::int64_t t = cfg.mode == TimeMode::Real ? hostMonotonicNs() - realAnchor : virtualNow;
  traceLines.push_back(std::to_string(t) + " " + line);
}

std::int64_t Kernel::tickDeadline(int ticks) const {
  std::int64_t tick = tickNs();
  std::int64_t now = cfg.mode == TimeMode::Real ? hostMonotonicNs() - realAnchor : virtualNow;
  std::int64_t target = now / tick + ticks;
  return target > (kNever - 1) / tick ? kNever - 1 : target * tick;
}

// --- timers --------------------------------------------------------------------------------

std::uint64_t Kernel::armTimer(std::int64_t at, TimerEvent ev, int cls) {
  // At one instant the kernel's own time-outs come before interrupts, each in arming order.
  std::uint64_t key = (static_cast<std::uint64_t>(cls) << 62) | seq++;
  auto placed = timers.emplace(std::make_pair(at, key), std::move(ev)).first;
  if (cfg.mode == TimeMode::Real) {
    // The clock thread sleeps until the earliest event: only an earlier one must wake it.
    if (placed == timers.begin()) kickClock();
  } else if (!self() || tlsInIsr) {
    // A task that arms a time-out in virtual time moves the clock itself when it gives up the CPU.
    kickClock();
  }
  return key;
}

void Kernel::cancelTimer(Task* t) {
  if (t->timerKey == 0) return;
  for (auto it = timers.begin(); it != timers.end(); ++it) {
    if (it->first.second == t->timerKey) {
      timers.erase(it);
      break;
    }
  }
  t->timerKey = 0;
}

void Kernel::raiseAt(std::int64_t atNs, std::string name, std::function<void()> handler) {
  std::lock_guard g(mu);
  if (stopping) return;
  TimerEvent ev;
  ev.name = std::move(name);
  ev.handler = std::move(handler);
  armTimer(std::max(atNs, cfg.mode == TimeMode::Real ? hostMonotonicNs() - realAnchor : virtualNow),
           std::move(ev), 1);
}

void Kernel::connectClock(std::function<void()> hook) {
  std::lock_guard g(mu);
  clockHook = std::move(hook);
  if (clockTimerKey != 0) return;  // already ticking: keep the phase
  std::int64_t now = cfg.mode == TimeMode::Real ? hostMonotonicNs() - realAnchor : virtualNow;
  std::int64_t period = cfg.clockInterruptNs;
  TimerEvent ev;
  ev.name = "clock";
  ev.periodicClock = true;
  clockTimerKey = armTimer((now / period + 1) * period, std::move(ev), 1);
}

void Kernel::disconnectClock() {
  std::lock_guard g(mu);
  clockHook = nullptr;
  if (clockTimerKey == 0) return;
  for (auto it = timers.begin(); it != timers.end(); ++it) {
    if (it->first.second == clockTimerKey) {
      timers.erase(it);
      break;
    }
  }
  clockTimerKey = 0;
}

// --- ready order and the CPU token ------------------------------------------------------------

void Kernel::clearState(Task* t, unsigned bits) {
  unsigned before = t->state;
  t->state &= ~bits;
  if (before != 0 && t->state == 0) makeReady(t);
}

void Kernel::makeReady(Task* t) { t->readySeq = seq++; }

Task* Kernel::pickNext() {
  if (current && !current->dead && current->state == 0 && current->lockCount > 0) return current;
  Task* best = nullptr;
  for (Task* t : taskList) {
    if (t->state != 0 || t->dead) continue;
    if (!best || t->priority < best->priority ||
        (t->priority == best->priority && t->readySeq < best->readySeq))
      best = t;
  }
  return best;
}

bool Kernel::canSwitch(Task* caller) const {
  if (current && current == caller) return true;
  if (current && !current->parked) return false;  // it runs task code: it switches at its next call
  return !isrActive || tlsClockThread;
}

void Kernel::wakeThread(Task* t) {
  t->go.store(1, std::memory_order_seq_cst);
  // A thread still spinning for its baton sees it without a call into the host kernel.
  if (t->sleeping.load(std::memory_order_seq_cst)) t->go.notify_one();
}

namespace {

// Hand-overs between task threads come in quick succession: a short spin before sleeping in the
// host kernel saves most of the cost of a wake-up.
constexpr int kSpins = 4000;

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

void awaitBaton(Task* t) {
  for (int i = 0; i < kSpins; ++i) {
    if (t->go.load(std::memory_order_acquire)) return;
    if (i < 100) cpuRelax(); else std::this_thread::yield();
  }
  // Announce the sleep before the last look at the baton: a waker that hands it over after
  // that look sees the announcement and wakes the thread.
  t->sleeping.store(true, std::memory_order_seq_cst);
  while (!t->go.load(std::memory_order_seq_cst)) t->go.wait(0, std::memory_order_acquire);
  t->sleeping.store(false, std::memory_order_relaxed);
}

}  // namespace

void Kernel::kickClock() {
  ++clockEpoch;
  // Whoever moves the clock now looks at the new state before it lets go.
  if (cfg.mode == TimeMode::Virtual && clockBusy) return;
  if (clockSleeping) clockCv.notify_one();
}

void Kernel::waitClockWork(std::unique_lock<std::mutex>& lk) {
  std::uint64_t seen = clockEpoch;
  if (clockEpoch != seen || stopping) return;
  clockSleeping = true;
  clockCv.wait(lk, [&] { return clockEpoch != seen || stopping; });
  clockSleeping = false;
}

void Kernel::dispatch(std::unique_lock<std::mutex>&, Task* caller, bool callerMovesClock) {
  Task* next = pickNext();
  if (next == current) {
    needResched = false;
    return;
  }
  if (!canSwitch(caller)) {
    needResched = true;
    return;
  }
  needResched = false;
  current = next;
  if (tracing) traceLine(next ? std::string("run ") + next->name : std::string("idle"));
  if (next) wakeThread(next);
  // Real time: the clock thread keeps to its timers, whoever runs. Virtual time: it may have to
  // move the clock now, unless the caller does.
  if (cfg.mode == TimeMode::Virtual && !callerMovesClock) kickClock();
}

void Kernel::park(std::unique_lock<std::mutex>& lk, Task* t) {
  t->parked = true;
  t->go.store(0, std::memory_order_relaxed);
  // A burning task keeps the interrupt lock: it still has the CPU.
  int held = t->waitClock && current == t ? 0 : intlock::releaseAll();
  lk.unlock();
  awaitBaton(t);
  intlock::reacquire(held);
  lk.lock();
  t->parked = false;
}

void Kernel::parkForever(std::unique_lock<std::mutex>& lk, Task* t) {
  t->parked = true;
  t->go.store(0, std::memory_order_relaxed);
  intlock::releaseAll();
  lk.unlock();
  for (;;) t->go.wait(0);  // nothing sets it again
}

void Kernel::schedule(std::unique_lock<std::mutex>& lk, Task* caller) {
  const bool virtualTime = cfg.mode == TimeMode::Virtual;
  dispatch(lk, caller, virtualTime);
  int heldInt = 0;  // interrupt lock depth given up while this thread moved the clock
  for (;;) {
    if (caller->dead) parkForever(lk, caller);
    if (current == caller && !caller->waitClock) {
      if (heldInt == 0) return;
      caller->parked = true;
      lk.unlock();
      intlock::reacquire(heldInt);
      heldInt = 0;
      lk.lock();
      caller->parked = false;
      continue;  // an interrupt may have preempted it meanwhile
    }
    // In virtual time a task giving up the CPU while nothing else runs moves the clock itself:
    // the next task is woken straight from here, or this one goes on, without a hand-over to
    // the clock thread and back.
    if (virtualTime && !clockBusy && (current == nullptr || current == caller)) {
      if (!caller->waitClock) heldInt += intlock::releaseAll();  // a burning task keeps it
      ClockStep step = moveClockAsTask(lk, caller);
      if (step == ClockStep::Moved) continue;
      if (step != ClockStep::TaskRuns) kickClock();  // pacing or waiting on host calls
    }
    park(lk, caller);
  }
}

void Kernel::yieldPoint() {
  if (!needResched) return;
  Task* me = self();
  if (!me || tlsInIsr) return;
  std::unique_lock lk(mu);
  schedule(lk, me);
}

// --- task threads --------------------------------------------------------------------------

void Kernel::threadMain(std::shared_ptr<Task> t) {
  tlsTask = t.get();
  {
    std::unique_lock lk(mu);
    while (!t->dead && current != t.get()) park(lk, t.get());
    if (t->dead) parkForever(lk, t.get());
  }
  t->body();
  // The body returned: the task ends and gives the CPU to the next one.
  std::unique_lock lk(mu);
  intlock::releaseAll();
  t->dead = true;
  removeTask(t->id);
  if (!stopping) dispatch(lk, t.get());
  tlsTask = nullptr;
}

// --- host calls ----------------------------------------------------------------------------

void Kernel::hostCallBegin() {
  Task* me = self();
  if (!me || tlsInIsr) return;
  std::unique_lock lk(mu);
  me->state |= kHostCall;
  ++hostCalls;
  me->savedIntDepth = intlock::releaseAll();
  dispatch(lk, me);
}

void Kernel::hostCallEnd() {
  Task* me = self();
  if (!me || tlsInIsr) return;
  std::unique_lock lk(mu);
  --hostCalls;
  if (stopping || me->dead) parkForever(lk, me);
  clearState(me, kHostCall);
  dispatch(lk, me);
  while (!me->dead && current != me) park(lk, me);
  if (me->dead) parkForever(lk, me);
  int held = me->savedIntDepth;
  me->savedIntDepth = 0;
  if (held) {
    me->parked = true;
    lk.unlock();
    intlock::reacquire(held);
    lk.lock();
    me->parked = false;
    while (!me->dead && current != me) park(lk, me);
    if (me->dead) parkForever(lk, me);
  }
}

// --- CPU time and interrupts that wait for the lock -----------------------------------------

void Kernel::consume(std::int64_t ns) {
  Task* me = self();
  if (!me || tlsInIsr || ns < 0) return;
  if (cfg.mode == TimeMode::Real) {
    std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
    return;
  }
  std::unique_lock lk(mu);
  me->burnLeftNs += ns;
  me->waitClock = true;
  schedule(lk, me);
}

void Kernel::intUnlockedWithPending() {
  if (!dueWhileLocked.exchange(false)) return;
  consume(0);
}

// --- the clock thread ----------------------------------------------------------------------

void Kernel::runIsr(std::unique_lock<std::mutex>& lk, TimerEvent& ev) {
  std::function<void()> handler = ev.periodicClock ? clockHook : ev.handler;
  if (!handler) return;
  if (tracing) traceLine("isr " + ev.name);
  isrActive = true;
  lk.unlock();
  if (cfg.mode == TimeMode::Real) intlock::acquireForIsr();
  // (in virtual time the caller has taken the lock already)
  tlsInIsr = true;
  handler();
  tlsInIsr = false;
  if (cfg.mode == TimeMode::Real) intlock::releaseIsr();
  lk.lock();
  isrActive = false;
}

void Kernel::deliverDue(std::unique_lock<std::mutex>& lk) {
  std::int64_t now = cfg.mode == TimeMode::Real ? hostMonotonicNs() - realAnchor : virtualNow;
  while (!stopping && !timers.empty() && timers.begin()->first.first <= now) {
    auto node = timers.extract(timers.begin());
    std::int64_t at = node.key().first;
    TimerEvent& ev = node.mapped();
    if (ev.task) {
      Task* t = ev.task;
      t->timerKey = 0;
      if (t->state & kPend) {
        removeWaiter(t);
        t->pendResult = ERROR;
        t->errnoValue = S_objLib_OBJ_TIMEOUT;
      }
      clearState(t, kPend | kDelay);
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
    if (cfg.mode == TimeMode::Virtual) {
      if (!intlock::tryAcquireForIsr()) {
        // The running task has interrupts locked: the interrupt waits for its unlock.
        timers.insert(std::move(node));
        dueWhileLocked = true;
        return;
      }
      runIsr(lk, ev);
      intlock::releaseIsr();
    } else {
      runIsr(lk, ev);
    }
    now = cfg.mode == TimeMode::Real ? hostMonotonicNs() - realAnchor : virtualNow;
  }
}

bool Kernel::clockMayAdvance() const {
  return stopping || !current || current->waitClock;
}

void Kernel::deadlock() {
  std::fprintf(stderr, "kernel emulator: every task is blocked and nothing is left to happen at %lld ns\n",
               static_cast<long long>(virtualNow));
  for (auto& [id, t] : tasks)
    std::fprintf(stderr, "  task %s (0x%x) priority %d state 0x%x\n", t->name, static_cast<unsigned>(id),
                 t->priority, t->state);
  std::fflush(stderr);
  std::abort();
}

void Kernel::clockLoop() {
  tlsClockThread = true;
  std::unique_lock lk(mu);
  while (!stopping) {
    if (cfg.mode == TimeMode::Real) {
      std::int64_t next = timers.empty() ? kNever : timers.begin()->first.first;
      if (next == kNever) {
        waitClockWork(lk);
        continue;
      }
      if (hostMonotonicNs() - realAnchor < next) {
        clockSleeping = true;
        clockCv.wait_until(lk, hostPoint(realAnchor + next));
        clockSleeping = false;
        continue;
      }
      deliverDue(lk);
      dispatch(lk, nullptr);
      continue;
    }

    if (clockBusy) {
      waitClockWork(lk);
      continue;
    }
    clockBusy = true;
    ClockStep step = stepVirtual(lk, true);
    clockBusy = false;
    if (step == ClockStep::Pace) {
      clockSleeping = true;
      clockCv.wait_until(lk, hostPoint(paceUntil));
      clockSleeping = false;
    } else if (step == ClockStep::HostReady) {
      // The task leaves its host call in a moment and kicks the clock.
      clockSleeping = true;
      clockCv.wait_for(lk, std::chrono::microseconds(200));
      clockSleeping = false;
    } else if (step == ClockStep::TaskRuns || step == ClockStep::Empty) {
      waitClockWork(lk);
    }
  }
}

Kernel::ClockStep Kernel::moveClockAsTask(std::unique_lock<std::mutex>& lk, Task* caller) {
  // Interrupt handlers run here as on the clock thread: outside any task.
  clockBusy = true;
  caller->parked = true;
  Task* task = tlsTask;
  tlsTask = nullptr;
  tlsClockThread = true;
  ClockStep step = stepVirtual(lk, false);
  tlsClockThread = false;
  tlsTask = task;
  caller->parked = false;
  clockBusy = false;
  return step;
}

// One move of virtual time, by the clock thread or by a task thread that gives up the CPU. Pace:
// nothing may happen before the wall clock reaches paceUntil; only the clock thread waits for it.
Kernel::ClockStep Kernel::stepVirtual(std::unique_lock<std::mutex>& lk, bool byClockThread) {
  // Virtual time stands still while a task runs its code.
  if (!clockMayAdvance()) return ClockStep::TaskRuns;
  bool locked = intlock::held();
  bool due = !timers.empty() && timers.begin()->first.first <= virtualNow;
  if (due && !locked) {
    deliverDue(lk);
    dispatch(lk, nullptr, !byClockThread);
    return ClockStep::Moved;
  }
  if (due) dueWhileLocked = true;  // taken when the running task unlocks
  if (current) {
    // The running task consumes CPU time; events inside that time are delivered on the way.
    Task* t = current;
    if (t->burnLeftNs == 0) {
      t->waitClock = false;
      wakeThread(t);
      return ClockStep::Moved;
    }
    std::int64_t next = locked || timers.empty() ? kNever : timers.begin()->first.first;
    std::int64_t target = std::min(next, virtualNow + t->burnLeftNs);
    t->burnLeftNs -= target - virtualNow;
    virtualNow = target;
    return ClockStep::Moved;
  }

  // Idle: jump to the next event, no faster than the pacing allows while host calls wait.
  if (hostCalls > 0 && hostWaitReady()) return ClockStep::HostReady;
  std::int64_t next = timers.empty() ? kNever : timers.begin()->first.first;
  if (hostCalls > 0 && cfg.pacing > 0) {
    if (!pacingActive) {
      pacingActive = true;
      paceWall = hostMonotonicNs();
      paceVirtual = virtualNow;
    }
    if (next != kNever) {
      auto wallDue = paceWall + static_cast<std::int64_t>((next - paceVirtual) / cfg.pacing);
      if (hostMonotonicNs() < wallDue) {
        paceUntil = wallDue;
        return ClockStep::Pace;
      }
    }
  } else {
    pacingActive = false;
  }
  if (next == kNever) {
    if (hostCalls == 0 && cfg.abortOnDeadlock) deadlock();
    return ClockStep::Empty;
  }
  virtualNow = next;
  return ClockStep::Moved;
}

bool Kernel::hostWaitReady() {
  for (Task* t : taskList) {
    if (!(t->state & kHostCall) || t->hostFdCount <= 0) continue;
    // A copy: the task's own poll writes the results into its array meanwhile.
    pollfd copy[64];
    int n = std::min(t->hostFdCount, 64);
    for (int i = 0; i < n; ++i) copy[i] = pollfd{t->hostFds[i].fd, t->hostFds[i].events, 0};
    if (::poll(copy, static_cast<nfds_t>(n), 0) > 0) return true;
  }
  return false;
}

void Kernel::removeWaiter(Task* t) {
  if (!t->pendOn) return;
  auto& w = t->pendOn->waiters;
  w.erase(std::remove(w.begin(), w.end(), t), w.end());
  t->pendOn = nullptr;
}

}  // namespace vx
