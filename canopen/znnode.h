// The remote I/O nodes of network B: each node's record for the SDO client
// (CO_ZN_PLUS_CNFG_CAN2_ZN_NODE1_AIO_2097 ..), its node-id copy, its SDO slip count, and the code of
// the node supervision block (ZN_NODE, blocks/znnodefields.h) with the node's transmit step. The
// block's start points the record and the shared words below at the block's own words; until then
// they are private words of this file.
#pragma once
#include <cstdint>

#include "canopen/ZN_Plus_CanSupport.h"
#include "data/vartables.h"
#include "data/wordbindings.h"

inline constexpr int kZnNodes = 5;

// Node-id copies, written by network B's set-up (low byte used).
extern std::uint32_t CNFG_CAN2_ZN_NODE1_AIO_2097_NODE_ID, CNFG_CAN2_ZN_NODE2_AIO_2098_NODE_ID,
    CNFG_CAN2_ZN_NODE3_RTD_8C_2099_NODE_ID, CNFG_CAN2_ZN_NODE4_BI_2100_NODE_ID, CNFG_CAN2_ZN_NODE5_BO_2101_NODE_ID;
extern CoZNPlusNode CO_ZN_PLUS_CNFG_CAN2_ZN_NODE1_AIO_2097, CO_ZN_PLUS_CNFG_CAN2_ZN_NODE2_AIO_2098,
    CO_ZN_PLUS_CNFG_CAN2_ZN_NODE3_RTD_8C_2099, CO_ZN_PLUS_CNFG_CAN2_ZN_NODE4_BI_2100,
    CO_ZN_PLUS_CNFG_CAN2_ZN_NODE5_BO_2101;
extern std::int16_t CoZNPlusSDOSlipCountCNFG_CAN2_ZN_NODE1_AIO_2097_1_1,
    CoZNPlusSDOSlipCountCNFG_CAN2_ZN_NODE2_AIO_2098_1_1, CoZNPlusSDOSlipCountCNFG_CAN2_ZN_NODE3_RTD_8C_2099_1_1,
    CoZNPlusSDOSlipCountCNFG_CAN2_ZN_NODE4_BI_2100_1_1, CoZNPlusSDOSlipCountCNFG_CAN2_ZN_NODE5_BO_2101_1_1;

// What the chassis supervisor and network B's set-up share with node k (0 .. 4 for nodes 1 .. 5).
struct ZnNodeShared {
  CoZNPlusNode* record;
  std::uint32_t* nodeId;  // the copy
  std::int16_t* sdoSlip;
  BoolWord* commLost;
  BoolWord* nodeRun;
  BoolWord* startLatch;
  BoolWord* startSent;
  BoolWord* commFlt1;
  BoolWord* enable;  // as the node block takes it in the 20 ms group
};
ZnNodeShared& ZnNode(int k);

// Back to the start state: records, private words, node ids (a new start of the application).
void ResetZnNodes();

// The RTD node's channel configuration (sensor type and units word of each channel, and the texts
// the sensor type is built from) and the analog nodes' output words, bound by name
// (LayerStage::BindWords).
[[nodiscard]] std::int32_t BindZnNodeWords();
extern const WordTable kZnNodeWords;

// Registers the block's code; false when other code holds the type.
[[nodiscard]] bool RegisterZnNodeBlock();
