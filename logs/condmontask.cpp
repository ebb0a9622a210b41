#include "logs/condmontask.h"

#include <cstdint>
#include <limits>

#include "blocks/blockvalues.h"
#include "data/nvlog.h"
#include "executive/appmain.h"
#include "executive/masterclock.h"
#include "image/kernel.h"
#include "platform/qmosproc.h"

namespace {

constexpr std::int32_t kIdleMs = 100;

bool holdsEeBusy = false;  // _SYS_INFO_EE_BUSY is 1 from a write of this task's

}  // namespace

void RestoreCondMonValues(const NvMemLogWords& words) {
  ForgetNvLogHold();
  for (std::int32_t k = 0; k < words.slots; ++k) *words.out[k] = EEget(k);
  *words.count = realToInt(EEget(-1));
}

// Only the last store commits, so a save writes the file once. A failed write is not retried: the
// request stays cleared and the next trigger writes afresh, since a retry every poll would raise
// an event each time and hold _SYS_INFO_EE_BUSY at 1, which keeps the tunables from being saved
// for as long as the disk is out. ALM stands from a failed write until a write succeeds, so a save
// that never reached the disk does not pass for one. Every write is counted, also one that fails;
// the log's own count leaves out only a save that could not even create its file. The values are
// taken and the request cleared in one step, so a capture the block makes during the write stands
// as the next one to write.
std::int32_t StoreCondMonCapture() {
  const NvMemLogWords* w = BoundNvMemLog();
  if (w == nullptr) return 0;
  float values[nvmemlog::kSlots];
  int key = vx::intLock();
  if (*w->writeRequest != 1) {
    vx::intUnlock(key);
    return 0;
  }
  for (std::int32_t k = 0; k < w->slots; ++k) values[k] = *w->captured[k];
  *w->writeRequest = 0;
  vx::intUnlock(key);

  // Recorded first, so that a stop landing between the two still clears the word.
  holdsEeBusy = true;
  _SYS_INFO_EE_BUSY = 1;
  const std::int32_t last = w->slots - 1;
  // Only storing: the one save, with the last slot, gives the result.
  for (std::int32_t k = 0; k < last; ++k) static_cast<void>(EElog(k, 0, values[k]));
  const std::int32_t result = EElog(last, 1, values[last]);

  key = vx::intLock();
  *w->writeResult = result;
  if (*w->count < std::numeric_limits<std::int32_t>::max()) *w->count = *w->count + 1;
  *w->alm = result == 1 ? 0 : 1;
  vx::intUnlock(key);
  return result == 1 ? 1 : -1;
}

void COND_MON_NV_MEM_LOG_4146(std::intptr_t) {
  // The start releases every waiter at once and takes nothing back: the task goes on however the
  // wait ends.
  if (app_inited != 0) static_cast<void>(QMOS_WaitSemaphore(app_inited, -1));
  QMOS_SleepSeconds(1);
  for (;;) {
    while (ApplicationRunning == 0) QMOS_SleepMillisec(kIdleMs);
    static_cast<void>(StoreCondMonCapture());  // a failed write shows in ALM; the next trigger writes again
    QMOS_SleepMillisec(kCondMonPollMs);
    _SYS_INFO_EE_BUSY = 0;
    holdsEeBusy = false;
  }
}

void ReleaseCondMonSave() {
  AbandonCutNvLogSave();
  if (holdsEeBusy) _SYS_INFO_EE_BUSY = 0;
  holdsEeBusy = false;
}
