// The objects of a remote I/O node of network B that the controller's SDO client reads and writes
// while bringing the node into service, for the generic simulated node.
#pragma once
#include <cstdint>
#include <string>

#include "sim/canopen/sim_node.h"

namespace board {

// Module code, identity, texts, port answer and the writable timing objects of the node's first
// transmit PDO.
inline void fillRemoteNode(sim::CanOpenNode& n, std::uint32_t moduleCode, const std::string& deviceName) {
  n.setU32(0x2000, 0, moduleCode, false);
  for (std::uint8_t sub = 1; sub <= 4; ++sub) n.setU32(0x1018, sub, 0x100u + sub, false);
  n.setText(0x1008, 0, deviceName);
  n.setText(0x100A, 0, "V2.07");
  n.setU8(0x2264, 2, 1, false);
  n.setU8(0x2264, 1, 0);
  n.setU16(0x1017, 0, 1000);
  n.setU16(0x1800, 5, 0);
  n.setU8(0x1001, 0, 0, false);
}

}  // namespace board
