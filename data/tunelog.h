// The tune-change log: one text line per change of a tunable from outside the application (a
// service write, a value from the redundant partner), handed to the platform's tune-change log
// "QMLogTuneChangeMsg", which stamps and keeps it.
#pragma once
#include <cstdint>

// Value kinds of a logged change.
inline constexpr std::int32_t kTuneReal = 0;     // float32
inline constexpr std::int32_t kTuneInteger = 1;  // int32
inline constexpr std::int32_t kTuneBoolean = 2;  // 32-bit word
inline constexpr std::int32_t kTuneTimer = 3;    // 8-byte time, by its seconds word
inline constexpr std::int32_t kTuneText = 4;     // NUL-terminated

inline constexpr int kTuneLineBytes = 220;

using TuneLogService = int (*)(const char* line);

// 1 at power-up; the redundancy checks set it again when the partner link fails.
extern std::uint32_t CurrentAppsMatch;
// The platform service, looked up once at the first call (kept also when absent).
extern std::int32_t tuneLogFirstCall;
extern TuneLogService tuneLogService;

// One change: nothing when the service is absent, the applications differ, enableWord (the master
// clock's _SYS_INFO_ENABLE_TUNELOG) is not 1, the kind is unknown or the value did not change.
// Lines are cut to kTuneLineBytes - 1 characters and always end in a line feed; the value of a
// secret (the operator password) is never written, a mask stands in for it. Returns 1 when a line
// went to the service.
[[nodiscard]] std::int32_t logTuneChange(std::int32_t enableWord, const char* name, const void* oldValue, const void* newValue,
                           std::int32_t kind, const char* source);
