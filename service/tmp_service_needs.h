// What the service protocol calls in subsystems that are not built yet: the online-change log of
// the redundancy code and the step permissive of the platform exchange. Each goes when its owner
// provides it.
#pragma once
#include <cstdint>

// Step permissive from the platform: 1 waives the step limit of service writes.
extern std::int32_t _SYS_INFO_A_STEP_PER;

// Hands an online-change text to the platform's online-change log.
void QMLogOLCEvent(const char* text, std::int32_t alsoEvent);

