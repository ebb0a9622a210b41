#include "modbus/MODBUS.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "executive/appmain.h"
#include "modbus/ModbusSupport.h"
#include "modbus/devcontrol.h"
#include "modbus/ModbusTransport.h"
#include "modbus/slaverequest.h"
#include "platform/qmiodev.h"
#include "platform/qmosproc.h"

vx::TASK_ID _modSPid[kModbusInstanceLimit];

namespace {

constexpr int kStackBytes = 4096;
constexpr int kPriority = 39;
constexpr std::uint32_t kIdleMs = 100;
constexpr std::uint32_t kSettleMs = 2000;
constexpr std::uint32_t kFaultPauseMs = 200;
constexpr std::uint32_t kAfterErrorMs = 100;
constexpr std::uint32_t kOtherSlotMs = 1000;
constexpr std::uint32_t kRtuSwitchMs = 500;
constexpr int kForeignFramesAllowed = 9;


struct Transport {
  ModReadFn read;
  ModWriteFn write;
  std::int32_t bitLimit, regLimit;
};

struct PortState {
  std::int32_t device = -1;
  std::int32_t mode = 0;
  float timeout = 0.0f;
  Transport transport{nullptr, nullptr, 0, 0};
  int foreignFrames = 0;
  bool heldFrame = false;  // whether a receive has yet put a frame into the buffer
  bool closed = false;
  ModRedundancyState redundancy;
  ModbusFrameBuffer buffer{};
};

std::int32_t timeoutMs(float seconds) {
  // Outside input: a value that cannot be a time-out in ms waits without limit rather than wrap.
  // The product is taken in single precision, as the master link takes it, so that a time-out
  // such as 0.7 s is 700 ms on both sides and not 699.
  const float ms = seconds * 1000.0f;
  if (!(ms >= 0.0f) || static_cast<double>(ms) > 2147483647.0) return 0;
  return static_cast<std::int32_t>(ms);
}


Transport transportFor(std::int32_t device, std::int32_t mode, float tcpTimeout) {
  const char kind = devtab[device].kind;
  if (kind == kDevTcp) {
    modControl(device, kCtlTimeout, timeoutMs(tcpTimeout));
    return {tcp_server_modread, tcp_server_modwrite, 1888, 118};
  }
  if ((kind & 0x40) != 0) {
    modControl(device, kCtlTimeout, 0);
    return {udp_modread, udp_modwrite, 1888, 118};
  }
  Transport t{};
  if (mode == 1) {
    modControl(device, kCtlDataBits, 1);
    modControl(device, kCtlFlush, 0);
    modControl(device, kCtlProtocol, 1);
    t = {asc_modread, asc_modwrite, 944, 59};
  } else {
    modControl(device, kCtlDataBits, 2);
    modControl(device, kCtlFlush, 0);
    QMOS_SleepMillisec(kRtuSwitchMs);
    modControl(device, kCtlProtocol, 2);
    t = {rtu_modread, rtu_modwrite, 1888, 118};
  }
  modControl(device, kCtlTimeout, 0);
  return t;
}

// A change of the port, mode or TCP time-out variable takes effect before the next receive.
void applyConfiguration(const ModbusSlaveConfig& c, PortState& s) {
  std::int32_t port = *c.port;
  std::int32_t device = (port < 0 || port >= ndevs) ? 0 : port;
  if (device != s.device && s.device >= 0) {
    modControl(s.device, kCtlProtocol, 1);
    MOD_ShutdownTCPSocket(s.device, 0);
  }
  std::int32_t mode = *c.mode;
  if (mode != 1 && mode != 2) mode = 1;
  float timeout = c.tcpTimeout != nullptr ? *c.tcpTimeout : 0.0f;
  if (device == s.device && mode == s.mode && timeout == s.timeout) return;
  s.device = device;
  s.mode = mode;
  s.timeout = timeout;
  s.transport = transportFor(device, mode, timeout);
  // The serial driver keeps only frames that begin with the slave address it was given; without
  // it before the first receive, an RTU port would wait for ever on its first request.
  modControl(device, kCtlSlaveAddress, *c.address);
}

// Counts the run of frames for other addresses; true when the run has grown past what a client
// may send before its connection goes.
bool foreignRunTooLong(const ModbusSlaveConfig& c, PortState& s) {
  if (s.buffer.frame[0] == static_cast<std::uint8_t>(*c.address)) {
    s.foreignFrames = 0;
    return false;
  }
  // Past the limit the run needs no counting: a line that never polls this unit would wrap it.
  if (s.foreignFrames <= kForeignFramesAllowed) ++s.foreignFrames;
  return s.foreignFrames > kForeignFramesAllowed;
}

// A failed receive: counted and reported, except a device that is not open. The buffer still
// holds the last frame received, which takes its place in the run of foreign frames; a buffer
// that has never held a frame has no address to count.
void noteFailure(const ModbusSlaveConfig& c, PortState& s) {
  const std::uint32_t status = s.buffer.status;
  if (status == kModTimeout || status == kModNotOpen) s.closed = true;
  if (status != kModNotOpen) set_error_exception(c.errorCount, c.errorCode, static_cast<std::int32_t>(status), c.instance);
  const bool tooLong = s.heldFrame && foreignRunTooLong(c, s);
  // Closed before the pause: a connection handed over meanwhile is a new client's.
  if (status == kModTimeout || tooLong) MOD_ShutdownTCPSocket(s.device, 0);
  QMOS_SleepMillisec(kAfterErrorMs);
}

ModSlaveTables tablesOf(const ModbusSlaveConfig& c, const PortState& s) {
  return {c.coils,         c.discretes,          c.inputRegs,          c.holdingRegs,
          c.coilWriteEnable, c.regWriteEnable, c.instance,          s.transport.bitLimit,
          s.transport.regLimit, s.redundancy.force};
}

}  // namespace

void do_modbus(std::intptr_t block) {
  auto* given = reinterpret_cast<ModbusSlaveConfig*>(block);
  const ModbusSlaveConfig c = *given;
  const std::int32_t servedIndex = Fetch_tCntIValAddress(c.servedCount);
  QMOS_FreeMem(given, sizeof *given);
  // The start releases every waiter at once and takes nothing back: the task goes on however the
  // wait ends.
  static_cast<void>(QMOS_WaitSemaphore(app_inited, -1));
  ModTaskEnable();
  QMOS_SleepMillisec(kSettleMs);
  *c.errorCode = 0;

  PortState s;
  bool atOnce = false;  // after a frame that is not answered: straight to the next receive
  for (;;) {
    if (!atOnce) {
      while (ApplicationRunning == 0) QMOS_SleepMillisec(kIdleMs);
      CheckRedundantCpusModbusSlave(&s.redundancy.lastBackup, &s.redundancy.force, &s.redundancy.countdown, 1);
    }
    atOnce = false;
    if (s.closed) {
      if (modDeviceFault(s.device)) {
        applyConfiguration(c, s);
        QMOS_SleepMillisec(kFaultPauseMs);
        noteFailure(c, s);
        atOnce = true;
        continue;
      }
      s.closed = false;
      s.device = -1;
    }
    applyConfiguration(c, s);
    ModbusFrameBuffer& b = s.buffer;
    s.transport.read(s.device, &b);
    if (b.status == kModOtherSlot) {
      QMOS_SleepMillisec(kOtherSlotMs);
      continue;
    }
    modControl(s.device, kCtlSlaveAddress, *c.address);
    if (b.status != kModOk) {
      noteFailure(c, s);
      atOnce = true;
      continue;
    }
    s.heldFrame = true;
    if (foreignRunTooLong(c, s)) MOD_ShutdownTCPSocket(s.device, 0);
    if (s.foreignFrames != 0) {
      atOnce = true;
      continue;
    }
    if (MOD_SendSysMessage_S_T_CMD(servedIndex) == 1) std::atomic_ref<std::int32_t>(*c.servedCount).fetch_add(1);
    std::int32_t code = mod_serveRequest(tablesOf(c, s), &b);
    if (code == kModDrop) {
      set_error_exception(c.errorCount, c.errorCode, kModTooShort, c.instance);
    } else if (code != 0) {
      set_error_exception(c.errorCount, c.errorCode, code, c.instance);
      moderror(s.device, &b, code, s.transport.write);
    } else {
      s.transport.write(s.device, &b);
    }
  }
}

vx::TASK_ID modbus(std::int32_t* port, std::int32_t* address, std::int32_t* mode, const void* modbusRead,
                   void* coils, std::int32_t coilFirst, std::int32_t coilCount, void* discretes,
                   std::int32_t discreteFirst, std::int32_t discreteCount, void* inputRegs, std::int32_t inputFirst,
                   std::int32_t inputCount, void* holdingRegs, std::int32_t holdingFirst, std::int32_t holdingCount,
                   std::int32_t* errorCount, std::int32_t* servedCount, std::int32_t* errorCode, std::int32_t instance,
                   std::int32_t zero, float* tcpTimeout, BoolWord* coilWriteEnable, BoolWord* regWriteEnable) {
  if (instance < 0 || instance >= kModbusInstanceLimit) {
    char text[64];
    std::snprintf(text, sizeof text, "Modbus Slave exceeded %d port instances", kModbusInstanceLimit);
    QMIO_SendAppSysError(text);
    return 0;
  }
  auto* block = static_cast<ModbusSlaveConfig*>(QMOS_GetMem(sizeof(ModbusSlaveConfig)));
  if (block == nullptr) {
    QMIO_SendAppSysError("Modbus Slave could not allocate memory");
    return 0;
  }
  *block = ModbusSlaveConfig{port,
                             address,
                             mode,
                             modbusRead,
                             {coils, coilFirst, coilCount},
                             {discretes, discreteFirst, discreteCount},
                             {inputRegs, inputFirst, inputCount},
                             {holdingRegs, holdingFirst, holdingCount},
                             errorCount,
                             servedCount,
                             errorCode,
                             port,
                             instance,
                             zero,
                             tcpTimeout,
                             coilWriteEnable,
                             regWriteEnable};
  vx::TASK_ID tid = QMOS_CreateProcess(do_modbus, kStackBytes, kPriority, "do_modbus", reinterpret_cast<std::intptr_t>(block));
  if (tid == 0) {
    QMOS_FreeMem(block, sizeof *block);
    return 0;
  }
  _modSPid[instance] = tid;
  // A task that is already running needs no resume.
  static_cast<void>(QMOS_ResumeProcess(tid));
  QMOS_SleepMillisec(20);
  return tid;
}
