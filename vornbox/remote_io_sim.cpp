/*
 * Builds the simulated CAN nodes that the configuration marks as used and keeps the breaker unit's
 * status current. Repeated calls are expected: a node already attached is skipped, one still
 * unused is looked up again, and the breaker word is rewritten each time.
 */
#include "vornbox/remote_io_sim.h"

#include <string>

#include "image/console.h"
#include "vornbox/configured_node.h"

namespace {

constexpr int kBusB = 1, kBusC = 2;
// What the nodes measure until something moves them: 4.0 mA on every analog input, 25 degC on
// every RTD channel.
constexpr std::uint16_t kLiveZeroRaw = 0x1000, kRoomTemperatureRaw = 0x0190;
constexpr std::uint8_t kKb7StatusCode = 27;
constexpr std::uint16_t kKb7InAuto = 0x0001, kKb7BreakerClosed = 0x0008;

}  // namespace

void SimulatedRemoteIo::attachUsed(bool breakerClosed) {
  static const char* const kEnables[kNetworkBNodes] = {"ZN1_ENABLED", "ZN2_ENA", "ZN3_ENA", "ZN4_ENA", "ZN5_ENA"};
  static const char* const kBlocks[kNetworkBNodes] = {"ZN_NODE1_AIO", "ZN_NODE2_AIO", "ZN_NODE3_RTD_8C",
                                                      "ZN_NODE4_BI", "ZN_NODE5_BO"};
  for (int k = 0; k < kNetworkBNodes; ++k) {
    if (nodes_[k]) continue;
    const std::string sheet = "CNFG_CAN2.";
    const int node = usedNodeId(sheet + kEnables[k] + ".B_NAME", sheet + kBlocks[k] + ".NODE_ID");
    // An id of 0 means not in use, so the slot stays empty and the next call tries again.
    if (node == 0) continue;
    const sim::RemoteIoKind kind = sim::RemoteIoNode::kindOfNode(k + 1);
    nodes_[k] = std::make_unique<sim::RemoteIoNode>(kBusB, static_cast<std::uint8_t>(node), kind);
    // Inputs are preset before start(), so the node never runs without them. By the values above,
    // 4.0 mA is 4096 counts and 25 degC is 400.
    if (kind == sim::RemoteIoKind::AnalogIo || kind == sim::RemoteIoKind::Rtd)
      for (int c = 1; c <= 8; ++c)
        nodes_[k]->setInputWord(c, kind == sim::RemoteIoKind::AnalogIo ? kLiveZeroRaw : kRoomTemperatureRaw);
    nodes_[k]->start();
    vx::consolePrintf("vornbox: simulated remote node %d (%s) attached to CAN network B (bus 1) as node %d\n", k + 1,
                      kBlocks[k], node);
  }
  if (!kb7_) {
    const int node = usedNodeId("CNFG_CAN3.USE_KB7.B_NAME", "CNFG_CAN3.KB7_NOD_ID.I_NAME");
    if (node == 0) return;
    kb7_ = std::make_unique<sim::Kb7Node>(kBusC, static_cast<std::uint8_t>(node));
    kb7_->start();
    vx::consolePrintf("vornbox: simulated KB-7 unit attached to CAN network C (bus 2) as node %d\n", node);
  }
  // Reached only with a unit present, since the return above covers the unused case. Closed gives
  // 0x0009, open 0x0001.
  kb7_->setCode(kKb7StatusCode, breakerClosed ? kKb7InAuto | kKb7BreakerClosed : kKb7InAuto, 0);
}
