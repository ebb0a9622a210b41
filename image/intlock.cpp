// The interrupt lock. On the controller intLock masks every interrupt of the one CPU; here it is
// one lock for the whole process that the emulated interrupt handlers take too. It is recursive
// for its owner, and a task that blocks gives it up until it runs again.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "image/kernel.h"
#include "image/kernel_core.h"

namespace vx {
namespace {

std::mutex lockMutex;
std::condition_variable lockFree;
std::thread::id owner;
int depth = 0;

}  // namespace

namespace intlock {

int depthOfCaller() {
  std::lock_guard g(lockMutex);
  return owner == std::this_thread::get_id() ? depth : 0;
}

int releaseAll() {
  std::lock_guard g(lockMutex);
  if (owner != std::this_thread::get_id() || depth == 0) return 0;
  int held = depth;
  depth = 0;
  owner = {};
  lockFree.notify_all();
  return held;
}

void reacquire(int held) {
  if (held <= 0) return;
  std::unique_lock l(lockMutex);
  lockFree.wait(l, [] { return depth == 0; });
  owner = std::this_thread::get_id();
  depth = held;
}

bool tryAcquireForIsr() {
  std::lock_guard g(lockMutex);
  if (depth != 0) return false;
  owner = std::this_thread::get_id();
  depth = 1;
  return true;
}

bool held() {
  std::lock_guard g(lockMutex);
  return depth != 0;
}

void acquireForIsr() { reacquire(1); }

void releaseIsr() { releaseAll(); }

}  // namespace intlock

int intLock() {
  std::unique_lock l(lockMutex);
  auto me = std::this_thread::get_id();
  if (owner == me) return depth++;
  lockFree.wait(l, [] { return depth == 0; });
  owner = me;
  depth = 1;
  return 0;
}

void intUnlock(int lockKey) {
  {
    std::lock_guard g(lockMutex);
    if (owner != std::this_thread::get_id()) return;
    if (lockKey < 0) lockKey = 0;
    if (lockKey >= depth) return;
    depth = lockKey;
    if (depth != 0) return;
    owner = {};
    lockFree.notify_all();
  }
  // Interrupts that fell due while the lock was held are taken now, as the CPU would.
  if (Kernel* k = kernelOrNull(); k && !tlsInIsr) k->intUnlockedWithPending();
}

}  // namespace vx
