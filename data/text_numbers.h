// Reading reals and times from text. Neither reader fails: what it cannot read it leaves unread.
#pragma once
#include <cstdint>

// Reads a real ("  -12.5e2"): leading blanks, tabs and line feeds, an optional sign, integer
// digits, an optional point, fraction digits (the sixth and later add nothing), an optional
// exponent. Advances *cursor past what was read; text without digits gives 0.0.
float ASC_TO_REAL(const char** cursor);

// Reads a time as seconds, minutes:seconds or hours:minutes:seconds, each number a real whose
// fraction carries into the next smaller unit, and returns it in units of unitMs milliseconds
// (1: milliseconds, 10: hundredths of a second). Advances *cursor past what was read. A unit of 0
// cannot be divided by and gives 0; results beyond int32 saturate.
[[nodiscard]] std::int32_t ASC_TO_TIMER(const char** cursor, std::int32_t unitMs);
