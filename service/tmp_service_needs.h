// What the service protocol calls in subsystems that are not built yet: the tune-change log and
// the write side effects of the variable model, the online-change log of the redundancy code, the
// latched lists of the alarm code, and the step permissive of the platform exchange. Each goes
// when its owner provides it.
#pragma once
#include <cstdint>

#include "platform/timevalue.h"

// Step permissive from the platform: 1 waives the step limit of service writes.
extern std::int32_t _SYS_INFO_A_STEP_PER;

// Kinds of LogTuneEvent.
inline constexpr int kTuneReal = 0, kTuneInteger = 1, kTuneBoolean = 2, kTuneTime = 3, kTuneString = 4;
// Hands one tune-change line to the platform's tune-change log when the value changes and tune
// logging is on.
void LogTuneEvent(const char* name, const void* oldValue, const void* newValue, int kind, const char* user);
// A tunable's write side effect, after the store.
std::int32_t special_case_tune(void* value, std::int32_t arg);
// The write path of a writeable output: nonzero when the output cannot be written (no output of
// this application has one).
std::int32_t special_case_touch(void* value, const void* newValue, char* name);
// Hands an online-change text to the platform's online-change log.
void QMLogOLCEvent(const char* text, std::int32_t alsoEvent);

// Latched lists: no list is built yet, so every list answers "no data".
std::uint32_t GetLatchAESize(std::uint32_t list);
std::int32_t GetNextLatchAEInfo(std::uint32_t list, std::uint32_t k, std::uint16_t* code, TimeValue* time);

// Identifiers kept in the EE file (defined with the generated tables).
#include "data/vartables.h"
extern StoreString ee_ConfigID, ee_ControlID;
