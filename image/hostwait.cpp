#include "image/hostwait.h"

#include <poll.h>

#include <algorithm>
#include <mutex>

#include "image/emulator.h"
#include "image/kernel_core.h"

namespace vx {
namespace {

// Short enough that a close, a kill or the emulator's end is noticed at once by a person, long
// enough that a waiting task costs the host nothing.
constexpr int kSliceMs = 10;

// A descriptor in error or hung up is "ready": the call that follows reports what happened.
bool pollOnce(pollfd* fds, int count, int ms) {
  return ::poll(fds, static_cast<nfds_t>(count), ms) > 0;
}

bool abandoned(Kernel* k) {
  std::lock_guard g(k->mu);
  if (k->stopping) return true;
  Task* me = k->self();
  return me != nullptr && me->dead;
}

}  // namespace

WaitResult waitHostFd(int fd, short events, std::int64_t timeoutNs,
                      const std::function<bool()>& gone) {
  pollfd p{fd, events, 0};
  return waitHostFds(&p, 1, timeoutNs, gone);
}

WaitResult waitHostFds(pollfd* fds, int count, std::int64_t timeoutNs,
                       const std::function<bool()>& gone) {
  if (pollOnce(fds, count, 0)) return WaitResult::Ready;
  if (timeoutNs == 0) return WaitResult::TimedOut;
  Kernel* k = kernelOfCaller();
  if (k == nullptr) {
    // Not a task (a host thread of a test or the host program): an ordinary blocking wait.
    int ms = timeoutNs < 0 ? -1 : static_cast<int>(std::min<std::int64_t>(timeoutNs / 1'000'000 + 1, 1 << 30));
    return pollOnce(fds, count, ms) ? WaitResult::Ready : WaitResult::TimedOut;
  }
  std::int64_t deadline = -1;
  if (timeoutNs > 0) {
    deadline = k->nowNs() + timeoutNs;
    // Something must fall due at the deadline, or idle virtual time would never reach it.
    k->raiseAt(deadline, "host wait time-out", {});
  }
  // While the descriptors are ready, idle virtual time waits for this task to come back from its
  // host call: a peer inside the emulator has answered, and its answer must not look late. Listed
  // before the host call begins, so that no answer falls between the two.
  struct Listed {
    Kernel* k;
    Listed(Kernel* kernel, const pollfd* f, int n) : k(kernel) { set(f, n); }
    ~Listed() { set(nullptr, 0); }
    void set(const pollfd* f, int n) {
      std::lock_guard g(k->mu);
      if (Task* me = k->self()) {
        me->hostFds = f;
        me->hostFdCount = n;
      }
    }
  } listed(k, fds, count);
  Emulator::HostCall blocked;
  for (;;) {
    if (gone && gone()) return WaitResult::Gone;
    if (abandoned(k)) return WaitResult::Gone;
    if (pollOnce(fds, count, kSliceMs)) return WaitResult::Ready;
    if (deadline >= 0 && k->nowNs() >= deadline) return WaitResult::TimedOut;
  }
}

}  // namespace vx
