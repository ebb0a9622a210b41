// The PDO blocks of network C: a received PDO's flag, interval and time-out (RXC_PDO) and one field
// decoded from it (RXC_PDO_OBJ); the breaker-control unit's message is the one network C receives.
// Fields and handles are in blocks/rxcpdofields.h.
#pragma once
#include <cstdint>

#include "blocks/blockframe.h"

namespace rxcpdo {

void rxStep(const BlockFrame& f);
void rxStart(const BlockFrame& f);
void rxStop(const BlockFrame& f);
void objStep(const BlockFrame& f);
void objStart(const BlockFrame& f);
void objStop(const BlockFrame& f);

}  // namespace rxcpdo

// Registers the two types' code; false when another code holds one of them.
[[nodiscard]] bool RegisterRxcPdoBlocks();

// For network C's set-up, at each open: the received PDO of buffer entry `entry` now listens on
// `cobId`, which its block shows in CAN_ID_OUT, and its time-out starts afresh (its age is kept):
// its fields take their defaults again when it times out.
// Nothing happens for an entry no started block reads.
void RxcPdoSetUp(std::int32_t entry, std::int32_t cobId);
