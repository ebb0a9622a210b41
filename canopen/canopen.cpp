/*
 * Holds the list of network records and carries received frames from each record's FIFO to the
 * handler for their COB-ID. CanOpenInit must supply the list before CanOpenOpen can prepare a
 * record and start its driver. From then on the driver's callback fills the receive FIFO,
 * CanOpenLatchRxMsgCount may fix how many frames the next pass takes, and CanOpen hands them one
 * by one to CanOpenGenRxProcessor, which chooses by NMT state. The FIFO is shared with interrupts,
 * so it is touched here with interrupts locked.
 */
#include "canopen/canopen.h"

#include "canopen/canbytes.h"
#include "canopen/canopen_mscan.h"
#include "canopen/canopen_sdo.h"

CanOpenImage* CanOpenImages = nullptr;
std::uint8_t CanOpenNumImages = 0;

std::int32_t CanVersion() { return 3; }

// Keeps the pointer and copies nothing: the array must outlive the stack's use of it.
void CanOpenInit(CanOpenImage* records, std::uint8_t count) {
  CanOpenImages = records;
  CanOpenNumImages = count;
}

CanOpenImage* GetCanOpenImage(std::int32_t controllerId) {
  if (!CanOpenImages) return nullptr;
  for (int i = 0; i < CanOpenNumImages; ++i)
    if (CanOpenImages[i].ControllerId == controllerId) return &CanOpenImages[i];
  return nullptr;
}

CanOpenImage* openRecord(std::int32_t controllerId) {
  CanOpenImage* r = GetCanOpenImage(controllerId);
  return r && r->Open == 1 ? r : nullptr;
}

std::int32_t CanOpenOpen(std::int32_t controllerId) {
  CanOpenImage* r = GetCanOpenImage(controllerId);
  if (!r) return -1;
  // Read as signed, so the single test below refuses 0 and everything from 128 up; the unset id
  // 0xFF becomes -1.
  const auto node = static_cast<std::int8_t>(r->NodeId);
  if (node < 1) return -1;
  // A reopen that fails must not leave the network looking open or operational.
  r->Open = 0;
  // These positions are looked up once per open, so OdTable and OdCount must be set beforehand.
  r->SdoServerPos = GetIndex2OdEntry(r->OdTable, 0x1200, r->OdCount);
  r->SdoClientPos = GetIndex2OdEntry(r->OdTable, 0x1280, r->OdCount);
  r->RxPdoCommPos = GetIndex2OdEntry(r->OdTable, 0x1400, r->OdCount);
  r->RxPdoMapPos = GetIndex2OdEntry(r->OdTable, 0x1600, r->OdCount);
  r->TxPdoCommPos = GetIndex2OdEntry(r->OdTable, 0x1800, r->OdCount);
  r->TxPdoMapPos = GetIndex2OdEntry(r->OdTable, 0x1A00, r->OdCount);
  int key = 0;
  // Both FIFOs are emptied before the driver opens, because its callbacks use them as soon as the
  // controller runs.
  CanOpenDriverDisableInterrupts(&key);
  FifoInit(&r->FifoParamsRx);
  FifoOpen(&r->FifoParamsRx);
  FifoInit(&r->FifoParamsTx);
  FifoOpen(&r->FifoParamsTx);
  CanOpenDriverRestoreInterrupts(key);
  // The driver's callbacks find their record through this lookup; without it they would drop every
  // frame.
  CanOpenDriverAttachGetCanOpenImageCallBack(GetCanOpenImage);
  if (CanOpenDriverOpen(r) != r->ControllerId) {
    r->NmtState = kNmtInitialisation;
    return -1;
  }
  r->Open = 1;
  HandleNmtStateInitialize(r);
  return 0;
}

std::int32_t CanOpenClose(std::int32_t controllerId) {
  CanOpenImage* r = GetCanOpenImage(controllerId);
  if (!r) return -1;
  // Cleared first, so that openRecord refuses the network even when the driver's close fails.
  r->Open = 0;
  return CanOpenDriverClose(r) == 0 ? 0 : -1;
}

std::int32_t CanOpen(std::int32_t controllerId, std::int32_t) {
  CanOpenImage* r = openRecord(controllerId);
  if (!r) return -1;
  CanOpenDriverUpdateFlags(r);
  // The pass takes at most this many frames, so a busy bus cannot hold it in the loop. With 5
  // latched and 2 more arriving since, the 2 wait for the next pass.
  std::uint16_t n = r->RxMsgCount;
  int key = 0;
  CanOpenDriverDisableInterrupts(&key);
  while (n != 0) {
    CanOpenFrame f;
    if (FifoRead(&r->FifoParamsRx, &f) != 0) break;
    // Interrupts are locked just for the FIFO read; the handler runs with them restored, so
    // reception continues meanwhile.
    CanOpenDriverRestoreInterrupts(key);
    CanOpenGenRxProcessor(r, &f);
    --n;
    CanOpenDriverDisableInterrupts(&key);
  }
  CanOpenDriverRestoreInterrupts(key);
  // Replaces the used latch with slotCount, so a pass without a new latch is not held to the old
  // number.
  r->RxMsgCount = r->FifoParamsRx.slotCount;
  return 0;
}

std::int32_t CanOpenLatchRxMsgCount(std::int32_t controllerId) {
  CanOpenImage* r = openRecord(controllerId);
  if (!r) return -1;
  int key = 0;
  CanOpenDriverDisableInterrupts(&key);
  r->RxMsgCount = static_cast<std::uint16_t>(FifoGetCount(&r->FifoParamsRx));
  CanOpenDriverRestoreInterrupts(key);
  return 0;
}

void SendCanOpenRtSyncObject(std::int32_t controllerId) {
  if (!openRecord(controllerId)) return;
  CanOpenFrame f;
  // The COB-ID sits in the top 11 bits: 0x80 becomes 0x10000000. The driver glue also puts a sent
  // SYNC into the own receive FIFO, which is how the own transmit PDOs get triggered in the next
  // pass.
  f.identifier = 0x80u << 21;
  CanOpenDriverTxRequest(controllerId, &f);
}

namespace {

void receivedPdo(CanOpenImage* r, const CanOpenFrame* f) {
  const std::uint16_t position =
      GetIndexFromPdoIdTable(r->PdoIdTable, cobIdOf(*f), kPdoIdKindRxPdo, r->PdoIdCount);
  if (position == kPdoIdNone || position >= r->OdCount || !r->OdTable) return;
  const std::uint16_t index = r->OdTable[position].index;
  // The entry found must be a receive PDO's communication record. Its index gives the PDO number
  // counted from 1: 0x1400 gives 1, 0x15FE gives 511.
  if (index < 0x1400 || index > 0x15FE) return;
  ProcessReceivedPdo(r, r->RxPdoBuffers, static_cast<std::uint16_t>(index - 0x13FF), f->data, f->length);
}

// TIME, NMT, the own SDO server and the client responses, handled alike in pre-operational and
// operational; false for any other frame.
bool awakeFrame(CanOpenImage* r, const CanOpenFrame* f, std::uint32_t cob) {
  if (cob == 0x100)
    ProcessTimeReceive(r, f);
  else if (cob == 0)
    ProcessNmtCommand(r, f);
  else if (cob == 0x600u + r->NodeId)
    ProcessDefaultSdo(r, f->data, f->length);
  else if ((cob & 0x780) == 0x580)
    ProcessServerResponseSdo(r, f->data, cob, f->length);
  else
    return false;
  return true;
}

}  // namespace

void CanOpenGenRxProcessor(CanOpenImage* r, const CanOpenFrame* f) {
  if (!r || !f || r->Open != 1) return;
  const std::uint32_t cob = cobIdOf(*f);
  const std::uint32_t ownHeartbeat = 0x700u + r->NodeId;
  const bool heartbeatRange = cob >= 0x700 && cob <= 0x7FF;
  switch (r->NmtState) {
    // The frame merely triggers the initialisation and is itself dropped.
    case kNmtInitialisation:
      HandleNmtStateInitialize(r);
      return;
    case kNmtStopped:
      if (cob == 0)
        ProcessNmtCommand(r, f);
      else if (heartbeatRange && cob != ownHeartbeat)
        ProcessHeartbeatConsumer(r, f);
      return;
    case kNmtPreOperational:
      // A SYNC is swallowed here, so no PDO is sent before the node is operational.
      if (cob == 0x080 || awakeFrame(r, f, cob)) return;
      if (heartbeatRange && cob != ownHeartbeat) ProcessHeartbeatConsumer(r, f);
      return;
    // The order matters: SYNC, then the service frames, and what is left below 0x700 is looked up
    // as a PDO. The own heartbeat id and 0x7E4 take the PDO path too; other ids from 0x700 count
    // as heartbeats.
    case kNmtOperational:
      if (cob == 0x080)
        ProcessSyncTransmitPdos(r);
      else if (awakeFrame(r, f, cob))
        return;
      else if (cob < 0x700 || cob == ownHeartbeat || cob == 0x7E4)
        receivedPdo(r, f);
      else
        ProcessHeartbeatConsumer(r, f);
      return;
    default:
      return;
  }
}

void CanOpenChangeCobId(std::int32_t controllerId, std::int32_t nodeId, std::int32_t pdo, std::int32_t direction,
                        std::uint32_t cobId) {
  CanOpenImage* r = GetCanOpenImage(controllerId);
  if (!r) return;
  // PDOs count from 1 and direction 0 means receive: pdo 3 with direction 1 gives 0x1802. The
  // request is fed to the own dispatcher, not to the bus, so it reaches the SDO server only if
  // nodeId is the record's own id and the node is pre-operational or operational.
  const auto index = static_cast<std::uint16_t>((direction == 0 ? 0x1400 : 0x1800) + pdo - 1);
  CanOpenFrame f;
  f.identifier = static_cast<std::uint32_t>(0x600 + nodeId) << 21;
  f.length = 8;
  f.data[0] = kSdoDownload4Bytes;
  canbytes::putU16(&f.data[1], index);
  f.data[3] = 1;
  // CANopen requires a PDO to be invalid while its COB-ID changes, hence two writes: the new id
  // with the invalid bit set, then the same id with it cleared.
  canbytes::putU32(&f.data[4], cobId | kPdoInvalid);
  CanOpenGenRxProcessor(r, &f);
  canbytes::putU32(&f.data[4], cobId & ~kPdoInvalid);
  CanOpenGenRxProcessor(r, &f);
}
