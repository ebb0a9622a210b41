// The supervisor sheet's free-running task, until that sheet is written and the generator emits
// it: the 10 ms task starts it as it first runs (LayerStage::FreeRun), and the stop deletes it
// before anything else it releases (LayerStage::StopFreeRun). It serves the network settings
// requests of block CNFG_ENET1.ENET_IPS and opens, and reopens on request, the three CAN networks;
// the remote I/O nodes' steps join its loop with their sheets.
#pragma once
#include <cstdint>

#include "data/wordbindings.h"
#include "image/vxtypes.h"

extern vx::TASK_ID __MASTER_CHASS_TARN_12550pid;  // 0 while the task does not exist

// One supervision step of network A, B, C.
void COpenNtwCheckCNFG_CAN1_DRVRS_NTW_2032();
void COpenNtwCheckCNFG_CAN2_CAN2_NTW1_2064();
void COpenNtwCheckCNFG_CAN3_NETWORK3_2144();
// The stop, while this controller leads: network B's remote I/O nodes to pre-operational.
std::int32_t AllRtCanNtwGoPreOperational();

// The names the supervision binds.
extern const WordTable kSupervisorWords;

// Installs the task's start and stop; false when a stage is full.
bool InstallSupervisorTasks();
