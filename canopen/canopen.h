// A CANopen network: its record, the record list, open and close, the receive pass and dispatch,
// the own node's NMT slave, heartbeat, the NMT master commands, SYNC, TIME and the send paths.
// Every operation names its network by controller id and returns 0, or -1 when no record has
// that id or (except open and close) the network is not open.
#pragma once
#include <cstdint>

#include "canopen/canopen_obj_dctn.h"
#include "canopen/canopen_pdo.h"
#include "canopen/fifo.h"
#include "canopen/canopen_calls.h"

struct MscanParameterBlock;

struct CanOpenFrame {
  std::uint32_t identifier = 0;  // COB-ID << 21
  std::uint8_t data[8] = {};
  std::uint16_t length = 0;
  std::uint8_t priority = 0;  // not kept in the receive FIFO
};
inline constexpr std::uint16_t kRxFifoSlotBytes = 14;  // identifier, data, length
inline constexpr std::uint16_t kTxFifoSlotBytes = 28;
[[nodiscard]] inline std::uint32_t cobIdOf(const CanOpenFrame& f) { return f.identifier >> 21; }

inline constexpr std::uint8_t kNmtInitialisation = 0;
inline constexpr std::uint8_t kNmtStopped = 4;
inline constexpr std::uint8_t kNmtOperational = 5;
inline constexpr std::uint8_t kNmtPreOperational = 127;

struct NmtErrCntrlStatus {
  std::uint8_t heartbeats = 0;  // wraps
  std::uint8_t bootUps = 0;     // wraps
  std::uint8_t unused[2] = {};
  std::uint32_t cobId = 0;  // 0x700 + the remote node's id
};

struct NmtErrProfileEntry {
  std::uint16_t consumer;  // 0xFFFF ends the list
  std::uint16_t zero;
  NmtErrCntrlStatus* status;
};

struct CanOpenTimersStruct {
  std::uint32_t unused0 = 0, unused1 = 0;
  std::uint16_t unused2 = 0;
  std::uint16_t heartbeatElapsedMs = 0;
  PdoTimerArray* consumerHeartbeat = nullptr;
  PdoTimerArray* txPdo = nullptr;
  PdoTimerArray* rxPdo = nullptr;
};

struct CanTimeOfDay {
  std::uint32_t milliseconds = 0;  // after midnight, 28 bits
  std::uint8_t reserved = 0;       // 4 bits
  std::uint16_t days = 0;          // since 1984-01-01
};

using RxPdoCallbackFn = void (*)(RxPdoEvent* event);
using AltRxCallbackFn = std::int32_t (*)();

struct CanOpenImage {
  std::uint8_t ControllerId = 0xFF;
  MscanParameterBlock* ControllerMemory = nullptr;
  std::uint32_t TimerTick = 0;  // microseconds between CanOpenProcessTimers calls
  std::uint16_t BaudRate = 0;   // kbit/s
  std::uint16_t RxMsgCount = 0;
  std::uint8_t NmtState = 0;
  std::uint8_t NodeId = 0xFF;
  CanOpenTimersStruct* Timers = nullptr;
  RxPdoBufferHeader* RxPdoBuffers = nullptr;
  std::uint8_t* TxPdoData = nullptr;  // 28 bytes per transmit PDO
  const OdEntry* OdTable = nullptr;
  std::uint16_t SdoServerPos = 0, SdoClientPos = 0, RxPdoCommPos = 0, RxPdoMapPos = 0, TxPdoCommPos = 0,
                TxPdoMapPos = 0;
  std::uint16_t OdCount = 0;
  CanTimeOfDay* TimeOfDay = nullptr;
  PdoIdTableEntry* PdoIdTable = nullptr;
  std::uint16_t PdoIdCount = 0;
  RxPdoCallbackFn RxPdoCallback = nullptr;
  AltRxCallbackFn AltRxCallback = nullptr;
  FifoParams FifoParamsRx;
  FifoParams FifoParamsTx;
  std::uint16_t Errors = 0;
  std::uint8_t BusOff = 0;
  std::uint16_t NumIrq = 0;
  std::uint16_t NumBytes = 0;
  std::uint8_t RxStatusFlags = 0;
  std::uint8_t TxStatusFlags = 0;
  std::uint16_t RxOverFlowCounter = 0;
  std::uint16_t TxOverFlowCounter = 0;
  std::uint16_t RxFrameCount = 0;
  std::uint8_t Open = 0;
  std::uint8_t RemotePort = 0;
  const NmtErrProfileEntry* HeartbeatList = nullptr;
  std::uint16_t HeartbeatCount = 0;
  std::uint16_t SyncTimeStamp = 0;
};

[[nodiscard]] std::int32_t CanVersion();
void CanOpenInit(CanOpenImage* records, std::uint8_t count);
CanOpenImage* GetCanOpenImage(std::int32_t controllerId);
[[nodiscard]] std::int32_t CanOpenOpen(std::int32_t controllerId);
[[nodiscard]] std::int32_t CanOpenLatchRxMsgCount(std::int32_t controllerId);
void SendCanOpenRtSyncObject(std::int32_t controllerId);
void CanOpenGenRxProcessor(CanOpenImage* record, const CanOpenFrame* frame);
void CanOpenChangeCobId(std::int32_t controllerId, std::int32_t nodeId, std::int32_t pdo, std::int32_t direction,
                        std::uint32_t cobId);

// NMT slave and master, heartbeat, TIME.
[[nodiscard]] std::int32_t CanOpenProcessTimers(std::int32_t controllerId);
void HandleNmtStateInitialize(CanOpenImage* record);
void ProcessNmtErrorControlAsNmtSlave(CanOpenImage* record);
void ProcessNmtCommand(CanOpenImage* record, const CanOpenFrame* frame);
void ProcessHeartbeatConsumer(CanOpenImage* record, const CanOpenFrame* frame);
// n from 1, length 0..8: -1 also for a PDO the dictionary does not have or a length above 8.
[[nodiscard]] std::int32_t CanOpenSendPdoNow(std::int32_t controllerId, std::int32_t pdo, std::int32_t length);
[[nodiscard]] std::int32_t CanOpenNodeGoOperational(std::int32_t controllerId, std::int32_t nodeId);
[[nodiscard]] std::int32_t CanOpenGoOperational(std::int32_t controllerId);
[[nodiscard]] std::int32_t CanOpenSendTime(std::int32_t controllerId);
void ProcessTimeReceive(CanOpenImage* record, const CanOpenFrame* frame);

// The record's network when open, else nullptr.
CanOpenImage* openRecord(std::int32_t controllerId);

// The record list given to CanOpenInit.
extern CanOpenImage* CanOpenImages;
extern std::uint8_t CanOpenNumImages;
