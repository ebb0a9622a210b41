// The interrupt lock held for a scope: the simulated devices' state is shared with the bus's
// interrupt handlers and the emulator's timer events.
#pragma once
#include "image/kernel.h"

namespace sim {

class IntLock {
 public:
  IntLock() : key_(vx::intLock()) {}
  ~IntLock() { vx::intUnlock(key_); }
  IntLock(const IntLock&) = delete;
  IntLock& operator=(const IntLock&) = delete;

 private:
  int key_;
};

}  // namespace sim
