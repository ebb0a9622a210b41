/*
 * Exchanges data between two redundant chassis as raw network frames. Producer tasks each own one
 * buffer, send it once at start and again whenever their semaphore is signalled; one consumer task
 * receives frames, finds the record with the same header constant and exchange id, copies the
 * payload and runs its callback. A chassis sends with one id table and listens with the other, so
 * the position in the table ties a producer to its peer's consumer. QMIO_EthCommWrite packs
 * rate-group data, sets the size and wakes the matching producer. Consumer records have to be
 * registered before the consumer task starts, and shutdown ends the tasks before their semaphores
 * are closed.
 */
#include "redundancy/VornNetwk.h"

#include <cstdio>
#include <cstring>

#include "data/apphooks.h"
#include "image/board.h"
#include "image/kernel.h"
#include "image/pairlink.h"
#include "drivers/VornIntrHandler.h"
#include "platform/qmosfile.h"
#include "platform/qmosproc.h"
#include "redundancy/VornRed.h"
#include "redundancy/VornRed_init.h"
#include "redundancy/VornResync.h"
#include "redundancy/VornSupport.h"

// Ids sent by chassis 1 and expected by its peer; ExchID_S serves the other direction. Producer n
// and consumer n both use entry n, so the two sides must agree on the numbering.
const std::uint32_t ExchID_P[16] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7,
                                    0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF};
const std::uint32_t ExchID_S[16] = {0x6E, 0x6F, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75,
                                    0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D};

// Send buffers hold 52 bytes ahead of the payload: 20 in front of the exchange header and 32 for
// the header itself. Here 172 - 52 = 120, the payload limit that consumer 0 registers.
std::uint8_t _MyStatusVals[172] = {};
// Its announced size of 1252 is above 1200, so sendBuffer sends a whole kFrameStride from it; the
// array has to be long enough for that, not just for the announced size.
std::uint8_t _VornRedCompatibleArray[1252 + 16] = {};
std::uint8_t _VornSendMessage[1108] = {};
std::uint8_t _BackupIOValues[1172] = {};
std::uint8_t _MemSyncValues[1076] = {};
std::int32_t _SizeMyStatus = 172, _SizeMySystem = 1252, _SizeSendSysMessage = 1108, _SizeBackupIOValues = 1172,
             _SizeMemSyncValues = 1076;
// These start at 0, so a rate-group producer's first pass sends nothing until QMIO_EthCommWrite
// has set a size.
std::int32_t ProdBufSize5 = 0, ProdBufSize10 = 0, ProdBufSize20 = 0, ProdBufSize40 = 0, ProdBufSize80 = 0,
             ProdBufSize160 = 0, ProdBufSizeLatchAE = 0;
vx::SEM_ID _SyncStatus = 0, _R5_PFlag = 0, _R10_PFlag = 0, _R20_PFlag = 0, _R40_PFlag = 0, _R80_PFlag = 0,
           _R160_PFlag = 0, _LATCH_AE_PFlag = 0, _SystemStatus = 0, _SendSysMessage = 0, _BackupIOMessage = 0,
           _MemSyncMessage = 0;
vx::TASK_ID _SyncPID = 0, prodPID_R5 = 0, prodPID_R10 = 0, prodPID_R20 = 0, prodPID_R40 = 0, prodPID_R80 = 0,
            prodPID_R160 = 0, prodLATCH_AE = 0, _SystemPID = 0, _SendSysMessagePID = 0, _BackupIOMessagePID = 0,
            _MemSyncMessagePID = 0, _VornNwConMaster1 = 0;

std::uint8_t _ReceivedStatusVals[120] = {};
// Shared by consumers 1 to 7. Its content belongs to the callback in progress, since the next
// matching frame overwrites it; the single consumer task keeps the callbacks from overlapping.
std::uint8_t LocRdBuffer1[1400] = {};
std::uint8_t _VornRedCompatibleOtherArray[1200] = {};
std::uint8_t _VornSendMessageIn[1056] = {};
std::uint8_t _BackupIOValuesIn[1120] = {};
std::uint8_t _MemSyncValuesIn[1024] = {};

VornNWConsumer VornNWConsumerMasterPtr[kMaxConsumers] = {};
std::int32_t GlobNumConsumers = 0;
// Running packet counts, indexed by group code.
std::uint32_t QMIO_RGStateWD[20] = {};

std::uint32_t QMDB_ResolveRawMulticastNetworkAddressError = 0, QMDB_VornRawSendError = 0, QMDB_VornRawSendFail = 0,
              QMDB_OversizePacket = 0, QMDB_MasterConLimiter = 0;
// Progress marks of the consumer task: the step it has reached, and the record whose callback was
// last entered in this round, or -1 if none.
std::int32_t tNWMasterConsumerLocation = 0, tNWMasterConsumerLocation1 = -1;

namespace {

// The rate-group producers' buffers: placeholders, as nothing lays data into them.
std::uint32_t VornDR_MoveVal3 = 0, VornDR_MoveVal4 = 0, VornDR_MoveVal5 = 0, VornDR_MoveVal6 = 0,
              VornDR_MoveVal7 = 0, VornDR_MoveVal8 = 0, VornDR_LatchAE = 0;

// Used for both allocating and freeing the block, so the two calls agree on its size.
constexpr int kContextBytes = 320;
constexpr int kMasterContextBytes = 80;
constexpr int kReceiveBytes = 1516;
constexpr std::int32_t kNothingReceived = static_cast<std::int32_t>(0x8000000Fu);

// Start parameters of a producer task. The id and the size are held as pointers and read again on
// each pass, so a new size takes effect at the next signal; the semaphore is held by value and
// must exist before the context is filled.
struct ProducerContext {
  char name[64];
  const std::uint32_t* exchangeId;
  std::uint8_t* buffer;
  vx::SEM_ID semaphore;
  const std::int32_t* size;
  std::int32_t group;
  std::int32_t number;
};
static_assert(sizeof(ProducerContext) <= kContextBytes);

// Sends the buffer as one or more frames spaced kFrameStride apart, building the header in place
// at bytes 20 to 51 of each. A remainder up to 1200 goes out as it is; a larger one sends a full
// stride, so the buffer must be readable that far. The last subtraction may go below zero, which
// also ends the loop.
void sendBuffer(const ProducerContext& c, std::uint16_t& sequence, void* resolver) {
  std::int32_t remainder = *c.size;
  const std::uint32_t id = *c.exchangeId;
  std::uint8_t* frame = c.buffer;
  bool first = true;
  while (remainder > 0) {
    std::uint8_t* h = frame + 20;
    std::memset(h, 0, 32);
    h[0] = 13;
    h[1] = 1;
    // The counter belongs to the task and continues across calls, wrapping from 65535 to 0. It
    // advances even when the send fails. It is stored high byte first: 0x01FF is followed by bytes
    // 02 and 00.
    ++sequence;
    h[2] = static_cast<std::uint8_t>(sequence >> 8);
    h[3] = static_cast<std::uint8_t>(sequence);
    wrWord(h, 1, kHeaderConstant);
    wrWord(h, 2, id);
    std::int32_t length = remainder <= 1200 ? remainder : kFrameStride;
    remainder = remainder <= 1200 ? 0 : remainder - kFrameStride;
    // Only the rate-group and latch producers, 1 to 7, are expected to need more than one frame; a
    // further frame from another producer is counted.
    if (!first && (c.number == 0 || c.number >= 8)) ++QMDB_OversizePacket;
    static_cast<void>(WriteToVornNWPort(frame, length, c.name[0], c.group, resolver, c.number));
    first = false;
    frame += kFrameStride;
  }
}

// Takes over the block, copies it to the stack and frees it at once. Sending comes before the
// first wait, so a buffer with a size above 0 goes out without a signal. A failed wait ends the
// task.
void VornNWProducer(std::intptr_t arg) {
  ProducerContext c;
  std::memcpy(&c, reinterpret_cast<void*>(arg), sizeof c);
  static_cast<void>(QMOS_FreeMem(reinterpret_cast<void*>(arg), kContextBytes));
  // Looked up once; if the symbol is absent, later writes fail in WriteToVornNWPort and are
  // counted there.
  void* resolver = QMOS_FindSymbol("QMResolveRawMulticastNetworkAddress");
  std::uint16_t sequence = 0;
  for (;;) {
    sendBuffer(c, sequence, resolver);
    if (QMOS_WaitSemaphore(c.semaphore, -1) != 0) return;
  }
}

// Publishes the record count for ConsumeVornNWFrame, frees the block it was given, and then
// receives without end.
void VornNWMasterConsumer(std::intptr_t arg) {
  std::int32_t records = *reinterpret_cast<std::int32_t*>(arg);
  GlobNumConsumers = records;
  static_cast<void>(QMOS_FreeMem(reinterpret_cast<void*>(arg), kMasterContextBytes));
  // Static, which spares the task's 8192-byte stack but allows only one such task at a time.
  static std::uint8_t frame[kReceiveBytes];
  for (;;) {
    tNWMasterConsumerLocation = 1;
    tNWMasterConsumerLocation1 = -1;
    const std::int32_t received = QMRecvRawBuff(3, -1, frame);
    if (received == kNothingReceived) continue;
    ConsumeVornNWFrame(frame, received);
  }
}

// These wrappers give the handlers the one signature that a consumer record can hold, and tie the
// rate-group ones to the shared buffer.
void unpack5(std::int32_t n) { UnpackRG5Data(LocRdBuffer1, n); }
void unpack10(std::int32_t n) { UnpackRG10Data(LocRdBuffer1, n); }
void unpack20(std::int32_t n) { UnpackRG20Data(LocRdBuffer1, n); }
void unpack40(std::int32_t n) { UnpackRG40Data(LocRdBuffer1, n); }
void unpack80(std::int32_t n) { UnpackRG80Data(LocRdBuffer1, n); }
void unpack160(std::int32_t n) { UnpackRG160Data(LocRdBuffer1, n); }
void receiveStatus(std::int32_t length) { ReceiveStatusValues(length); }
void receiveMessages(std::int32_t length) { RecvVornRedMessage(length); }
void receiveBackupValues(std::int32_t) { RecvBackupIoValues(); }
void receiveMemSync(std::int32_t length) { RecvMemSyncValues(length); }
void receiveLatchAE(std::int32_t length) { ReceiveLatchAEData(length); }

// Holds addresses of the named globals, so that CreateNWProducers can store the semaphore and task
// there and EndRedundant can find them again.
struct ProducerRow {
  const char* name;
  vx::SEM_ID* semaphore;
  const char* semName;
  vx::TASK_ID* task;
  std::uint8_t* buffer;
  std::int32_t* size;
  int priority;  // 0: the group priority
};

// The row index is the producer number and the index into the id table, so moving a row changes
// the id it sends.
ProducerRow producerRows[kProducers] = {
    {"SyncStatus", &_SyncStatus, "_SyncStatus", &_SyncPID, _MyStatusVals, &_SizeMyStatus, 3},
    {"R5Out", &_R5_PFlag, "_R5_PFlag", &prodPID_R5, reinterpret_cast<std::uint8_t*>(&VornDR_MoveVal8), &ProdBufSize5, 0},
    {"R10Out", &_R10_PFlag, "_R10_PFlag", &prodPID_R10, reinterpret_cast<std::uint8_t*>(&VornDR_MoveVal7), &ProdBufSize10, 0},
    {"R20Out", &_R20_PFlag, "_R20_PFlag", &prodPID_R20, reinterpret_cast<std::uint8_t*>(&VornDR_MoveVal6), &ProdBufSize20, 0},
    {"R40Out", &_R40_PFlag, "_R40_PFlag", &prodPID_R40, reinterpret_cast<std::uint8_t*>(&VornDR_MoveVal5), &ProdBufSize40, 0},
    {"R80Out", &_R80_PFlag, "_R80_PFlag", &prodPID_R80, reinterpret_cast<std::uint8_t*>(&VornDR_MoveVal4), &ProdBufSize80, 0},
    {"R160Out", &_R160_PFlag, "_R160_PFlag", &prodPID_R160, reinterpret_cast<std::uint8_t*>(&VornDR_MoveVal3), &ProdBufSize160, 0},
    {"LATCH_AE", &_LATCH_AE_PFlag, "_LATCH_AE_PFlag", &prodLATCH_AE, reinterpret_cast<std::uint8_t*>(&VornDR_LatchAE), &ProdBufSizeLatchAE, 0},
    {"SystemStatus", &_SystemStatus, "_SystemStatus", &_SystemPID, _VornRedCompatibleArray, &_SizeMySystem, 22},
    {"SendSysMessage", &_SendSysMessage, "_SendSysMessage", &_SendSysMessagePID, _VornSendMessage, &_SizeSendSysMessage, 22},
    {"_BackupIOMessage", &_BackupIOMessage, "_BackupIOMessage", &_BackupIOMessagePID, _BackupIOValues, &_SizeBackupIOValues, 22},
    {"_MemSyncMessage", &_MemSyncMessage, "_MemSyncMessage", &_MemSyncMessagePID, _MemSyncValues, &_SizeMemSyncValues, 22},
};

const std::uint32_t* producerIds = ExchID_P;
std::int32_t producerGroup = 2;

}  // namespace

// For chassis 1, row 1 (R5Out) sends id 0xA1 to group 2, and the peer has 0xA1 registered for
// unpack5. The semaphore is created first because the producer copies its value. The result is 0
// even if a task could not be created; that task's variable then holds 0.
std::int32_t CreateNWProducers(std::int32_t chassis, std::int32_t groupPriority) {
  producerIds = chassis == 1 ? ExchID_P : ExchID_S;
  producerGroup = chassis == 1 ? 2 : 1;
  for (int n = 0; n < kProducers; ++n) {
    const ProducerRow& p = producerRows[n];
    *p.semaphore = QMOS_CreateSemaphore(p.semName, 0, n == 0 ? 1 : 4);
    *p.task = CreateVornNWProducer(n, p.name, &producerIds[n], p.buffer, p.priority != 0 ? p.priority : groupPriority,
                                   *p.semaphore, p.size, producerGroup);
  }
  return 0;
}

void ConsumeVornNWFrame(const std::uint8_t* frame, std::int32_t received) {
  // 46 bytes are the link header plus the 32-byte exchange header. The test also turns away
  // negative results, so the payload length below cannot be negative.
  if (received < 46 || received > kReceiveBytes) return;
  tNWMasterConsumerLocation = 2;
  std::uint32_t constant = 0, id = 0;
  std::uint16_t sequence = 0;
  FindVornNWConsumerInfo(frame + vx::pair::kEthernetHeader, &constant, &id, &sequence);
  // The search goes on after a match, so records that share a constant and id would all receive
  // the frame.
  for (int n = 0; n < GlobNumConsumers && n < kMaxConsumers; ++n) {
    VornNWConsumer& r = VornNWConsumerMasterPtr[n];
    if (r.headerConstant != constant || r.exchangeId != id) continue;
    tNWMasterConsumerLocation = 3;
    std::int32_t length = received - 46;
    // An oversized payload is cut to the record's limit and counted, not dropped; this keeps the
    // copy inside the buffer.
    if (length > r.maxPayload) {
      length = r.maxPayload;
      ++QMDB_MasterConLimiter;
    }
    tNWMasterConsumerLocation = 4;
    if (length > 0 && r.buffer != nullptr) std::memcpy(r.buffer, frame + 46, static_cast<std::size_t>(length));
    tNWMasterConsumerLocation = 5;
    r.sequence = sequence;
    // The callback gets the length after the cut and runs after the copy, so it finds the new data
    // in place. It runs even for a length of 0, when nothing was copied.
    if (r.callback != nullptr) {
      tNWMasterConsumerLocation = 6;
      tNWMasterConsumerLocation1 = n;
      r.callback(length);
      tNWMasterConsumerLocation = 7;
    }
  }
}

// Returns 0 if the memory or the task cannot be had. The id, buffer and size are kept as pointers
// and must outlive the task, while the name is copied. Group 2 with R5Out gives the task name
// VornNWProducer2_R5Out.
vx::TASK_ID CreateVornNWProducer(std::int32_t number, const char* name, const std::uint32_t* exchangeId,
                                 std::uint8_t* buffer, std::int32_t priority, vx::SEM_ID semaphore,
                                 const std::int32_t* size, std::int32_t group) {
  void* block = QMOS_GetMem(kContextBytes);
  if (block == nullptr) return 0;
  auto* c = new (block) ProducerContext{};
  std::snprintf(c->name, sizeof c->name, "%s", name);
  c->exchangeId = exchangeId;
  c->buffer = buffer;
  c->semaphore = semaphore;
  c->size = size;
  c->group = group;
  c->number = number;
  char taskName[64];
  std::snprintf(taskName, sizeof taskName, "VornNWProducer%d_%s", group, name);
  vx::TASK_ID task = QMOS_CreateProcess(VornNWProducer, 8192, priority, taskName, reinterpret_cast<std::intptr_t>(block));
  // The block is freed here only when no task exists to take it; after a successful start it
  // belongs to the task.
  if (task == 0) {
    static_cast<void>(QMOS_FreeMem(block, kContextBytes));
    return 0;
  }
  static_cast<void>(QMOS_ResumeProcess(task));
  return task;
}

// Listens on the table that the other chassis sends with. Each limit equals the size of the buffer
// beside it, so a change to one needs the other. The result, 12, is the number of records to scan,
// which is why the numbers run from 0 to 11 without gaps.
std::int32_t RegisterNWConsumers(std::int32_t chassis) {
  const std::uint32_t* ids = chassis == 1 ? ExchID_S : ExchID_P;
  static_cast<void>(CreateVornNWConsumer(0, &ids[0], 120, _ReceivedStatusVals, 0, 0, receiveStatus));
  // Same order as producer rows 1 to 6: n = 3 takes ids[3] and unpack20, matching R20Out.
  const VornNWCallback unpack[6] = {unpack5, unpack10, unpack20, unpack40, unpack80, unpack160};
  for (int n = 1; n <= 6; ++n)
    static_cast<void>(CreateVornNWConsumer(n, &ids[n], 1400, LocRdBuffer1, 0, 0, unpack[n - 1]));
  static_cast<void>(CreateVornNWConsumer(7, &ids[7], 1400, LocRdBuffer1, 0, 0, receiveLatchAE));
  // No callback: the payload is just left in the buffer and the record's sequence updated.
  static_cast<void>(CreateVornNWConsumer(8, &ids[8], 1200, _VornRedCompatibleOtherArray, 0, 0, nullptr));
  static_cast<void>(CreateVornNWConsumer(9, &ids[9], 1056, _VornSendMessageIn, 0, 0, receiveMessages));
  static_cast<void>(CreateVornNWConsumer(10, &ids[10], 1120, _BackupIOValuesIn, 0, 0, receiveBackupValues));
  static_cast<void>(CreateVornNWConsumer(11, &ids[11], 1024, _MemSyncValuesIn, 0, 0, receiveMemSync));
  return 12;
}

std::int32_t CreateNWConsumers(std::int32_t chassis, std::int32_t) {
  // Registration is evaluated as an argument, so the records are complete before the consumer task
  // exists.
  _VornNwConMaster1 = CreateVornNWConsumerMaster(RegisterNWConsumers(chassis), 4, 0);
  return 0;
}

// Fills one record, replacing whatever it held. The id is read now, so unlike a producer the
// record does not follow later changes to the table.
std::int32_t CreateVornNWConsumer(std::int32_t number, const std::uint32_t* exchangeId, std::int32_t maxPayload,
                                  std::uint8_t* buffer, std::uint32_t spare1, std::uint32_t spare2,
                                  VornNWCallback callback) {
  if (number < 0 || number >= kMaxConsumers) {
    vx::printf("ERROR:  CreateVornConsumer() - ConNum must be less than MAX_CONSUMERS\n");
    return -1;
  }
  VornNWConsumerMasterPtr[number] = {static_cast<std::uint32_t>(number), kHeaderConstant, *exchangeId, buffer,
                                     spare1, spare2, maxPayload, 0, callback};
  return 0;
}

// Hands the record count over in a small block that the task frees; if the task cannot be created
// it is freed here and 0 is returned.
vx::TASK_ID CreateVornNWConsumerMaster(std::int32_t records, std::int32_t priority, std::int32_t instance) {
  void* block = QMOS_GetMem(kMasterContextBytes);
  if (block == nullptr) return 0;
  *static_cast<std::int32_t*>(block) = records;
  char name[32];
  std::snprintf(name, sizeof name, "VornNWMasterConsumer%d", instance);
  vx::TASK_ID task = QMOS_CreateProcess(VornNWMasterConsumer, 8192, priority, name, reinterpret_cast<std::intptr_t>(block));
  if (task == 0) static_cast<void>(QMOS_FreeMem(block, kMasterContextBytes));
  else static_cast<void>(QMOS_ResumeProcess(task));
  return task;
}

// Resolves the destination from the group and the first letter of the producer's name, then sends.
// Each way of failing has its own counter and returns -1; nothing is retried.
std::int32_t WriteToVornNWPort(std::uint8_t* frame, std::int32_t length, char name, std::int32_t group,
                               void* resolver, std::int32_t) {
  // Short frames are raised to 64 bytes, so the extra bytes are read from the buffer behind the
  // data.
  if (length < 64) length = 64;
  if (resolver == nullptr) {
    ++QMDB_VornRawSendFail;
    return -1;
  }
  std::uint8_t address[28] = {};
  if (reinterpret_cast<QMResolveRawFn>(resolver)(group, address, name) == -1) {
    ++QMDB_ResolveRawMulticastNetworkAddressError;
    return -1;
  }
  // The second length leaves out the 20 bytes that precede the exchange header.
  if (QMSendRawBuff(3, frame, length, length - 20, 0, address) != 0) {
    ++QMDB_VornRawSendError;
    return -1;
  }
  return 0;
}

// Splits the source into packets of four leading words and up to 300 data words, kFrameStride
// apart to match the step in sendBuffer. With 2800 bytes, or 700 words, the packets carry 300, 300
// and 100 words and the start indexes 0, 300 and 600. Bytes beyond the last whole word are left
// out.
std::int32_t QMIO_EthCommWrite(const std::uint32_t* source, std::int32_t bytes, std::int32_t groupCode,
                               std::uint8_t* payload, std::int32_t totalBytes) {
  std::int32_t words = bytes / 4;
  // For group 10 the first source word is repeated in each packet, so later packets carry it too.
  const std::uint32_t marker = groupCode == 10 && words > 0 ? source[0] : 0;
  std::uint32_t index = 0;
  std::uint8_t* packet = payload;
  const bool counted = groupCode >= 0 && groupCode < 20;
  while (words > 0) {
    const std::int32_t n = words < 300 ? words : 300;
    wrWord(packet, 0, static_cast<std::uint32_t>(n));
    wrWord(packet, 1, index);
    // Counts packets, not calls; a code outside 0 to 19 has no counter and sends 0.
    wrWord(packet, 2, counted ? ++QMIO_RGStateWD[groupCode] : 0);
    wrWord(packet, 3, marker);
    for (std::int32_t k = 0; k < n; ++k) wrWord(packet, 4 + k, source[index + static_cast<std::uint32_t>(k)]);
    index += static_cast<std::uint32_t>(n);
    words -= n;
    packet += kFrameStride;
  }
  struct Group {
    std::int32_t code;
    std::int32_t* size;
    vx::SEM_ID* semaphore;
  };
  const Group groups[] = {{3, &ProdBufSize160, &_R160_PFlag}, {4, &ProdBufSize80, &_R80_PFlag},
                          {5, &ProdBufSize40, &_R40_PFlag},   {6, &ProdBufSize20, &_R20_PFlag},
                          {7, &ProdBufSize10, &_R10_PFlag},   {8, &ProdBufSize5, &_R5_PFlag},
                          {10, &ProdBufSizeLatchAE, &_LATCH_AE_PFlag}};
  // The size is stored before the signal because the woken producer reads it straight away. A code
  // without an entry, such as 9, gets its packets laid out but wakes no producer.
  for (const Group& g : groups)
    if (g.code == groupCode) {
      *g.size = totalBytes;
      static_cast<void>(QMOS_SignalSemaphore(*g.semaphore));
    }
  return 0;
}

// Tasks go first, then a pause of 1.5 seconds, and only then the semaphores, so that none is
// closed while a producer may still be waiting on it.
std::int32_t EndRedundant() {
  for (const ProducerRow& p : producerRows)
    if (*p.task != 0) static_cast<void>(QMOS_KillProcess(*p.task));
  if (_VornNwConMaster1 != 0) static_cast<void>(QMOS_KillProcess(_VornNwConMaster1));
  QMOS_SleepMillisec(1500);
  for (const ProducerRow& p : producerRows) QMOS_CloseSemaphore(*p.semaphore);
  return 1;
}

void QMtNetYieldInit() {}

// A lower number is more urgent in VxWorks, so this raises the network task. The counter interrupt
// is enabled even if that task is not found.
void QMtNetYieldEnable(std::int32_t mode) {
  EnableCounterIntr(1, mode == 1 ? 300 : 1000);
  vx::TASK_ID net = vx::taskNameToId("tNet0");
  if (net != vx::ERROR) vx::taskPrioritySet(net, 5);
}

// Sets the priority to a fixed 20; the value from before QMtNetYieldEnable is not remembered.
void QMtNetYieldDisable() {
  DisableCounterIntr(1);
  vx::TASK_ID net = vx::taskNameToId("tNet0");
  if (net != vx::ERROR) vx::taskPrioritySet(net, 20);
}

// Reads back the fields where sendBuffer put them: words 1 and 2, and the sequence from bytes 2
// and 3, high byte first.
void FindVornNWConsumerInfo(const std::uint8_t* header, std::uint32_t* constant, std::uint32_t* exchangeId,
                            std::uint16_t* sequence) {
  *constant = rdWord(header, 1);
  *exchangeId = rdWord(header, 2);
  *sequence = static_cast<std::uint16_t>(header[2] << 8 | header[3]);
}

// Fills all 32 header bytes from the template and advances the sequence in both, so the next call
// continues from there: 00 FF becomes 01 00. The template therefore belongs to a single stream.
// The cast makes 65535 wrap to 0.
void BuildVornNWProducerHeader(std::uint8_t* header, std::uint8_t* templ) {
  header[0] = templ[0];
  header[1] = templ[1];
  const auto next = static_cast<std::uint16_t>((templ[2] << 8 | templ[3]) + 1);
  templ[2] = header[2] = static_cast<std::uint8_t>(next >> 8);
  templ[3] = header[3] = static_cast<std::uint8_t>(next);
  std::memcpy(header + 4, templ + 4, 16);
  std::memcpy(header + 20, templ + 20, 2);
  std::memcpy(header + 24, templ + 24, 2);
  // These gaps are cleared rather than copied, so template bytes 22, 23 and 26 to 31 do not reach
  // the header.
  std::memset(header + 22, 0, 2);
  std::memset(header + 26, 0, 6);
}

// Returns 1 when the raw send routine cannot be found by name, otherwise 0.
std::int32_t IsOldFootprint() { return QMOS_FindSymbol("QMSendRawBuff") == nullptr ? 1 : 0; }
