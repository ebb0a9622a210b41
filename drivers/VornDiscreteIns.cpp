/*
 * Reads input levels and time-stamps their edges. UpdateVornDITimeStamp goes through five
 * snapshots from oldest to newest, compares each with the one before and stores the time of a new
 * edge by input and direction. A bit set in LoEventLatch or HiEventLatch blocks further stamps for
 * that edge. Each call adds 5 ms to the counter, even with stamping off, so the times hold only if
 * it runs every 5 ms.
 */
#include "drivers/VornDiscreteIns.h"

#include "drivers/VornIntrHandler.h"
#include "image/fpga.h"
#include "image/kernel.h"

std::uint32_t LoEventLatch = 0;
std::uint32_t HiEventLatch = 0;
std::uint32_t VornTimeStampEn = 0;
TimeValue TimeStampClockVorn = {};
std::uint32_t TimeStampMsCntrVorn = 0;
DinTimeStamp DinTimeStampLo[kVornDiscreteInputs] = {};
DinTimeStamp DinTimeStampHi[kVornDiscreteInputs] = {};

namespace {

constexpr std::uint32_t kInputsHigh = 0x8080F164u;
constexpr std::uint32_t kInputsLow = 0x8080F166u;
// (low word, high word) of the snapshot k ms ago, k = 4 .. 0 in time order.
constexpr std::uint32_t kSnapshots[5][2] = {{0x8080F156u, 0x8080F154u},
                                            {0x8080F15Au, 0x8080F158u},
                                            {0x8080F15Eu, 0x8080F15Cu},
                                            {0x8080F162u, 0x8080F160u},
                                            {kInputsLow, kInputsHigh}};

// Starts at 0, so an input already high in the first snapshot counts as a rising edge.
std::uint32_t LastInputs = 0;
DinTimeStamp LastCaptureTime = {};

void stamp(std::uint32_t edges, DinTimeStamp* table, DinTimeStamp time) {
  for (int n = 0; n < kVornDiscreteInputs; ++n)
    if (edges & (1u << n)) table[n] = time;
}

}  // namespace

std::int32_t ReadBooleanInput(std::int32_t n) {
  if (n < 0 || n > 31) return 0;
  if (n <= 15) return (QMIO_fpgaRdUint16(kInputsLow) >> n) & 1;
  return (QMIO_fpgaRdUint16(kInputsHigh) >> (n - 16)) & 1;
}

void InitDiscreteIns() { EnableOneMsIntr(); }

void ResetVornDITimeStamp() {
  LastInputs = 0;
  LastCaptureTime = {};
}

void UpdateVornDITimeStamp() {
  int key = vx::intLock();
  TimeStampMsCntrVorn += 5;
  if (VornTimeStampEn == 1) {
    for (int i = 0; i < 5; ++i) {
      const int k = 4 - i;  // milliseconds ago
      std::uint32_t low = QMIO_fpgaRdUint16(kSnapshots[i][0]);
      std::uint32_t high = QMIO_fpgaRdUint16(kSnapshots[i][1]);
      // Four bits of the high word complete the 20 inputs that have a time stamp.
      std::uint32_t w = low + ((high & 0xFu) << 16);
      if (w == LastInputs) continue;
      // With usec 999000, a counter of 5 and k = 0 this is 1004000, which carries into sec + 1 and
      // usec 4000.
      auto m = static_cast<std::int32_t>(TimeStampMsCntrVorn * 1000u + static_cast<std::uint32_t>(TimeStampClockVorn.usec) -
                                         1000u * static_cast<std::uint32_t>(k));
      DinTimeStamp time = {static_cast<std::uint32_t>(TimeStampClockVorn.sec) + static_cast<std::uint32_t>(m / 1000000),
                           static_cast<std::uint32_t>(m % 1000000)};
      // Within one second, a capture time never steps back behind the previous one.
      if (time.sec == LastCaptureTime.sec && time.usec < LastCaptureTime.usec) time.usec = LastCaptureTime.usec;
      std::uint32_t changed = w ^ LastInputs;
      std::uint32_t falling = changed & ~w & ~LoEventLatch;
      LoEventLatch |= falling;
      stamp(falling, DinTimeStampLo, time);
      std::uint32_t rising = changed & w & ~HiEventLatch;
      HiEventLatch |= rising;
      stamp(rising, DinTimeStampHi, time);
      LastInputs = w;
      LastCaptureTime = time;
    }
  }
  vx::intUnlock(key);
}
