// Network B's remote I/O nodes: the 20 ms task unpacks their received PDOs into the node
// blocks' words (LayerStage::Serve20, installed by the CAN stack).
#pragma once
#include <cstdint>

#include "data/vartables.h"

// The remote I/O nodes' words that the unpacking fills: per received message a received flag and
// raw words in the node block's hidden state, and the raw channel inputs of the node sheets.
struct RemoteNodeWords {
  BoolWord* received[3];
  std::int32_t* raw[3][2];
  std::int32_t* channel[16];  // node 5: relay inputs, booleans as 32-bit words
  BoolWord* commLost;         // the node block's communication-lost flag, read by the channels
};
inline constexpr int kNetworkBNodes = 5;
inline constexpr int kRtdNode = 2;  // node 3, the eight RTD channels
// Nodes 1..5 at 0..4. Until the node blocks' placement is generated, every word lies in private
// storage that tests may read and replace.
extern RemoteNodeWords _netb_nodes[kNetworkBNodes];
// One unpacking step (the 20 ms task runs it every frame).
void UnpackNetworkB();
