#include "drivers/discreteinblock.h"

#include <cstdint>

#include "blocks/devicefields.h"
#include "data/vartables.h"
#include "drivers/VornDiscreteIns.h"
#include "image/kernel.h"
#include "platform/timevalue.h"

namespace discreteinblock {

namespace {

constexpr std::int32_t kBothArmed = 3;

// The driver sets latch bits at interrupt level: every clear is done with interrupts locked, so
// an edge latched in between is never lost.
void rearm(const BlockFrame& f, std::uint32_t bit) {
  f[bivorn::kLoEvent] = 0;
  f[bivorn::kHiEvent] = 0;
  f[bivorn::kMask] = kBothArmed;
  int key = vx::intLock();
  LoEventLatch &= ~bit;
  HiEventLatch &= ~bit;
  vx::intUnlock(key);
}

TimeValue stamp(const DinTimeStamp& s) { return {s.sec, s.usec}; }

}  // namespace

void step(const BlockFrame& f) {
  const BoolWord raw = f[bivorn::kRaw];
  f[bivorn::kLevel] = raw != 0 ? 1 : 0;
  f[bivorn::kNot] = raw != 0 ? 0 : 1;
  // A channel number from outside the board's inputs reports nothing and touches no latch.
  const std::int32_t channel = f[bivorn::kChannel];
  if (channel < 1 || channel > kVornDiscreteInputs) return;
  const int n = channel - 1;
  const std::uint32_t bit = 1u << n;
  if (f.wired(bivorn::kEnable) && f[bivorn::kEnable] != 1) {
    rearm(f, bit);
    return;
  }
  if (f.wired(bivorn::kReset) && f[bivorn::kReset] == 1) rearm(f, bit);
  // The copies were taken at the frame's start, before any re-arm of this frame.
  std::int32_t& mask = f[bivorn::kMask];
  if ((static_cast<std::uint32_t>(f[bivorn::kLoLatch]) & bit) != 0 && (mask & 1) != 0) {
    f[bivorn::kLoEvent] = 1;
    mask &= ~1;
    f[bivorn::kLoTime] = stamp(DinTimeStampLo[n]);
  }
  if ((static_cast<std::uint32_t>(f[bivorn::kHiLatch]) & bit) != 0 && (mask & 2) != 0) {
    f[bivorn::kHiEvent] = 1;
    mask &= ~2;
    f[bivorn::kHiTime] = stamp(DinTimeStampHi[n]);
  }
}

void start(const BlockFrame& f) { f[bivorn::kMask] = kBothArmed; }

}  // namespace discreteinblock
