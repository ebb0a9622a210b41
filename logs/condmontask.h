// The condition monitor's storing task: writes what the capture block NV_MEM_LOG captured into
// the non-volatile value log (data/nvlog.h), and restores the block's values from it when the
// block starts (installed by the log layer).
#pragma once
#include <cstdint>

#include "blocks/nvmemlog.h"

inline constexpr std::int32_t kCondMonPollMs = 250;

void COND_MON_NV_MEM_LOG_4146(std::intptr_t);
// One poll of the running task: a pending capture written; 1 when a write took place and
// succeeded, -1 when it failed (ALM set, nothing left pending), 0 with nothing to write.
[[nodiscard]] std::int32_t StoreCondMonCapture();
// The restore that NV_MEM_LOG's start calls: each output from its slot, the count from the log's
// save count; 0.0 and 0 for a missing log or slot.
void RestoreCondMonValues(const NvMemLogWords& words);
// For the stop, once it has deleted the task: a save the deletion cut short gives back its .tmp
// (closed and deleted, the log in place stays) and whatever else it held, and _SYS_INFO_EE_BUSY,
// which the next start does not clear, goes to 0 when the task held it, so that it does not hold
// the tunables' saves off.
void ReleaseCondMonSave();
