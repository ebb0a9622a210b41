#include "drivers/relayblock.h"

#include "blocks/devicefields.h"
#include "data/vartables.h"

namespace relayblock {

// The gather captured the contact before it wrote the previous pass's DISPLAY, so the contact
// answers the command before that one: the word kept from the previous pass. A contact that
// follows its coil within one frame never shows a fault; nothing latches, nothing is reset.
void step(const BlockFrame& f) {
  const BoolWord contact = f[bovorn::kCapture] != 0 ? 1 : 0;
  BoolWord& last = f[bovorn::kLastCmd];
  BoolWord& display = f[bovorn::kDisplay];
  f[bovorn::kReadback] = contact;
  f[bovorn::kFault] = contact != last ? 1 : 0;
  last = display;
  display = f[bovorn::kIn] != 0 ? 1 : 0;
}

}  // namespace relayblock
