// What the service protocol calls in subsystems that are not built yet: the online-change log of
// the redundancy code, the latched lists of the alarm code, and the step permissive of the platform
// exchange. Each goes when its owner provides it.
#pragma once
#include <cstdint>

#include "platform/timevalue.h"

// Step permissive from the platform: 1 waives the step limit of service writes.
extern std::int32_t _SYS_INFO_A_STEP_PER;

// Hands an online-change text to the platform's online-change log.
void QMLogOLCEvent(const char* text, std::int32_t alsoEvent);

// Latched lists: no list is built yet, so every list answers "no data".
std::uint32_t GetLatchAESize(std::uint32_t list);
std::int32_t GetNextLatchAEInfo(std::uint32_t list, std::uint32_t k, std::uint16_t* code, TimeValue* time);

