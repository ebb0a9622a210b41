#include "modbus/modbuslayer.h"

#include <iterator>

#include "executive/startbindings.h"
#include "executive/layerhooks.h"
#include "executive/layertasks.h"
#include "executive/redundancylink.h"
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
// The devices of the port blocks, in the order of the table below.
constexpr std::int32_t kPortDevices[] = {1, 2, 4, 5, 6, 7, 8, 9};
constexpr int kPortBlocks = static_cast<int>(std::size(kPortDevices));
// A port block's status and fault words; null where the application has no such block.
std::int32_t* portStatus[kPortBlocks] = {};
std::int32_t* portFault[kPortBlocks] = {};

constexpr WordLookup kFull = WordLookup::FullName;
constexpr WordNeed kRequired = WordNeed::Required;

const WordBinding kPortStatusBindings[] = {
    {"CNFG_SIO.COMM1_PORT.P_STATUS", kTypeInt, kFull, SlotOf(portStatus[0]), kRequired},
    {"CNFG_SIO.COMM1_PORT.FAULT", kTypeBool, kFull, SlotOf(portFault[0]), kRequired},
    {"CNFG_ETHER.NETADDR_1.P_STATUS", kTypeInt, kFull, SlotOf(portStatus[1]), kRequired},
    {"CNFG_ETHER.NETADDR_1.FAULT", kTypeBool, kFull, SlotOf(portFault[1]), kRequired},
    {"CNFG_ETHER.PORT_5001.P_STATUS", kTypeInt, kFull, SlotOf(portStatus[2]), kRequired},
    {"CNFG_ETHER.PORT_5001.FAULT", kTypeBool, kFull, SlotOf(portFault[2]), kRequired},
    {"CNFG_ETHER.NETADDR_2.P_STATUS", kTypeInt, kFull, SlotOf(portStatus[3]), kRequired},
    {"CNFG_ETHER.NETADDR_2.FAULT", kTypeBool, kFull, SlotOf(portFault[3]), kRequired},
    {"CNFG_ETHER.PORT_5002.P_STATUS", kTypeInt, kFull, SlotOf(portStatus[4]), kRequired},
    {"CNFG_ETHER.PORT_5002.FAULT", kTypeBool, kFull, SlotOf(portFault[4]), kRequired},
    {"SIM.PORT5005_TO_SIM.P_STATUS", kTypeInt, kFull, SlotOf(portStatus[5]), kRequired},
    {"SIM.PORT5005_TO_SIM.FAULT", kTypeBool, kFull, SlotOf(portFault[5]), kRequired},
    {"IFACE_PXLR2.TCP_P.P_STATUS", kTypeInt, kFull, SlotOf(portStatus[6]), kRequired},
    {"IFACE_PXLR2.TCP_P.FAULT", kTypeBool, kFull, SlotOf(portFault[6]), kRequired},
    {"IFACE_TVRX.TCP_P.P_STATUS", kTypeInt, kFull, SlotOf(portStatus[7]), kRequired},
    {"IFACE_TVRX.TCP_P.FAULT", kTypeBool, kFull, SlotOf(portFault[7]), kRequired},
};

// Every port device is in the table, so binding its status words is not refused.
void unbindPortStatus() {
  for (std::int32_t device : kPortDevices) static_cast<void>(QMIO_devBindStatus(device, nullptr, nullptr));
}

// The slave ports and master links create their tasks from their blocks' start hooks, which come
// after this: the ids left by a previous run must not be taken for theirs.
std::int32_t forgetTasks() {
  forgetInstances();
  return 0;
}

std::int32_t startModbus() {
  const std::int32_t words = BindPortStatusWords();
  const std::int32_t tasks = StartLayerTasks(kScanTask);
  return words != 0 || tasks != 0 ? -1 : 0;
}

std::int32_t stopModbus() {
  StopLayerTasks(kScanTask);
  // A task that has already ended needs no kill.
  for (int i = 0; i < kModbusInstanceLimit; ++i) {
    if (_modSPid[i] > 0) static_cast<void>(QMOS_KillProcess(_modSPid[i]));
    if (_modMPid[i] > 0) static_cast<void>(QMOS_KillProcess(_modMPid[i]));
  }
  forgetInstances();
  unbindPortStatus();
  return 0;
}

}  // namespace

const WordTable kPortStatusWords = {"modbus", kPortStatusBindings};

// The devices were initialised before the application's words existed: a TCP device of a port
// starts without a connection, which is what the TCP server waits for before it hands one over.
std::int32_t BindPortStatusWords() {
  for (int i = 0; i < kPortBlocks; ++i) portStatus[i] = portFault[i] = nullptr;
  const std::int32_t bound = BindWordsForStart(kPortStatusWords);
  for (int i = 0; i < kPortBlocks; ++i) {
    const std::int32_t device = kPortDevices[i];
    // Every port device is in the table, so binding its status words is not refused.
    static_cast<void>(QMIO_devBindStatus(device, portStatus[i], portFault[i]));
    if (portStatus[i] != nullptr && devtab[device].kind == kDevTcp) *portStatus[i] = kPortNoConnection;
  }
  return bound;
}

bool InstallModbusLayer() {
  // A poll count mirrored from the system controller advances the backup's own counters.
  RedundancyPollCounters = ModbusLooper;
  RegisterSlaveMapBlock();
  RegisterMasterLinkBlocks();
  const LayerHookEntry hooks[] = {{LayerStage::BindWords, forgetTasks},
                                  {LayerStage::StartComms, startModbus}, {LayerStage::StopComms, stopModbus}};
  return InstallLayerHooks(hooks);
}
