#include "app/supervisor.h"

#include "drivers/enetipsblock.h"
#include "executive/appmain.h"
#include "executive/layerhooks.h"
#include "executive/layertasks.h"

vx::TASK_ID __MASTER_CHASS_TARN_12550pid = 0;

namespace {

constexpr std::uint32_t kSettleSeconds = 3, kLoopMs = 5;

// The chassis supervisor: once the application has started and settled, it reads the network
// settings back, then serves the settings requests of the 80 ms group on every loop.
// The start releases every waiter at once and takes nothing back: the task goes on however the
// wait ends.
void _MASTER_CHASS_TARN_12550(std::intptr_t) {
  if (app_inited != 0) static_cast<void>(QMOS_WaitSemaphore(app_inited, -1));
  QMOS_SleepSeconds(kSettleSeconds);
  CNFG_ENET1_ENET_IPS_3217_FreeRunTaskInit();
  QMOS_SleepMillisec(kLoopMs);
  for (;;) {
    CNFG_ENET1_ENET_IPS_3217_FreeRunTask();
    QMOS_SleepMillisec(kLoopMs);
  }
}

const LayerTask kFreeRunTasks[] = {
    {_MASTER_CHASS_TARN_12550, 8192, 39, "__MASTER_CHASS_TARN_12550", &__MASTER_CHASS_TARN_12550pid}};

std::int32_t startFreeRun() { return StartLayerTasks(kFreeRunTasks); }
std::int32_t stopFreeRun() { return StopLayerTasks(kFreeRunTasks); }

const LayerHookEntry kHooks[] = {{LayerStage::FreeRun, startFreeRun}, {LayerStage::StopFreeRun, stopFreeRun}};

}  // namespace

bool InstallSupervisorTasks() { return InstallLayerHooks(kHooks); }
