#include "executive/eesave.h"

#include "data/eefile.h"
#include "executive/appinit.h"
#include "executive/appmain.h"
#include "executive/masterclock.h"
#include "platform/qmosproc.h"

namespace {
constexpr std::uint32_t kSettleMs = 200;
}  // namespace

void init_eeram() {
  eeLoadAtStart();
  set_service_pwds();
}

// The lock is deleted only at the stop, after it has taken the lock itself: a wait without limit
// ends with the lock, and giving it back is not refused.
void update_ee() {
  if (update_ee_Mutex != 0) static_cast<void>(QMOS_WaitSemaphore(update_ee_Mutex, -1));
  _SYS_INFO_EE_BUSY = 1;
  eeSavePass();
  QMOS_SleepMillisec(kSettleMs);
  _SYS_INFO_EE_BUSY = 0;
  if (update_ee_Mutex != 0) static_cast<void>(QMOS_SignalSemaphore(update_ee_Mutex));
}
