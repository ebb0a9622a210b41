#include "vornbox/actuator_unit_sim.h"

#include <string>

#include "image/console.h"
#include "vornbox/configured_node.h"

namespace {

constexpr int kBus = 0;  // network A
// What a unit reports of itself until a parameter write changes it: the run state, and its demand
// taken over CAN alone ("Single CAN1"), which is how the controller drives it.
constexpr std::uint16_t kSystemState = 0x241F, kDemandMode = 0x245B;
constexpr std::uint32_t kRunState = 5, kSingleCan1 = 8;

// The unit blocks of sheet RX4_DATA and their user-block instances (numbered for good in
// app/userblock_numbers.list), whose enable and node id the simulation follows.
struct Unit {
  int number;
  const char* instance;
};
constexpr Unit kUnitBlocks[SimulatedActuatorUnits::kUnits] = {
    {1, "_ub164"}, {2, "_ub165"}, {3, "_ub166"}, {4, "_ub167"}, {9, "_ub168"}};

}  // namespace

void SimulatedActuatorUnits::attachUsed() {
  for (int k = 0; k < kUnits; ++k) {
    if (nodes_[k]) continue;
    const std::string instance = kUnitBlocks[k].instance;
    const int node = usedNodeId(instance + ".ENABLE_NODE.B_NAME", instance + ".RX4_NODE.I_NAME");
    if (node == 0) continue;
    nodes_[k] = std::make_unique<sim::Rx4Node>(kBus, static_cast<std::uint8_t>(node));
    nodes_[k]->set(kSystemState, kRunState);
    nodes_[k]->set(kDemandMode, kSingleCan1);
    nodes_[k]->start();
    vx::consolePrintf(
        "vornbox: simulated actuator unit %d (RX4_DATA.UNIT%d) attached to CAN network A (bus 0) as node %d\n",
        kUnitBlocks[k].number, kUnitBlocks[k].number, node);
  }
}
