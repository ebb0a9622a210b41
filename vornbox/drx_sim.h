// The simulated DRX servo position controllers of `--sim-turbine`: one on CAN bus 0 for each DRX
// the configuration uses, at the node id its sheet gives, attached once the controller's
// configuration shows it in use.
#pragma once
#include <memory>

#include "canopen/drxblock.h"
#include "sim/drx/drx_node.h"

class SimulatedDrxs {
 public:
  // Attaches and powers up a node for every DRX newly in use; reports each on standard output.
  void attachUsed();

 private:
  std::unique_ptr<sim::DrxNode> nodes_[kDrxCount];
};
