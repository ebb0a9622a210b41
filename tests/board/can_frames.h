// The board rig with the CAN networks, and the controller's frames as the bus log holds them.
#pragma once
#include <cstdint>
#include <vector>

#include "image/canbus.h"
#include "tests/support/board_rig.h"

namespace board {

inline RigOptions withNetworks() {
  RigOptions o;
  o.canNetworks = true;
  return o;
}

// The controller's frames on bus 0 with this COB-ID, oldest first.
inline std::vector<vx::can::LoggedFrame> sentByController(std::uint16_t cobId) {
  std::vector<vx::can::LoggedFrame> out;
  for (const vx::can::LoggedFrame& f : vx::can::frameLog(0))
    if (f.from == nullptr && f.frame.cobId == cobId) out.push_back(f);
  return out;
}

}  // namespace board
