// The analog-input hardware block (AI_VORN): switches the input's loop power, calibrates the
// current the 20 ms gather read, applies the user's two-point trim, gain and offset, and latches
// the 4-20 mA range faults on the calibrated current.
#pragma once
#include "blocks/blockframe.h"

namespace analoginblock {
void step(const BlockFrame& f);
}  // namespace analoginblock
