#include "executive/later_standins.h"

#include "executive/appmain.h"
#include "image/sockets.h"
#include "platform/qmosproc.h"

namespace {

// A stand-in task does what the real one does first (waits for the start barrier, or not); then
// it rests for good: start-up resumes every task it creates.
[[noreturn]] void rest() {
  for (;;) QMOS_SuspendProcess(QMOS_GetCurrentProcessid());
}
[[noreturn]] void waitThenRest() {
  if (app_inited != 0) QMOS_WaitSemaphore(app_inited, -1);
  rest();
}

}  // namespace

// ---- operating image ----
void QMCleanup() {}
std::int32_t QN_WaitSpi5Sem() { return 0; }
std::int32_t QN_SignalSpi5Sem() { return 0; }
std::int32_t QMLogMsg(const char*) { return 0; }
std::int32_t intEnable(std::int32_t) { return 0; }

// ---- alarms, events and data logs ----
void LogEventMonitor(std::intptr_t) { waitThenRest(); }
void COND_MON_NV_MEM_LOG_4146(std::intptr_t) { waitThenRest(); }
void DATALOG_FAST_DLOG_4560(std::intptr_t) { waitThenRest(); }
void DATA_LOG_M(std::intptr_t) { waitThenRest(); }
void LoadStaticDATA_LOG_M_Configuration() {}
void* DATA_LOG_M_MEMORY_START = nullptr;
std::uint32_t DATA_LOG_M_MEMORY_SIZE = 0;

// ---- controller discrete channels ----
void VORNTARN_IO_CHASS_STATUS_5695Temp(std::intptr_t) { waitThenRest(); }

// ---- servo position controllers: they start after a fixed delay, not at the barrier ----
void CANOPEN_DRXSlowMsg0(std::intptr_t) { rest(); }
void DRX_Tx_Rcv_Identity0(std::intptr_t) { rest(); }

// ---- redundancy ----
std::int32_t BackupCpuStatus = -1;
std::uint32_t VornDrRuningAlone = 0;
void VornMFT_ClockSetOff() {}
void EndRedundant() {}
std::uint32_t RedundantCpusExpected = 0;
SysMessage PartnerQueueStandIn[kPartnerQueueStandIn];
std::uint32_t PartnerQueueStandInCount = 0;
std::uint32_t SendVornRedMessage(std::uint32_t type, std::uint32_t index, std::uint32_t value, std::uint32_t extra) {
  if (RedundantCpusExpected != 0 && BackupCpuStatus == 0)
    PartnerQueueStandIn[PartnerQueueStandInCount++ % kPartnerQueueStandIn] = {type, index, value, extra};
  return 1;
}

// ---- generated ----
std::int32_t _app_port_octets(std::int32_t, std::int32_t*) { return 0; }
