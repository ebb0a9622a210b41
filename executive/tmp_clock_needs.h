// Declarations of the neighbours' calls and words that the master clock, the rate-group tasks and
// the I/O gathers use and whose owners have not declared them yet (CANopen networks, data logs,
// redundancy). Temporary: each line goes when its owner's header provides it.
#pragma once
#include <cstdint>

// ---- CANopen networks ----
struct RxPdoBufferEntry {
  std::uint8_t newData;  // 1 when a new PDO has arrived
  std::uint8_t data[8];
};
inline constexpr int kRxPdoBufferBSlots = 13;
extern RxPdoBufferEntry RxPdoBufferB[kRxPdoBufferBSlots];
extern std::uint32_t COisused[3];  // networks A, B, C
std::int32_t CanOpen(std::int32_t port, std::int32_t periodMs);
struct CanFrameBuffer {
  std::uint32_t identifier;
  std::uint8_t length;
  std::uint8_t data[8];
};
extern CanFrameBuffer NmtCanMessageBufferA, NmtCanMessageBufferB, NmtCanMessageBufferC;
std::int32_t CanOpenSendNmtNow(std::int32_t port, std::uint32_t cobId, CanFrameBuffer* frame, std::int32_t length);
// Stand-in only: frames sent per port with COB-ID 0x80 (SYNC), and CanOpen passes per port.
extern std::uint32_t StandinSyncFramesSent[3];
extern std::uint32_t StandinCanOpenPasses[3];
void _MASTER_CHASS_TARN_12550(std::intptr_t arg);

// ---- data logs ----
void populate_R10Data_Log_Values();
void populate_R20Data_Log_Values();
void populate_R40Data_Log_Values();
void populate_R80Data_Log_Values();
void populate_R160Data_Log_Values();
void UpdateDataLogOutputValues();

// ---- redundancy ----
void VornMFT_ClockStart();
void QMtNetYieldDisable();
extern std::uint32_t ExpectSyncMessage;
