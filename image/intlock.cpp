// The interrupt lock. On the controller intLock masks every interrupt of the one CPU; here it is a
// depth kept by the CPU for whatever runs on it (a task keeps its own across switches, so a task
// that blocks gives it up until it runs again), and the emulated interrupt handlers run only while
// it is zero. A host thread other than the CPU's that takes it stops the CPU meanwhile.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "image/kernel.h"
#include "image/kernel_core.h"

namespace vx {
namespace {

std::recursive_mutex foreignMu;  // one host thread at a time holds the lock from outside
std::mutex parkMu;
std::condition_variable parkCv;
bool cpuParked = false;
thread_local int foreignDepth = 0;

}  // namespace

namespace intlock {

std::atomic<int> foreignWant{0};

void letForeignIn() {
  std::unique_lock l(parkMu);
  cpuParked = true;
  parkCv.notify_all();
  parkCv.wait(l, [] { return foreignWant.load() == 0; });
  cpuParked = false;
}

int foreignLock() {
  if (foreignDepth > 0) return foreignDepth++;
  foreignMu.lock();
  foreignDepth = 1;
  Kernel* k = kernelOrNull();
  if (k == nullptr) return 0;
  ++foreignWant;
  k->wakeCpu();
  std::unique_lock l(parkMu);
  // The CPU parks at its next scheduling point; an emulator that stops meanwhile runs nothing.
  while (!cpuParked && kernelOrNull() == k) parkCv.wait_for(l, std::chrono::milliseconds(10));
  return 0;
}

void foreignUnlock(int key) {
  if (foreignDepth == 0) return;
  if (key < 0) key = 0;
  if (key >= foreignDepth) return;
  foreignDepth = key;
  if (foreignDepth != 0) return;
  {
    std::lock_guard l(parkMu);
    if (foreignWant > 0) --foreignWant;
  }
  parkCv.notify_all();
  foreignMu.unlock();
}

}  // namespace intlock

int intLock() {
  Kernel* k = kernelOrNull();
  if (k != nullptr && k->onCpu()) return k->cpuIntDepth++;
  return intlock::foreignLock();
}

void intUnlock(int lockKey) {
  Kernel* k = kernelOrNull();
  if (k == nullptr || !k->onCpu()) {
    intlock::foreignUnlock(lockKey);
    return;
  }
  if (lockKey < 0) lockKey = 0;
  if (lockKey >= k->cpuIntDepth) return;
  k->cpuIntDepth = lockKey;
  // Interrupts that fell due while the lock was held are taken now, as the CPU would.
  if (lockKey == 0) k->interruptsUnlocked();
}

}  // namespace vx
