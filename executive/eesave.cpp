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

void update_ee() {
  if (update_ee_Mutex != 0) QMOS_WaitSemaphore(update_ee_Mutex, -1);
  _SYS_INFO_EE_BUSY = 1;
  eeSavePass();
  QMOS_SleepMillisec(kSettleMs);
  _SYS_INFO_EE_BUSY = 0;
  if (update_ee_Mutex != 0) QMOS_SignalSemaphore(update_ee_Mutex);
}
