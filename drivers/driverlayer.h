// The drivers' part in the executive's start, clock and stop, and in the pieces: the board calls
// the executive makes (executive/iohooks.h), the I/O gathers, the speed inputs' tasks and the code
// of the hardware blocks of the controller's channels.
#pragma once
#include "data/wordbindings.h"
#include "image/vxtypes.h"

// The open-wire test tasks of the two speed inputs and the chassis-status task (0: none).
extern vx::TASK_ID _VORNTARN_IO_TSS_01_5732pidOpenWireTest, _VORNTARN_IO_TSS_02_5733pidOpenWireTest,
    _VORNTARN_IO_CHASS_STATUS_5695pidTemp;

// Installs the hooks and registers the hardware blocks' code; false when anything was refused.
bool InstallDriverLayer();
// The name the I/O start binds: the calibration fault it raises when the flash holds none.
extern const WordTable kDriverLayerWords;
