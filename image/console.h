// The host's console: every line the runtime and the host program show on standard output or
// standard error. A write never waits for the terminal or the pipe behind it: the text goes into a
// bounded buffer that a host thread of its own writes out, in the order it came. A console that
// stops taking text (a paused terminal, a reader that stalls, a hung remote session) would
// otherwise hold the CPU thread, and every task with it, for as long as it stalls. When the buffer
// is full, text is dropped and counted, and once room returns a line says how many lines were
// lost. Safe from tasks (with the interrupt lock held too), handlers and any host thread.
#pragma once
#include <cstdint>
#include <string_view>

namespace vx {

void consoleWrite(std::string_view text);       // standard output
void consoleWriteError(std::string_view text);  // standard error
int consolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Waits until what is buffered is written out, for at most `limitMs` (a console that never takes
// it again must not hold the end of a run); true when all of it was. The end of the process and of
// every emulator waits so, for kConsoleEndWaitMs.
bool consoleFlush(std::int64_t limitMs);
constexpr std::int64_t kConsoleEndWaitMs = 3000;

}  // namespace vx
