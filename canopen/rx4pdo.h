// The actuator units' PDO blocks on network A: a received PDO's flag, interval and time-out
// (RX_PDO), one object decoded from it (RX_PDO_OBJ), and the fill of one of a unit's cyclic
// transmit PDOs (TX_PDO). Their fields and handles are in blocks/pdofields.h.
#pragma once
#include <cstdint>

#include "blocks/blockframe.h"

namespace rx4pdo {

void rxStep(const BlockFrame& f);
void objStep(const BlockFrame& f);
void txStep(const BlockFrame& f);

}  // namespace rx4pdo

// Registers the three types' code; false when another code holds one of them.
[[nodiscard]] bool RegisterRx4PdoBlocks();
