// The simulated remote I/O nodes of network B (bus 1) and the KB-7 breaker-control unit of network
// C (bus 2) under `--sim-turbine`: one node for each remote node the configuration enables, at the
// node id its block gives, and the KB-7 unit when the configuration uses it, attached once the
// configuration shows them in use.
#pragma once
#include <memory>

#include "canopen/networkb.h"
#include "sim/kb7/kb7_node.h"
#include "sim/remoteio/remote_io_node.h"

class SimulatedRemoteIo {
 public:
  // Attaches and powers up every node newly in use, reporting each on standard output; the KB-7
  // unit reports the plant's generator breaker.
  void attachUsed(bool breakerClosed);

 private:
  std::unique_ptr<sim::RemoteIoNode> nodes_[kNetworkBNodes];
  std::unique_ptr<sim::Kb7Node> kb7_;
};
