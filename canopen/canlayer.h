// The CAN stack's part in the executive's start, clock and stop: the networks' start and close,
// their service at the start of the 10 and 20 ms frames with network B's unpacking, and the SYNC
// sends beside the I/O gathers.
#pragma once
#include <cstdint>

#include "image/vxtypes.h"

// Node ids of network B's remote I/O nodes, which the stop sends to pre-operational.
extern std::uint32_t CNFG_CAN2_ZN_NODE1_AIO_2097_NODE_ID, CNFG_CAN2_ZN_NODE2_AIO_2098_NODE_ID,
    CNFG_CAN2_ZN_NODE3_RTD_8C_2099_NODE_ID, CNFG_CAN2_ZN_NODE4_BI_2100_NODE_ID, CNFG_CAN2_ZN_NODE5_BO_2101_NODE_ID;

// The servo position controllers' tasks (0: none).
extern vx::TASK_ID _CANOPEN_DRXSlowMsgPid0, _DRX_Tx_Rcv_IdentityPid0;

// Installs the stack's hooks (executive/layerhooks.h); false when a stage is full.
bool InstallCanLayer();
