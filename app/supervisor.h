// The supervisor sheet's free-running task, until that sheet is written and the generator emits
// it: the 10 ms task starts it as it first runs (LayerStage::FreeRun), and the stop deletes it
// before anything else it releases (LayerStage::StopFreeRun). So far it serves the network
// settings requests of block CNFG_ENET1.ENET_IPS; the network checks and node work join its loop
// with their sheets.
#pragma once
#include "image/vxtypes.h"

extern vx::TASK_ID __MASTER_CHASS_TARN_12550pid;  // 0 while the task does not exist

// Installs the task's start and stop; false when a stage is full.
bool InstallSupervisorTasks();
