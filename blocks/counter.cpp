// COUNTER: counts rising edges of COUNT as a real. A rising RST loads the reset value first, so
// a count and a reset rising in the same pass leave the reset value plus 1. CMP_OUT rises once
// the count reaches the compare value and only a reset clears it; wired back to RST it makes a
// counter that restarts one pass after reaching the compare value.
#include "blocks/timerblocks.h"
#include "data/vartables.h"

namespace timerblocks {

namespace {

float resetValue(const BlockFrame& f) {
  return intToReal(f.wired(kCountRstVal) ? f[kCountRstVal] : 0);
}

}  // namespace

void counterStep(const BlockFrame& f) {
  float& count = f[kCount];
  BoolWord& cmpOut = f[kCmpOut];
  BoolWord& resetEdge = f[kResetEdge];
  BoolWord& countEdge = f[kCountEdge];

  if (f[kCountRst] != 1) {
    resetEdge = 0;
  } else if (resetEdge == 0) {
    count = resetValue(f);
    resetEdge = 1;
    cmpOut = 0;
  }
  if (f[kCountIn] != 1) {
    countEdge = 0;
  } else if (countEdge == 0) {
    countEdge = 1;
    count = count + 1.0f;
  }
  if (count >= f[kCountCompare]) cmpOut = 1;
}

void counterStart(const BlockFrame& f) { f[kCount] = resetValue(f); }

}  // namespace timerblocks
