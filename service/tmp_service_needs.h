// What the service protocol calls in subsystems that are not built yet: the step permissive of the
// platform exchange. It goes when its owner provides it.
#pragma once
#include <cstdint>

// Step permissive from the platform: 1 waives the step limit of service writes.
extern std::int32_t _SYS_INFO_A_STEP_PER;

