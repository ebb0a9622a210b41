// The null device: the console sink of start-up texts. Its calls do nothing but cost the caller
// time, so that a task polling it cannot starve the ones below it.
#include "platform/qmiodev.h"
#include "platform/qmosproc.h"

namespace {

constexpr std::uint32_t kNullPauseMs = 100;
constexpr std::uint32_t kErrorPauseMs = 500;

std::int32_t pauseAndTimeOut() {
  QMOS_SleepMillisec(kNullPauseMs);
  return QMIO_TIMEOUT;
}

}  // namespace

std::int32_t xionull_VxCpu(DevTabEntry*) { return pauseAndTimeOut(); }
std::int32_t xionull_VxCpu(DevTabEntry*, void*, std::int32_t) { return pauseAndTimeOut(); }
std::int32_t xionull_VxCpu(DevTabEntry*, const void*, std::int32_t) { return pauseAndTimeOut(); }
std::int32_t xionull_VxCpu(DevTabEntry*, std::int32_t) { return pauseAndTimeOut(); }
std::int32_t xionull_VxCpu(DevTabEntry*, const void*, std::int32_t, std::int32_t, const sockaddr*,
                           std::int32_t) {
  return pauseAndTimeOut();
}
std::int32_t xionull_VxCpu(DevTabEntry*, std::int32_t, std::intptr_t, std::intptr_t) {
  return pauseAndTimeOut();
}

// A receiver on a device that never receives waits here until somebody resumes it.
std::int32_t xionullblock_VxCpu(DevTabEntry*, void*, std::int32_t, std::int32_t, sockaddr*,
                                std::int32_t*) {
  suspendSelf();
  return 0;
}

std::int32_t ttygetc(DevTabEntry*) { return 0; }
std::int32_t ttyputc(DevTabEntry*, std::int32_t) { return 0; }
std::int32_t ionull(DevTabEntry*) { return 0; }

std::int32_t ioerr(DevTabEntry*) {
  QMOS_SleepMillisec(kErrorPauseMs);
  return QMIO_REFUSED;
}
