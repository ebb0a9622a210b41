// The Modbus stack's part in the executive's start and stop: the TCP server task, the slave ports
// and the master links.
#pragma once
#include "image/vxtypes.h"

// The TCP server task (0: none).
extern vx::TASK_ID _scan_tcpPid;

// Installs the stack's hooks (executive/layerhooks.h); false when a stage is full.
bool InstallModbusLayer();
