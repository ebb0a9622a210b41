/*
 * Looks up two configuration words and combines them into one node id, or 0.
 */
#include "vornbox/configured_node.h"

#include <cstdint>

#include "data/wordbindings.h"

int usedNodeId(const std::string& enable, const std::string& nodeId) {
  const auto* used = static_cast<const BoolWord*>(FindWord(enable.c_str(), kTypeBool, WordLookup::FullName));
  const auto* node = static_cast<const std::int32_t*>(FindWord(nodeId.c_str(), kTypeInt, WordLookup::FullName));
  // The null tests must come before the pointers are read.
  if (used == nullptr || node == nullptr || *used != 1 || *node < 1 || *node > 127) return 0;
  return *node;
}
