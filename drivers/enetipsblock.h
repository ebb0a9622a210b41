// The Ethernet and time-client settings block (ENET_IPS). Its 80 ms pass raises a request on each
// rising pulse of a port, the gateway or the time client; the chassis supervisor task serves the
// requests through the operating image's settings services, reports each applied setting as an
// application event and reads what the image then holds back into the block's outputs.
#pragma once
#include "blocks/blockframe.h"

namespace enetipsblock {
void step(const BlockFrame& f);
// Keeps the block's fields for the supervisor task, with no request pending.
void start(const BlockFrame& f);
void stop(const BlockFrame& f);
}  // namespace enetipsblock

// One serving step of the supervisor task's loop: the requests raised since the last one.
void CNFG_ENET1_ENET_IPS_3217_FreeRunTask();
// Before the supervisor task's loop: reads every setting back once, applies nothing.
void CNFG_ENET1_ENET_IPS_3217_FreeRunTaskInit();
