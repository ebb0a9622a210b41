/*
 * Moves values between the fields of the CAN_DRVR blocks and network A's PDO buffers, and reads
 * the drives' identities by SDO. The cyclic step decodes fresh messages, zeroes those that have
 * timed out and sends the demand, while two endless tasks do the slower work: one uploads the
 * identity object, the other sends the remaining transmit PDOs. The tasks reach the blocks through
 * the placed array, which start fills and stop clears. A block can therefore vanish while a task
 * sleeps, and each task looks it up again after waiting.
 */
#include "canopen/drxblock.h"

#include <cstdint>

#include "blocks/deviceblocks.h"
#include "blocks/drxfields.h"
#include "canopen/canbytes.h"
#include "canopen/canopen_mscan.h"
#include "canopen/canopen_networks.h"
#include "canopen/canopen_obj_dctn.h"
#include "canopen/network_block_words.h"
#include "canopen/pdoreceipt.h"
#include "executive/runwords.h"
#include "executive/startbindings.h"
#include "image/kernel.h"
#include "platform/qmosproc.h"

using namespace drxfields;

std::int32_t* DrxNetworkState = nullptr;

namespace {

constexpr int kPassMs = 10;
constexpr int kPort = 0;
// Receive entries count from 0 and transmit PDO numbers from 1: DRX index 2 owns entries 14 .. 20
// and PDOs 11 .. 15.
constexpr int kRxPerDrx = 7, kTxPerDrx = 5;
constexpr std::int32_t kNetworkOpen = 2;
constexpr std::uint16_t kIdentityIndex = 0x1018;
constexpr std::uint16_t kFirstClientSdo = 0x1280;

// The blocks as they started, by DRX; a null field array for a DRX the application does not place.
BlockFrame placed[kDrxCount] = {{nullptr, 0}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0}};
// The identity requests, one frame buffer per DRX.
CanOpenFrame requestFrame[kDrxCount];
// Stays 0, which never equals kNetworkOpen, so an application without the bound word never starts
// an identity read.
std::int32_t ownNetworkState = 0;

// Null for an index out of range as well as for a block not placed. The pointer leads into the
// placed array, whose entry stop clears, so look it up again after a sleep.
const BlockFrame* blockOf(int drx) {
  return drx >= 0 && drx < kDrxCount && placed[drx].field != nullptr ? &placed[drx] : nullptr;
}

bool word(const std::int32_t* w) { return w != nullptr && *w == 1; }
// An input that is not wired counts as 0 and its field is not read.
bool isOne(const BlockFrame& f, Field<Bool> h) { return f.wired(h) && f[h] == 1; }

// Network A started at set-up and enabled now: without both nothing is received or sent.
bool networkRunning() { return word(CanNetworkBlock.inUse[0]) && word(CanNetworkBlock.networkAEnable); }
bool networkOpen() { return DrxNetworkState != nullptr && *DrxNetworkState == kNetworkOpen; }
bool used(int drx) {
  const BlockFrame* b = blockOf(drx);
  return b != nullptr && (*b)[kUsedIn] == 1;
}

// Each field of a received message is read in its own short locked section: a frame that arrives
// meanwhile may change the next field, never tear this one.
std::uint16_t u16At(const RxPdoBufferEntry& e, int byte) {
  const int key = vx::intLock();
  const std::uint16_t v = canbytes::getU16(&e.data[byte]);
  vx::intUnlock(key);
  return v;
}

float floatAt(const RxPdoBufferEntry& e, int byte) {
  const int key = vx::intLock();
  const float v = ReadFloatFromCan(&e.data[byte]);
  vx::intUnlock(key);
  return v;
}

BoolWord bit(std::uint16_t w, int n) { return (w >> n) & 1u; }

// MSG1: position readback, current demand, status word (bits 1 .. 5, 7 .. 12) and sensor word.
constexpr int kStatusBits[] = {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12};
constexpr int kSensorBits = 6;
void decodeMsg1(const BlockFrame& f, const RxPdoBufferEntry& e) {
  // Raw 0 gives -10, 32768 gives 50 and 65535 just under 110, the same span that demandCode sends.
  f[kPosRdbk] = static_cast<float>(u16At(e, 0)) * 0.001831055f - 10.0f;
  // Raw 0 .. 65535 becomes -250 .. 250.
  f[kCurrentDmd] = static_cast<float>(u16At(e, 2)) * 0.00762951f - 250.0f;
  const std::uint16_t status = u16At(e, 4);
  // k runs on through both loops: the eleven status bits fill kMsg1Bit 0 .. 10, the six sensor
  // bits 11 .. 16 and the two summaries 17 and 18. A change to either bit list moves everything
  // behind it.
  int k = 0;
  for (int b : kStatusBits) f[kMsg1Bit[k++]] = bit(status, b);
  const std::uint16_t sensors = u16At(e, 6);
  for (int b = 0; b < kSensorBits; ++b) f[kMsg1Bit[k++]] = bit(sensors, b);
  // The first summary is set by any of sensor bits 0, 2 and 4, the second by any of bits 1, 3 and
  // 5.
  f[kMsg1Bit[k++]] = (sensors & 0x15u) != 0 ? 1 : 0;
  f[kMsg1Bit[k]] = (sensors & 0x2Au) != 0 ? 1 : 0;
}

void decodeMsg2(const BlockFrame& f, const RxPdoBufferEntry& e) {
  const Field<Real> volts[] = {kFdbk1A, kFdbk1B, kFdbk2A, kFdbk2B};
  // 2048 counts make one unit, so 4096 reads as 2.0. The word is unsigned, so the result is never
  // negative.
  for (int k = 0; k < 4; ++k) f[volts[k]] = static_cast<float>(u16At(e, 2 * k)) / 2048.0f;
}

// MSG3 .. MSG5: two floats each.
constexpr Field<Real> kFloatPairs[3][2] = {{kAnalogDmd, kCopenDmd}, {kPosnDmd, kMaOut}, {kPosRdbk1, kPosRdbk2}};

void decodeMsg6(const BlockFrame& f, const RxPdoBufferEntry& e) {
  f[kActOhms] = u16At(e, 0);
  f[kCalState] = u16At(e, 2);
  f[kCalComplete] = f[kCalState] == 5 ? 1 : 0;
  f[kOpStatus] = u16At(e, 4);
  f[kActiveDmd] = u16At(e, 6);  // the word as it comes
}

constexpr int kFaultBits[] = {0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
void decodeMsg7(const BlockFrame& f, const RxPdoBufferEntry& e) {
  const std::uint16_t faults = u16At(e, 0);
  int k = 0;
  for (int b : kFaultBits) f[kMsg7Bit[k++]] = bit(faults, b);
}

// m counts from 0, so case 0 is MSG1 and the default is MSG7.
void decode(const BlockFrame& f, int m, const RxPdoBufferEntry& e) {
  switch (m) {
    case 0: return decodeMsg1(f, e);
    case 1: return decodeMsg2(f, e);
    case 2:
    case 3:
    case 4:
      f[kFloatPairs[m - 2][0]] = floatAt(e, 0);
      f[kFloatPairs[m - 2][1]] = floatAt(e, 4);
      return;
    case 5: return decodeMsg6(f, e);
    default: return decodeMsg7(f, e);
  }
}

// A message timed out shows 0 until its next frame; the calibration-complete flag keeps its last
// value.
void zero(const BlockFrame& f, int m) {
  switch (m) {
    case 0:
      f[kPosRdbk] = f[kCurrentDmd] = 0.0f;
      for (const auto& h : kMsg1Bit) f[h] = 0;
      return;
    case 1: f[kFdbk1A] = f[kFdbk1B] = f[kFdbk2A] = f[kFdbk2B] = 0.0f; return;
    case 2:
    case 3:
    case 4: f[kFloatPairs[m - 2][0]] = f[kFloatPairs[m - 2][1]] = 0.0f; return;
    case 5:
      f[kActOhms] = f[kCalState] = f[kOpStatus] = 0;
      f[kActiveDmd] = 0;
      return;
    default:
      for (const auto& h : kMsg7Bit) f[h] = 0;
      return;
  }
}

// Bit m of the timeouts field means that message m is timed out now. A fresh frame decodes and
// clears its bit; a pass without one ages the message and, at the limit, sets the bit and zeroes
// the outputs.
void receive(const BlockFrame& f, int drx) {
  std::int32_t& timeouts = f[kTimeouts];
  for (int m = 0; m < kRxPerDrx; ++m) {
    RxPdoBufferEntry& e = RxPdoBufferA[kRxPerDrx * drx + m];
    BoolWord& fresh = f[kNewMsg[m]];
    std::int32_t& age = f[kAge[m]];
    fresh = pdoreceipt::takeNewData(e);
    const std::int32_t mask = std::int32_t{1} << m;
    if (fresh == 1) {
      decode(f, m, e);
      pdoreceipt::arrived(f[kRate[m]], age, kPassMs);
      timeouts &= ~mask;
      continue;
    }
    pdoreceipt::silent(age, kPassMs);
    // The first two messages share one limit and the other five the second, the same split as the
    // masks 0x03 and 0x7C below.
    const std::int32_t limit = m < 2 ? f[kTimeout1] : f[kTimeout2];
    // Testing the bit first makes the zeroing happen once per outage, not on each silent pass.
    if ((timeouts & mask) == 0 && age >= limit) {
      timeouts |= mask;
      zero(f, m);
    }
  }
  f[kMsgTo1] = (timeouts & 0x03) != 0 ? 1 : 0;
  f[kMsgTo2] = (timeouts & 0x7C) != 0 ? 1 : 0;
}

void sendDemand(const BlockFrame& f, int drx) {
  // The demand is copied once and the code is made from the copy, so the field shows the value
  // that was sent.
  f[kDrx] = f[kDemandIn];
  const std::uint16_t code = drx::demandCode(f[kDrx]);
  // One bit per condition: a reset together with kFb2Fail, for example, gives 0x42. Inputs that go
  // through isOne may be left unwired; the others are read directly.
  const std::uint8_t command = static_cast<std::uint8_t>(
      (isOne(f, kShutdownIn) ? 0x01 : 0) | (f[kResetIn] == 1 ? 0x02 : 0) | (isOne(f, kFbDiffOvrIn) ? 0x04 : 0) |
      (isOne(f, kPosErrOvrIn) ? 0x08 : 0) | (isOne(f, kCtEnaIn) ? 0x10 : 0) | (f[kFb1Fail] == 1 ? 0x20 : 0) |
      (f[kFb2Fail] == 1 ? 0x40 : 0));
  // PDO numbers start at 1 but slots at 0, hence the minus one: DRX index 1 sends PDO 6 from the
  // sixth slot.
  const int tpdo = kTxPerDrx * drx + 1;
  std::uint8_t* slot = COAFifoTx + (tpdo - 1) * kTxPdoSlotBytes;
  canbytes::putU16(slot, code);
  slot[2] = command;
  slot[3] = 0x00;
  slot[4] = 0x80;
  slot[5] = slot[6] = slot[7] = 0;
  static_cast<void>(CanOpenSendPdoNow(kPort, tpdo, 5));  // a refused send goes again next pass
}

// --- identity ------------------------------------------------------------------------------------

SdoParameter* clientSdo(int drx) {
  // The lookup reports a missing entry with its own marker, turned into null here so that callers
  // need only one test.
  void* object = GetOdEntryObjectByOdIndex(CANOpenACommProfileArea, static_cast<std::uint16_t>(kFirstClientSdo + drx),
                                           static_cast<std::uint16_t>(kOdCount[0]));
  return object == kOdAbsentObject ? nullptr : static_cast<SdoParameter*>(object);
}

// One expedited upload of 0x1018 sub s: the value and its status digit (1 read, 2 another reply,
// 3 no reply within 2 s).
struct IdentityValue {
  std::uint32_t value;
  std::int32_t digit;
};

// Blocks the calling task until a reply is counted or 40 polls of 50 ms have passed. Without a
// client object nothing is sent, yet the full wait still runs and the digit is 3.
IdentityValue uploadIdentity(int drx, std::uint8_t sub) {
  SdoParameter* client = clientSdo(drx);
  SdoResponseData* response = client != nullptr ? client->response : nullptr;
  // Cleared before the request goes out; otherwise a reply counted earlier would end the wait at
  // once.
  if (response != nullptr) response->count = 0;
  CanOpenFrame& request = requestFrame[drx];
  request.data[0] = 0x40;
  canbytes::putU16(&request.data[1], kIdentityIndex);
  request.data[3] = sub;
  if (client != nullptr) static_cast<void>(CanOpenSendNmtNow(kPort, client->cobIdClientToServer, &request, 4));
  constexpr int kPollMs = 50, kPolls = 40;
  int polls = 0;
  do {
    QMOS_SleepMillisec(kPollMs);
    ++polls;
  } while ((response == nullptr || response->count == 0) && polls < kPolls);
  if (response == nullptr || response->count == 0) return {0, 3};
  const std::uint8_t* reply = response->data;
  // 0x43 is an expedited answer carrying four bytes. Index and sub-index must match too, so an
  // abort or an answer to another request gives digit 2 and value 0.
  if (reply[0] == 0x43 && canbytes::getU16(&reply[1]) == kIdentityIndex && reply[3] == sub)
    return {canbytes::getU32(&reply[4]), 1};
  return {0, 2};
}

// Can take about 8 s when nothing answers: four sub-indices of 2 s each. A failed sub-index stores
// 0 as its value, and only the status digit tells that from a real 0.
void readIdentity(int drx) {
  for (std::uint8_t sub = 1; sub <= 4; ++sub) {
    const IdentityValue v = uploadIdentity(drx, sub);
    // The block may have gone with a stop of the application while the reply was awaited.
    const BlockFrame* b = blockOf(drx);
    if (b == nullptr) return;
    const BlockFrame& f = *b;
    f[kIdentity[sub - 1]] = static_cast<std::int32_t>(v.value);
    // Sub-index 1 lands in the highest of four hex digits and 4 in the lowest: if only sub-index 3
    // gets no reply, the status reads 0x1131.
    const int shift = 4 * (4 - sub);
    f[kReadStatus] = (f[kReadStatus] & ~(0xF << shift)) | (v.digit << shift);
  }
}

// One DRX of a cycle; false when it was skipped.
bool serveIdentity(int drx) {
  const BlockFrame* b = blockOf(drx);
  if (b == nullptr || (*b)[kUsedIn] != 1 || VmeMasterController != 1) return false;
  const BlockFrame& f = *b;
  std::int32_t& request = f[kIdRequest];
  std::int32_t& latch = f[kIdLatch];
  if (f[kCheckInfoIn] == 1 && networkOpen()) request = 1;
  if (request == 1 && networkOpen()) {
    if (latch != 0) {
      request = 0;
      return true;
    }
    // Set before the long read, because the block may be gone afterwards and these references must
    // not be used then.
    latch = 1;
    readIdentity(drx);
    return true;
  }
  if (request == 0) latch = 0;
  return true;
}

void sendSlowMessages(int drx) {
  // The block may have gone with a stop of the application since the task found it used.
  const BlockFrame* b = blockOf(drx);
  if (b == nullptr) return;
  const BlockFrame& f = *b;
  // The demand holds the DRX's first PDO, so these are the other four: 2 .. 5 for DRX index 0.
  const int first = kTxPerDrx * drx + 2;
  auto slot = [](int tpdo) { return COAFifoTx + (tpdo - 1) * kTxPdoSlotBytes; };
  WriteFloatToCan(slot(first), f.wired(kKpIn) ? f[kKpIn] : 0.0f);
  WriteFloatToCan(slot(first) + 4, f.wired(kKiIn) ? f[kKiIn] : 0.0f);
  static_cast<void>(CanOpenSendPdoNow(kPort, first, 8));
  WriteFloatToCan(slot(first + 1), 0.0f);
  WriteFloatToCan(slot(first + 1) + 4, 0.0f);
  static_cast<void>(CanOpenSendPdoNow(kPort, first + 1, 8));
  WriteFloatToCan(slot(first + 2), 0.0f);
  WriteFloatToCan(slot(first + 2) + 4, 200.0f);
  static_cast<void>(CanOpenSendPdoNow(kPort, first + 2, 8));
  // The last message is one float and three zero bytes, hence the length of 7.
  WriteFloatToCan(slot(first + 3), 0.0f);
  f[kCalStatR] = 0;
  slot(first + 3)[4] = slot(first + 3)[5] = slot(first + 3)[6] = 0;
  static_cast<void>(CanOpenSendPdoNow(kPort, first + 3, 7));
}

constexpr WordLookup kFull = WordLookup::FullName;
const WordBinding kDrxBindings[] = {
    {"CNFG_CAN1.DRVRS_NTW.STATE", kTypeInt, kFull, SlotOf(DrxNetworkState), WordNeed::Optional},
};

}  // namespace

const WordTable kDrxWords = {"canopen", kDrxBindings};

std::int32_t BindDrxWords() {
  // The private word is put in place before binding, so the pointer is valid even when the
  // optional name is not found.
  ownNetworkState = 0;
  DrxNetworkState = &ownNetworkState;
  // Optional: the network block comes with CNFG_CAN1's own section; until then the private word
  // keeps network A closed for the identity task.
  static_cast<void>(BindWordsForStart(kDrxWords));
  return 0;
}

namespace drx {

// 546.125 is 65535 / 120. A demand of 50 gives 60 * 546.125 + 0.5 = 32768. The limits are tested
// before the cast because converting a float outside the 16-bit range is undefined.
std::uint16_t demandCode(float percent) {
  if (!(percent >= -10.0f)) return 0;  // a demand that is no number sends the lowest code too
  if (percent > 110.0f) return 0xFFFF;
  return static_cast<std::uint16_t>((percent + 10.0f) * 546.125f + 0.5f);
}

// While the network is not running or the block is not in use, nothing is touched: outputs keep
// their last values and message ages stand still.
void step(const BlockFrame& f) {
  const std::int32_t drx = f[kIndex];
  if (drx < 0 || drx >= kDrxCount) return;
  if (!networkRunning() || f[kUsedIn] != 1) return;
  receive(f, drx);
  f[kFbWeight1] = f[kFbWeight2] = 0.5f;
  sendDemand(f, drx);
}

// The tasks serve the blocks that started.
void start(const BlockFrame& f) {
  // The tasks index by this number without asking the block again, so start and stop must see the
  // same kIndex for the entry to be cleared.
  const std::int32_t drx = f[kIndex];
  if (drx >= 0 && drx < kDrxCount) placed[drx] = f;
}

void stop(const BlockFrame& f) {
  const std::int32_t drx = f[kIndex];
  if (drx >= 0 && drx < kDrxCount) placed[drx] = BlockFrame{nullptr, 0};
}

}  // namespace drx

bool RegisterDrxBlocks() {
  return RegisterDeviceBlock(DeviceType::CAN_DRVR, DeviceBlockCode{drx::step, drx::start, drx::stop}) ==
         DeviceRegistration::Done;
}

void DRX_Tx_Rcv_Identity0(std::intptr_t) {
  QMOS_SleepMillisec(2000);
  for (;;) {
    QMOS_SleepMillisec(200);
    if (!networkRunning()) continue;
    bool previousHandled = false;
    for (int drx = 0; drx < kDrxCount; ++drx) {
      // Serving a DRX may have taken seconds, so the network is checked again after it; a skipped
      // one took no time worth a check.
      if (drx > 0 && previousHandled && !networkRunning()) break;
      previousHandled = serveIdentity(drx);
    }
  }
}

// Each turn sleeps, also for a DRX that is skipped, so the loop never spins. With all four in use,
// each one's messages go out about every 4 * 187 = 748 ms.
void CANOPEN_DRXSlowMsg0(std::intptr_t) {
  QMOS_SleepMillisec(2000);
  for (;;) {
    for (int drx = 0; drx < kDrxCount; ++drx) {
      if (networkRunning() && used(drx)) {
        sendSlowMessages(drx);
        QMOS_SleepMillisec(187);
      } else {
        QMOS_SleepMillisec(10);
      }
    }
  }
}

bool DrxBlockPlaced(int drx) { return blockOf(drx) != nullptr; }

std::int32_t DrxNodeId(int drx) {
  const BlockFrame* b = blockOf(drx);
  return b != nullptr ? (*b)[kNodeId] : 0;
}

void DrxShowCobIds(int drx, const std::int32_t (&cobIds)[12]) {
  const BlockFrame* b = blockOf(drx);
  if (b == nullptr) return;
  for (int k = 0; k < kIdentifiers; ++k) (*b)[kCobIdOut[k]] = cobIds[k];
}

// Only marks the request; the identity task does the reading once it finds the network open.
// Status 0 then means not read yet, as finished reads leave digits 1 .. 3.
void DrxAskIdentity(int drx) {
  const BlockFrame* b = blockOf(drx);
  if (b == nullptr) return;
  const BlockFrame& f = *b;
  f[kIdRequest] = 1;
  f[kReadStatus] = 0;
  for (const auto& h : kIdentity) f[h] = 0;
}
