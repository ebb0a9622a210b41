#include "image/hostwait.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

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

// Rung by the event at a wait's deadline in virtual time. Polled with the wait's descriptors, it
// ends the wait at its deadline however far the clock goes on meanwhile; and being listed with
// them, it makes idle virtual time wait for the task to come back, as a ready descriptor does.
// The event outlives a wait that ended early: a silenced bell is not rung.
class DeadlineBell {
 public:
  static std::shared_ptr<DeadlineBell> make() {
    int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return fd < 0 ? nullptr : std::shared_ptr<DeadlineBell>(new DeadlineBell(fd));
  }
  ~DeadlineBell() { silence(); }
  DeadlineBell(const DeadlineBell&) = delete;
  DeadlineBell& operator=(const DeadlineBell&) = delete;
  int fd() const { return fd_; }
  void ring() {
    std::lock_guard g(mu_);
    if (fd_ < 0) return;
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(fd_, &one, sizeof one);
  }
  void silence() {
    std::lock_guard g(mu_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  explicit DeadlineBell(int fd) : fd_(fd) {}
  std::mutex mu_;
  int fd_;
};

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
  std::int64_t deadline = -1;
  std::shared_ptr<DeadlineBell> bell;
  std::vector<pollfd> withBell;  // the descriptors and the bell, when there is one
  pollfd* polled = fds;
  int polledCount = count;
  if (timeoutNs > 0) {
    deadline = k->nowNs() + timeoutNs;
    // Something must fall due at the deadline, or idle virtual time would never reach it.
    if (k->cfg.mode == TimeMode::Virtual) bell = DeadlineBell::make();
    if (bell) {
      withBell.assign(fds, fds + count);
      withBell.push_back(pollfd{bell->fd(), POLLIN, 0});
      polled = withBell.data();
      polledCount = count + 1;
      k->raiseAt(deadline, "host wait time-out", [bell] { bell->ring(); });
    } else {
      k->raiseAt(deadline, "host wait time-out", {});
    }
  }
  struct Silenced {
    std::shared_ptr<DeadlineBell>& bell;
    ~Silenced() {
      if (bell) bell->silence();
    }
  } silenced{bell};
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
  } listed(k, polled, polledCount);
  Emulator::HostCall blocked;
  for (;;) {
    if (gone && gone()) return WaitResult::Gone;
    if (abandoned(k)) return WaitResult::Gone;
    if (pollOnce(polled, polledCount, kSliceMs) && anyReady(polled, count)) {
      if (polled != fds) std::copy(polled, polled + count, fds);
      return WaitResult::Ready;
    }
    if (deadline >= 0 && k->nowNs() >= deadline) return WaitResult::TimedOut;
  }
}

}  // namespace vx
