// Declarations of the neighbours' calls and words that the master clock, the rate-group tasks and
// the I/O gathers use and whose owners have not declared them yet (CANopen networks, data logs,
// redundancy). Temporary: each line goes when its owner's header provides it.
#pragma once
#include <cstdint>

// ---- the controller's supervisor task ----
void _MASTER_CHASS_TARN_12550(std::intptr_t arg);

// ---- redundancy ----
void VornMFT_ClockStart();
void QMtNetYieldDisable();
extern std::uint32_t ExpectSyncMessage;
