// Temporary definitions of what tmp_clock_needs.h declares, until their owners provide them.
#include "executive/tmp_clock_needs.h"

#include "executive/layertasks.h"

// The free-running supervisor: waits for the start barrier, then has nothing to supervise.
void _MASTER_CHASS_TARN_12550(std::intptr_t) { RestAsStandIn(true); }

void VornMFT_ClockStart() {}
void QMtNetYieldDisable() {}
std::uint32_t ExpectSyncMessage = 0;
