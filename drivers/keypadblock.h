// The front-panel block (KEYPAD_TARN): e-stop pushbutton, backlight brightness and fault, and the
// 34 keys stretched to a minimum pulse.
#pragma once
#include "blocks/blockframe.h"

namespace keypadblock {
void start(const BlockFrame& f);
void step(const BlockFrame& f);
}  // namespace keypadblock
