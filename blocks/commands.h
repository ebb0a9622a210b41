// Operator command blocks (type COMMANDS): momentary commands that a service client sets.
//
// Frame: HMI_VAL, then per command n the output OUT_n, the input IN_n (a boolean tunable whose
// write has a side effect) and its hold timer (hidden, real seconds), then the hold time LIMIT.
#pragma once
#include "blocks/blockframe.h"

// What a write of IN_<channel> (from 1) must redo, called by the writer after it has stored the
// value: a 1 restarts the command's hold timer at 0, so OUT follows IN until the timer reaches
// LIMIT; a 0 puts the timer at LIMIT, so the next pass clears OUT. A channel the block does not
// have is ignored.
void commandInputWritten(const BlockFrame& frame, int channel);
