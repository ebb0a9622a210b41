// The CANopen network block (CANOPEN_NTW): one pass of a network's application-side supervision.
// While the network is prepared, opened by the supervision task and its record open, it starts
// the nodes (all of them once a second with AUTOGO2OP, the own node on each rising NODE_OP),
// services the own node's timers, and turns the record's counters and flags into the bus load,
// the error statistics and the two indicators; otherwise it reports a network that is not
// running. Its fields and handles are in blocks/networkfields.h.
#pragma once
#include "blocks/blockframe.h"

namespace networkblock {
void step(const BlockFrame& f);
}  // namespace networkblock

// Registers the code of the network block type and of the port block type (CAN_PORT, whose start
// shows the stack's version); false when other code holds either.
[[nodiscard]] bool RegisterNetworkBlock();
