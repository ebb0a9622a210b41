// The board's battery-backed clock, kept in a host file beside the calibration flash: the time the
// runtime last wrote to it and the host's time then. The battery keeps it running while the unit is
// off, so it reads the stored time plus the host time that has passed since.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

// The host's time of day in nanoseconds since 1970-01-01.
std::int64_t hostTimeOfDayNs();

// The battery clock's time in seconds since 1970-01-01 at host time `hostNowNs`, or nothing when
// the file does not exist or does not hold a clock (then `complaint` says why, else it is left
// empty). A host clock set back since the write counts as no time passed.
std::optional<std::int64_t> batteryClockAt(const std::string& path, std::int64_t hostNowNs, std::string& complaint);

// Writes the clock as set to `seconds` at host time `hostNowNs`; a crash in the middle leaves the
// previous file. False when it could not be written.
bool setBatteryClock(const std::string& path, std::int64_t seconds, std::int64_t hostNowNs);
