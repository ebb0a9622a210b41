// The actuator-output hardware block (ACT_VORN): the channel's demand in percent as a current on
// the output's span, handed to the board driver with the range, dither and shutdown, and the
// driver's readbacks and readback faults back.
#pragma once
#include "blocks/blockframe.h"

namespace actuatorblock {
void step(const BlockFrame& f);
}  // namespace actuatorblock
