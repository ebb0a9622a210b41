// The relay hardware block (BO_VORN): hands the channel's energize command to the 10 ms gather
// and checks the readback contact against the command that was in the register when it was read.
#pragma once
#include "blocks/blockframe.h"

namespace relayblock {
void step(const BlockFrame& f);
}  // namespace relayblock
