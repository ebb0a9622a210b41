#include "logs/condmontask.h"

#include "blocks/blockvalues.h"
#include "data/nvlog.h"
#include "executive/appmain.h"
#include "executive/masterclock.h"
#include "platform/qmosproc.h"

namespace {

constexpr std::int32_t kIdleMs = 100;

}  // namespace

void RestoreCondMonValues(const NvMemLogWords& words) {
  for (std::int32_t k = 0; k < words.slots; ++k) *words.out[k] = EEget(k);
  *words.count = realToInt(EEget(-1));
}

// Only the last store commits, so a save writes the file once. A failed write keeps the request
// standing for the next poll, counts nothing and raises ALM until a write succeeds: a save that
// never reached the disk must not pass for one.
std::int32_t StoreCondMonCapture() {
  const NvMemLogWords* w = BoundNvMemLog();
  if (w == nullptr || *w->writeRequest != 1) return 0;
  _SYS_INFO_EE_BUSY = 1;
  const std::int32_t last = w->slots - 1;
  for (std::int32_t k = 0; k < last; ++k) EElog(k, 0, *w->captured[k]);
  const std::int32_t result = EElog(last, 1, *w->captured[last]);
  *w->writeResult = result;
  if (result != 1) {
    *w->alm = 1;
    return -1;
  }
  *w->count = *w->count + 1;
  *w->alm = 0;
  *w->writeRequest = 0;
  return 1;
}

void COND_MON_NV_MEM_LOG_4146(std::intptr_t) {
  if (app_inited != 0) QMOS_WaitSemaphore(app_inited, -1);
  QMOS_SleepSeconds(1);
  for (;;) {
    while (ApplicationRunning == 0) QMOS_SleepMillisec(kIdleMs);
    StoreCondMonCapture();
    QMOS_SleepMillisec(kCondMonPollMs);
    _SYS_INFO_EE_BUSY = 0;
  }
}
