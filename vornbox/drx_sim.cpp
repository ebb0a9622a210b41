/*
 * Gives each DRX slot a simulated node once the configuration shows it used; repeated calls fill
 * only the slots still empty.
 */
#include "vornbox/drx_sim.h"

#include <string>

#include "image/console.h"
#include "vornbox/configured_node.h"

namespace {

constexpr int kBus = 0;  // network A

}  // namespace

void SimulatedDrxs::attachUsed() {
  for (int i = 0; i < kDrxCount; ++i) {
    if (nodes_[i]) continue;
    const std::string sheet = "DRX" + std::to_string(11 + i);
    const int node = usedNodeId("CNFG_DRX." + sheet + "_USED.B_NAME", sheet + ".CAN_DRVR.NODE_ID");
    // No used node id yet: the slot stays empty and the next call asks again.
    if (node == 0) continue;
    nodes_[i] = std::make_unique<sim::DrxNode>(kBus, static_cast<std::uint8_t>(node));
    nodes_[i]->setIdentity(0x0000029C, 0x00D12E00, 0x00010000, static_cast<std::uint32_t>(1000 + i));
    nodes_[i]->start();
    vx::consolePrintf("vornbox: simulated %s attached to CAN network A (bus 0) as node %d\n", sheet.c_str(), node);
  }
}
