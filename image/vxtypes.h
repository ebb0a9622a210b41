// Types and constants of the kernel interface the runtime was written against.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vx {

using STATUS = int;
inline constexpr STATUS OK = 0;
inline constexpr STATUS ERROR = -1;

using BOOL = int;

// A task id and a semaphore id are 32-bit words; 0 names no task and no semaphore.
using TASK_ID = std::int32_t;
using SEM_ID = std::uint32_t;

using FUNCPTR = int (*)(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t,
                        std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t);

inline constexpr int WAIT_FOREVER = -1;
inline constexpr int NO_WAIT = 0;

inline constexpr int SEM_Q_FIFO = 0;
inline constexpr int SEM_Q_PRIORITY = 1;

inline constexpr int VX_FP_TASK = 0x01000000;

// Long enough for the names the redundancy links give their producer tasks.
inline constexpr int kMaxTaskNameLength = 63;
inline constexpr int kLowestPriority = 255;

// Error numbers left by failing calls (errnoGet).
inline constexpr int S_objLib_OBJ_ID_ERROR = 0x3d0001;
inline constexpr int S_objLib_OBJ_UNAVAILABLE = 0x3d0002;
inline constexpr int S_objLib_OBJ_DELETED = 0x3d0003;
inline constexpr int S_objLib_OBJ_TIMEOUT = 0x3d0004;
inline constexpr int S_taskLib_ILLEGAL_PRIORITY = 0x30006;
inline constexpr int S_taskLib_NAME_TOO_LONG = 0x30007;
inline constexpr int S_taskLib_ILLEGAL_OPERATION = 0x30008;
inline constexpr int S_intLib_NOT_ISR_CALLABLE = 0x360003;
inline constexpr int S_semLib_COUNT_OVERFLOW = 0x160005;
inline constexpr int S_semLib_INVALID_OPTION = 0x160006;
inline constexpr int S_memLib_NOT_ENOUGH_MEMORY = 0x110001;

}  // namespace vx
