/*
 * Moves frames between the stack's CanOpenFrame and the buffer layout of the MSCAN driver. Opening
 * a controller gives the driver four handlers, which find their record through the lookup attached
 * beforehand. Received buffers pass through CanOpenHandlerRx into the receive FIFO; outgoing
 * frames wait in the transmit FIFO until CanOpenHandlerTxPop numbers them and, for two
 * identifiers, deals with the SYNC time. Interrupts share the FIFOs and the pop state, so requests
 * made from tasks lock them out.
 */
#include "canopen/canopen_mscan.h"

#include <cstring>

#include "canopen/canbytes.h"
#include "canopen/canopen.h"
#include "executive/runwords.h"
#include "image/board.h"
#include "image/chips.h"
#include "image/fpga.h"
#include "image/identity_numbers.h"
#include "image/kernel.h"
#include "image/mscan.h"

std::uint8_t CanMsgPriority[4] = {};
// 1 while MSCANMessage holds the result of a FIFO read that has not been handed over, so a frame
// told to wait is offered again instead of being lost.
std::uint8_t MsgOnDeck[4] = {};
// A row of 32 bytes has room for one 28-byte transmit slot.
std::uint8_t MSCANMessage[4][32] = {};
std::int16_t FifoStatus[4] = {};

namespace {

GetCanOpenImageFn lookupRecord = nullptr;

// Buffer offsets of data bytes 0 to 7: two neighbours, then a gap of two, the same pattern as the
// identifier at 0, 1, 4 and 5.
constexpr int kDataBytes[8] = {8, 9, 12, 13, 16, 17, 20, 21};
constexpr std::uint8_t kBitTiming1 = 0x4F;
constexpr std::uint8_t kAcceptanceMask[8] = {0xFF, 0xE7, 0xFF, 0xFE, 0xFF, 0xE7, 0xFF, 0xFE};

using IntMask = std::int32_t (*)(std::int32_t);
constexpr IntMask kEnable[4] = {MSCANAintEnable, MSCANBintEnable, MSCANCintEnable, MSCANDintEnable};
constexpr IntMask kDisable[4] = {MSCANAintDisable, MSCANBintDisable, MSCANCintDisable, MSCANDintDisable};

CanOpenImage* recordOf(int controllerId) { return lookupRecord ? lookupRecord(controllerId) : nullptr; }
bool validController(int id) { return id >= 0 && id < 4; }

void toBuffer(const CanOpenFrame& f, std::uint8_t* b) {
  std::memset(b, 0, kMscanBufferBytes);
  // The identifier goes in with its highest byte first. A SYNC, 0x10000000, becomes 0x10, 0, 0, 0,
  // the pattern CanOpenHandlerTxPop looks for.
  b[0] = static_cast<std::uint8_t>(f.identifier >> 24);
  b[1] = static_cast<std::uint8_t>(f.identifier >> 16);
  b[4] = static_cast<std::uint8_t>(f.identifier >> 8);
  b[5] = static_cast<std::uint8_t>(f.identifier);
  for (int i = 0; i < 8; ++i) b[kDataBytes[i]] = f.data[i];
  b[24] = static_cast<std::uint8_t>(f.length);
  b[25] = f.priority;
}

// Without a parameter block the register reads as 0, that is, with no flag set.
std::uint8_t registerByte(const CanOpenImage* r, std::uint32_t offset) {
  return r->ControllerMemory ? MSCANRegisterRead8(r->ControllerMemory->registerBase + offset) : 0;
}

}  // namespace

void CanOpenDriverAttachGetCanOpenImageCallBack(GetCanOpenImageFn lookup) { lookupRecord = lookup; }

void CanOpenDriverDisableInterrupts(int* key) {
  // The key holds the previous lock state and must go back to the matching restore; this lets
  // locked sections nest.
  int k = vx::intLock();
  if (key) *key = k;
}

void CanOpenDriverRestoreInterrupts(int key) { vx::intUnlock(key); }

void CanOpenDriverRxRequest() {}

std::int32_t CanOpenDriverGetCanControllerStatus(const CanOpenImage* record) {
  return record && record->ControllerMemory && record->ControllerMemory->state != 0 ? 0 : -1;
}

std::int32_t CanOpenDriverOpen(CanOpenImage* r) {
  if (!r) return -1;
  r->Errors = 0;
  r->BusOff = 0;
  r->NumIrq = r->NumBytes = 0;
  r->RxFrameCount = 0;
  r->RxOverFlowCounter = r->TxOverFlowCounter = 0;
  // A remote network has no controller on this board: clearing the counters is all its open needs.
  if (r->RemotePort != 0) return r->ControllerId;
  MscanParameterBlock* p = r->ControllerMemory;
  if (!p) return -1;
  // Refuses a controller whose block is already in use, before any of its settings are
  // overwritten.
  if (p->state != 0) return -1;
  const int id = r->ControllerId;
  if (!validController(id)) {
    vx::logMsg("CanOpenDriverOpen - ControllerId invalid\n");
    return -1;
  }
  // The id indexes several four-element tables from here on, so the range check has to come first.
  p->registerBase = kMscanRegisterBase[id];
  MsgOnDeck[id] = 0;
  CanMsgPriority[id] = 0;
  p->control0 = 0x08;
  p->control1 = 0xC0;
  // Rates other than 125, 250 and 500 kbit/s all get the last value, so an unexpected BaudRate is
  // not reported.
  p->busTiming0 = r->BaudRate == 125 ? 0x97 : r->BaudRate == 250 ? 0x8B : r->BaudRate == 500 ? 0x85 : 0x82;
  p->busTiming1 = kBitTiming1;
  p->rxInterruptEnable = 0x69;
  std::memset(p->acceptanceCode, 0, sizeof p->acceptanceCode);
  p->acceptanceControl = 0;
  std::memcpy(p->acceptanceMask, kAcceptanceMask, sizeof kAcceptanceMask);
  p->onError = CanOpenHandlerError;
  p->onReceive = CanOpenHandlerRx;
  p->onTxPush = CanOpenHandlerTxPush;
  p->onTxPop = CanOpenHandlerTxPop;
  // The block must be complete, handlers included, before this call; the controller's interrupt is
  // enabled last, and not at all if the open fails.
  if (MSCANOpenController(id, 0, p) != id) return -1;
  kEnable[id](id);
  return id;
}

std::int32_t CanOpenDriverClose(CanOpenImage* r) {
  if (!r) return -1;
  r->Errors = 0;
  r->BusOff = 0;
  if (r->RemotePort != 0) return 0;
  if (!r->ControllerMemory || r->ControllerMemory->state == 0) return -1;
  if (MSCANCloseController(r->ControllerId) == -1) return -1;
  if (validController(r->ControllerId))
    kDisable[r->ControllerId](r->ControllerId);
  else
    vx::printf("ControllerId not found in CanOpenDriverClose\n");
  return 0;
}

void CanOpenDriverTxRequest(std::int32_t controllerId, const CanOpenFrame* frame) {
  // Boards other than the VME master send nothing, and their requests vanish without an error, the
  // loop-back below included.
  if (VmeMasterController != 1 || !frame) return;
  CanOpenImage* r = recordOf(controllerId);
  if (!r) return;
  std::uint8_t buffer[kMscanBufferBytes];
  toBuffer(*frame, buffer);
  int key = 0;
  CanOpenDriverDisableInterrupts(&key);
  // A local frame goes to the driver. A remote network has none, so its frame is pushed straight
  // into the transmit FIFO.
  if (r->RemotePort == 0) {
    MSCANTxRequest(controllerId, buffer);
  } else {
    r->RxMsgCount = r->FifoParamsRx.slotCount;
    CanOpenHandlerTxPush(controllerId, buffer);
  }
  CanOpenDriverRestoreInterrupts(key);
  const std::uint32_t cob = cobIdOf(*frame);
  if (cob == 0x80 || cob == 0) {
    // The controller does not hear itself: the own node acts on its own SYNC and NMT commands in
    // their place among the received frames.
    CanOpenDriverDisableInterrupts(&key);
    // CanOpenHandlerRx is about to add one, so a looped-back frame leaves the count as it was: 7,
    // 6, 7. At 0 the unsigned count wraps to 65535 and back. NumIrq and NumBytes are raised by
    // that handler, which is why the other branch counts them just for the remaining frames.
    --r->RxFrameCount;
    CanOpenHandlerRx(controllerId, buffer);
    CanOpenDriverRestoreInterrupts(key);
  } else if (r->RemotePort == 0) {
    ++r->NumIrq;
    r->NumBytes = static_cast<std::uint16_t>(r->NumBytes + frame->length);
  }
}

void CanOpenHandlerRx(int controllerId, const std::uint8_t* b) {
  CanOpenImage* r = recordOf(controllerId);
  if (!r || !b) return;
  CanOpenFrame f;
  f.identifier = static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
                 static_cast<std::uint32_t>(b[4]) << 8 | b[5];
  // A length code above 8 still carries 8 bytes. Bytes past the frame's length are whatever the
  // controller's registers last held: they are cleared, so that a short frame is never read as
  // eight fresh bytes.
  const int carried = (b[24] & 0x0F) > 8 ? 8 : b[24] & 0x0F;
  f.length = static_cast<std::uint16_t>(carried);
  for (int i = 0; i < 8; ++i) f.data[i] = i < carried ? b[kDataBytes[i]] : 0;
  r->NumBytes = static_cast<std::uint16_t>(r->NumBytes + (b[24] & 0x0F));
  ++r->NumIrq;
  ++r->RxFrameCount;
  // When the FIFO refuses the frame it is lost, and the counter is the only trace.
  if (FifoWrite(&r->FifoParamsRx, &f) != 0) ++r->RxOverFlowCounter;
}

void CanOpenHandlerTxPush(int controllerId, const std::uint8_t* buffer) {
  CanOpenImage* r = recordOf(controllerId);
  if (!r) return;
  if (FifoWrite(&r->FifoParamsTx, buffer) != 0) ++r->TxOverFlowCounter;
}

// Hands over the next frame to send: 1 with the buffer filled, or 0 when there is nothing to send
// or the frame must wait.
int CanOpenHandlerTxPop(int controllerId, std::uint8_t* out) {
  CanOpenImage* r = recordOf(controllerId);
  if (!r || !out || !validController(controllerId)) return 0;
  const int id = controllerId;
  // The MSCAN has three transmit buffers with one empty flag each, so 7 means that nothing is
  // still waiting to leave.
  const bool allEmpty = registerByte(r, kMscanTransmitterFlags) == 7;
  if (allEmpty)
    CanMsgPriority[id] = 0;
  else if (CanMsgPriority[id] > 249)
    return 0;
  // Reads the FIFO only when no earlier frame is held back.
  if (MsgOnDeck[id] == 0) {
    FifoStatus[id] = static_cast<std::int16_t>(FifoRead(&r->FifoParamsTx, MSCANMessage[id]));
    MsgOnDeck[id] = 1;
  }
  r->BusOff = 0;
  int key = vx::intLock();
  std::uint8_t* m = MSCANMessage[id];
  if (FifoStatus[id] != 0) {
    // The read brought no frame, so the deck is released and the next call tries the FIFO again.
    MsgOnDeck[id] = 0;
    out[0] = 0;
    vx::intUnlock(key);
    return 0;
  }
  if (m[0] == 0x10 && m[1] == 0 && m[4] == 0 && m[5] == 0) {
    // A SYNC waits until every earlier frame has left, so that its time stamp marks its start.
    if (!allEmpty) {
      vx::intUnlock(key);
      return 0;
    }
    r->SyncTimeStamp = static_cast<std::uint16_t>(QMIO_fpgaRdUint16(kSyncTimerRegister) >> 1);
  } else if (m[0] == 0x40 && m[1] == 0 && m[4] == 0 && m[5] == 0) {
    // Here the identifier is COB-ID 0x200, whose first four data bytes are replaced by a time
    // based on the last SYNC. An unset rate counts as 1000. At 500 kbit/s with a SYNC stamp of
    // 1000, the result is 2 * 51 + 1000 = 1102, 0x044E, sent as 0x4E, 0x04, 0, 0.
    const std::uint16_t baud = r->BaudRate ? r->BaudRate : 1000;
    const auto stamp = static_cast<std::uint16_t>((1000 / baud) * 51 + r->SyncTimeStamp);
    m[kDataBytes[0]] = static_cast<std::uint8_t>(stamp);
    m[kDataBytes[1]] = static_cast<std::uint8_t>(stamp >> 8);
    m[kDataBytes[2]] = 0;
    m[kDataBytes[3]] = 0;
  }
  ++CanMsgPriority[id];
  // Overrides the priority that toBuffer took from the frame.
  m[25] = CanMsgPriority[id];
  std::memcpy(out, m, kMscanBufferBytes);
  MsgOnDeck[id] = 0;
  vx::intUnlock(key);
  return 1;
}

void CanOpenHandlerError(int controllerId, std::uint8_t flags) {
  CanOpenImage* r = recordOf(controllerId);
  if (!r) return;
  // Each mask covers a two-bit state, and both bits must be set to mean bus-off: 0x30 sets BusOff,
  // while 0x10 merely adds to Errors. CanOpenHandlerTxPop clears BusOff again.
  if ((flags & 0x30) == 0x30 || (flags & 0x0C) == 0x0C) r->BusOff = 1;
  ++r->Errors;
}

void CanOpenDriverUpdateFlags(CanOpenImage* r) {
  if (!r || r->RemotePort != 0) return;
  // Splits out the same two states that the error handler tests: 0x24 gives 1 for transmit and 2
  // for receive.
  const std::uint8_t flags = registerByte(r, kMscanReceiverFlags);
  r->TxStatusFlags = (flags >> 2) & 3;
  r->RxStatusFlags = (flags >> 4) & 3;
}

void CanOpenImageDump(std::int32_t controllerId) {
  for (int i = 0; i < CanOpenNumImages && CanOpenImages; ++i) {
    const CanOpenImage& r = CanOpenImages[i];
    // An id without a record prints nothing.
    if (r.ControllerId != controllerId) continue;
    vx::printf("ImageIdx - %d\n", i);
    vx::printf("CanOpenImage->RemotePort - %d\n", r.RemotePort);
    vx::printf("CanOpenImage->Open - %d\n", r.Open);
    vx::printf("CanOpenImage->ControllerId - %d\n", r.ControllerId);
    vx::printf("CanOpenImage->BaudRate - %d\n", r.BaudRate);
    vx::printf("CanOpenImage->NmtState - %d\n", r.NmtState);
    vx::printf("CanOpenImage->Errors - %d\n", r.Errors);
    vx::printf("CanOpenImage->BusOff - %d\n", r.BusOff);
    vx::printf("CanOpenImage->NumIrq - %d\n", r.NumIrq);
    vx::printf("CanOpenImage->NumBytes - %d\n", r.NumBytes);
    vx::printf("CanOpenImage->RxOverFlowCounter - %d\n", r.RxOverFlowCounter);
    vx::printf("CanOpenImage->TxOverFlowCounter - %d\n", r.TxOverFlowCounter);
    vx::printf("CanOpenImage->RxStatusFlags - %d\n", r.RxStatusFlags);
    vx::printf("CanOpenImage->TxStatusFlags - %d\n", r.TxStatusFlags);
    vx::printf("CanOpenImage->FifoParamsRx Count - %d\n", FifoGetCount(&r.FifoParamsRx));
    vx::printf("CanOpenImage->FifoParamsTx Count - %d\n", FifoGetCount(&r.FifoParamsTx));
    return;
  }
}

std::uint32_t QMGetCanOpenRevision() { return QMGetIdentityRevision(); }
std::uint32_t QMGetCanOpenSerialNumber() { return QMGetIdentitySerialNumber(); }
std::uint32_t QMGetCanOpenPartNumber() { return QMGetIdentityPartNumber(); }

void WriteFloatToCan(std::uint8_t* bytes, float value) {
  std::uint32_t bits;
  // Copying the bits avoids reading a float through an integer pointer, which C++ does not allow.
  // 1.0 is 0x3F800000 and is sent as 0x00, 0x00, 0x80, 0x3F.
  std::memcpy(&bits, &value, 4);
  canbytes::putU32(bytes, bits);
}

// The inverse of WriteFloatToCan. The bits are not checked, so a NaN or infinity received from a
// node reaches the caller.
float ReadFloatFromCan(const std::uint8_t* bytes) {
  const std::uint32_t bits = canbytes::getU32(bytes);
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}
