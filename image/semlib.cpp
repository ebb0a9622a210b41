// Counting semaphores.
#include <climits>

#include "image/kernel.h"
#include "image/kernel_core.h"

namespace vx {
namespace {

// Records the error in the calling task's own errno; a caller that is no task gets only the return
// value.
void setErrno(Kernel& k, int value) {
  if (Task* me = k.self()) me->errnoValue = value;
}

}  // namespace

SEM_ID Kernel::semCreate(int options, int count) {
  // SEM_Q_PRIORITY is the sole option bit accepted; without it waiters queue first come, first
  // served. Id 0 means failure.
  if ((options & ~SEM_Q_PRIORITY) != 0 || count < 0) {
    setErrno(*this, S_semLib_INVALID_OPTION);
    return 0;
  }
  std::lock_guard g(mu);
  auto s = std::make_unique<Semaphore>();
  // Ids come from a running counter, so the id of a deleted semaphore is no longer found in sems
  // and its callers get an id error.
  s->id = nextSemId++;
  s->options = options;
  s->count = count;
  SEM_ID id = s->id;
  sems[id] = std::move(s);
  return id;
}

STATUS Kernel::semTake(SEM_ID id, int timeout) {
  if (tlsInIsr) {
    setErrno(*this, S_intLib_NOT_ISR_CALLABLE);
    return ERROR;
  }
  std::unique_lock lk(mu);
  auto it = sems.find(id);
  if (it == sems.end()) {
    setErrno(*this, S_objLib_OBJ_ID_ERROR);
    return ERROR;
  }
  Semaphore* s = it->second.get();
  Task* me = self();
  // Deleted by a host thread while it ran: it leaves the CPU here, and takes no count from the living.
  if (me && me->dead) schedule(lk, me);
  // A free count is taken before the timeout is looked at, so even an invalid timeout succeeds
  // here.
  if (s->count > 0) {
    --s->count;
    return OK;
  }
  // A caller with no task has nothing to block, so it fails at once whatever its timeout.
  if (timeout == NO_WAIT || !me) {
    setErrno(*this, S_objLib_OBJ_UNAVAILABLE);
    return ERROR;
  }
  if (timeout < WAIT_FOREVER) {  // no such wait: refuse rather than guess
    setErrno(*this, S_objLib_OBJ_TIMEOUT);
    return ERROR;
  }
  block(me, kPend);
  me->pendOn = s;
  me->pendSeq = seq++;
  me->pendTimed = timeout != WAIT_FOREVER;
  // OK stands unless semDelete overwrites it with ERROR before the task runs again.
  me->pendResult = OK;
  s->waiters.push_back(me);
  if (me->pendTimed) {
    TimerEvent ev;
    ev.task = me;
    me->timerKey = armTimer(tickDeadline(timeout), std::move(ev), 0);
  }
  schedule(lk, me);
  return me->pendResult;
}

namespace {

// The waiter that a give releases: by priority (first come among equals), or first come.
Task* firstWaiter(const Semaphore& s) {
  Task* best = nullptr;
  for (Task* t : s.waiters) {
    if (!best) {
      best = t;
      continue;
    }
    bool earlier = t->pendSeq < best->pendSeq;
    if (s.options & SEM_Q_PRIORITY) {
      // The smaller number wins. With waiters (priority 50, seq 7), (50, 4) and (100, 1), this
      // picks seq 4; first-come order picks seq 1.
      if (t->priority < best->priority || (t->priority == best->priority && earlier)) best = t;
    } else if (earlier) {
      best = t;
    }
  }
  return best;
}

}  // namespace

STATUS Kernel::semGive(SEM_ID id) {
  std::unique_lock lk(mu);
  auto it = sems.find(id);
  if (it == sems.end()) {
    setErrno(*this, S_objLib_OBJ_ID_ERROR);
    return ERROR;
  }
  Semaphore* s = it->second.get();
  // The unit goes straight to the waiter and count stays 0, so no other taker can grab it first
  // and the woken task decrements nothing.
  if (Task* w = firstWaiter(*s)) {
    removeWaiter(w);
    cancelTimer(w);
    w->pendResult = OK;
    clearState(w, kPend);
  } else {
    if (s->count == INT_MAX) {
      setErrno(*this, S_semLib_COUNT_OVERFLOW);
      return ERROR;
    }
    ++s->count;
    return OK;
  }
  reschedule(lk);
  return OK;
}

STATUS Kernel::semFlush(SEM_ID id) {
  std::unique_lock lk(mu);
  auto it = sems.find(id);
  if (it == sems.end()) {
    setErrno(*this, S_objLib_OBJ_ID_ERROR);
    return ERROR;
  }
  Semaphore* s = it->second.get();
  // Releases the waiters present and leaves count alone, so a later semTake still blocks at 0. The
  // loop ends because removeWaiter shrinks the list.
  while (Task* w = firstWaiter(*s)) {
    removeWaiter(w);
    cancelTimer(w);
    w->pendResult = OK;
    clearState(w, kPend);
  }
  reschedule(lk);
  return OK;
}

STATUS Kernel::semDelete(SEM_ID id) {
  if (tlsInIsr) return ERROR;
  std::unique_lock lk(mu);
  auto it = sems.find(id);
  if (it == sems.end()) {
    setErrno(*this, S_objLib_OBJ_ID_ERROR);
    return ERROR;
  }
  Semaphore* s = it->second.get();
  // Waiters must go before the erase below, since their pendOn points into the semaphore it
  // destroys.
  while (Task* w = firstWaiter(*s)) {
    removeWaiter(w);
    cancelTimer(w);
    w->pendResult = ERROR;
    // Written directly because setErrno would reach the deleting task, not the waiter.
    w->errnoValue = S_objLib_OBJ_DELETED;
    clearState(w, kPend);
  }
  sems.erase(it);
  reschedule(lk);
  return OK;
}

SEM_ID semCCreate(int options, int initialCount) {
  Kernel* k = kernelOrNull();
  return k ? k->semCreate(options, initialCount) : 0;
}

STATUS semTake(SEM_ID sem, int timeoutTicks) {
  Kernel* k = kernelOrNull();
  return k ? k->semTake(sem, timeoutTicks) : ERROR;
}

STATUS semGive(SEM_ID sem) {
  Kernel* k = kernelOrNull();
  return k ? k->semGive(sem) : ERROR;
}

STATUS semFlush(SEM_ID sem) {
  Kernel* k = kernelOrNull();
  return k ? k->semFlush(sem) : ERROR;
}

STATUS semDelete(SEM_ID sem) {
  Kernel* k = kernelOrNull();
  return k ? k->semDelete(sem) : ERROR;
}

// The count of a semaphore, and whether tasks wait on it (for the layer above).
int semCountOf(SEM_ID sem, bool* waiting) {
  // An unknown id also yields 0, and then *waiting is left unwritten, so callers should initialise
  // it.
  Kernel* k = kernelOrNull();
  if (!k) return 0;
  std::lock_guard g(k->mu);
  auto it = k->sems.find(sem);
  if (it == k->sems.end()) return 0;
  if (waiting) *waiting = !it->second->waiters.empty();
  return it->second->count;
}

}  // namespace vx
