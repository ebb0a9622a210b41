/*
 * Locks interrupts and hands out the key that restoreTMR needs to unlock them.
 */
#include "platform/disabletmr.h"

#include "image/kernel.h"

void disableTMR(std::uint32_t* level) {
  int key = vx::intLock();
  if (level) *level = static_cast<std::uint32_t>(key);
}

void restoreTMR(std::uint32_t level) { vx::intUnlock(static_cast<int>(level)); }
