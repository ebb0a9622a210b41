#include "modbus/modbuslayer.h"

#include "executive/layerhooks.h"
#include "executive/layertasks.h"
#include "modbus/MODBUS.h"
#include "modbus/MODMSTR.h"
#include "modbus/scan_tcp.h"
#include "modbus/masterlinkblock.h"
#include "modbus/slavemapblock.h"
#include "platform/qmosproc.h"

vx::TASK_ID _scan_tcpPid = 0;

namespace {

const LayerTask kScanTask[] = {{scan_tcp, 8192, 40, "scan_tcp", &_scan_tcpPid}};

void forgetInstances() {
  for (int i = 0; i < kModbusInstanceLimit; ++i) {
    _modSPid[i] = -1;
    _modMPid[i] = -1;
  }
}

// The slave ports and master links create their tasks from their blocks' start hooks; the ids
// left by a previous run must not be taken for theirs.
std::int32_t startModbus() {
  forgetInstances();
  return StartLayerTasks(kScanTask);
}

std::int32_t stopModbus() {
  StopLayerTasks(kScanTask);
  for (int i = 0; i < kModbusInstanceLimit; ++i) {
    if (_modSPid[i] > 0) QMOS_KillProcess(_modSPid[i]);
    if (_modMPid[i] > 0) QMOS_KillProcess(_modMPid[i]);
  }
  forgetInstances();
  return 0;
}

}  // namespace

bool InstallModbusLayer() {
  RegisterSlaveMapBlock();
  RegisterMasterLinkBlocks();
  const LayerHookEntry hooks[] = {{LayerStage::StartComms, startModbus}, {LayerStage::StopComms, stopModbus}};
  return InstallLayerHooks(hooks);
}
