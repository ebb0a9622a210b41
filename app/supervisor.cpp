#include "app/supervisor.h"

#include "executive/layerhooks.h"
#include "executive/layertasks.h"

vx::TASK_ID __MASTER_CHASS_TARN_12550pid = 0;

namespace {

// Waits for the start barrier, then has nothing to supervise.
void _MASTER_CHASS_TARN_12550(std::intptr_t) { RestAsStandIn(true); }

const LayerTask kFreeRunTasks[] = {
    {_MASTER_CHASS_TARN_12550, 8192, 39, "__MASTER_CHASS_TARN_12550", &__MASTER_CHASS_TARN_12550pid}};

std::int32_t startFreeRun() { return StartLayerTasks(kFreeRunTasks); }
std::int32_t stopFreeRun() { return StopLayerTasks(kFreeRunTasks); }

const LayerHookEntry kHooks[] = {{LayerStage::FreeRun, startFreeRun}, {LayerStage::StopFreeRun, stopFreeRun}};

}  // namespace

bool InstallSupervisorTasks() { return InstallLayerHooks(kHooks); }
