// The emulated clocks: the kernel tick, the timestamp counter and the time of day all derive from
// the emulator's time, so virtual runs never see the host's clock.
#include "image/clocks.h"

#include <cerrno>
#include <mutex>

#include "image/board.h"
#include "image/kernel.h"
#include "image/kernel_core.h"

namespace vx {
namespace {

constexpr std::uint32_t kTimestampHz = 25'000'000;
constexpr std::int64_t kNsPerSec = 1'000'000'000;

}  // namespace

std::uint32_t sysTimestampFreq() { return kTimestampHz; }

std::uint32_t sysTimestampPeriod() {
  Kernel* k = kernelOrNull();
  return k ? kTimestampHz / static_cast<std::uint32_t>(k->cfg.clockRate) : 0;
}

std::uint32_t sysTimestamp() {
  Kernel* k = kernelOrNull();
  if (!k) return 0;
  std::int64_t intoTick = k->nowNs() % k->tickNs();
  return static_cast<std::uint32_t>(intoTick * kTimestampHz / kNsPerSec);
}

std::uint32_t sysTimestampLock() { return sysTimestamp(); }

std::uint32_t QMGetTimer() {
  Kernel* k = kernelOrNull();
  return k ? static_cast<std::uint32_t>(k->nowNs() / 1000) : 0;
}

int clock_gettime(clockid_t clock, timespec* ts) {
  Kernel* k = kernelOrNull();
  if (!k || !ts || (clock != CLOCK_REALTIME && clock != CLOCK_MONOTONIC)) {
    errnoSet(EINVAL);
    return -1;
  }
  std::int64_t ns = k->nowNs();
  if (clock == CLOCK_REALTIME) {
    std::lock_guard g(k->mu);
    ns += k->cfg.bootTimeOfDaySec * kNsPerSec + k->timeOfDayOffsetNs;
  }
  ts->tv_sec = static_cast<time_t>(ns / kNsPerSec);
  ts->tv_nsec = static_cast<long>(ns % kNsPerSec);
  return 0;
}

int clock_settime(clockid_t clock, const timespec* ts) {
  Kernel* k = kernelOrNull();
  if (!k || !ts || clock != CLOCK_REALTIME || ts->tv_nsec < 0 || ts->tv_nsec >= kNsPerSec || ts->tv_sec < 0) {
    errnoSet(EINVAL);
    return -1;
  }
  std::int64_t wanted = static_cast<std::int64_t>(ts->tv_sec) * kNsPerSec + ts->tv_nsec;
  std::int64_t now = k->nowNs();
  std::lock_guard g(k->mu);
  k->timeOfDayOffsetNs = wanted - now - k->cfg.bootTimeOfDaySec * kNsPerSec;
  return 0;
}

int clock_getres(clockid_t clock, timespec* res) {
  Kernel* k = kernelOrNull();
  if (!k || (clock != CLOCK_REALTIME && clock != CLOCK_MONOTONIC)) {
    errnoSet(EINVAL);
    return -1;
  }
  if (res) {
    res->tv_sec = 0;
    res->tv_nsec = static_cast<long>(k->tickNs());
  }
  return 0;
}

int clock_setres(clockid_t clock, const timespec*) {
  // The resolution is the kernel tick and cannot be changed.
  (void)clock;
  errnoSet(EINVAL);
  return -1;
}

std::tm* localtime_r(const std::time_t* seconds, std::tm* out) {
  if (!seconds || !out) return nullptr;
  return ::gmtime_r(seconds, out);
}

int QMRTCSetTime(const std::tm* time) {
  Kernel* k = kernelOrNull();
  if (!k || !time) return -1;
  // A copy on the task's stack: the hook runs outside the kernel's lock, and a flush it leaves
  // running off the CPU when the unit stops goes on using this one.
  std::function<int(const std::tm&)> hook;
  {
    std::lock_guard g(k->mu);
    hook = k->rtcHook;
  }
  return hook ? hook(*time) : 0;
}

}  // namespace vx
