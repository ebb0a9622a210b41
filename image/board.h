// The board-support calls of the controller's operating image that the executive relies on.
#pragma once
#include <cstdint>

#include "image/vxtypes.h"

namespace vx {

// The 5 ms clock interrupt: one hook at a time; connecting another replaces it and keeps the
// interrupt's phase.
using ClockHook = void (*)(int);
[[nodiscard]] STATUS QMClkConnect(ClockHook hook, int arg);
[[nodiscard]] STATUS QMClkDisconnect();

// The processor-request interrupt, which the FPGA raises while one of its interrupt sources is
// pending and enabled: one handler at a time, entered in interrupt context once the request is
// enabled.
using CpuRqstHandler = void (*)(int);
[[nodiscard]] STATUS QMCpuRqstConnect(CpuRqstHandler handler, int arg);
STATUS QMCpuRqstInit();

// Free-running microsecond counter.
std::uint32_t QMGetTimer();

// Optional platform services by name: 0 and the address when present, -1 when absent.
[[nodiscard]] int QMSymFindByName(const char* name, void** address);

const char* vxWorksVersion();

// Console output of the controller (the kernel's printf).
int printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vx
