#include "executive/layertasks.h"

#include "executive/appmain.h"

std::int32_t StartLayerTasks(std::span<const LayerTask> tasks) {
  std::int32_t result = 0;
  for (const LayerTask& t : tasks) {
    *t.id = QMOS_CreateProcess(t.entry, t.stackBytes, t.priority, t.name, 0);
    if (*t.id == 0) {
      result = -1;
      continue;
    }
    QMOS_ResumeProcess(*t.id);
  }
  return result;
}

std::int32_t StopLayerTasks(std::span<const LayerTask> tasks) {
  for (const LayerTask& t : tasks) {
    if (*t.id > 0) QMOS_KillProcess(*t.id);
    *t.id = 0;
  }
  return 0;
}

void RestAsStandIn(bool waitForStart) {
  if (waitForStart && app_inited != 0) QMOS_WaitSemaphore(app_inited, -1);
  for (;;) QMOS_SuspendProcess(QMOS_GetCurrentProcessid());
}
