// Where a latched alarm and event list (LATCH_AE) hands each change to the event log. The event
// log sits above the blocks and installs its sink when it starts; until then a change is handed
// to no one. The sink only takes note: it runs inside the list's pass.
#pragma once
#include <cstdint>

#include "data/vartables.h"
#include "platform/timevalue.h"

// `list` is the address of the block's LATCH_AE output, which names the instance
// ("SHEET.BLOCK.LATCH_AE"). `entry` is 1..N for a selectable entry, N + 1 for the reset, N + 2 for
// the all-cleared and N + 3 for the acknowledge entry. `time` is the entry's time word; the log
// copies it at once, since a later pass may clear the entry before the line is written.
using LatchEventSink = void (*)(const BoolWord* list, std::int32_t entry, const TimeValue* time);

// Null restores the default (nothing is handed on).
void setLatchEventSink(LatchEventSink sink);
