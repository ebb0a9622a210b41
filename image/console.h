// The host's console: every line the runtime and the host program show on standard output or
// standard error. The text goes into a bounded buffer that a host thread of its own writes out, in
// the order it came; a short text with nothing ahead of it, and room for it, is written at once.
// In real time, and under an outside clock master, a write never waits for the terminal or the
// pipe behind it: a console that stops taking text (a paused terminal, a reader that stalls, a hung
// remote session) would otherwise hold the CPU thread, and every task with it, for as long as it
// stalls. There, when the buffer is full, text is dropped and counted, and once room returns a
// line says how many lines were lost. In virtual time alone a write waits for room instead, and
// nothing is lost, as time stands still while it waits; so too with no emulator, whose CPU there is
// none to hold. Safe from tasks (with the interrupt lock held too), handlers and any host thread.
#pragma once
#include <cstdint>
#include <string_view>

namespace vx {

void consoleWrite(std::string_view text);       // standard output
void consoleWriteError(std::string_view text);  // standard error
int consolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Waits until what is buffered is written out, for as long as the console goes on taking it, but
// no more than `limitMs` at a time with nothing taken (a console that never takes it again must
// not hold the end of a run); true when all of it was. A flush that gives up says on standard
// error what it left. The end of the process and of every emulator waits so, for
// kConsoleEndWaitMs.
bool consoleFlush(std::int64_t limitMs);
constexpr std::int64_t kConsoleEndWaitMs = 3000;

}  // namespace vx
