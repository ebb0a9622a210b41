/*
 * Ties the service protocol to the executive's stages: communication start brings it up, a refused
 * start, a stop or a lost master closes it, and a control restart is passed on. The hooks return 0
 * whatever the protocol reports.
 */
#include "service/servicelayer.h"

#include "executive/blockstart.h"
#include "executive/layerhooks.h"
#include "service/Quenport.h"
#include "service/QuenportSupport.h"
#include "service/quenportblock.h"

namespace {

// The protocol's own failures are its events; they never fail the start.
std::int32_t startService() {
  ChangeTokenHandle = ServiceHandleOf("IFACE_MODE.QUENPORT.LOCK_WRITE");
  static_cast<void>(InitializeQuenport(1, 0, 1, 7, 11));
  return 0;
}

std::int32_t restartControl() {
  RestartControl();
  return 0;
}

std::int32_t closeService() {
  // Three stages share this hook, so it may run when the protocol is not up.
  if (IsQuenportRunning() == 1) static_cast<void>(QuenportClose());  // the stop goes on
  return 0;
}

}  // namespace

bool InstallServiceLayer() {
  RegisterQuenportBlock();
  const LayerHookEntry hooks[] = {
      {LayerStage::StartComms, startService}, {LayerStage::StartRefused, closeService},
      {LayerStage::StopComms, closeService},  {LayerStage::MasterLost, closeService},
      {LayerStage::ControlRestart, restartControl},
  };
  return InstallLayerHooks(hooks);
}
