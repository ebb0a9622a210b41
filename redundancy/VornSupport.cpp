#include "redundancy/VornSupport.h"

#include <algorithm>
#include <cstring>

#include "data/float_limits.h"
#include "data/sideeffects.h"
#include "data/vartables.h"
#include "executive/appreports.h"
#include "executive/redundancylink.h"
#include "executive/runwords.h"
#include "executive/ttytask.h"
#include "executive/tunelog_entry.h"
#include "image/board.h"
#include "image/kernel.h"
#include "platform/calendar.h"
#include "platform/qmosfile.h"
#include "platform/qmosproc.h"
#include "platform/timeofday.h"
#include "redundancy/VornNetwk.h"
#include "redundancy/VornRed.h"
#include "redundancy/VornRedDiag.h"
#include "redundancy/VornRed_init.h"

SysMessage qBuf[kRingSlots] = {};
std::uint32_t RedQueueHead = 0, RedQueueTail = 0;

std::uint32_t QMDB_SendMsgMax = 0, QMDB_RedMessageReceiveError = 0, QMDB_SendMessageWait = 0,
              QMDB_LogRedErrorNum = 0, _LogRedErrorNum1 = 0, _LogRedErrorNum2 = 0;
std::uint32_t QMDB_LatchAE_Error = 0;

std::uint32_t ResyncStartPacketRecieved = 0, ResyncEndPacketRecieved = 0, IncorrectResyncPacketCounter = 0;
std::uint32_t BCKP_RCVD_NUM_mr_r = 0, BCKP_RCVD_NUM_mr_i = 0, BCKP_RCVD_NUM_mr_b = 0, BCKP_RCVD_NUM_mr_t = 0,
              BCKP_RCVD_NUM_mr_c = 0;

// This system has no actuator correction table: one record of two null pointers.
ActCorrTable act_corr_tabs[] = {{nullptr, nullptr}};
const std::int32_t numActCorrTabs = 1;

namespace {

constexpr int kMessageBytes = 16;
constexpr int kPacketMessages = 64;

// The backup's pending clock record, set from a date and a time message in that order.
CalendarTime __BackupTimeValues = {};
std::uint32_t __BackupTimeHMSReceived = 0;

std::uint32_t nextSlot(std::uint32_t slot) { return slot >= kRingSlots - 1 ? 0 : slot + 1; }

void refuse(std::uint32_t code, std::uint32_t value) {
  ++QMDB_LogRedErrorNum;
  _LogRedErrorNum1 = code;
  _LogRedErrorNum2 = value;
}

bool validClock(const CalendarTime& t) {
  static constexpr std::uint16_t kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return t.year >= 1970 && t.year <= 2099 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
         t.day <= kDays[t.month - 1] && t.hour < 24 && t.minute < 60 && t.second < 60;
}

// Logs a value write when the message asks and the service-visible index names an entry.
void logWrite(std::uint32_t extra, std::uint32_t hmiIndex, const void* live, const void* incoming, std::int32_t kind) {
  if ((extra & kRedLogBits) != kRedLogBits) return;
  if (hmiIndex >= static_cast<std::uint32_t>(numHmiData - 1)) return;
  LogTuneEvent(HmiDataName[hmiIndex], live, incoming, kind, "<system>");
}

void sideEffect(std::uint32_t command, std::uint32_t element) {
  struct Side {
    std::uint32_t command;
    std::uint32_t code;
    std::int32_t count;
  };
  const Side sides[] = {{0x1221, 44, NUM_mr_r}, {0x1222, 45, NUM_mr_i}, {0x1223, 46, NUM_mr_b},
                        {0x1224, 47, NUM_mr_t}, {0x1225, 48, NUM_mr_c}};
  for (const Side& s : sides) {
    if (s.command != command) continue;
    if (element >= static_cast<std::uint32_t>(s.count)) return refuse(s.code, element);
    void* address = command == 0x1221   ? static_cast<void*>(&mr_r[element])
                    : command == 0x1222 ? static_cast<void*>(&mr_i[element])
                    : command == 0x1223 ? static_cast<void*>(&mr_b[element])
                    : command == 0x1224 ? static_cast<void*>(&mr_t[element])
                                        : static_cast<void*>(&mr_c[element]);
    special_case_tune(address);
    return;
  }
}

void applyCommand(const SysMessage& m) {
  switch (m.index) {
    case 0x1211: _ZQCommandUpdateEE = 1; break;
    case 0x1212: IoLockRequested = 1; break;
    case 0x1213:
      IoLockRequestedReset = 1;
      IoLockRequested = 0;
      break;
    default: sideEffect(m.index, m.value); break;
  }
}

void applyString(const SysMessage& m) {
  if (m.index >= static_cast<std::uint32_t>(NUM_mr_c)) return refuse(39, m.index);
  const int piece = static_cast<int>(m.type - 0x9007);
  char* at = mr_c[m.index] + 8 * piece;
  const std::uint8_t bytes[8] = {static_cast<std::uint8_t>(m.value >> 24), static_cast<std::uint8_t>(m.value >> 16),
                                 static_cast<std::uint8_t>(m.value >> 8),  static_cast<std::uint8_t>(m.value),
                                 static_cast<std::uint8_t>(m.extra >> 24), static_cast<std::uint8_t>(m.extra >> 16),
                                 static_cast<std::uint8_t>(m.extra >> 8),  static_cast<std::uint8_t>(m.extra)};
  std::memcpy(at, bytes, piece == 4 ? 6 : 8);
  if (piece == 4) at[6] = at[7] = 0;
}

void applyCorrection(const SysMessage& m) {
  // A table without its points or count is no table: nothing is written through it.
  if (m.index >= static_cast<std::uint32_t>(numActCorrTabs)) return;
  const ActCorrTable& t = act_corr_tabs[m.index];
  if (t.points == nullptr || t.count == nullptr) return;
  const std::uint32_t sub = (m.value >> 16) & 0xF, point = m.value & 0xFFFF;
  float v;
  std::memcpy(&v, &m.extra, sizeof v);
  if (sub == 0) *t.count = tuning_detail::trunc_i32(v);
  else if (sub <= 3 && *t.count > 0 && point < static_cast<std::uint32_t>(*t.count)) t.points[3 * point + sub - 1] = v;
}

void apply(const SysMessage& m) {
  switch (m.type) {
    case 0x2201:
      if (m.index >= static_cast<std::uint32_t>(NUM_mr_i)) return refuse(33, m.index);
      // The count wraps as the syscon's own does: a signed add past the largest count is undefined.
      mr_i[m.index] = static_cast<std::int32_t>(static_cast<std::uint32_t>(mr_i[m.index]) + 1u);
      return;
    case 0x2208:
      if (m.extra > 65534) return;
      if ((m.value >> 16) != 5 && (m.value >> 16) != 6) return refuse(35, m.extra);
      return;  // no register table in this system
    case 0x2211:
      if (m.index >= static_cast<std::uint32_t>(kRedundancyPollCounters)) return refuse(34, m.index);
      if (RedundancyPollCounters != nullptr) RedundancyPollCounters[m.index] += 1;
      return;
    case 0x7710: return applyCommand(m);
    case 0x8800:
      __BackupTimeValues.year = static_cast<std::uint16_t>(m.index);
      __BackupTimeValues.month = static_cast<std::uint16_t>(m.value);
      __BackupTimeValues.day = static_cast<std::uint16_t>(m.extra);
      // A field that does not fit the record is no date.
      if (m.index > 0xFFFF || m.value > 0xFFFF || m.extra > 0xFFFF) __BackupTimeValues.month = 0;
      __BackupTimeHMSReceived = 1;
      return;
    case 0x8811:
      __BackupTimeValues.hour = static_cast<std::uint16_t>(m.index > 0xFFFF ? 0xFFFF : m.index);
      __BackupTimeValues.minute = static_cast<std::uint16_t>(m.value > 0xFFFF ? 0xFFFF : m.value);
      __BackupTimeValues.second = static_cast<std::uint16_t>(m.extra > 0xFFFF ? 0xFFFF : m.extra);
      __BackupTimeValues.usec = 0;
      if (__BackupTimeHMSReceived == 1 && validClock(__BackupTimeValues))
        static_cast<void>(set_time(&__BackupTimeValues));
      __BackupTimeHMSReceived = 0;
      return;
    case 0x9000:
      if (m.index >= static_cast<std::uint32_t>(NUM_mr_i)) return;
      logWrite(m.extra, m.extra & 0xFFFFF, &mr_i[m.index], &m.value, 1);
      mr_i[m.index] = static_cast<std::int32_t>(m.value);
      return;
    case 0x9001:
      if (m.index >= static_cast<std::uint32_t>(NUM_mr_r)) return;
      logWrite(m.extra, m.extra & 0xFFFFF, &mr_r[m.index], &m.value, 0);
      std::memcpy(&mr_r[m.index], &m.value, sizeof(float));
      return;
    case 0x9002:
      if (m.index >= static_cast<std::uint32_t>(NUM_mr_b)) return;
      logWrite(m.extra, m.extra & 0xFFFFF, &mr_b[m.index], &m.value, 2);
      mr_b[m.index] = static_cast<BoolWord>(m.value);
      return;
    case 0x9004: return applyCorrection(m);
    case 0x9005: {
      const std::uint32_t position = m.index & kTimeIndexMask;
      if (position >= static_cast<std::uint32_t>(NUM_mr_t)) return refuse(40, m.index);
      const TimeValue incoming = {m.value, (m.index >> 20) << 12 | (m.extra & 0xFFF)};
      logWrite(m.extra, (m.extra >> 12) & 0x7FFF, &mr_t[position], &incoming, 3);
      mr_t[position] = incoming;
      return;
    }
    case 0x9006: return refuse(50, m.index);  // no array blocks in this system
    case 0x9007:
    case 0x9008:
    case 0x9009:
    case 0x900A:
    case 0x900B: return applyString(m);
    default: return;
  }
}

}  // namespace

std::uint32_t RedTimeIndexWord(std::uint32_t position, std::uint32_t usec) {
  return (position & kTimeIndexMask) | ((usec >> 12) & 0xFFF) << 20;
}
std::uint32_t RedTimeExtraWord(std::uint32_t hmiIndex, std::uint32_t usec) {
  return kRedLogBits | (hmiIndex & 0x7FFF) << 12 | (usec & 0xFFF);
}

std::uint32_t SendVornRedMessage(std::uint32_t type, std::uint32_t index, std::uint32_t value, std::uint32_t extra) {
  const SysMessage message{type, index, value, extra};
  return SendVornRedMessages(&message, 1);
}

std::uint32_t SendVornRedMessages(const SysMessage* messages, int count) {
  if (RedundantCpusExpected == 0 || BackupCpuStatus != 0) return 1;
  if (count < 0 || count > kRingSlots - 1) return 0;
  const auto wanted = static_cast<std::uint32_t>(count);
  auto room = [] { return (RedQueueTail + kRingSlots - 1 - RedQueueHead) % kRingSlots; };
  int key = vx::intLock();
  // Messages sent together leave in one packet: none is queued before all fit, so the emptying
  // pass never finds only the first of them.
  while (room() < wanted) {
    ++QMDB_SendMessageWait;
    vx::intUnlock(key);
    QMOS_SleepMillisec(10);
    key = vx::intLock();
    // A backup that left service meanwhile takes no messages, and a controller that took itself
    // out of service no longer empties the ring: waiting on would hold the sender for good.
    if (RedundantCpusExpected == 0 || BackupCpuStatus != 0) {
      vx::intUnlock(key);
      return 1;
    }
  }
  for (int k = 0; k < count; ++k) {
    qBuf[RedQueueHead] = messages[k];
    RedQueueHead = nextSlot(RedQueueHead);
  }
  vx::intUnlock(key);
  return 1;
}

void EmptySendVornRedMessage() {
  const std::uint32_t head = RedQueueHead;
  std::uint8_t* payload = _VornSendMessage + kNetHeader;
  std::uint32_t count = 0;
  while (RedQueueTail != head && count < kPacketMessages) {
    const SysMessage& m = qBuf[RedQueueTail];
    std::uint8_t* at = payload + 8 + kMessageBytes * count;
    wrWord(at, 0, m.type);
    wrWord(at, 1, m.index);
    wrWord(at, 2, m.value);
    wrWord(at, 3, m.extra);
    RedQueueTail = nextSlot(RedQueueTail);
    ++count;
  }
  if (count == 0) return;
  wrWord(payload, 0, count);
  wrWord(payload, 1, 0);
  if (count > QMDB_SendMsgMax) QMDB_SendMsgMax = count;
  if (BackupCpuStatus == 0) static_cast<void>(QMOS_SignalSemaphore(_SendSysMessage));
}

void RecvVornRedMessage(std::int32_t length) {
  // A store copied incomplete is copied again whole: a change applied to it now would be lost in
  // the copy or, worse, taken for the syscon's value.
  if (BackupCopyIncomplete != 0) return;
  // The receive buffer keeps the earlier packet past the bytes of this frame: a frame too short to
  // hold the count brought no packet, and a slot not wholly received holds an older message, which
  // applied again would count twice or set a value back.
  if (length < 4) return;
  const std::uint32_t count = rdWord(_VornSendMessageIn, 0);
  if (count > kPacketMessages) {
    ++QMDB_RedMessageReceiveError;
    return;
  }
  const auto received = static_cast<std::uint32_t>(length < 8 ? 0 : (length - 8) / kMessageBytes);
  for (std::uint32_t k = 0; k < std::min(count, received); ++k) {
    const std::uint8_t* at = _VornSendMessageIn + 8 + kMessageBytes * k;
    apply({rdWord(at, 0), rdWord(at, 1), rdWord(at, 2), rdWord(at, 3)});
  }
}

// ---- memory resynchronisation -------------------------------------------------------------------

namespace {
std::uint32_t resyncSequence = 0;
std::uint32_t resyncPause = 0;
std::uint32_t lastResyncSequence = 0;

struct ResyncArray {
  std::uint32_t tag;
  std::uint32_t* received;
  std::uint8_t* base;
  std::int32_t elementWords;
  std::int32_t elements;
};
}  // namespace

std::int32_t RedMemorySendBuffer(std::uint32_t tag, const void* source, std::int32_t words) {
  const std::int32_t elementWords = tag == kResyncTime ? 2 : tag == kResyncString ? 10 : 1;
  const bool marker = tag == kResyncStart || tag == kResyncEnd;
  std::uint32_t first = 0;
  std::uint8_t* payload = _MemSyncValues + kNetHeader;
  const auto* from = static_cast<const std::uint8_t*>(source);
  for (std::int32_t sent = 0; sent < words;) {
    const std::int32_t n = words - sent < static_cast<std::int32_t>(kResyncMaxWords) ? words - sent : kResyncMaxWords;
    wrWord(payload, 0, tag);
    wrWord(payload, 1, static_cast<std::uint32_t>(n));
    wrWord(payload, 2, first);
    wrWord(payload, 3, ++resyncSequence);
    // The store's words travel as the store holds them, one big-endian word each.
    if (from != nullptr)
      for (std::int32_t k = 0; k < n; ++k) {
        std::uint32_t w;
        std::memcpy(&w, from + 4 * (sent + k), 4);
        wrWord(payload, 4 + k, w);
      }
    sent += n;
    first = marker ? 0 : first + static_cast<std::uint32_t>(n / elementWords);
    static_cast<void>(QMOS_SignalSemaphore(_MemSyncMessage));
    if (resyncPause > 10) {
      resyncPause = 0;
      QMOS_SleepMillisec(10);
    } else {
      ++resyncPause;
    }
  }
  return 0;
}

std::int32_t RedMemoryUpdateMaster() {
  static_cast<void>(RedMemorySendBuffer(kResyncStart, nullptr, 1));
  static_cast<void>(RedMemorySendBuffer(kResyncReal, mr_r, NUM_mr_r));
  static_cast<void>(RedMemorySendBuffer(kResyncInt, mr_i, NUM_mr_i));
  static_cast<void>(RedMemorySendBuffer(kResyncBool, mr_b, NUM_mr_b));
  static_cast<void>(RedMemorySendBuffer(kResyncTime, mr_t, 2 * NUM_mr_t));
  static_cast<void>(RedMemorySendBuffer(kResyncString, mr_c, 10 * NUM_mr_c));
  static_cast<void>(RedMemorySendBuffer(kResyncEnd, nullptr, 1));
  return 0;
}

void ClearResyncReceiver() {
  ResyncStartPacketRecieved = ResyncEndPacketRecieved = IncorrectResyncPacketCounter = 0;
  BCKP_RCVD_NUM_mr_r = BCKP_RCVD_NUM_mr_i = BCKP_RCVD_NUM_mr_b = BCKP_RCVD_NUM_mr_t = BCKP_RCVD_NUM_mr_c = 0;
}

bool ResyncReceiverTouched() {
  return ResyncStartPacketRecieved != 0 || ResyncEndPacketRecieved != 0 || IncorrectResyncPacketCounter != 0 ||
         BCKP_RCVD_NUM_mr_r != 0 || BCKP_RCVD_NUM_mr_i != 0 || BCKP_RCVD_NUM_mr_b != 0 || BCKP_RCVD_NUM_mr_t != 0 ||
         BCKP_RCVD_NUM_mr_c != 0;
}

void RecvMemSyncValues(std::int32_t length) {
  // The receive buffer keeps the earlier packet past the bytes of this frame: without its whole
  // header a frame brought no packet and goes as a lost one, which the next sequence number shows.
  if (length < 16) return;
  const std::uint32_t tag = rdWord(_MemSyncValuesIn, 0);
  const std::uint32_t count = rdWord(_MemSyncValuesIn, 1);
  const std::uint32_t first = rdWord(_MemSyncValuesIn, 2);
  const std::uint32_t sequence = rdWord(_MemSyncValuesIn, 3);
  // Each start opens a resynchronisation of its own: what an earlier one left says nothing of it.
  if (tag == kResyncStart) {
    ClearResyncReceiver();
  } else if (ResyncStartPacketRecieved == 1 && sequence != lastResyncSequence + 1) {
    ++IncorrectResyncPacketCounter;
  }
  lastResyncSequence = sequence;
  if (tag == kResyncStart) {
    ResyncStartPacketRecieved = 1;
    return;
  }
  if (tag == kResyncEnd) {
    ResyncEndPacketRecieved = 1;
    return;
  }
  ResyncArray arrays[] = {
      {kResyncReal, &BCKP_RCVD_NUM_mr_r, reinterpret_cast<std::uint8_t*>(mr_r), 1, NUM_mr_r},
      {kResyncInt, &BCKP_RCVD_NUM_mr_i, reinterpret_cast<std::uint8_t*>(mr_i), 1, NUM_mr_i},
      {kResyncBool, &BCKP_RCVD_NUM_mr_b, reinterpret_cast<std::uint8_t*>(mr_b), 1, NUM_mr_b},
      {kResyncTime, &BCKP_RCVD_NUM_mr_t, reinterpret_cast<std::uint8_t*>(mr_t), 2, NUM_mr_t},
      {kResyncString, &BCKP_RCVD_NUM_mr_c, reinterpret_cast<std::uint8_t*>(mr_c), 10, NUM_mr_c}};
  for (ResyncArray& a : arrays) {
    if (a.tag != tag) continue;
    // A count past the payload is a broken packet: nothing of it is used, and the copy is incomplete.
    if (count > kResyncMaxWords) {
      ++IncorrectResyncPacketCounter;
      return;
    }
    // Words past the bytes received are the earlier packet's: only elements received whole are
    // used, and a packet cut short leaves the copy incomplete.
    const auto wordsIn = static_cast<std::uint32_t>((length - 16) / 4);
    if (wordsIn < count) ++IncorrectResyncPacketCounter;
    const std::uint64_t elements = std::min(count, wordsIn) / static_cast<std::uint32_t>(a.elementWords);
    *a.received += static_cast<std::uint32_t>(elements);
    const std::uint64_t end = static_cast<std::uint64_t>(first) + elements;
    const std::uint64_t limit = static_cast<std::uint64_t>(a.elements);
    if (first >= limit) return;
    const std::uint64_t kept = (end > limit ? limit : end) - first;
    for (std::uint64_t w = 0; w < kept * static_cast<std::uint64_t>(a.elementWords); ++w) {
      const std::uint32_t v = rdWord(_MemSyncValuesIn, 4 + static_cast<int>(w));
      std::memcpy(a.base + 4 * (static_cast<std::uint64_t>(first) * static_cast<std::uint64_t>(a.elementWords) + w), &v, 4);
    }
    // A text keeps its end whatever a damaged packet carried: its readers take at most 39
    // characters and a zero, as a partner's own texts always are.
    if (tag == kResyncString)
      for (std::uint64_t e = first; e < first + kept; ++e) mr_c[e][kStoreStringBytes - 1] = '\0';
    return;
  }
}

void ReceiveLatchAEData(std::int32_t length) {
  if (VmeMasterController == 1) return;
  // A frame short of the packet header carries no list; what the buffer holds past it is the
  // packet before.
  if (length < 16) {
    ++QMDB_LatchAE_Error;
    return;
  }
  std::uint32_t count = rdWord(LocRdBuffer1, 0);
  if (count > 300) {
    count = 0;
    ++QMDB_LatchAE_Error;
  }
  if (rdWord(LocRdBuffer1, 1) != 0) {
    count = 0;
    ++QMDB_LatchAE_Error;
  }
  // This system's latched-list table holds no list: every list number lies beyond it.
  static_cast<void>(count);
  ++QMDB_LatchAE_Error;
}

void RecvBackupIoValues() {}

void QMPrintResyncPacketStats() {
  vx::printf("BCKP_RCVD_NUM_mr_r = %d, NUM_mr_r = %d\n", static_cast<int>(BCKP_RCVD_NUM_mr_r), NUM_mr_r);
  vx::printf("BCKP_RCVD_NUM_mr_i = %d, NUM_mr_i = %d\n", static_cast<int>(BCKP_RCVD_NUM_mr_i), NUM_mr_i);
  vx::printf("BCKP_RCVD_NUM_mr_b = %d, NUM_mr_b = %d\n", static_cast<int>(BCKP_RCVD_NUM_mr_b), NUM_mr_b);
  vx::printf("BCKP_RCVD_NUM_mr_t = %d, NUM_mr_t = %d\n", static_cast<int>(BCKP_RCVD_NUM_mr_t), NUM_mr_t);
  vx::printf("BCKP_RCVD_NUM_mr_c = %d, NUM_mr_c = %d\n", static_cast<int>(BCKP_RCVD_NUM_mr_c), NUM_mr_c);
  vx::printf("NUM out of sequence packets recieved = %d\n", static_cast<int>(IncorrectResyncPacketCounter));
  vx::printf("Start packet Recieved                = %d\n", static_cast<int>(ResyncStartPacketRecieved));
  vx::printf("Last packet Recieved                 = %d\n", static_cast<int>(ResyncEndPacketRecieved));
}

// ---- debug counters -----------------------------------------------------------------------------

void LogRedErrorMsg(std::uint32_t code, std::uint32_t value) { refuse(code, value); }

void QMDB_ShowSupport() {
  vx::printf("QMDB_SendMsgMax             = %d\n", static_cast<int>(QMDB_SendMsgMax));
  vx::printf("QMDB_RedMessageReceiveError = %d\n", static_cast<int>(QMDB_RedMessageReceiveError));
  vx::printf("QMDB_SendMessageWait        = %d\n", static_cast<int>(QMDB_SendMessageWait));
  vx::printf("QMDB_LogRedErrorNum         = %d\n", static_cast<int>(QMDB_LogRedErrorNum));
  vx::printf("  _LogRedErrorNum1          = %d\n", static_cast<int>(_LogRedErrorNum1));
  vx::printf("  _LogRedErrorNum2          = %d\n", static_cast<int>(_LogRedErrorNum2));
}

void QMDB_ClearSupport() {
  QMDB_SendMsgMax = QMDB_RedMessageReceiveError = QMDB_SendMessageWait = QMDB_LogRedErrorNum = 0;
  _LogRedErrorNum1 = _LogRedErrorNum2 = 0;
}

void QMDB_Show() {
  vx::printf("****QMDB in VornSupport****\n");
  QMDB_ShowSupport();
  vx::printf("****QMDB in VornRed****\n");
  QMDB_ShowRed();
  vx::printf("****QMDB in VornDiag****\n");
  QMDB_ShowDiag();
  vx::printf("****QMDB in VornRed_init****\n");
  QMDB_ShowInit();
  using ShowFn = void (*)();
  if (void* unpack = QMOS_FindSymbol("QMDB_ShowUnpack")) {
    vx::printf("****QMDB in RG Unpack tmp_serv****\n");
    reinterpret_cast<ShowFn>(unpack)();
  }
}

void QMDB_Clear() {
  QMDB_ClearSupport();
  QMDB_ClearRed();
  QMDB_ClearDiag();
  QMDB_ClearInit();
}
