// System messages to the partner, memory resynchronisation packets, and the debug counters.
#pragma once
#include <cstdint>

#include "executive/redundancylink.h"

inline constexpr int kRingSlots = 64;
extern SysMessage qBuf[kRingSlots];
extern std::uint32_t RedQueueHead, RedQueueTail;

// The log bits of a message's extra word: the receiver logs the write as a tune change.
inline constexpr std::uint32_t kRedLogBits = 0xE8000000u;
// A time write carries the time's microseconds whole: bits 0-11 in extra (beside the service-visible
// index at bits 12-26) and bits 12-23 in the upper bits of the index word, whose low 20 bits hold
// the value's position.
inline constexpr std::uint32_t kTimeIndexMask = 0x000FFFFFu;
std::uint32_t RedTimeIndexWord(std::uint32_t position, std::uint32_t usec);
std::uint32_t RedTimeExtraWord(std::uint32_t hmiIndex, std::uint32_t usec);  // log bits included

std::uint32_t SendVornRedMessage(std::uint32_t type, std::uint32_t index, std::uint32_t value, std::uint32_t extra);
// Queues the messages one after another, waiting until the ring has room for all of them; 0 for
// more than the ring can ever hold.
std::uint32_t SendVornRedMessages(const SysMessage* messages, int count);
void EmptySendVornRedMessage();
// Applies the packet in _VornSendMessageIn, of which `length` bytes were received.
void RecvVornRedMessage(std::int32_t length);
// A correction table of the actuator: its points (three float32 each) and its point count.
struct ActCorrTable {
  float* points;
  std::int32_t* count;
};
extern ActCorrTable act_corr_tabs[];
extern const std::int32_t numActCorrTabs;

// Memory resynchronisation.
inline constexpr std::uint32_t kResyncStart = 0x11114366u, kResyncReal = 0x11114311u, kResyncInt = 0x11114322u,
                               kResyncBool = 0x11114333u, kResyncTime = 0x11114355u, kResyncString = 0x11114344u,
                               kResyncEnd = 0x11114377u;
inline constexpr std::uint32_t kResyncMaxWords = 250;
std::int32_t RedMemoryUpdateMaster();
std::int32_t RedMemorySendBuffer(std::uint32_t tag, const void* source, std::int32_t words);
// Applies the resynchronisation packet in _MemSyncValuesIn, of which `length` bytes were received.
void RecvMemSyncValues(std::int32_t length);
// Takes the latched-list packet in LocRdBuffer1, of which `length` bytes were received.
void ReceiveLatchAEData(std::int32_t length);
void RecvBackupIoValues();
// Forgets what the resynchronisation packets received so far said: only a copy begun after it counts.
void ClearResyncReceiver();
// Whether resynchronisation packets since the last clear left any trace: a data packet is
// written into the store even without its start, so any of them may have changed it.
bool ResyncReceiverTouched();
extern std::uint32_t ResyncStartPacketRecieved, ResyncEndPacketRecieved, IncorrectResyncPacketCounter;
extern std::uint32_t BCKP_RCVD_NUM_mr_r, BCKP_RCVD_NUM_mr_i, BCKP_RCVD_NUM_mr_b, BCKP_RCVD_NUM_mr_t,
    BCKP_RCVD_NUM_mr_c;
void QMPrintResyncPacketStats();

// Debug counters.
extern std::uint32_t QMDB_SendMsgMax, QMDB_RedMessageReceiveError, QMDB_SendMessageWait, QMDB_LogRedErrorNum,
    _LogRedErrorNum1, _LogRedErrorNum2;
extern std::uint32_t QMDB_LatchAE_Error;
void LogRedErrorMsg(std::uint32_t code, std::uint32_t value);
void QMDB_Show();
void QMDB_Clear();
void QMDB_ClearSupport();
void QMDB_ShowSupport();
