// The CAN stack's part in the executive's start, clock and stop: the networks' start and close,
// their service at the start of the 10 and 20 ms frames with network B's unpacking, and the SYNC
// sends beside the I/O gathers.
#pragma once
#include <cstdint>

#include "canopen/znnode.h"  // the node ids of network B that the stop sends to pre-operational
#include "image/vxtypes.h"

// The servo position controllers' tasks (0: none).
extern vx::TASK_ID _CANOPEN_DRXSlowMsgPid0, _DRX_Tx_Rcv_IdentityPid0;

// Installs the stack's hooks (executive/layerhooks.h); false when a stage is full.
bool InstallCanLayer();
