// Latches and the toggle. The output word is the whole state of a latch. LATCH reads its inputs
// as any nonzero word; LATCH_R and the toggle's reset compare with 1, as the diagram defines them
// (the same thing while booleans hold 0 or 1).
#include "blocks/timerblocks.h"
#include "data/vartables.h"

namespace timerblocks {

void latchStep(const BlockFrame& f) {
  BoolWord& out = f[kLatch];
  if (f[kLatchSet] != 0)
    out = 1;
  else if (f[kLatchRst] != 0)
    out = 0;
}

void latchResetStep(const BlockFrame& f) {
  BoolWord& out = f[kLatchR];
  for (int k = 0; k < f.repeat; ++k) {
    if (f.at(kLatchRRst, k) == 1) {
      out = 0;
      return;
    }
  }
  if (f[kLatchRSet] == 1) out = 1;
}

// Each input toggles on its own rising edge, in input order, so two inputs rising in one pass
// cancel. While the reset is 1 the edge words take the inputs' present values: an input held
// through the reset does not toggle when the reset ends.
void flipFlopStep(const BlockFrame& f) {
  BoolWord& out = f[kFlip];
  const bool reset = f.wired(kFlipRst) && f[kFlipRst] == 1;
  if (reset) out = 0;
  for (int k = 0; k < f.repeat; ++k) {
    BoolWord& edge = f.at(kFlipEdge, k);
    const BoolWord input = f.at(kFlipIn, k);
    if (reset) {
      edge = input;
    } else if (input == 0) {
      edge = 0;
    } else if (edge == 0) {
      out = out == 0 ? 1 : 0;
      edge = 1;
    }
  }
}

}  // namespace timerblocks
