// Stand-ins for platform calls the time-of-day code needs that are not available yet. Each is
// the least that behaves like the real call; replace it with the real one when that exists.
#pragma once
#include <ctime>

#include "image/board.h"

namespace time_standin {

// QMOS_FindSymbol of the platform file layer: the address of an optional platform service, or
// nullptr when the platform does not offer it.
inline void* find_symbol(const char* name) {
  void* address = nullptr;
  return vx::QMSymFindByName(name, &address) == 0 ? address : nullptr;
}

// The board's battery-backed clock (QMRTCSetTime): reached through the optional-symbol table
// until the board interface has it, so that a test or the host program can supply one. Answers
// 0 on success; without a clock, -1.
using RtcSetTime = int (*)(const std::tm* time);
inline int rtc_set_time(const std::tm* time) {
  auto set = reinterpret_cast<RtcSetTime>(find_symbol("QMRTCSetTime"));
  return set != nullptr ? set(time) : -1;
}

// The kernel's localtime: the controller's kernel has no time zone configured, so local time is
// UTC. A pure conversion; it does not read the host's clock.
inline void kernel_localtime(std::time_t seconds, std::tm* out) { gmtime_r(&seconds, out); }

}  // namespace time_standin
