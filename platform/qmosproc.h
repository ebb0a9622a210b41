// The operating-system layer: the only way the runtime and the application create and steer
// tasks, wait and signal, sleep and take heap. Yes/no calls answer 1 for success and 0 for failure.
#pragma once
#include <cstddef>
#include <cstdint>

#include "image/vxtypes.h"

using QMOS_TaskEntry = void (*)(std::intptr_t arg);

[[nodiscard]] vx::TASK_ID QMOS_CreateProcess(QMOS_TaskEntry entry, int stackSize, int priority, const char* name,
                                             std::intptr_t arg);
[[nodiscard]] int QMOS_KillProcess(vx::TASK_ID tid);
[[nodiscard]] int QMOS_SuspendProcess(vx::TASK_ID tid);
[[nodiscard]] int QMOS_SuspendProcess1(vx::TASK_ID tid);
[[nodiscard]] int QMOS_ResumeProcess(vx::TASK_ID tid);
[[nodiscard]] int QMOS_ResumeProcess1(vx::TASK_ID tid);
[[nodiscard]] int QMOS_GetProcessStatus(vx::TASK_ID tid);
[[nodiscard]] vx::TASK_ID QMOS_GetProcessId(const char* name);
[[nodiscard]] vx::TASK_ID QMOS_GetCurrentProcessid();
// A task that suspends itself is running, so the suspend cannot find it suspended already; the
// task goes on where it stopped once somebody resumes it.
inline void suspendSelf() { static_cast<void>(QMOS_SuspendProcess(QMOS_GetCurrentProcessid())); }
[[nodiscard]] int QMOS_SetProcessPriority(vx::TASK_ID tid, int priority);
[[nodiscard]] int QMOS_GetProcessPriority(vx::TASK_ID tid);
[[nodiscard]] int QMOS_TaskLock();
[[nodiscard]] int QMOS_TaskUnlock();

[[nodiscard]] vx::SEM_ID QMOS_CreateSemaphore(const char* name, int initialCount, int maximumCount);
[[nodiscard]] int QMOS_WaitSemaphore(vx::SEM_ID sem, int timeoutMs);
[[nodiscard]] int QMOS_SignalSemaphore(vx::SEM_ID sem);
[[nodiscard]] int QMOS_SignalnSemaphore(vx::SEM_ID sem, int n);
[[nodiscard]] int QMOS_FlushSemaphore(vx::SEM_ID sem);
int QMOS_CloseSemaphore(vx::SEM_ID sem);
[[nodiscard]] int QMOS_SemaphoreCount(vx::SEM_ID sem);
vx::SEM_ID QMOS_OpenSemaphore(const char* name);
int QMOS_OpenAndSignalSemaphore(const char* name);
int QMOS_OpenAndSignalnSemaphore(const char* name, int n);
int QMOS_OpenAndWaitSemaphore(const char* name, int timeoutMs);

int QMOS_SleepMillisec(std::uint32_t ms);
int QMOS_SleepSeconds(std::uint32_t seconds);
int QMOS_SleepMinutes(std::uint32_t minutes);
int QMOS_SleepHours(std::uint32_t hours);

[[nodiscard]] void* QMOS_GetMem(std::size_t bytes);
int QMOS_FreeMem(void* block, std::size_t bytes);
void QMOS_InitMem();
void MallocFail();
