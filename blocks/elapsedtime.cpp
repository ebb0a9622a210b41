// ELAP_TIME: running time as a time value and as a real. The time's seconds are exact to one
// pass: a float32 fraction collects dt and hands over a whole second when it exceeds 1.0. The
// microseconds count the passes since that carry, so they lag the fraction by its remainder.
// OUT_1 adds dt (or dt / 3600 for hours) per pass and falls back to 0 if its sum is not finite.
#include <cmath>
#include <cstdint>

#include "blocks/timerblocks.h"
#include "data/vartables.h"
#include "executive/finite.h"

namespace timerblocks {

namespace {

// A second's worth of passes can leave the fraction just short of 1.0 (a hundred 0.01 s passes
// sum to 0.99999934 in float32); the microseconds then stop short of a full second rather than
// make a time value no time helper accepts.
constexpr std::uint32_t kMaxMicroseconds = 999999;

}  // namespace

void elapsedTimeStep(const BlockFrame& f) {
  TimeValue& time = f[kElapTime];
  float& fraction = f[kElapFraction];
  float& out = f[kElapOut];

  if (f[kElapRst] == 1) {
    fraction = 0.0f;
    out = f.wired(kElapRstVal) ? f[kElapRstVal] : 0.0f;
    time = {0, 0};
    return;
  }
  if (f[kElapEnbl] != 1) return;

  const bool hours = f.wired(kElapHours) && f[kElapHours] == 1;
  const float increment = hours ? f.dt / 3600.0f : f.dt;
  const float sum = out + increment;
  out = _finite(sum) ? sum : 0.0f;

  fraction = fraction + f.dt;
  if (fraction > 1.0f) {
    time.sec = time.sec + 1u;
    time.usec = 0;
    fraction = fraction - 1.0f;
  } else {
    const auto step = static_cast<std::uint64_t>(std::llround(static_cast<double>(f.dt) * 1e6));
    const std::uint64_t next = time.usec + step;
    time.usec = next < kMaxMicroseconds ? static_cast<std::uint32_t>(next) : kMaxMicroseconds;
  }
}

}  // namespace timerblocks
