#include "executive/blockstart.h"

#include <cstdio>
#include <cstring>

#include "data/appcode.h"
#include "data/apphooks.h"
#include "data/varlookup.h"
#include "data/vartables.h"
#include "executive/appinit.h"
#include "executive/appmain.h"
#include "executive/appreports.h"
#include "executive/layerhooks.h"
#include "executive/masterclock.h"
#include "executive/runwords.h"
#include "executive/taskstats.h"
#include "executive/rategroups.h"
#include "executive/ttytask.h"
#include "image/board.h"
#include "image/kernel.h"
#include "platform/qmosproc.h"

std::uint32_t has_expansion = 0, conf_enable = 0, ServPort0Sel = 0, debug_tunable_enable = 0, using_data_log = 0,
              using_quick_serv = 0, using_quick_conf = 0, ll_expected = 0, FieldBusUsed = 0, HasEgdBlock = 0,
              _UseKeyPad = 0, num_of_act_corrs = 0, TotalNumEGDConsumers = 0, TotalNumEGDProducers = 0;
std::int16_t _FIRST_SERV_HDR_INDEX = 0, _FIRST_CONF_HDR_INDEX = 0;


namespace {

const char* const kGroupTaskNames[kRateGroups] = {"_R10", "_R20", "_R40", "_R80", "_R160"};

// Blocks left without their start state or records must never run a frame: the rate-group tasks
// are held after the barrier.
bool failed = false;
// False while a folder's memory for this start is missing (block start-up then stops short).
bool memoryTaken = false;
void markFailed() {
  failed = true;
  RgFramesHeld = 1;
  ApplicationInitedOK = -1;
}

struct PortNumber {
  const char* name;
  std::int32_t value;
};
// Device numbers and presence words of the port blocks, set before the serial settings are
// applied, and those set after.
const PortNumber kPortsBeforeSerial[] = {
    {"CNFG_ETHER.NETADDR_1.TCP_P", 2},   {"CNFG_ETHER.NETADDR_2.TCP_P", 5},    {"CNFG_ETHER.PORT_5001.UDP_P", 4},
    {"CNFG_ETHER.PORT_5001.P_STATUS", 1}, {"CNFG_ETHER.PORT_5002.UDP_P", 6},   {"CNFG_ETHER.PORT_5002.P_STATUS", 1},
    {"CNFG_SIO.COMM1_PORT.SIO_PORT", 1}, {"CNFG_SIO.COMM1_PORT.P_STATUS", 1}};
const PortNumber kPortsAfterSerial[] = {{"IFACE_PXLR2.TCP_P.TCP_P", 8},
                                        {"IFACE_TVRX.TCP_P.TCP_P", 9},
                                        {"SIM.PORT5005_TO_SIM.UDP_P", 7},
                                        {"SIM.PORT5005_TO_SIM.P_STATUS", 1}};

// A port block the application lacks is left out.
template <std::size_t N>
void numberPorts(const PortNumber (&ports)[N]) {
  for (const PortNumber& port : ports) {
    char type = 0;
    void* address = nullptr;
    if (get_dbug_address(port.name, &type, 0, &address, nullptr) != kLookupFound) continue;
    if (type == 'A')
      *static_cast<float*>(address) = static_cast<float>(port.value);
    else if (type == 'I' || type == 'B' || type == 'U')
      *static_cast<std::int32_t*>(address) = port.value;
  }
}

// A device block whose type has no code would run as nothing: the application must not run.
void reportBlocksWithoutCode() {
  while (const char* type = _app_unregistered_device_type()) {
    char line[120];
    std::snprintf(line, sizeof line, "FATAL ERROR: no code registered for block type %s", type);
    SendAppEvent(6, line);
    markFailed();
  }
}

// What each group section starts beside its blocks' start states.
void startGroupTasks(int group) {
  switch (group) {
    case 0:
      if (RunLayerHooks(LayerStage::StartTasks) != 0) markFailed();
      TaskCounter_R10Z = TaskCounter_R10;
      break;
    case 1:
      TaskCounter_R20Z = TaskCounter_R20;
      break;
    case 2:
      TaskCounter_R40Z = TaskCounter_R40;
      break;
    case 3:
      TaskCounter_R80Z = TaskCounter_R80;
      break;
    default:
      TaskCounter_R160Z = TaskCounter_R160;
      break;
  }
}

}  // namespace

std::uint32_t ServiceHandleOf(const char* fullName) {
  constexpr std::uint32_t kBooleanType = 0x01u << 24;
  constexpr std::uint32_t kServiceTable = 0xFu << 20;
  for (std::int32_t i = 0; i < numHmiData; ++i) {
    if (HmiDataName[i] != nullptr && std::strcmp(HmiDataName[i], fullName) == 0)
      return kBooleanType | kServiceTable | static_cast<std::uint32_t>(i);
  }
  return 0;
}

void RTinit_blks() {
  CreateAllRgTasks();
  for (const char* name : kGroupTaskNames) {
    if (vx::taskNameToId(name) == vx::ERROR) markFailed();
  }
  if (InitTaskTimes(kTaskTimeSlots, _CPUAffinity) == 0) markFailed();
  _app_wire_pid_records(0);

  memoryTaken = RunLayerHooks(LayerStage::AllocateMemory) == 0;
  if (!memoryTaken) {
    markFailed();
    return;
  }

  _app_wire_pid_records(1);
}

void NumberPortBlocks() {
  numberPorts(kPortsBeforeSerial);
  numberPorts(kPortsAfterSerial);
}

std::int32_t init_blks() {
  failed = false;
  RgFramesHeld = 0;
  RTinit_blks();
  // Without the folders' memory the late PID records are not wired: no block gets a start state
  // and no block task is created, so nothing can use them.
  if (!memoryTaken) return -1;

  has_expansion = 0;
  AllRgExecuted = 0;
  AllRgExecutedwMMM = 0;
  conf_enable = 1;
  ServPort0Sel = 1;
  debug_tunable_enable = 1;
  using_quick_serv = 0;
  using_quick_conf = 0;

  for (int group = 0; group < kRateGroups; ++group) {
    _app_start_blocks(group);
    reportBlocksWithoutCode();
    startGroupTasks(group);
  }

  numberPorts(kPortsBeforeSerial);
  sio_control(1);
  numberPorts(kPortsAfterSerial);
  _FIRST_SERV_HDR_INDEX = -1;
  _FIRST_CONF_HDR_INDEX = -1;
  _load_conf_values();

  ll_expected = 0;
  FieldBusUsed = 0;
  HasEgdBlock = 0;
  _UseKeyPad = 0;
  num_of_act_corrs = 0;
  TotalNumEGDConsumers = 0;
  TotalNumEGDProducers = 0;
  if (RunLayerHooks(LayerStage::StartComms) != 0) markFailed();
  return failed ? -1 : 0;
}
