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
    // A task that is already running needs no resume.
    static_cast<void>(QMOS_ResumeProcess(*t.id));
  }
  return result;
}

// A task that has already ended needs no kill; the stop goes on.
std::int32_t StopLayerTasks(std::span<const LayerTask> tasks) {
  for (const LayerTask& t : tasks) {
    if (*t.id > 0) static_cast<void>(QMOS_KillProcess(*t.id));
    *t.id = 0;
  }
  return 0;
}

// The start releases every waiter at once and takes nothing back: the task goes on however the wait
// ends.
void RestAsStandIn(bool waitForStart) {
  if (waitForStart && app_inited != 0) static_cast<void>(QMOS_WaitSemaphore(app_inited, -1));
  for (;;) suspendSelf();
}
