// What the controller's configuration says of a simulated node, read by full name.
#pragma once
#include <string>

// The node id `nodeId` (an integer) while the boolean `enable` is 1 and the id is a node's (1 ..
// 127), else 0; 0 also while either name is unknown.
int usedNodeId(const std::string& enable, const std::string& nodeId);
