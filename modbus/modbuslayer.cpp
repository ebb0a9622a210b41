#include "modbus/modbuslayer.h"

#include <cstdio>

#include "data/varlookup.h"
#include "executive/layerhooks.h"
#include "executive/layertasks.h"
#include "modbus/MODBUS.h"
#include "modbus/MODMSTR.h"
#include "modbus/scan_tcp.h"
#include "modbus/masterlinkblock.h"
#include "modbus/slavemapblock.h"
#include "platform/qmiodev.h"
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

// The port blocks whose status words the device drivers write, by device number.
struct PortBlock {
  std::int32_t device;
  const char* block;
};
constexpr PortBlock kPortBlocks[] = {
    {1, "CNFG_SIO.COMM1_PORT"},  {2, "CNFG_ETHER.NETADDR_1"}, {4, "CNFG_ETHER.PORT_5001"},
    {5, "CNFG_ETHER.NETADDR_2"}, {6, "CNFG_ETHER.PORT_5002"}, {7, "SIM.PORT5005_TO_SIM"},
    {8, "IFACE_PXLR2.TCP_P"},    {9, "IFACE_TVRX.TCP_P"},
};

std::int32_t* wordOf(const char* block, const char* field, char type) {
  char name[80];
  std::snprintf(name, sizeof name, "%s.%s", block, field);
  void* address = nullptr;
  char found = type;
  return get_dbug_address(name, &found, 0, &address, nullptr) == kLookupFound ? static_cast<std::int32_t*>(address)
                                                                              : nullptr;
}

void unbindPortStatus() {
  for (const PortBlock& p : kPortBlocks) QMIO_devBindStatus(p.device, nullptr, nullptr);
}

// The slave ports and master links create their tasks from their blocks' start hooks, which come
// after this: the ids left by a previous run must not be taken for theirs.
std::int32_t forgetTasks() {
  forgetInstances();
  return 0;
}

std::int32_t startModbus() {
  BindPortStatusWords();
  return StartLayerTasks(kScanTask);
}

std::int32_t stopModbus() {
  StopLayerTasks(kScanTask);
  for (int i = 0; i < kModbusInstanceLimit; ++i) {
    if (_modSPid[i] > 0) QMOS_KillProcess(_modSPid[i]);
    if (_modMPid[i] > 0) QMOS_KillProcess(_modMPid[i]);
  }
  forgetInstances();
  unbindPortStatus();
  return 0;
}

}  // namespace

// The devices were initialised before the application's words existed: a TCP device of a port
// starts without a connection, which is what the TCP server waits for before it hands one over.
void BindPortStatusWords() {
  for (const PortBlock& p : kPortBlocks) {
    std::int32_t* status = wordOf(p.block, "P_STATUS", 'I');
    QMIO_devBindStatus(p.device, status, wordOf(p.block, "FAULT", 'B'));
    if (status != nullptr && devtab[p.device].kind == kDevTcp) *status = kPortNoConnection;
  }
}

bool InstallModbusLayer() {
  RegisterSlaveMapBlock();
  RegisterMasterLinkBlocks();
  const LayerHookEntry hooks[] = {{LayerStage::BindWords, forgetTasks},
                                  {LayerStage::StartComms, startModbus}, {LayerStage::StopComms, stopModbus}};
  return InstallLayerHooks(hooks);
}
