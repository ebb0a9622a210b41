// The simulated RX-4 actuator units of `--sim-turbine`: one on CAN network A (bus 0) for each unit
// the configuration enables (units 1 to 4 and 9), at the node id the unit's block takes, attached
// once the configuration shows it enabled. A unit stands on the demand it is sent; the simulated
// turbine's valves do not follow it.
#pragma once
#include <memory>

#include "sim/rx4/rx4_node.h"

class SimulatedActuatorUnits {
 public:
  static constexpr int kUnits = 5;

  // Attaches and powers up a node for every unit newly enabled; reports each on standard output.
  void attachUsed();

 private:
  std::unique_ptr<sim::Rx4Node> nodes_[kUnits];
};
