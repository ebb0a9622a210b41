// The five rate-group tasks: each runs one frame per release (movers towards the slower groups,
// its CAN networks, its generated pieces, its statistics and frame count) and then suspends until
// the master clock releases it again.
#pragma once
#include <cstdint>

#include "image/vxtypes.h"

// 1 once the 160 ms task has completed its first frame; block start-up clears it.
extern std::uint32_t AllRgExecuted;
extern std::uint32_t RGSuspendValues[10];  // entries 3..7: results of the last _SuspendRateGroups
extern std::uint32_t SuspendLogTime[4];    // entry 1: platform timer at the last _SuspendRateGroups
// Non-zero holds every rate-group task back after the start barrier: no frame runs, so pieces
// never touch block records that a failed block start-up left unwired. Block start-up sets it
// when it fails; 0 at load.
extern std::uint32_t RgFramesHeld;

// Sets each group's frame counter to its first count and its slip count to 0 and creates the five
// tasks in the order 10 .. 160 ms; returns the id of the 160 ms task (0 when its creation failed).
// The start plan binds the words the master clock and the gathers exchange before it.
vx::TASK_ID CreateAllRgTasks();
void _R10_TASK(std::intptr_t arg);
void _R20_TASK(std::intptr_t arg);
void _R40_TASK(std::intptr_t arg);
void _R80_TASK(std::intptr_t arg);
void _R160_TASK(std::intptr_t arg);
void _RGStartsFreerunThread();
// Deletes the five tasks, 10 ms first; the result of the last deletion (1 deleted, 0 not).
[[nodiscard]] int _DeleteRateGroups();
void _SuspendRateGroups();
