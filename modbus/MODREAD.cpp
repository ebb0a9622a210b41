// The receiving half of the transports.
#include <cstring>

#include "modbus/MODUTIL.h"
#include "modbus/ModbusTransport.h"
#include "modbus/scan_tcp.h"
#include "modbus/wire.h"
#include "platform/qmiodev.h"
#include "platform/qmosproc.h"
#include "platform/sockdevice.h"

namespace {

constexpr int kHandOverPasses = 201;
constexpr std::uint32_t kHandOverPollMs = 200;
constexpr std::uint32_t kPassPauseMs = 5;
constexpr std::uint32_t kOtherSlotPauseMs = 200;

bool otherSlot(std::int32_t device) { return devtab[device].slot != CpuSlot; }

std::int32_t* portStatus(std::int32_t device) { return devtab[device].intStatus; }

SockPortRecord* socketRecord(std::int32_t device) {
  return devtab[device].pram != nullptr ? static_cast<SockPortRecord*>(*devtab[device].pram) : nullptr;
}

bool validDevice(std::int32_t device) { return device >= 0 && device < ndevs; }

// A receive on a TCP device: the header and what its length announces (at most 255 bytes).
std::int32_t receiveMessage(std::int32_t device, std::uint8_t* into, ModbusFrameBuffer* b) {
  std::int32_t fromLength = sizeof b->peer;
  return QMIO_devRecvfrom(device, into, kMbapBytes + 256, 0, reinterpret_cast<sockaddr*>(&b->peer), &fromLength);
}

}  // namespace

std::int32_t QMSetModStatusValue(std::int32_t result, ModbusFrameBuffer* b) {
  switch (result) {
    case QMIO_OTHER_SLOT:
      b->status = kModOtherSlot;
      return -1;
    case QMIO_REFUSED:
      b->status = kModNotOpen;
      return -1;
    case QMIO_TIMEOUT:
      b->status = kModTimeout;
      return -1;
    default:
      return 0;
  }
}

void rtu_modread(std::int32_t device, ModbusFrameBuffer* b) {
  std::int32_t n = QMIO_devRead(device, b->frame, kRtuReadBytes);
  if (QMSetModStatusValue(n, b) != 0) return;
  mod_decodeRtu(b->frame, n, b);
}

void udp_modread(std::int32_t device, ModbusFrameBuffer* b) {
  std::int32_t fromLength = sizeof b->peer;
  std::int32_t n = QMIO_devRecvfrom(device, b->frame, kModFrameBytes, 0, reinterpret_cast<sockaddr*>(&b->peer),
                                    &fromLength);
  if (QMSetModStatusValue(n, b) != 0) return;
  mod_decodeRtu(b->frame, n, b);
}

void asc_modread(std::int32_t device, ModbusFrameBuffer* b) {
  char line[kAsciiReadChars];
  std::int32_t n = QMIO_devRead(device, line, kAsciiReadChars);
  if (QMSetModStatusValue(n, b) != 0) return;
  mod_decodeAscii(line, n < 0 ? 0 : n, b);
}

// ---- TCP ----

const ModbusClassicDescriptor kClassicDescriptor{QMtcp_server_modread, QMtcp_client_modread, QMtcp_server_modwrite,
                                                 QMtcp_client_modwrite};
const ModbusClassicDescriptor* ModbusDescriptorPtr = &kClassicDescriptor;

void tcp_server_modread(std::int32_t device, ModbusFrameBuffer* b) {
  if (ModbusDescriptorPtr == nullptr || ModbusDescriptorPtr->serverRead == nullptr) {
    QMOS_SleepMillisec(1000);
    return;
  }
  ModbusDescriptorPtr->serverRead(device, b);
}

void tcp_client_modread(std::int32_t device, ModbusFrameBuffer* b) {
  if (ModbusDescriptorPtr == nullptr || ModbusDescriptorPtr->clientRead == nullptr) {
    QMOS_SleepMillisec(1000);
    return;
  }
  ModbusDescriptorPtr->clientRead(device, b);
}

void QMtcp_server_modread(std::int32_t device, ModbusFrameBuffer* b) {
  if (!validDevice(device) || portStatus(device) == nullptr) {
    b->status = kModNotOpen;
    return;
  }
  auto closeAnd = [&](std::uint32_t status) {
    MOD_ShutdownTCPSocket(device, 0);
    b->status = status;
  };
  if (otherSlot(device)) {
    MOD_ShutdownTCPSocket(device, 0);
    QMOS_SleepMillisec(kOtherSlotPauseMs);
    b->status = kModOtherSlot;
    return;
  }
  std::int32_t* status = portStatus(device);
  auto takeHandOver = [&] {
    // The server checked the request's header before it handed the connection over.
    if (!mod_decodeMbap(Tcp502Buf, Tcp502ct, b)) return closeAnd(kModTimeout);
    b->status = kModOk;
    *status = kPortServed;
  };
  for (int pass = 0; pass < kHandOverPasses; ++pass) {
    switch (*status) {
      case kPortNoConnection:
        QMOS_SleepMillisec(kHandOverPollMs);
        break;
      case kPortHandedOver:
        return takeHandOver();
      case kPortServed: {
        std::uint8_t message[kMbapBytes + 256];
        std::int32_t n = receiveMessage(device, message, b);
        if (n == QMIO_REFUSED) return closeAnd(kModNotOpen);
        if (n == QMIO_OTHER_SLOT) return closeAnd(kModOtherSlot);
        // A length field that is no Modbus TCP length cannot be framed: the connection goes.
        if (n < 0 || !mod_decodeMbap(message, n, b)) return closeAnd(kModTimeout);
        b->status = kModOk;
        return;
      }
      default:
        MOD_ShutdownTCPSocket(device, 0);
        break;
    }
    QMOS_SleepMillisec(kPassPauseMs);
    if (otherSlot(device)) {
      MOD_ShutdownTCPSocket(device, 0);
      QMOS_SleepMillisec(kOtherSlotPauseMs);
      b->status = kModOtherSlot;
      return;
    }
  }
  // A connection handed over during the last pass is a client's like any other: the time-out
  // would close it unanswered.
  if (*status == kPortHandedOver) return takeHandOver();
  b->status = kModTimeout;
}

void QMtcp_client_modread(std::int32_t device, ModbusFrameBuffer* b) {
  if (!validDevice(device)) {
    b->status = kModNotOpen;
    return;
  }
  if (otherSlot(device)) {
    MOD_ShutdownTCPSocket(device, 0);
    b->status = kModOtherSlot;
    return;
  }
  SockPortRecord* p = socketRecord(device);
  if (p == nullptr || p->socket == -1) {
    b->status = kModTimeout;
    return;
  }
  std::uint8_t message[kMbapBytes + 256];
  std::int32_t n = receiveMessage(device, message, b);
  if (QMSetModStatusValue(n, b) != 0) return;
  // A reply whose length field cannot be true is no reply: nothing of it may reach the tables.
  b->status = mod_decodeMbap(message, n, b) ? kModOk : kModTooShort;
}
