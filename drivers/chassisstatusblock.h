// The chassis status block (CHASS_STATUS) and its task: board temperature, supply rails, the
// identity of the control and of the image, and the LEDs the application asks for. The platform
// calls may block, so a task of its own makes them, below every rate group.
#pragma once
#include <cstdint>

#include "blocks/blockframe.h"

extern float VORNTARN_IO_CHASS_STATUS_5695TemperatureValue;

namespace chassisstatusblock {
// The 20 ms pass: the task's last temperature for the pieces.
void step(const BlockFrame& f);
// Keeps the block's fields for the task.
void start(const BlockFrame& f);
void stop(const BlockFrame& f);
// One cycle of the task's loop, without its sleep.
void ChassisCycle();
}  // namespace chassisstatusblock

void VORNTARN_IO_CHASS_STATUS_5695Temp(std::intptr_t);
