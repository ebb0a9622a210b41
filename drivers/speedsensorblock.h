// The speed-sensor hardware block (TSS_VORN): the speed of one probe input in rpm from the
// driver's filtered tooth frequency, its over- and under-speed latches, the block's side of the
// pickup's open-wire test, the phase between the two probes and tooth detection.
#pragma once
#include "blocks/blockframe.h"

namespace speedsensorblock {
void step(const BlockFrame& f);
// The driver channel configured for its first passes and its supervision task started.
void start(const BlockFrame& f);

// The channel's driver set-up and supervision task, for channel 0 or 1. An application without a
// speed-sensor block still gets them from the driver layer's task start, as the probes' inputs
// are the board's own.
void StartSpeedChannel(int channel);
[[nodiscard]] bool SpeedChannelStarted(int channel);
// Ends both channels' supervision tasks.
void StopSpeedChannels();
}  // namespace speedsensorblock
