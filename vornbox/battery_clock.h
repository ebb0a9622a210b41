// The board's battery-backed clock, kept in a host file beside the calibration flash: the time the
// runtime last wrote to it and the host's time then. The battery keeps it running while the unit is
// off, so it reads the stored time plus the host time that has passed since.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

// The controller counts its time in 32-bit seconds since 1970-01-01: the latest the clock holds.
inline constexpr std::int64_t kBatteryClockLatest = 0xFFFF'FFFF;

// The host's time of day in nanoseconds since 1970-01-01.
std::int64_t hostTimeOfDayNs();

// The battery clock's time in seconds since 1970-01-01 at host time `hostNowNs`, or nothing when
// the file does not exist or does not hold a clock (then `complaint` says why, else it is left
// empty). A host clock set back since the write counts as no time passed; a clock run past the
// latest time stays there.
std::optional<std::int64_t> batteryClockAt(const std::string& path, std::int64_t hostNowNs, std::string& complaint);

// Writes the clock as set to `seconds` at host time `hostNowNs`; a crash in the middle leaves the
// previous file. False, with the previous file left as it was, when it could not be written, or
// when `seconds` or the host time is before 1970 or `seconds` is past the latest time.
bool setBatteryClock(const std::string& path, std::int64_t seconds, std::int64_t hostNowNs);

// The file's whole text, empty when there is none: a unit that shares the folder with its partner
// tells by it whether the partner has written the clock since.
std::string batteryClockText(const std::string& path);
