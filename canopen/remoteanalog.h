// The hardware blocks of the remote analog nodes on network B (ZN_AI, ZN_AO): each reads its
// node's channel word that the 20 ms unpacking fills (canopen/networkb.h), and the node
// supervision's state of that node.
#pragma once
#include "canopen/networkb.h"
#include "data/vartables.h"

// Per node (1..5 at 0..4): communication with the node is lost, the node block's hidden word
// COMM_LOST. Until the node blocks exist each lies in private storage, 0, that tests may set.
extern BoolWord* _netb_comm_lost[kNetworkBNodes];

// Registers the code of ZN_AI and ZN_AO; false when other code holds a type.
bool RegisterRemoteAnalogBlocks();
