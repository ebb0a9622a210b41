#include "image/hostwait.h"

#include <poll.h>

#include <algorithm>

#include "image/kernel_core.h"

namespace vx {
namespace {

// A descriptor in error or hung up is "ready": the call that follows reports what happened.
bool pollOnce(pollfd* fds, int count, int ms) {
  return ::poll(fds, static_cast<nfds_t>(count), ms) > 0;
}

bool anyReady(const pollfd* fds, int count) {
  for (int i = 0; i < count; ++i)
    if (fds[i].revents != 0) return true;
  return false;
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
  // The scheduler polls the descriptors with those of every other waiting task, and the wait ends
  // in kernel time, so a deadline in virtual time is met exactly.
  const std::int64_t deadline = timeoutNs > 0 ? k->nowNs() + timeoutNs : -1;
  for (;;) {
    if ((gone && gone()) || k->stopping) return WaitResult::Gone;
    HostWake w = k->hostWait(fds, count, deadline);
    if (w == HostWake::TimedOut) return WaitResult::TimedOut;
    if (w == HostWake::Ready && anyReady(fds, count)) return (gone && gone()) ? WaitResult::Gone : WaitResult::Ready;
    if (pollOnce(fds, count, 0)) return (gone && gone()) ? WaitResult::Gone : WaitResult::Ready;
    if (deadline >= 0 && k->nowNs() >= deadline) return WaitResult::TimedOut;
  }
}

void hostCallPoint() {
  // Host threads of the host program or a test make these calls too: they have no CPU to give up.
  if (Kernel* k = kernelOrNull(); k != nullptr && k->onCpu() && !tlsInIsr) k->yieldPoint();
}

void blockingHostWork(const std::function<void()>& work) {
  Kernel* k = kernelOfCaller();
  if (k != nullptr && k->cfg.mode == TimeMode::Real)
    k->runOffCpu(work);
  else
    work();
}

}  // namespace vx
