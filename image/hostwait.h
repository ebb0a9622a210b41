// Waiting for a host descriptor from a task: the task gives the CPU up for the wait, the wait
// ends in kernel time (virtual or real), and it ends early when the emulator stops, the task is
// deleted, or the caller's `gone` test says the descriptor was closed meanwhile. Shared by the
// files of image/ only.
#pragma once
#include <cstdint>
#include <functional>

struct pollfd;

namespace vx {

enum class WaitResult { Ready, TimedOut, Gone };

// events: poll(2) events. timeoutNs < 0: no limit; 0: a mere test, no host call.
WaitResult waitHostFd(int fd, short events, std::int64_t timeoutNs,
                      const std::function<bool()>& gone = {});
// The same for several descriptors: Ready when any of them is.
WaitResult waitHostFds(pollfd* fds, int count, std::int64_t timeoutNs,
                       const std::function<bool()>& gone = {});

// Host work that waits on the host's devices (a flush to the disk). In real time it runs off the
// CPU, so that the other tasks go on meanwhile; in virtual time it runs in place and takes no
// kernel time, as on a disk that keeps up, so that every run stays the same.
void blockingHostWork(const std::function<void()>& work);

// A task's host call that the host may answer at once (bytes or a client already waiting, room to
// send) is a scheduling point all the same: input that keeps coming would otherwise keep a task of
// low priority running on it and hold off the clock interrupt and every task above it. Nothing
// happens unless an interrupt or another task is due.
void hostCallPoint();

}  // namespace vx
