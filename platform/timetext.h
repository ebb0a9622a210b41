// Texts of time values: date and clock time for the formatter and the device writers.
#pragma once
#include <cstdint>

#include "platform/timevalue.h"

// The 't' conversion: unless the year is 1970, the year's last two digits, '/', month, '/', day
// and a space; then hour ':' minute ':' second (two digits each with leadingZeros, else without
// a leading zero); then for a precision of 1 to 3 a '.' and that many digits of the milliseconds
// (a precision above 3 counts as 3). Writes a NUL and returns the length (at most 21).
int _timertoascii(char* target, const TimeValue* time, int precision, bool leadingZeros);

// count / unitsPerMs milliseconds as hours (no limit), ':', two-digit minutes, ':', two-digit
// seconds and, withFraction, '.' and three-digit milliseconds. Writes a NUL and returns the
// length; 0 and an empty text for unitsPerMs 0. The target holds at least 24 bytes.
int _timertoascii_old(char* target, std::uint32_t count, std::uint32_t unitsPerMs,
                      int withFraction);

// Clock time right-justified in a field of width: the date part (four-digit year '/' month '/'
// day ' ' hour, or nine spaces and the hour for the year 1970) in width - 10 characters,
// then ':' minutes ':' seconds '.' three decimals; when the date part does not fit, the decimals
// shrink to two, one or none, and what still does not fit is marked with '*'. Returns the
// width (a width from 1 to 6 counts as 7; 0 or less gives the whole text). The target holds
// max(width, 24) bytes; no NUL.
int sput_xtimer(char* target, std::uint32_t seconds, std::uint32_t usec, int width,
                int ticksPerSecond);
