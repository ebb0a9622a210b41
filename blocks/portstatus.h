// Where the port-status block (P_STAT) reads a CAN port's count of received frames. The CAN
// layer sits above the blocks and installs its reader when it prepares its networks; until it
// does, and for a port it has no network on, the count is 0.
#pragma once
#include <cstdint>

using PortFrameCount = std::uint16_t (*)(std::int32_t port);

void setPortFrameCountSource(PortFrameCount source);
