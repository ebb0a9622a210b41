// The sending half of the transports, and the close of a TCP device's connection.
#include <arpa/inet.h>

#include <cerrno>
#include <cstring>

#include "image/kernel.h"
#include "image/sockets.h"
#include "modbus/MODUTIL.h"
#include "modbus/ModbusTransport.h"
#include "modbus/scan_tcp.h"
#include "modbus/wire.h"
#include "platform/qmiodev.h"
#include "platform/qmosproc.h"
#include "platform/sockclose.h"
#include "platform/sockdevice.h"

namespace {

constexpr std::int32_t kLongestFrame = kModFrameBytes - 2;  // room for the CRC
constexpr int kConnectAttempts = 202;
constexpr std::uint32_t kConnectPauseMs = 100;
constexpr std::uint32_t kShutdownPauseMs = 200;

bool validDevice(std::int32_t device) { return device >= 0 && device < ndevs; }
bool otherSlot(std::int32_t device) { return devtab[device].slot != CpuSlot; }

SockPortRecord* socketRecord(std::int32_t device) {
  return devtab[device].pram != nullptr ? static_cast<SockPortRecord*>(*devtab[device].pram) : nullptr;
}

bool frameFits(const ModbusFrameBuffer* b) { return b->length >= 0 && b->length <= kLongestFrame; }

// The frame with its CRC, low byte first, in a copy: the caller's frame stays as it was.
std::int32_t withCrc(const ModbusFrameBuffer* b, std::uint8_t* out) {
  std::memcpy(out, b->frame, static_cast<std::size_t>(b->length));
  std::uint16_t crc = mod_crc16(b->frame, b->length);
  out[b->length] = static_cast<std::uint8_t>(crc & 0xff);
  out[b->length + 1] = static_cast<std::uint8_t>(crc >> 8);
  return b->length + 2;
}

// An answer that does not go out whole is, to the master, one that never came: it asks again. On a
// connection the device then ends it, cut or not sent at all, so that the master asks again on a new
// one rather than read the rest of the stream out of step.
void sendMessage(std::int32_t device, const ModbusFrameBuffer* b, const std::uint8_t header[kMbapBytes]) {
  std::uint8_t message[kMbapBytes + kModFrameBytes];
  std::memcpy(message, header, kMbapBytes);
  std::memcpy(message + kMbapBytes, b->frame, static_cast<std::size_t>(b->length));
  static_cast<void>(QMIO_devSendto(device, message, kMbapBytes + b->length, 0,
                                   reinterpret_cast<const sockaddr*>(&b->peer), sizeof b->peer));
}

void closeSocket(SockPortRecord* p) {
  if (p != nullptr && p->socket != -1) {
    dropSocket(p->socket);
    p->socket = -1;
  }
}

}  // namespace

// An answer that does not go out is, to the master, one that never came: it asks again.
void rtu_modwrite(std::int32_t device, ModbusFrameBuffer* b) {
  if (!frameFits(b)) return;
  std::uint8_t out[kModFrameBytes];
  static_cast<void>(QMIO_devWrite(device, out, withCrc(b, out)));
}

// An answer that does not go out is, to the master, one that never came: it asks again.
void udp_modwrite(std::int32_t device, ModbusFrameBuffer* b) {
  if (!frameFits(b)) return;
  std::uint8_t out[kModFrameBytes];
  static_cast<void>(QMIO_devSendto(device, out, withCrc(b, out), 0, reinterpret_cast<const sockaddr*>(&b->peer), sizeof b->peer));
}

// An answer that does not go out is, to the master, one that never came: it asks again.
void asc_modwrite(std::int32_t device, ModbusFrameBuffer* b) {
  if (!frameFits(b)) return;
  char line[2 * kModFrameBytes + 4];
  std::uint8_t sum = 0;
  line[0] = ':';
  for (std::int32_t i = 0; i < b->length; ++i) btoh(line + 1 + 2 * i, &sum, b->frame[i]);
  std::uint8_t unused = 0;
  btoh(line + 1 + 2 * b->length, &unused, static_cast<std::uint8_t>(-sum));
  line[3 + 2 * b->length] = '\n';
  static_cast<void>(QMIO_devWrite(device, line, 2 * b->length + 4));
}

void tcp_server_modwrite(std::int32_t device, ModbusFrameBuffer* b) {
  if (ModbusDescriptorPtr != nullptr && ModbusDescriptorPtr->serverWrite != nullptr)
    ModbusDescriptorPtr->serverWrite(device, b);
}

void tcp_client_modwrite(std::int32_t device, ModbusFrameBuffer* b) {
  if (ModbusDescriptorPtr != nullptr && ModbusDescriptorPtr->clientWrite != nullptr)
    ModbusDescriptorPtr->clientWrite(device, b);
}

void QMtcp_server_modwrite(std::int32_t device, ModbusFrameBuffer* b) {
  if (!frameFits(b)) return;
  std::uint8_t header[kMbapBytes];
  std::memcpy(header, b->header, 5);  // transaction id, protocol id, length high byte
  header[5] = static_cast<std::uint8_t>(b->length);
  sendMessage(device, b, header);
}

void QMtcp_client_modwrite(std::int32_t device, ModbusFrameBuffer* b) {
  if (!validDevice(device) || !frameFits(b)) return;
  SockPortRecord* p = socketRecord(device);
  std::int32_t* status = devtab[device].intStatus;
  if (p == nullptr || status == nullptr) return;
  if (otherSlot(device)) {
    closeSocket(p);
    b->status = kModOtherSlot;
    return;
  }
  // A reply tells by nothing which request it answers: bytes waiting before a request are one the
  // peer sent unasked (a reply sent twice, say), and would be read as this request's. The request
  // goes on a fresh connection instead.
  int waiting = 0;
  if (*status == kPortClientConnected && p->socket != -1 &&
      vx::sockIoctl(p->socket, vx::kFionRead, reinterpret_cast<std::intptr_t>(&waiting)) == vx::OK && waiting > 0)
    *status = kPortNoConnection;
  if (*status == kPortNoConnection) {
    closeSocket(p);
    int s = vx::socket(vx::kAfInet, vx::kSockStream, 0);
    if (s < 0) return;
    int on = 1;
    if (vx::sockIoctl(s, vx::kFionBio, reinterpret_cast<std::intptr_t>(&on)) != vx::OK ||
        vx::setsockopt(s, vx::kIpProtoTcp, vx::kTcpNoDelay, &on, sizeof on) != vx::OK ||
        vx::setsockopt(s, vx::kSolSocket, vx::kSoReuseAddr, &on, sizeof on) != vx::OK) {
      vx::sockClose(s);
      return;
    }
    p->socket = s;
    *status = kPortClientSocket;
  }
  if (*status == kPortClientSocket) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    // The links leave their server-port variable at 0, which names the Modbus TCP port.
    to.sin_port = htons(static_cast<std::uint16_t>(RodeEthPortNum[device] != 0 ? RodeEthPortNum[device] : kModbusTcpPort));
    to.sin_addr.s_addr = htonl(RodeEthPortIP[device]);
    // The attempts are 100 ms apart: none follows the last one.
    bool connected = false;
    for (int attempt = 1;; ++attempt) {
      connected = vx::connect(p->socket, reinterpret_cast<const sockaddr*>(&to), sizeof to) == vx::OK ||
                  vx::errnoGet() == EISCONN;
      if (connected || attempt == kConnectAttempts) break;
      QMOS_SleepMillisec(kConnectPauseMs);
    }
    if (!connected) {
      *status = kPortNoConnection;
      closeSocket(p);
      return;
    }
    sockaddr_in local{};
    int localLength = sizeof local;
    vx::getsockname(p->socket, reinterpret_cast<sockaddr*>(&local), &localLength);
    *status = kPortClientConnected;
  }
  if (*status != kPortClientConnected) return;
  const std::uint8_t header[kMbapBytes] = {0, 0, 0, 0, 0, static_cast<std::uint8_t>(b->length)};
  sendMessage(device, b, header);
}

void MOD_ShutdownTCPSocket(std::int32_t device, std::int32_t wait) {
  if (!validDevice(device) || devtab[device].kind != kDevTcp) return;
  closeSocket(socketRecord(device));
  if (devtab[device].intStatus != nullptr) *devtab[device].intStatus = kPortNoConnection;
  if (wait == 1) QMOS_SleepMillisec(kShutdownPauseMs);
}
