// The operating image's system log (logMsg) and its date-and-time text (QMGetTime). Lines go to
// the console as on the controller; the emulator also keeps the latest of them for whoever looks
// (tests, the host program).
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace vx {

inline constexpr std::size_t kSystemLogLines = 256;
inline constexpr int kTimeTextBytes = 20;

// "2024/03/28 15:19:14" (the time of day of the emulated clock, UTC) and a NUL; the buffer holds
// kTimeTextBytes.
void QMGetTime(char* buffer);
// The latest system-log texts, oldest first, each as it was passed.
std::vector<std::string> systemLog();
void clearSystemLog();

}  // namespace vx
