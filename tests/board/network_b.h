// CAN network B on the board rig: the controller's frames taken from the bus log, and remote I/O
// nodes as the SDO client expects them, on the generic simulated node.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "image/canbus.h"
#include "sim/canopen/sim_node.h"
#include "tests/board/can_frames.h"
#include "tests/support/board_rig.h"

namespace board {

inline const std::string kB = "CNFG_CAN2.";

// The controller's frames on `bus` with this COB-ID, oldest first.
inline std::vector<vx::can::LoggedFrame> sent(int bus, std::uint16_t cobId) {
  std::vector<vx::can::LoggedFrame> out;
  for (const vx::can::LoggedFrame& f : vx::can::frameLog(bus))
    if (f.from == nullptr && f.frame.cobId == cobId) out.push_back(f);
  return out;
}

// NMT commands of the controller to one node on bus 1, from `sinceNs` on: the command bytes in order.
inline std::vector<int> nmtTo(int node, std::int64_t sinceNs = 0) {
  std::vector<int> out;
  for (const auto& f : sent(1, 0))
    if (f.atNs >= sinceNs && f.frame.length == 2 && f.frame.data[1] == node) out.push_back(f.frame.data[0]);
  return out;
}

inline void untilOpen(BoardRig& rig, const std::string& block) {
  ASSERT_GE(rig.passesUntil(kR20, 1000, [&] { return rig.getInt(block + "STATE") == 2; }), 0) << block;
}

// A remote I/O node of this module code as the SDO client expects it: identity, texts, port
// answer and the writable timing objects; the RTD node (0x1001) also its channels' sensor type and
// units objects.
inline void fillRemoteNode(sim::CanOpenNode& n, std::uint32_t moduleCode) {
  n.setU32(0x2000, 0, moduleCode, false);
  for (std::uint8_t sub = 1; sub <= 4; ++sub) n.setU32(0x1018, sub, 0x100u + sub, false);
  n.setText(0x1008, 0, "ZN-AIO-10C");
  n.setText(0x100A, 0, "V2.07");
  n.setU8(0x2264, 2, 1, false);
  n.setU8(0x2264, 1, 0);
  n.setU16(0x1017, 0, 1000);
  n.setU16(0x1403, 5, 0);
  for (std::uint16_t i = 0x1800; i <= 0x1803; ++i) n.setU16(i, 5, 0);
  n.setU8(0x1001, 0, 0, false);
  if (moduleCode != 0x1001) return;
  for (std::uint8_t c = 1; c <= 8; ++c) {
    n.setU8(0x2269, c, 0);
    n.setU32(0x6430, c, 0);
  }
}
inline void fillAnalogNode(sim::CanOpenNode& n) { fillRemoteNode(n, 0x6001); }

}  // namespace board
