// The actuator units' client-SDO channel on network A (RX4_SDO): one expedited request at a time on
// one of the network's client SDOs, and the answer that names the request's object. Its fields
// and handles are in blocks/sdofields.h; the values of its upload answers go to the value blocks
// of blocks/sdoreply.h.
#pragma once

#include "blocks/blockframe.h"

namespace rx4sdo {

void channelStep(const BlockFrame& f);

}  // namespace rx4sdo

// Registers the channel's code; false when another code holds its type.
[[nodiscard]] bool RegisterRx4SdoBlock();
