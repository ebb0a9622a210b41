// The TCP driver: a device holds the socket its user stored in the record, and reads, writes,
// frames and closes it.
#include <arpa/inet.h>
#include <sys/select.h>

#include <cstring>

#include "image/sockets.h"
#include "platform/qmosfile.h"
#include "platform/qmosproc.h"
#include "platform/sockcommon.h"

using namespace sockdev;

namespace {

constexpr int kModbusTcpPort = 502;
constexpr int kHeaderBytes = 6;
constexpr std::uint32_t kFramePollMs = 10;

void noteTcpSender(SockPortRecord* p, const sockaddr_in& from, bool reported) {
  if (reported) p->peer = from;
}

void markClosed(DevTabEntry* e, SockPortRecord* p) {
  // The descriptor is given up whatever close answers: nothing of the connection is kept.
  static_cast<void>(QMOS_CloseSocket(p->socket));
  p->socket = -1;
  if (e->intStatus != nullptr) *e->intStatus = kClosedStatus;
}

int bytesWaiting(int socket) {
  int n = 0;
  return vx::sockIoctl(socket, vx::kFionRead, reinterpret_cast<std::intptr_t>(&n)) == vx::OK ? n : 0;
}

bool receiveExactly(int socket, std::uint8_t* into, int count, SockPortRecord* p) {
  sockaddr_in from{};
  int fromLength = sizeof from;
  int n = vx::recvfrom(socket, into, count, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
  if (n != count) return false;
  noteTcpSender(p, from, fromLength >= static_cast<int>(sizeof from) && from.sin_family == AF_INET);
  return true;
}

// A pause between the polls of a framed receive. On an empty socket it ends as soon as bytes
// arrive, so that a message is not left lying for the rest of the 10 ms; a pause cut short does
// not count against the receive's polls, so the time-out is never shorter than its full pauses.
// Only bytes cut it short: a socket readable with nothing in it (the peer has gone) or holding
// part of a message pauses the whole 10 ms, so the polls still run out. Since a header is taken
// only with more than its 6 bytes waiting, the socket is never empty again once bytes came: one
// pause per receive at most is cut short. Answers whether the pause counts.
bool framePause(int socket, int waiting) {
  if (waiting == 0 && socket < FD_SETSIZE) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket, &readable);
    timeval wait{0, static_cast<long>(kFramePollMs) * 1000};
    const int ready = vx::select(socket + 1, &readable, nullptr, nullptr, &wait);
    if (ready == 0) return true;                       // the whole pause, nothing came
    if (ready > 0 && bytesWaiting(socket) > 0) return false;
  }
  QMOS_SleepMillisec(kFramePollMs);
  return true;
}

// Needs the record and a socket; refuses a device of the partner controller.
SockPortRecord* usable(DevTabEntry* e) {
  SockPortRecord* p = recordOf(e);
  return !otherSlot(e) && p != nullptr && p->socket != -1 ? p : nullptr;
}

}  // namespace

std::int32_t vxtcpinit_WSock(DevTabEntry* e) {
  SockPortRecord* p = allocate(e);
  if (p == nullptr) return QMIO_REFUSED;
  if (otherSlot(e)) return QMIO_REFUSED;
  fillPeers(e, p);
  if (e->kind == kDevTcp && e->intStatus != nullptr) *e->intStatus = kClosedStatus;
  if (e->kind == kDevTcpModbusServer && firewallActive() &&
      vxtcpcntl_WSock(e, kFirewallAdd, kModbusTcpPort, 0) == QMIO_REFUSED)
    raiseFirewallFailure("FirewallRuleAdd failed.  TaskID 0x%x,-%s\n");
  return 0;
}

// The record's locks are deleted only by the device's kill: a wait without limit ends with the
// lock, and giving back a held lock is not refused.
std::int32_t vxtcpopen_WSock(DevTabEntry* e) {
  SockPortRecord* p = recordOf(e);
  if (otherSlot(e) || p == nullptr) return QMIO_REFUSED;
  if (p->devMutex != 0) static_cast<void>(QMOS_WaitSemaphore(p->devMutex, -1));
  return 0;
}

std::int32_t vxtcpclose_WSock(DevTabEntry* e) {
  SockPortRecord* p = recordOf(e);
  if (otherSlot(e) || p == nullptr) return QMIO_REFUSED;
  markClosed(e, p);
  if (p->devMutex != 0) static_cast<void>(QMOS_SignalSemaphore(p->devMutex));
  return 0;
}

// A non-blocking connection whose peer does not read may take a block only in part, or not at all,
// and a send may fail. The peer would then read whatever follows as the rest of a cut message, or
// miss one, out of step for good; a block not taken whole ends the connection instead, as for a
// lost peer, and its user connects again or waits for a new one. The result is 0 either way.
std::int32_t vxtcpwrite_WSock(DevTabEntry* e, const void* buffer, std::int32_t length) {
  SockPortRecord* p = usable(e);
  if (p == nullptr || length < 0 || (buffer == nullptr && length > 0)) return QMIO_REFUSED;
  if (vx::send(p->socket, buffer, length, 0) != length) markClosed(e, p);
  return 0;
}

std::int32_t vxtcpsend_WSock(DevTabEntry* e, const void* buffer, std::int32_t length, std::int32_t,
                             const sockaddr*, std::int32_t) {
  return vxtcpwrite_WSock(e, buffer, length);
}

std::int32_t vxtcpputc_WSock(DevTabEntry* e, std::int32_t character) {
  SockPortRecord* p = usable(e);
  if (p == nullptr) return QMIO_REFUSED;
  auto c = static_cast<std::uint8_t>(character & 0xff);
  if (vx::send(p->socket, &c, 1, 0) != 1) markClosed(e, p);  // as a block not taken whole
  return 0;
}

std::int32_t vxtcpgetc_WSock(DevTabEntry* e) {
  if (otherSlot(e)) return partnersDevice();
  SockPortRecord* p = recordOf(e);
  if (p == nullptr) return QMIO_REFUSED;
  std::uint8_t c = 0;
  std::int32_t n = pollingReceive(p, &c, 1, noteTcpSender);
  return n == 1 ? c : n;
}

std::int32_t vxtcpread_WSock(DevTabEntry* e, void* buffer, std::int32_t length) {
  if (otherSlot(e)) return partnersDevice();
  SockPortRecord* p = recordOf(e);
  if (p == nullptr || buffer == nullptr || length <= 0) return QMIO_REFUSED;
  return pollingReceive(p, buffer, length, noteTcpSender);
}

std::int32_t vxtcprecv_WSock(DevTabEntry* e, void* buffer, std::int32_t length, std::int32_t, sockaddr*,
                             std::int32_t*) {
  if (otherSlot(e)) return partnersDevice();
  SockPortRecord* p = recordOf(e);
  if (p == nullptr || p->socket == -1 || buffer == nullptr || length < kHeaderBytes) return QMIO_REFUSED;
  auto* out = static_cast<std::uint8_t*>(buffer);
  const std::int32_t allowed = p->timeout / 10;
  std::int32_t polls = 0;
  int body = 0;
  for (;;) {
    if (p->socket == -1) return QMIO_REFUSED;  // closed by another task meanwhile
    int waiting = bytesWaiting(p->socket);
    if (body == 0 && waiting > kHeaderBytes) {
      if (!receiveExactly(p->socket, out, kHeaderBytes, p)) return QMIO_TIMEOUT;
      // A Modbus TCP message is at most 260 bytes: a length field beyond one byte is no Modbus
      // TCP and its bytes cannot be framed.
      if (out[4] != 0) return QMIO_TIMEOUT;
      body = out[5];
      waiting -= kHeaderBytes;
    }
    if (body != 0 && waiting >= body) {
      if (kHeaderBytes + body > length) {
        // Too long for the caller's buffer: taken off the connection, so that the next message
        // is framed right, and reported as a failed receive.
        std::uint8_t scratch[255];
        receiveExactly(p->socket, scratch, body, p);
        return QMIO_TIMEOUT;
      }
      if (!receiveExactly(p->socket, out + kHeaderBytes, body, p)) return QMIO_TIMEOUT;
      return kHeaderBytes + body;
    }
    if (polls > allowed) return QMIO_TIMEOUT;
    if (framePause(p->socket, waiting)) ++polls;
  }
}

std::int32_t vxtcpcntl_WSock(DevTabEntry* e, std::int32_t code, std::intptr_t value, std::intptr_t value2) {
  SockPortRecord* p = recordOf(e);
  if (otherSlot(e) || p == nullptr) return QMIO_REFUSED;
  if (code == 20) {
    if (value < 0 || value > INT32_MAX) return QMIO_REFUSED;
    p->timeout = static_cast<std::int32_t>(value);
    return 0;
  }
  return sharedControl(e, p, code, value, value2, true);
}

std::int32_t vxtcpKill_WSock(DevTabEntry* e) {
  SockPortRecord* p = recordOf(e);
  if (p == nullptr) return 0;
  markClosed(e, p);
  if (p->devMutex != 0) QMOS_CloseSemaphore(p->devMutex);
  p->devMutex = 0;
  if (e->kind == kDevTcpModbusServer && firewallActive() &&
      vxtcpcntl_WSock(e, kFirewallRemove, kModbusTcpPort, 0) == QMIO_REFUSED)
    raiseFirewallFailure("FirewallRuleRemove failed.  TaskID 0x%x,-%s\n");
  release(e, p);
  return 0;
}

std::int32_t XKRvxtcprecv_WSock(DevTabEntry* e, void* buffer, std::int32_t length, std::int32_t,
                                sockaddr* source, std::int32_t* sourceLength) {
  if (otherSlot(e)) return partnersDevice();
  SockPortRecord* p = recordOf(e);
  if (p == nullptr || p->socket == -1 || buffer == nullptr || length < 0) return QMIO_REFUSED;
  if (source != nullptr && (sourceLength == nullptr || *sourceLength < 0)) return QMIO_REFUSED;
  if (p->socket >= FD_SETSIZE) return QMIO_TIMEOUT;
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(p->socket, &readable);
  timeval wait{p->timeout / 1000, (p->timeout % 1000) * 1000};
  if (vx::select(p->socket + 1, &readable, nullptr, nullptr, &wait) <= 0) return QMIO_TIMEOUT;
  int n = vx::recvfrom(p->socket, buffer, length, 0, source, sourceLength);
  return n < 0 ? QMIO_TIMEOUT : n;
}

std::int32_t vxtcpupdate_WSock(DevTabEntry* e) {
  SockPortRecord* p = recordOf(e);
  if (p == nullptr) return QMIO_REFUSED;
  if (e->kind == kDevTcp) markClosed(e, p);
  return 0;
}

const DevDriver& QMIO_tcpDriver() {
  static const DevDriver kDriver{
      .init = vxtcpinit_WSock,
      .open = vxtcpopen_WSock,
      .close = vxtcpclose_WSock,
      .read = vxtcpread_WSock,
      .write = vxtcpwrite_WSock,
      .getc = vxtcpgetc_WSock,
      .putc = vxtcpputc_WSock,
      .recvfrom = vxtcprecv_WSock,
      .sendto = vxtcpsend_WSock,
      .cntl = vxtcpcntl_WSock,
      .kill = vxtcpKill_WSock,
  };
  return kDriver;
}
