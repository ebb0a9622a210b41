// The hardware blocks of the remote analog nodes on network B (ZN_AI, ZN_AO): each reads its
// node's channel word that the 20 ms unpacking fills (canopen/networkb.h), and the node
// supervision's state of that node.
#pragma once
#include "canopen/networkb.h"
#include "data/vartables.h"

// Registers the code of ZN_AI and ZN_AO; false when other code holds a type.
bool RegisterRemoteAnalogBlocks();
