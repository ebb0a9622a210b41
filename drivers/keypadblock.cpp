#include "drivers/keypadblock.h"

#include <cstdint>

#include "blocks/panelfields.h"
#include "data/vartables.h"
#include "drivers/VornAnalogIns.h"
#include "drivers/VornHwDepend.h"
#include "drivers/VornKeypad.h"
#include "image/chassiscalls.h"

namespace keypadblock {

namespace {

using namespace keypadfields;

constexpr float kPassMs = 10.0f;

// The output follows a press at once and holds for at least the delay; a key still held past
// the delay keeps it until the first pass after its release.
void stretch(const BlockFrame& f, int key) {
  const std::int32_t raw = f[kRaw[key]];
  BoolWord& out = f[kKey[key]];
  float& timer = f[kTimer[key]];
  if (raw == 1) out = 1;
  if (out != 1) return;
  if (timer > f[kDelay]) {
    if (raw == 0) {
      timer = 0.0f;
      out = 0;
    }
  } else {
    timer += kPassMs;
  }
}

}  // namespace

// The keypad driver writes each key's register bit straight into the block's raw word; the
// frames live as long as the program, so the words are handed over once.
void start(const BlockFrame& f) {
  for (int k = 0; k < kKeys; ++k) vornKeypad1.key[kSlotOfKey[k]] = &f[kRaw[k]];
}

void step(const BlockFrame& f) {
  f[kEstop] = f[kEstopIn] != 0.0f ? 1 : 0;

  const std::int32_t brightness = f[kSetPoint];
  float& lastSent = f[kLastSent];
  if (static_cast<float>(brightness) != lastSent) {
    SetVornDisplayBrightness(brightness);
    lastSent = static_cast<float>(brightness);
  }
  f[kBrightnessOut] = QNReadBacklightPercent();
  f[kBacklightFault] = GetBacklightFault();

  ReadKeypad(&vornKeypad1);
  ResetVornEstop(1);
  for (int k = 0; k < kKeys; ++k) stretch(f, k);
}

}  // namespace keypadblock
