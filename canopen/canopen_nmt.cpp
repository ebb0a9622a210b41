// The own node's NMT slave, the heartbeat producer and consumer count, the NMT master commands,
// the general send path, on-demand PDOs and TIME.
#include "canopen/canbytes.h"
#include "canopen/canopen.h"
#include "canopen/canopen_mscan.h"

namespace {

// Sends a one-byte frame under an 11-bit COB-ID, used for both boot-up and heartbeat. The shift by
// 21 puts the identifier in the top 11 bits of the 32-bit word, so node 5 with 0x705 becomes
// 0xE0A00000.
void sendNodeFrame(CanOpenImage* r, std::uint32_t cob, std::uint8_t byte0) {
  CanOpenFrame f;
  f.identifier = cob << 21;
  f.length = 1;
  f.data[0] = byte0;
  CanOpenDriverTxRequest(r->ControllerId, &f);
}

// Builds the two-byte NMT master command. A result of 0 means that the record was open and the
// request went to the driver, not that a node has obeyed.
std::int32_t sendNmt(std::int32_t controllerId, std::uint8_t command, std::uint8_t node) {
  CanOpenImage* r = openRecord(controllerId);
  if (!r) return -1;
  CanOpenFrame f;
  f.length = 2;
  f.data[0] = command;
  f.data[1] = node;
  CanOpenDriverTxRequest(controllerId, &f);
  return 0;
}

// The value of a u16 or u32 dictionary variable, or 0 when the dictionary has no such object.
std::uint32_t odValue(const CanOpenImage* r, std::uint16_t index) {
  void* object = GetOdEntryObjectByOdIndex(r->OdTable, index, r->OdCount);
  // A missing object comes back as the all-ones pointer, not as null, so both must be ruled out
  // before the dereference.
  if (object == kOdAbsentObject || object == nullptr) return 0;
  const std::uint8_t type = GetOdEntryTypeByOdIndex(r->OdTable, index, r->OdCount);
  if (type == kOdTypeUnsigned16) return *static_cast<const std::uint16_t*>(object);
  if (type == kOdTypeUnsigned32) return *static_cast<const std::uint32_t*>(object);
  if (type == kOdTypeUnsigned8) return *static_cast<const std::uint8_t*>(object);
  return 0;
}

bool hasTimeObject(const CanOpenImage* r) { return DoesOdEntryExist(r->OdTable, 0x1012, r->OdCount) != 0; }

}  // namespace

// The PDOs are set up before the boot-up frame announces the node. A record that is not open still
// ends in pre-operational, only without the boot-up frame.
void HandleNmtStateInitialize(CanOpenImage* r) {
  r->NmtState = kNmtInitialisation;
  InitializePdos(r);
  if (r->Open == 1) sendNodeFrame(r, 0x700u + r->NodeId, 0x00);
  r->NmtState = kNmtPreOperational;
}

// Must be called regularly: it paces the heartbeat, and it also completes a reset that
// ProcessNmtCommand has merely marked by setting the initialisation state.
std::int32_t CanOpenProcessTimers(std::int32_t controllerId) {
  CanOpenImage* r = openRecord(controllerId);
  if (!r) return -1;
  switch (r->NmtState) {
    case kNmtInitialisation:
      HandleNmtStateInitialize(r);
      break;
    case kNmtStopped:
    case kNmtOperational:
    case kNmtPreOperational:
      ProcessNmtErrorControlAsNmtSlave(r);
      break;
    default:
      break;
  }
  return 0;
}

void ProcessNmtErrorControlAsNmtSlave(CanOpenImage* r) {
  if (!r->Timers) return;
  // The period in milliseconds is read afresh on each call, so a value downloaded over SDO takes
  // effect at once; 0 switches the heartbeat off.
  const auto period = static_cast<std::uint16_t>(odValue(r, 0x1017));
  if (period == 0) return;
  std::uint16_t& elapsed = r->Timers->heartbeatElapsedMs;
  // Dividing the tick by 1000 gives whole milliseconds and drops the rest. With a tick of 10000
  // each call adds 10, so a period of 1000 sends on every 100th call.
  elapsed = static_cast<std::uint16_t>(elapsed + r->TimerTick / 1000);
  if (elapsed < period) return;
  // Starts again from 0 instead of carrying over the excess, so the real interval is the period
  // rounded up to a whole number of calls.
  elapsed = 0;
  sendNodeFrame(r, 0x700u + r->NodeId, r->NmtState);
}

void ProcessNmtCommand(CanOpenImage* r, const CanOpenFrame* f) {
  // A command names its node in its second byte: a frame without one is no command, and its
  // missing byte would address every node.
  if (f->length < 2) return;
  const std::uint8_t node = f->data[1];
  // Node 0 addresses all nodes; any other number must be this node's own.
  if (node != 0 && node != r->NodeId) return;
  const std::uint8_t state = r->NmtState;
  switch (f->data[0]) {
    case 0x01:
      // A start is honoured only from stopped or pre-operational. During initialisation it is
      // ignored, so the node cannot become operational before its PDOs are set up.
      if (state == kNmtStopped || state == kNmtPreOperational) r->NmtState = kNmtOperational;
      break;
    case 0x02:
      if (state == kNmtOperational || state == kNmtPreOperational) r->NmtState = kNmtStopped;
      break;
    case 0x80:
      if (state == kNmtStopped || state == kNmtOperational) r->NmtState = kNmtPreOperational;
      break;
    case 0x81:
      // From pre-operational the reset runs here and now. From any other state it is only marked,
      // and the next CanOpenProcessTimers call carries it out.
      if (state == kNmtPreOperational)
        HandleNmtStateInitialize(r);
      else
        r->NmtState = kNmtInitialisation;
      break;
    case 0x82:
      HandleNmtStateInitialize(r);
      break;
    default:
      break;
  }
}

void ProcessHeartbeatConsumer(CanOpenImage* r, const CanOpenFrame* f) {
  // A heartbeat carries the node's state in its one byte: a frame without it is none, and its
  // missing byte would count as a boot-up.
  if (!r->HeartbeatList || f->length < 1) return;
  const std::uint32_t cob = cobIdOf(*f);
  for (std::uint16_t k = 0; k < r->HeartbeatCount; ++k) {
    const NmtErrProfileEntry& e = r->HeartbeatList[k];
    // This test must stay ahead of the status access: the terminator's status is an all-ones
    // pointer, which passes the null test and would then be dereferenced.
    if (e.consumer == 0xFFFF) break;
    if (!e.status || e.status->cobId != cob) continue;
    // The loop goes on after a match, so several consumers of the same COB-ID are all counted. A
    // boot-up raises both counters.
    ++e.status->heartbeats;
    if (f->data[0] == 0) ++e.status->bootUps;
  }
}

// Sends a frame whose data bytes the caller has filled in; identifier and length are overwritten
// here. COB-IDs above 0x7FF are refused because they do not fit the 11-bit field.
std::int32_t CanOpenSendNmtNow(std::int32_t controllerId, std::uint32_t cobId, CanOpenFrame* frame,
                               std::int32_t length) {
  CanOpenImage* r = openRecord(controllerId);
  if (!r || !frame || cobId > 0x7FF || length < 0 || length > 8) return -1;
  // 0x80 is the SYNC identifier. The receive count is latched before the SYNC is handed over, so
  // answers to this SYNC fall after the latched value.
  if (cobId == 0x80) static_cast<void>(CanOpenLatchRxMsgCount(controllerId));  // the record is open
  frame->identifier = cobId << 21;
  frame->length = static_cast<std::uint16_t>(length);
  CanOpenDriverTxRequest(controllerId, frame);
  return 0;
}

// Sends transmit PDO pdo, counted from 1, from its data slot without touching the SYNC countdown.
// A bad argument or a missing dictionary entry gives -1.
std::int32_t CanOpenSendPdoNow(std::int32_t controllerId, std::int32_t pdo, std::int32_t length) {
  CanOpenImage* r = openRecord(controllerId);
  if (!r) return -1;
  if (pdo < 1 || length < 0 || length > 8 || !r->OdTable || !r->TxPdoData) return -1;
  const int position = r->TxPdoCommPos + pdo - 1;
  // The transmit PDO objects must stand in one gapless run from TxPdoCommPos: PDO 3 is expected
  // two places further on with index 0x1802. The range test comes before the table is read.
  if (r->TxPdoCommPos == 0 || position >= r->OdCount || r->OdTable[position].index != 0x1800 + pdo - 1 ||
      r->OdTable[position].dataType != kOdTypePdoComm)
    return -1;
  const auto* comm = static_cast<const PdoCommParameter*>(r->OdTable[position].object);
  // A PDO marked not valid, or a node that is not operational, is no error: nothing is sent and
  // the result is still 0.
  if (!comm || (comm->cobId & kPdoInvalid) != 0 || r->NmtState != kNmtOperational) return 0;
  CanOpenFrame f;
  f.identifier = (comm->cobId & 0x7FF) << 21;
  f.length = static_cast<std::uint16_t>(length);
  // Slots lie 28 bytes apart, so PDO 3 starts at byte 56; at most the first 8 bytes of a slot are
  // sent.
  const std::uint8_t* slot = r->TxPdoData + (pdo - 1) * kTxPdoSlotBytes;
  for (int i = 0; i < length; ++i) f.data[i] = slot[i];
  CanOpenDriverTxRequest(controllerId, &f);
  return 0;
}

std::int32_t CanOpenNodeGoOperational(std::int32_t controllerId, std::int32_t nodeId) {
  return sendNmt(controllerId, 0x01, static_cast<std::uint8_t>(nodeId));
}

std::int32_t CanOpenNodeGoPreOperational(std::int32_t controllerId, std::int32_t nodeId) {
  return sendNmt(controllerId, 0x80, static_cast<std::uint8_t>(nodeId));
}

// Node 0 makes this a broadcast: one frame starts every node on the network.
std::int32_t CanOpenGoOperational(std::int32_t controllerId) { return sendNmt(controllerId, 0x01, 0); }

std::int32_t CanOpenSendTime(std::int32_t controllerId) {
  CanOpenImage* r = openRecord(controllerId);
  if (!r) return -1;
  // Bit 30 of object 0x1012 makes this node a TIME producer. Without it, or without a clock to
  // read, the call succeeds and sends nothing.
  if (!hasTimeObject(r) || !r->TimeOfDay || (odValue(r, 0x1012) & 0x40000000u) == 0) return 0;
  CanOpenFrame f;
  f.identifier = 0x100u << 21;
  f.length = 6;
  const CanTimeOfDay& t = *r->TimeOfDay;
  // The milliseconds take the low 28 bits and the reserved nibble the top 4: noon, 43200000 ms,
  // with reserved 5 packs to 0x52932E00.
  canbytes::putU32(f.data, (t.milliseconds & 0x0FFFFFFFu) | (static_cast<std::uint32_t>(t.reserved & 0x0F) << 28));
  canbytes::putU16(&f.data[4], t.days);
  CanOpenDriverTxRequest(controllerId, &f);
  return 0;
}

void ProcessTimeReceive(CanOpenImage* r, const CanOpenFrame* f) {
  // Bit 31 makes the node a TIME consumer, independently of the producer bit, so one node may be
  // either, both or neither.
  if (!hasTimeObject(r) || !r->TimeOfDay || (odValue(r, 0x1012) & 0x80000000u) == 0) return;
  if (f->length < 6) return;  // a short TIME frame carries no complete time
  const std::uint32_t word = canbytes::getU32(f->data);
  r->TimeOfDay->milliseconds = word & 0x0FFFFFFFu;
  r->TimeOfDay->reserved = static_cast<std::uint8_t>(word >> 28);
  r->TimeOfDay->days = canbytes::getU16(&f->data[4]);
}
