/*
 * Runs the protocol engine between the transports and the application's descriptor.
 * InitializeQuenport binds the descriptor and request map, allocates the serial ports and starts a
 * polling slave task and, if TCP is wanted, a listener task. The tasks reach the transports only
 * through the global function pointers, which QuenportClose clears before it kills the tasks and
 * frees the ports. ProcessRequest takes the code of a received request and hands control to the
 * matching handler in the map. Connect and FlushMessage pass transport events on to the
 * descriptor, and the change permission calls go out to both transports.
 */
#include "service/Quenport.h"

#include <cstring>

#include "executive/appmain.h"
#include "executive/runwords.h"
#include "image/board.h"
#include "platform/qmosfile.h"
#include "platform/qmosproc.h"
#include "service/QuenportSupport.h"
#include "service/ZqApiClassic.h"
#include "service/ZqSerial.h"
#include "service/ZqTrnspt.h"

const QuenportClassicDescriptor* ZqapiDescriptorPtr = nullptr;
const RequestMapEntry_t* RequestMapEntry = nullptr;
std::uint8_t RequestMapSize = 0;
std::uint8_t QuenportRunning = 0;
std::uint8_t SecurityReadControlInfo = 0, SecurityWriteControlInfo = 0, SecurityServiceUser = 0;
std::uint32_t ChangeTokenHandle = 0;

void (*pSerialZqSlave)() = nullptr;
void (*pTcpZqSlave)() = nullptr;
std::int32_t (*pTcpZqListener)() = nullptr;
std::int32_t (*pTcpZqClose)() = nullptr;
vx::TASK_ID _ZQ_SLAVEpid = 0, _TCP_LISTENERpid = 0;

std::uint8_t ResetControlRequested = 0, BeginProgrammingRequested = 0;
std::uint32_t StartProgramLocation = 0, EndProgramLocation = 0;
char String1_128[kZqStringBytes], String2_128[kZqStringBytes];

namespace {

constexpr int kSlavePriority = 41;
constexpr int kListenerPriority = 36;
constexpr int kDefaultStack = 8192;
constexpr std::uint32_t kSlavePeriodMs = 10;
constexpr std::uint32_t kListenerDelayMs = 1000;
constexpr std::uint32_t kStopPauseMs = 100;

// The hooks are tested afresh on each pass, so they may be set after the task has started and
// cleared while it runs. Nothing is polled while AllRgExecutedwMMM is 0.
void zqSlaveTask(std::intptr_t) {
  for (;;) {
    if (AllRgExecutedwMMM != 0) {
      if (pSerialZqSlave != nullptr) pSerialZqSlave();
      if (pTcpZqSlave != nullptr) pTcpZqSlave();
    }
    QMOS_SleepMillisec(kSlavePeriodMs);
  }
}

// Runs once and ends when the listener returns. The hook is read only after the wait and the
// one-second delay, so a close during that time lets the task end without listening.
void tcpListenerTask(std::intptr_t) {
  if (app_inited == 0) return;
  // The start releases every waiter at once and takes nothing back: the task goes on however the
  // wait ends.
  static_cast<void>(QMOS_WaitSemaphore(app_inited, -1));
  QMOS_SleepMillisec(kListenerDelayMs);
  if (pTcpZqListener != nullptr) pTcpZqListener();
}

// The stack grows with the alarm list size that the looked-up function reports: 100 gives (100 +
// 512) * 16 = 9792 bytes. A size of 0 gives 8192, the same as the default used when the symbol is
// not found.
int slaveStackBytes() {
  using SizeFn = std::int32_t (*)();
  auto* fn = reinterpret_cast<SizeFn>(QMOS_FindSymbol("getMAX_ALARMS_LIST_SIZE"));
  if (fn == nullptr) return kDefaultStack;
  return (fn() + 512) * 16;
}

// Kills a service task; its id is cleared when it is gone.
void stopTask(vx::TASK_ID& id) {
  // If neither the kill nor the status shows the task gone, the id stays set, and QuenportClose
  // reads that as a failure.
  if (QMOS_KillProcess(id) == 1 || QMOS_GetProcessStatus(id) == 0) id = 0;
}

}  // namespace

void ZqApiClassicInit(const QuenportClassicDescriptor* descriptor) {
  ZqapiDescriptorPtr = descriptor;
  QuenportOpen(RequestMap, kRequestMapCount);
}

std::int32_t QuenportOpen(const RequestMapEntry_t* map, std::uint8_t count) {
  RequestMapEntry = map;
  RequestMapSize = count;
  return 0;
}

// Returns null for a size of zero or less and when no memory is left, so the result needs a check
// before use.
void* AllocZeroedMemory(std::int32_t size) {
  void* block = size > 0 ? QMOS_GetMem(static_cast<std::size_t>(size)) : nullptr;
  if (block != nullptr) std::memset(block, 0, static_cast<std::size_t>(size));
  return block;
}

// The descriptor is bound first, because the TCP part below reads it through ZqapiDescriptorPtr.
// The serial ports are allocated before numSerialZQPorts is tested.
std::int32_t InitializeQuenport(std::int32_t tcpEnable, std::int32_t numSerialPorts, std::int32_t readLevel,
                                std::int32_t writeLevel, std::int32_t serviceLevel) {
  ZqApiClassicInit(&kApplicationDescriptor);
  SecurityStart();
  SecurityReadControlInfo = static_cast<std::uint8_t>(readLevel);
  SecurityWriteControlInfo = static_cast<std::uint8_t>(writeLevel);
  SecurityServiceUser = static_cast<std::uint8_t>(serviceLevel);
  static_cast<void>(QuenportAllocSerialPorts(numSerialPorts));  // a failure is its own event

  // The slave task may run before its hooks are set; it skips null hooks until then.
  _ZQ_SLAVEpid = QMOS_CreateProcess(zqSlaveTask, slaveStackBytes(), kSlavePriority, "ZQ_SLAVE", 0);
  // A task that is already running needs no resume.
  if (_ZQ_SLAVEpid != 0) static_cast<void>(QMOS_ResumeProcess(_ZQ_SLAVEpid));
  if (numSerialZQPorts > 0) pSerialZqSlave = serialZqSlave;
  const QuenportClassicDescriptor* d = ZqapiDescriptorPtr;
  // TCP needs both the slave and the listener: if the descriptor lacks either, none of the TCP
  // hooks is set and no listener task starts. The hooks are set before the task is created,
  // because the task calls the listener through one of them.
  if (tcpEnable != 0 && d->tcpSlave != nullptr && d->tcpListener != nullptr) {
    pTcpZqSlave = d->tcpSlave;
    pTcpZqListener = d->tcpListener;
    pTcpZqClose = d->tcpClose;
    _TCP_LISTENERpid = QMOS_CreateProcess(tcpListenerTask, kDefaultStack, kListenerPriority, "TCP_LISTENER", 0);
    // A task that is already running needs no resume.
    if (_TCP_LISTENERpid != 0) static_cast<void>(QMOS_ResumeProcess(_TCP_LISTENERpid));
  }
  QuenportRunning = 1;
  return 0;
}

// The order matters: clear the hooks, wait 100 ms, which is ten slave periods, so that a pass
// under way can end, and only then kill the task. The serial ports are freed last, because the
// slave task works on them.
std::int32_t QuenportClose() {
  vx::printf("Closing Quenport ...\n");
  if (pTcpZqClose != nullptr) pTcpZqClose();
  QMOS_SleepMillisec(kStopPauseMs);
  if (_ZQ_SLAVEpid != 0) {
    pTcpZqSlave = nullptr;
    pSerialZqSlave = nullptr;
    QMOS_SleepMillisec(kStopPauseMs);
    stopTask(_ZQ_SLAVEpid);
  }
  if (_TCP_LISTENERpid != 0) {
    pTcpZqListener = nullptr;
    QMOS_SleepMillisec(kStopPauseMs);
    stopTask(_TCP_LISTENERpid);
    QMOS_SleepMillisec(kStopPauseMs);
  }
  QMOS_SleepMillisec(kStopPauseMs);
  QuenportFreeSerialPorts();
  // Closed means that both tasks and all serial ports are gone. Otherwise QuenportRunning stays 1
  // and the ids of the surviving tasks are kept.
  if (_ZQ_SLAVEpid == 0 && _TCP_LISTENERpid == 0 && numSerialZQPorts == 0) {
    vx::printf(" Closed.\n");
    QuenportRunning = 0;
    return 0;
  }
  vx::printf(" Failed.\n");
  return -1;
}

std::int32_t IsQuenportRunning() { return QuenportRunning; }

// The code byte is consumed here, so a handler finds the data that follows it. With no request
// data or no matching code, the reply gets just a status byte.
int ProcessRequest() {
  // A request without even its code is not one.
  if (pDataAvailable == nullptr || pDataAvailable(1) == 0) return ZqInsertUint8(kZqBadRequest);
  const std::uint8_t code = ZqExtractUint8();
  // The first entry with the code wins, so a duplicate further down the map is not reached.
  // RequestMapSize is at most 255, which the 8-bit index can still reach, so the loop ends.
  for (std::uint8_t i = 0; RequestMapEntry != nullptr && i < RequestMapSize; ++i) {
    if (RequestMapEntry[i].code == code) return RequestMapEntry[i].handler();
  }
  return ZqInsertUint8(kZqUnsupported);
}

void Connect(std::intptr_t argument) {
  const QuenportClassicDescriptor* d = ZqapiDescriptorPtr;
  if (d == nullptr) return;
  if (d->connect != nullptr) d->connect(argument);
  // Begin programming goes before reset: if both are requested, this call serves the first and the
  // reset flag waits for the next Connect. A flag is cleared even when the descriptor has no
  // operation for it.
  if (BeginProgrammingRequested != 0) {
    if (d->beginProgramming != nullptr) d->beginProgramming();
    BeginProgrammingRequested = 0;
  } else if (ResetControlRequested != 0) {
    if (d->resetControl != nullptr) d->resetControl();
    ResetControlRequested = 0;
  }
}

void FlushMessage(std::intptr_t argument) {
  if (ZqapiDescriptorPtr != nullptr && ZqapiDescriptorPtr->flushMessage != nullptr)
    ZqapiDescriptorPtr->flushMessage(argument);
}

void AllowChangeForAll(int allow) {
  const std::uint8_t permission = allow != 0 ? kChangeAllowed : kChangeExcluded;
  if (pSerialSetTokenForAll != nullptr) pSerialSetTokenForAll(permission);
  if (pTcpSetTokenForAll != nullptr) pTcpSetTokenForAll(permission);
}

// Both arguments are ignored. One transport reporting an exclusion is enough, and a transport
// whose hook is not set excludes nothing.
int ChangeExcluded(int, int) {
  if (pSerialChangeExcluded != nullptr && pSerialChangeExcluded() != 0) return 1;
  if (pTcpChangeExcluded != nullptr && pTcpChangeExcluded() != 0) return 1;
  return 0;
}

const char* QuenportVersion() { return "Quenport Classic v2.05"; }
