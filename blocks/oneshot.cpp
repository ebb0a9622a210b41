// ONE_SHOT: a rising trigger starts a pulse that lasts while the elapsed time, tested at the
// start of the pass, is below the pulse time, whatever the trigger does meanwhile. The expired
// time is parked at 1e38 so that a trigger still at 1 cannot start another pulse; only a pass
// with trigger and output both 0 re-arms it. A reset ends a pulse at once and parks the time.
//
// A not-a-number pulse time fails every comparison, so the timer gives no pulse at all, as a
// DELAY with such a preset never switches on.
#include "blocks/timerblocks.h"
#include "data/vartables.h"

namespace timerblocks {

void oneShotStep(const BlockFrame& f) {
  const float pulse = f[kShotTime];
  BoolWord& out = f[kShot];
  BoolWord& prev = f[kShotPrev];
  float& elapsed = f[kShotElapsed];
  std::int32_t& remaining = f[kShotRTime];
  const bool reset = f.wired(kShotRst) && f[kShotRst] == 1;

  if (f[kShotTrigger] == 0 && prev == 0) {
    elapsed = 0.0f;
    out = 0;
    remaining = remainingSeconds(pulse, elapsed);
  } else if (!reset && elapsed < pulse) {
    elapsed = elapsed + f.dt;
    out = 1;
    remaining = remainingSeconds(pulse, elapsed);
  } else {
    out = 0;
    elapsed = kParked;
    remaining = 0;
  }
  prev = out;
}

}  // namespace timerblocks
