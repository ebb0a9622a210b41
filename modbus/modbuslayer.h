// The Modbus stack's part in the executive's start and stop: the TCP server task, the slave ports
// and the master links.
#pragma once
#include <cstdint>

#include "data/wordbindings.h"
#include "image/vxtypes.h"

// The TCP server task (0: none).
extern vx::TASK_ID _scan_tcpPid;

// Binds the port blocks' status words to their devices; a TCP device starts without a connection.
// Start-up does it before the TCP server runs: 0, or -1 when a required word is missing.
[[nodiscard]] std::int32_t BindPortStatusWords();
// The names it binds.
extern const WordTable kPortStatusWords;

// Installs the stack's hooks (executive/layerhooks.h); false when a stage is full.
bool InstallModbusLayer();
