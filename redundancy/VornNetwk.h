// The inter-controller links: twelve producers, each sending one fixed buffer as raw multicast
// frames when its semaphore is given, and one master consumer that hands every received frame,
// by exchange id, to its consumer record.
#pragma once
#include <cstdint>

#include "image/vxtypes.h"

inline constexpr int kNetHeader = 52;        // reserved bytes and producer header of a buffer
inline constexpr int kFrameStride = 1268;    // the most a frame carries, header included
inline constexpr int kProducers = 12;
inline constexpr int kMaxConsumers = 14;
inline constexpr std::uint32_t kHeaderConstant = 1000;

// Records are big-endian 32-bit words.
inline std::uint32_t rdWord(const std::uint8_t* record, int word) {
  const std::uint8_t* p = record + 4 * word;
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}
inline void wrWord(std::uint8_t* record, int word, std::uint32_t value) {
  std::uint8_t* p = record + 4 * word;
  p[0] = static_cast<std::uint8_t>(value >> 24);
  p[1] = static_cast<std::uint8_t>(value >> 16);
  p[2] = static_cast<std::uint8_t>(value >> 8);
  p[3] = static_cast<std::uint8_t>(value);
}

extern const std::uint32_t ExchID_P[16];
extern const std::uint32_t ExchID_S[16];

// Producer buffers (network header, then payload) and their semaphores.
extern std::uint8_t _MyStatusVals[172];
extern std::uint8_t _VornRedCompatibleArray[1252 + 16];
extern std::uint8_t _VornSendMessage[1108];
extern std::uint8_t _BackupIOValues[1172];
extern std::uint8_t _MemSyncValues[1076];
extern std::int32_t _SizeMyStatus, _SizeMySystem, _SizeSendSysMessage, _SizeBackupIOValues, _SizeMemSyncValues;
extern std::int32_t ProdBufSize5, ProdBufSize10, ProdBufSize20, ProdBufSize40, ProdBufSize80, ProdBufSize160,
    ProdBufSizeLatchAE;
extern vx::SEM_ID _SyncStatus, _R5_PFlag, _R10_PFlag, _R20_PFlag, _R40_PFlag, _R80_PFlag, _R160_PFlag,
    _LATCH_AE_PFlag, _SystemStatus, _SendSysMessage, _BackupIOMessage, _MemSyncMessage;
extern vx::TASK_ID _SyncPID, prodPID_R5, prodPID_R10, prodPID_R20, prodPID_R40, prodPID_R80, prodPID_R160,
    prodLATCH_AE, _SystemPID, _SendSysMessagePID, _BackupIOMessagePID, _MemSyncMessagePID, _VornNwConMaster1;

// Receive buffers (payload only).
extern std::uint8_t _ReceivedStatusVals[120];
extern std::uint8_t LocRdBuffer1[1400];
extern std::uint8_t _VornRedCompatibleOtherArray[1200];
extern std::uint8_t _VornSendMessageIn[1056];
extern std::uint8_t _BackupIOValuesIn[1120];
extern std::uint8_t _MemSyncValuesIn[1024];

using VornNWCallback = void (*)(std::int32_t payloadLength);
struct VornNWConsumer {
  std::uint32_t number;
  std::uint32_t headerConstant;
  std::uint32_t exchangeId;
  std::uint8_t* buffer;
  std::uint32_t spare1, spare2;
  std::int32_t maxPayload;
  std::uint16_t sequence;
  VornNWCallback callback;
};
extern VornNWConsumer VornNWConsumerMasterPtr[kMaxConsumers];
extern std::int32_t GlobNumConsumers;
extern std::uint32_t QMIO_RGStateWD[20];

extern std::uint32_t QMDB_ResolveRawMulticastNetworkAddressError, QMDB_VornRawSendError, QMDB_VornRawSendFail,
    QMDB_OversizePacket, QMDB_MasterConLimiter;
extern std::int32_t tNWMasterConsumerLocation, tNWMasterConsumerLocation1;

std::int32_t CreateNWProducers(std::int32_t chassis, std::int32_t groupPriority);
// The partner's producers this chassis (1 or 2) consumes, with their buffers and callbacks; answers
// how many records.
std::int32_t RegisterNWConsumers(std::int32_t chassis);
std::int32_t CreateNWConsumers(std::int32_t chassis, std::int32_t spare);
vx::TASK_ID CreateVornNWProducer(std::int32_t number, const char* name, const std::uint32_t* exchangeId,
                                 std::uint8_t* buffer, std::int32_t priority, vx::SEM_ID semaphore,
                                 const std::int32_t* size, std::int32_t group);
std::int32_t CreateVornNWConsumer(std::int32_t number, const std::uint32_t* exchangeId, std::int32_t maxPayload,
                                  std::uint8_t* buffer, std::uint32_t spare1, std::uint32_t spare2,
                                  VornNWCallback callback);
vx::TASK_ID CreateVornNWConsumerMaster(std::int32_t records, std::int32_t priority, std::int32_t instance);
std::int32_t WriteToVornNWPort(std::uint8_t* frame, std::int32_t length, char name, std::int32_t group,
                               void* resolver, std::int32_t producer);
std::int32_t QMIO_EthCommWrite(const std::uint32_t* source, std::int32_t bytes, std::int32_t groupCode,
                               std::uint8_t* payload, std::int32_t totalBytes);
std::int32_t EndRedundant();
void QMtNetYieldInit();
void QMtNetYieldEnable(std::int32_t mode);
void QMtNetYieldDisable();
// One frame as the link received it (Ethernet header, producer header, payload) into the buffer of
// each consumer whose exchange it names, cut to that consumer's payload, then its callback; a frame
// shorter than the headers or longer than a receive is dropped.
void ConsumeVornNWFrame(const std::uint8_t* frame, std::int32_t received);
void FindVornNWConsumerInfo(const std::uint8_t* header, std::uint32_t* constant, std::uint32_t* exchangeId,
                            std::uint16_t* sequence);
void BuildVornNWProducerHeader(std::uint8_t* header, std::uint8_t* templ);
std::int32_t IsOldFootprint();
