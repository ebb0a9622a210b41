/*
 * Sends log text to the console while a bounded store keeps recent texts for reading back, and
 * formats the emulated wall clock as fixed-width text.
 */
#include "image/syslog.h"

#include <cstdio>
#include <ctime>

#include "image/board.h"
#include "image/chips.h"
#include "image/clocks.h"
#include "image/keptlines.h"

namespace vx {
namespace {

KeptLines lines(kSystemLogLines);

}  // namespace

void QMGetTime(char* buffer) {
  if (buffer == nullptr) return;
  timespec now{};
  if (vx::clock_gettime(CLOCK_REALTIME, &now) != 0) now.tv_sec = 0;
  const std::time_t seconds = now.tv_sec;
  std::tm t{};
  ::gmtime_r(&seconds, &t);
  // Two digits for each field and four for the year make 19 characters, which with the NUL fill
  // kTimeTextBytes exactly.
  auto two = [](int v) { return static_cast<unsigned>(v) % 100u; };
  std::snprintf(buffer, kTimeTextBytes, "%04u/%02u/%02u %02u:%02u:%02u", static_cast<unsigned>(t.tm_year + 1900) % 10000u,
                two(t.tm_mon + 1), two(t.tm_mday), two(t.tm_hour), two(t.tm_min), two(t.tm_sec));
}

int logMsg(const char* text) {
  if (text == nullptr) return 0;
  lines.add(text);
  return vx::printf("%s", text);
}

std::vector<std::string> systemLog() { return lines.lines(); }

void clearSystemLog() { lines.clear(); }

}  // namespace vx
