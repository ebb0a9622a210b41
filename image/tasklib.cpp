// Task calls of the kernel.
#include <cstdio>
#include <cstring>

#include "image/kernel.h"
#include "image/kernel_core.h"

namespace vx {
namespace {

// The calling task's error number; callers outside any task have none to set.
void setErrno(Kernel& k, int value) {
  if (Task* me = k.self()) me->errnoValue = value;
}

}  // namespace

// The arguments are checked before the lock, the rest under it. The caller's error number tells
// the failures apart, except for a stopping kernel, which answers ERROR and leaves the number
// alone.
TASK_ID Kernel::spawn(const char* name, int priority, int options, std::size_t stackBytes,
                      std::function<void()> body) {
  if (tlsInIsr) {
    setErrno(*this, S_intLib_NOT_ISR_CALLABLE);
    return ERROR;
  }
  if (priority < 0 || priority > kLowestPriority) {
    setErrno(*this, S_taskLib_ILLEGAL_PRIORITY);
    return ERROR;
  }
  if (name && std::strlen(name) > static_cast<std::size_t>(kMaxTaskNameLength)) {
    setErrno(*this, S_taskLib_NAME_TOO_LONG);
    return ERROR;
  }
  std::unique_lock lk(mu);
  if (stopping) return ERROR;
  // A missing body and a refusal by the spawnFault hook both look like memory running out. The
  // hook is called with mu held.
  if (!body || (spawnFault && spawnFault(name ? name : ""))) {
    setErrno(*this, S_memLib_NOT_ENOUGH_MEMORY);
    return ERROR;
  }
  auto t = std::make_shared<Task>();
  t->id = nextTaskId++;
  if (name)
    std::snprintf(t->name, sizeof t->name, "%s", name);
  else
    std::snprintf(t->name, sizeof t->name, "t%d", t->id - firstTaskId);
  t->priority = priority;
  t->options = options;
  t->body = std::move(body);
  t->kernel = this;
  // The fibre is given a raw pointer to the record, which therefore has to outlive it. A failure
  // here comes before the task is made ready or entered in the table; only the id is used up.
  if (!t->fibre.create(stackBytes, &Kernel::fibreEntry, t.get())) {
    setErrno(*this, S_memLib_NOT_ENOUGH_MEMORY);
    return ERROR;
  }
  makeReady(t.get());
  addTask(t);
  traceLine(std::string("spawn ") + t->name);
  TASK_ID id = t->id;
  reschedule(lk);
  return id;
}

STATUS Kernel::destroy(TASK_ID id) {
  if (tlsInIsr) return ERROR;
  std::unique_lock lk(mu);
  if (Task* me = self(); me && me->dead && (id == 0 || id == me->id)) {
    // Itself, deleted by a host thread while it ran: buried already, it leaves the CPU here.
    reschedule(lk);
    return OK;
  }
  Task* t = resolve(id);
  if (!t) {
    setErrno(*this, S_objLib_OBJ_ID_ERROR);
    return ERROR;
  }
  if (t == root) {
    // The root task is the host's own thread: it cannot be taken away from it.
    setErrno(*this, S_taskLib_ILLEGAL_OPERATION);
    return ERROR;
  }
  traceLine(std::string("delete ") + t->name);
  // The task's wait and its timer are undone before the record is buried, or a later wake-up could
  // reach a dead task.
  removeWaiter(t);
  cancelTimer(t);
  // Its stack goes back to the host once the CPU has left it for good and its host work, which may
  // run on though nothing waits for it any more, has ended.
  deadStacks.push_back({t, t->offCpu});
  // Comes after the push above, which has to record offCpu as it stood before this call.
  endOffCpu(t);
  t->dead = true;
  // The table entry is needed here, so removeTask must follow: after it the lookup would find
  // nothing to dereference.
  bury(tasks.find(t->id)->second);
  removeTask(t->id);
  // A task deleting itself leaves the CPU here for good; one deleted by a host thread while it
  // runs leaves at its next scheduling point.
  reschedule(lk);
  return OK;
}

STATUS Kernel::suspend(TASK_ID id) {
  std::unique_lock lk(mu);
  Task* t = resolve(id);
  if (!t) {
    setErrno(*this, S_objLib_OBJ_ID_ERROR);
    return ERROR;
  }
  // kSuspend is one bit beside the others in state, so a task suspended during a delay or a wait
  // keeps both conditions. A task suspending itself stops in reschedule and gets its OK after a
  // resume.
  block(t, kSuspend);
  reschedule(lk);
  return OK;
}

STATUS Kernel::resume(TASK_ID id) {
  std::unique_lock lk(mu);
  Task* t = resolve(id);
  if (!t) {
    setErrno(*this, S_objLib_OBJ_ID_ERROR);
    return ERROR;
  }
  // Resuming a task that is not suspended succeeds and does nothing. Suspends are not counted: one
  // resume undoes any number of them.
  if (!(t->state & kSuspend)) return OK;
  clearState(t, kSuspend);
  reschedule(lk);
  return OK;
}

STATUS Kernel::delay(int ticks) {
  Task* me = self();
  if (!me || tlsInIsr) {
    setErrno(*this, S_intLib_NOT_ISR_CALLABLE);
    return ERROR;
  }
  if (ticks < 0) {
    setErrno(*this, S_objLib_OBJ_UNAVAILABLE);
    return ERROR;
  }
  std::unique_lock lk(mu);
  if (tracing) traceLine(std::string("delay ") + me->name + " " + std::to_string(ticks));
  if (ticks == 0) {
    makeReady(me);  // to the back of its priority
  } else {
    block(me, kDelay);
    TimerEvent ev;
    ev.task = me;
    me->timerKey = armTimer(tickDeadline(ticks), std::move(ev), 0);
  }
  schedule(lk, me);
  return OK;
}

STATUS Kernel::setPriority(TASK_ID id, int priority) {
  if (priority < 0 || priority > kLowestPriority) {
    setErrno(*this, S_taskLib_ILLEGAL_PRIORITY);
    return ERROR;
  }
  std::unique_lock lk(mu);
  Task* t = resolve(id);
  if (!t) {
    setErrno(*this, S_objLib_OBJ_ID_ERROR);
    return ERROR;
  }
  t->priority = priority;
  // State 0 means the task waits for nothing. Making it ready again moves it to the back of its
  // level, even when the priority is unchanged; a waiting task just carries the new number.
  if (t->state == 0) makeReady(t);
  reschedule(lk);
  return OK;
}

STATUS Kernel::lockPreemption() {
  Task* me = self();
  if (!me || tlsInIsr) return ERROR;
  std::lock_guard g(mu);
  ++me->lockCount;
  return OK;
}

STATUS Kernel::unlockPreemption() {
  Task* me = self();
  if (!me || tlsInIsr) return ERROR;
  std::unique_lock lk(mu);
  // Locks nest: after two locks the first unlock only counts down to 1, and the second reaches 0
  // and schedules. An unlock without a lock changes nothing and still answers OK.
  if (me->lockCount > 0 && --me->lockCount == 0) schedule(lk, me);
  return OK;
}

// --- the kernel calls ------------------------------------------------------------------------

TASK_ID taskSpawn(const char* name, int priority, int options, std::size_t stackSize, FUNCPTR entry, std::intptr_t a1,
                  std::intptr_t a2, std::intptr_t a3, std::intptr_t a4, std::intptr_t a5, std::intptr_t a6,
                  std::intptr_t a7, std::intptr_t a8, std::intptr_t a9, std::intptr_t a10) {
  Kernel* k = kernelOrNull();
  if (!k || !entry) return ERROR;
  // The ten arguments are copied into the closure, since the task may start after the caller has
  // returned. The entry's own result is dropped.
  return k->spawn(name, priority, options, stackSize,
                  [=] { entry(a1, a2, a3, a4, a5, a6, a7, a8, a9, a10); });
}

STATUS taskDelete(TASK_ID tid) {
  Kernel* k = kernelOrNull();
  return k ? k->destroy(tid) : ERROR;
}

STATUS taskSuspend(TASK_ID tid) {
  Kernel* k = kernelOrNull();
  return k ? k->suspend(tid) : ERROR;
}

STATUS taskResume(TASK_ID tid) {
  Kernel* k = kernelOrNull();
  return k ? k->resume(tid) : ERROR;
}

STATUS taskPrioritySet(TASK_ID tid, int priority) {
  Kernel* k = kernelOrNull();
  return k ? k->setPriority(tid, priority) : ERROR;
}

STATUS taskPriorityGet(TASK_ID tid, int* priority) {
  Kernel* k = kernelOrNull();
  if (!k || !priority) return ERROR;
  std::lock_guard g(k->mu);
  Task* t = k->resolve(tid);
  if (!t) return ERROR;
  *priority = t->priority;
  return OK;
}

TASK_ID taskIdSelf() {
  Kernel* k = kernelOrNull();
  if (!k) return 0;
  if (tlsInIsr) {
    // As on the controller, an interrupt handler sees the task it interrupted.
    std::lock_guard g(k->mu);
    return k->current ? k->current->id : 0;
  }
  Task* me = k->self();
  return me ? me->id : 0;
}

STATUS taskIdVerify(TASK_ID tid) {
  Kernel* k = kernelOrNull();
  if (!k || tid == 0) return ERROR;
  std::lock_guard g(k->mu);
  return k->find(tid) ? OK : ERROR;
}

BOOL taskIsSuspended(TASK_ID tid) {
  Kernel* k = kernelOrNull();
  if (!k) return 0;
  std::lock_guard g(k->mu);
  Task* t = k->find(tid);
  return t && (t->state & kSuspend) ? 1 : 0;
}

STATUS taskLock() {
  Kernel* k = kernelOrNull();
  return k ? k->lockPreemption() : ERROR;
}

STATUS taskUnlock() {
  Kernel* k = kernelOrNull();
  return k ? k->unlockPreemption() : ERROR;
}

const char* taskName(TASK_ID tid) {
  Kernel* k = kernelOrNull();
  if (!k) return nullptr;
  std::lock_guard g(k->mu);
  Task* t = k->resolve(tid);
  // Points into the task's record, not at a copy, so it may be used only while the task exists.
  return t ? t->name : nullptr;
}

TASK_ID taskNameToId(const char* name) {
  Kernel* k = kernelOrNull();
  if (!k || !name) return ERROR;
  std::lock_guard g(k->mu);
  // spawn accepts a name already in use, so among namesakes the first in the table's order is
  // answered.
  for (auto& [id, t] : k->tasks)
    if (std::strcmp(t->name, name) == 0) return id;
  return ERROR;
}

STATUS taskStatusString(TASK_ID tid, char* buffer) {
  Kernel* k = kernelOrNull();
  if (!k || !buffer) return ERROR;
  std::lock_guard g(k->mu);
  Task* t = k->resolve(tid);
  if (!t) return ERROR;
  // The first matching condition gives the base, and a host call shows as a pend. A timed pend
  // that is also suspended reads PEND+T+S, the longest answer, so the buffer needs 9 bytes. +S is
  // added only to another wait; suspension alone is already the base.
  const char* base = "READY";
  if (t->state & (kPend | kHostCall))
    base = t->pendTimed && (t->state & kPend) ? "PEND+T" : "PEND";
  else if (t->state & kDelay)
    base = "DELAY";
  else if (t->state & kSuspend)
    base = "SUSPEND";
  bool alsoSuspended = (t->state & kSuspend) && (t->state & (kPend | kHostCall | kDelay));
  // Asked at every pass by the platform's suspend check: built without a formatted print.
  const std::size_t n = std::strlen(base);
  std::memcpy(buffer, base, n);
  std::memcpy(buffer + n, alsoSuspended ? "+S" : "", alsoSuspended ? 3 : 1);
  return OK;
}

STATUS taskDelay(int ticks) {
  Kernel* k = kernelOrNull();
  return k ? k->delay(ticks) : ERROR;
}

bool intContext() { return tlsInIsr; }

int sysClkRateGet() {
  Kernel* k = kernelOrNull();
  return k ? k->cfg.clockRate : 0;
}

std::uint32_t tickGet() {
  Kernel* k = kernelOrNull();
  // Derived from kernel time, not counted: with a tick of 1,000,000 ns, 2,500,000 ns gives 2, the
  // unfinished tick being left out.
  return k ? static_cast<std::uint32_t>(k->nowNs() / k->tickNs()) : 0;
}

int errnoGet() {
  Kernel* k = kernelOrNull();
  if (!k) return 0;
  Task* me = k->self();
  return me ? me->errnoValue : 0;
}

void errnoSet(int value) {
  if (Kernel* k = kernelOrNull()) setErrno(*k, value);
}

}  // namespace vx
