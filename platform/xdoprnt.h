// The runtime's own printf engine. Besides the usual conversions (d i u o x X c s f e E) it
// knows %B %b %K %k (booleans as TRUE/FALSE, true/false, ON/OFF, on/off) and %t (the address of a
// TimeValue as date and clock time). Fields keep their width: a number that does not fit loses
// decimals first and is then marked with '*' and cut from the left. Reals are formatted from
// their float32 value with float32 digit arithmetic. Width and precision above 80 count as none.
#pragma once
#include <cstdarg>
#include <cstddef>

// Size of the engine's output area.
inline constexpr int kXdoprntArea = 256;

// Formats into out (kXdoprntArea bytes); copies literals while room remains and starts a
// conversion only while 80 bytes remain. Returns the bytes written; writes no NUL.
int _xdoprnt(const char* format, va_list args, char* out);

// Formats into buffer, which holds at least kXdoprntArea + 1 bytes, and stores a NUL after the
// text. Returns the length without the NUL.
int QMIO_sprintf(char* buffer, const char* format, ...);

// The bounded form for smaller buffers: stores at most size - 1 bytes and a NUL (nothing for
// size 0). Returns the length stored.
int QMIO_snprintf(char* buffer, std::size_t size, const char* format, ...);
