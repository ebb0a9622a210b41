// The kernel calls: tasks, counting semaphores, interrupt locking, delays and the tick clock.
// They behave as on the controller's single CPU with strict priority preemption; see emulator.h
// for how that is kept on a host with many threads.
#pragma once
#include "image/vxtypes.h"

namespace vx {

TASK_ID taskSpawn(const char* name, int priority, int options, std::size_t stackSize, FUNCPTR entry,
                  std::intptr_t a1 = 0, std::intptr_t a2 = 0, std::intptr_t a3 = 0, std::intptr_t a4 = 0,
                  std::intptr_t a5 = 0, std::intptr_t a6 = 0, std::intptr_t a7 = 0, std::intptr_t a8 = 0,
                  std::intptr_t a9 = 0, std::intptr_t a10 = 0);
STATUS taskDelete(TASK_ID tid);  // 0 = the calling task
STATUS taskSuspend(TASK_ID tid);  // 0 = the calling task
STATUS taskResume(TASK_ID tid);
STATUS taskPrioritySet(TASK_ID tid, int priority);
STATUS taskPriorityGet(TASK_ID tid, int* priority);
TASK_ID taskIdSelf();
STATUS taskIdVerify(TASK_ID tid);
BOOL taskIsSuspended(TASK_ID tid);
STATUS taskLock();
STATUS taskUnlock();
const char* taskName(TASK_ID tid);  // nullptr for an unknown task
TASK_ID taskNameToId(const char* name);  // ERROR when no task has the name
// Writes the state text ("READY", "PEND", "PEND+T", "DELAY", "SUSPEND", "PEND+S", "PEND+T+S",
// "DELAY+S") into a buffer of at least 11 characters.
STATUS taskStatusString(TASK_ID tid, char* buffer);
STATUS taskDelay(int ticks);

SEM_ID semCCreate(int options, int initialCount);
STATUS semTake(SEM_ID sem, int timeoutTicks);
STATUS semGive(SEM_ID sem);
STATUS semFlush(SEM_ID sem);
STATUS semDelete(SEM_ID sem);
// What the semaphore object holds: its count, and whether tasks wait on it.
int semCountOf(SEM_ID sem, bool* waiting);

int intLock();
void intUnlock(int lockKey);
bool intContext();  // true inside an interrupt handler

int sysClkRateGet();
std::uint32_t tickGet();

int errnoGet();
void errnoSet(int value);

}  // namespace vx
