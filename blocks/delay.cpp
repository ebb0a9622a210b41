// DELAY: the output follows the input, a rise only once the input has stood at 1 for the
// on-delay and a fall only once it has stood at 0 for the off-delay. Each direction has its own
// elapsed time, tested at the start of the pass and then advanced by dt, so a preset is met in
// the pass whose starting time has reached it; float32 accumulation decides the exact pass. While
// the output already agrees with the input, that direction's elapsed time stands at its preset.
#include "blocks/timerblocks.h"
#include "data/vartables.h"

namespace timerblocks {

void delayStep(const BlockFrame& f) {
  const float onDelay = f.wired(kDelayOn) ? f[kDelayOn] : 0.0f;
  const float offDelay = f.wired(kDelayOff) ? f[kDelayOff] : 0.0f;
  BoolWord& out = f[kDelay];
  BoolWord& prev = f[kDelayPrev];
  float& onElapsed = f[kDelayOnElapsed];
  float& offElapsed = f[kDelayOffElapsed];
  const bool input = f[kDelayIn] != 0;

  if (input) {
    if (prev == 1) onElapsed = onDelay;
    const float started = onElapsed;
    if (started < onDelay) onElapsed = started + f.dt;
    out = started >= onDelay ? 1 : 0;
    offElapsed = 0.0f;
  } else {
    if (prev == 0) offElapsed = offDelay;
    if (offElapsed >= offDelay)
      out = 0;
    else
      offElapsed = offElapsed + f.dt;
    onElapsed = 0.0f;
  }
  f[kDelayRTime] =
      input ? remainingSeconds(onDelay, onElapsed) : remainingSeconds(offDelay, offElapsed);
  prev = out;
}

}  // namespace timerblocks
