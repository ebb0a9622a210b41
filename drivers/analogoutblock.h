// The analog-output hardware block (AO_VORN): one 4-20 mA output's current after its trims,
// limited, shut down and calibrated into the converter counts that the next 10 ms gather writes,
// and the output's readbacks converted and checked by the driver.
#pragma once
#include "blocks/blockframe.h"

namespace analogoutblock {
void step(const BlockFrame& f);
}  // namespace analogoutblock
