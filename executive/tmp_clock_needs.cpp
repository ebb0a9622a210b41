// Temporary definitions of what tmp_clock_needs.h declares, until their owners provide them.
#include "executive/tmp_clock_needs.h"

#include "executive/appmain.h"
#include "platform/qmosproc.h"

RxPdoBufferEntry RxPdoBufferB[kRxPdoBufferBSlots] = {};
std::uint32_t COisused[3] = {};
std::uint32_t StandinSyncFramesSent[3] = {};
std::uint32_t StandinCanOpenPasses[3] = {};

std::int32_t CanOpen(std::int32_t port, std::int32_t) {
  if (port < 0 || port > 2) return -1;
  ++StandinCanOpenPasses[port];
  return 0;
}

CanFrameBuffer NmtCanMessageBufferA = {}, NmtCanMessageBufferB = {}, NmtCanMessageBufferC = {};

std::int32_t CanOpenSendNmtNow(std::int32_t port, std::uint32_t cobId, CanFrameBuffer* frame, std::int32_t length) {
  if (port < 0 || port > 2 || !frame) return -1;
  frame->identifier = cobId << 21;
  frame->length = static_cast<std::uint8_t>(length);
  if (cobId == 0x80) ++StandinSyncFramesSent[port];
  return 0;
}

// The free-running supervisor: waits for the start barrier, then has nothing to supervise.
void _MASTER_CHASS_TARN_12550(std::intptr_t) {
  if (app_inited != 0) QMOS_WaitSemaphore(app_inited, -1);
  for (;;) QMOS_SuspendProcess(QMOS_GetCurrentProcessid());
}

void populate_R10Data_Log_Values() {}
void populate_R20Data_Log_Values() {}
void populate_R40Data_Log_Values() {}
void populate_R80Data_Log_Values() {}
void populate_R160Data_Log_Values() {}
void UpdateDataLogOutputValues() {}

void VornMFT_ClockStart() {}
void QMtNetYieldDisable() {}
std::uint32_t ExpectSyncMessage = 0;
