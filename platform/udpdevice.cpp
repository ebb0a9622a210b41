// The UDP driver: a device owns a socket bound to the entry's local port; reads remember the
// sender so that writes answer it.
#include <arpa/inet.h>
#include <sys/select.h>

#include <cstdio>
#include <cstring>

#include "image/board.h"
#include "image/sockets.h"
#include "platform/appstate_link.h"
#include "platform/qmosfile.h"
#include "platform/qmosproc.h"
#include "platform/sockcommon.h"

using namespace sockdev;

namespace {

constexpr std::int32_t kInfoState = 3;
constexpr int kReceiveBufferBytes = 20000;
constexpr int kSendBufferBytes = 1600;
// The record's timeout counts units of this length: the control call divides milliseconds by it
// and waitReadable multiplies back, so the two must use the same value.
constexpr std::int64_t kTimeoutUnitMs = 5;

void fault(const DevTabEntry* e) {
  if (e->boolStatus != nullptr) *e->boolStatus = 1;
}

// Compares the address only. A datagram from the configured host but another source port therefore
// still becomes the peer, and later writes go to that port.
bool sameHost(const sockaddr_in& a, const sockaddr_in& b) { return a.sin_addr.s_addr == b.sin_addr.s_addr; }

// A datagram's sender becomes the peer unless a peer host is configured and the sender is another
// host: that one is answered by the next write only, and the configured peer keeps the later ones.
void noteUdpSender(SockPortRecord* p, const sockaddr_in& from, bool reported) {
  // Without a usable sender address the old destination stays, including a one-time answer still
  // waiting.
  if (!reported) return;
  if (p->configuredPeer.sin_addr.s_addr == htonl(INADDR_ANY) || sameHost(from, p->configuredPeer)) {
    p->peer = from;
    // A newer datagram from an accepted peer cancels a one-time answer not yet sent; otherwise the
    // next write would go to the earlier sender.
    p->replyPending = 0;
    return;
  }
  p->replyTo = from;
  p->replyPending = 1;
}

// Where the next write goes; a one-time answer is used up by it.
sockaddr_in takeDestination(SockPortRecord* p) {
  if (p->replyPending == 0) return p->peer;
  p->replyPending = 0;
  return p->replyTo;
}

// Gives the record only if the entry belongs to this slot and its socket field is set. The field
// is -1 after a failed init, so the calls that start here refuse such a device.
SockPortRecord* usable(DevTabEntry* e) {
  SockPortRecord* p = recordOf(e);
  return !otherSlot(e) && p != nullptr && p->socket != -1 ? p : nullptr;
}

// Takes the destination before sending, so a one-time answer is used up even if the send fails.
// The send result is not passed on: write and putc return 0 once their arguments are accepted.
void sendToPeer(SockPortRecord* p, const void* bytes, int length) {
  sockaddr_in to = takeDestination(p);
  vx::sendto(p->socket, bytes, length, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

enum class Wait { Readable, TimedOut, Failed };

Wait waitReadable(const SockPortRecord* p) {
  // FD_SET on a descriptor at or above FD_SETSIZE would write outside the set.
  if (p->socket >= FD_SETSIZE) return Wait::Failed;
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(p->socket, &readable);
  std::int64_t ms = static_cast<std::int64_t>(p->timeout) * kTimeoutUnitMs;
  // Splits the time into whole seconds and the rest in microseconds: a timeout of 300 units is
  // 1500 ms and gives 1 s and 500000 us.
  timeval limit{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
  // select wants the highest descriptor plus one. A timeout of 0 passes no limit at all, so the
  // wait lasts until a datagram arrives or select fails.
  int n = vx::select(p->socket + 1, &readable, nullptr, nullptr, p->timeout != 0 ? &limit : nullptr);
  if (n < 0) return Wait::Failed;
  return n > 0 ? Wait::Readable : Wait::TimedOut;
}

// Receives the waiting datagram. One that does not fit the buffer is taken off the socket and
// reported as a failed receive (-1), never handed over cut short.
int receiveDatagram(SockPortRecord* p, void* buffer, std::int32_t length, std::int32_t flags, sockaddr* from,
                    std::int32_t* fromLength) {
  int size = 0;
  if (vx::sockIoctl(p->socket, vx::kFionRead, reinterpret_cast<std::intptr_t>(&size)) == vx::OK &&
      size > length) {
    std::uint8_t discard[1];
    // One byte of room is enough, because a datagram receive takes the whole datagram off the
    // queue and drops what does not fit. The next read then starts with the following datagram.
    vx::recvfrom(p->socket, discard, sizeof discard, 0, nullptr, nullptr);
    return -1;
  }
  return vx::recvfrom(p->socket, buffer, length, flags, from, fromLength);
}

// Goes through the control call, which refuses a record whose socket field is -1; init and kill
// must therefore call it while the field still holds a handle.
bool firewallRule(DevTabEntry* e, int code) {
  return vxudpcntl_WSock(e, code, static_cast<std::intptr_t>(e->port), 0) != QMIO_REFUSED;
}

// Takes the socket away in a failed init.
// The record's locks are deleted only by the device's kill: a wait without limit ends with the
// lock, and giving back a held lock is not refused.
std::int32_t failInit(DevTabEntry* e, SockPortRecord* p) {
  if (p->socket != -1) vx::sockClose(p->socket);
  p->socket = -1;
  // Init comes here holding the lock. Failures before it has taken the lock must return directly
  // instead, or the semaphore would be signalled without a matching wait.
  static_cast<void>(QMOS_SignalSemaphore(p->devMutex));
  fault(e);
  return QMIO_REFUSED;
}

}  // namespace

std::int32_t vxudpinit_WSock(DevTabEntry* e) {
  if (otherSlot(e)) return QMIO_REFUSED;
  SockPortRecord* p = allocate(e);
  if (p == nullptr) {
    fault(e);
    ReportAppState(kInfoState, "vxudpinit_WSock: devptr->dvram not valid");
    return QMIO_REFUSED;
  }
  p->timeout = 0;
  char name[32];
  std::snprintf(name, sizeof name, "devMutex%d", e->devNum);
  p->devMutex = QMOS_CreateSemaphore(name, 1, 1);
  if (p->devMutex == 0) {
    fault(e);
    return QMIO_REFUSED;
  }
  // Held while the socket is set up, so that an open from another task waits until the device is
  // ready or has failed.
  static_cast<void>(QMOS_WaitSemaphore(p->devMutex, -1));
  p->socket = vx::socket(vx::kAfInet, vx::kSockDgram, 0);
  if (p->socket == vx::ERROR) {
    p->socket = -1;
    return failInit(e, p);
  }
  const int receiveBytes = kReceiveBufferBytes, sendBytes = kSendBufferBytes, on = 1;
  vx::setsockopt(p->socket, vx::kSolSocket, vx::kSoRcvBuf, &receiveBytes, sizeof receiveBytes);
  vx::setsockopt(p->socket, vx::kSolSocket, vx::kSoSndBuf, &sendBytes, sizeof sendBytes);
  // Refused buffer sizes are tolerated, but without the broadcast option the device does not
  // start.
  if (vx::setsockopt(p->socket, vx::kSolSocket, vx::kSoBroadcast, &on, sizeof on) != vx::OK) {
    vx::printf("setsockopt failed \n");
    return failInit(e, p);
  }
  fillPeers(e, p);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  local.sin_port = htons(static_cast<std::uint16_t>(e->port));
  if (vx::bind(p->socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != vx::OK)
    return failInit(e, p);
  static_cast<void>(QMOS_SignalSemaphore(p->devMutex));
  // A rule that cannot be added is reported, yet init still succeeds and the bound socket stays in
  // use.
  if (firewallActive() && !firewallRule(e, kFirewallAdd))
    raiseFirewallFailure("FirewallRuleAdd failed.  TaskID 0x%x,-%s\n");
  return 0;
}

std::int32_t vxudpopen_WSock(DevTabEntry* e) {
  SockPortRecord* p = recordOf(e);
  if (otherSlot(e) || p == nullptr || p->devMutex == 0) return QMIO_REFUSED;
  // The lock stays taken until the close call, so a second open waits without limit. Read and
  // write do not take it themselves.
  static_cast<void>(QMOS_WaitSemaphore(p->devMutex, -1));
  return 0;
}

std::int32_t vxudpclose_WSock(DevTabEntry* e) {
  SockPortRecord* p = recordOf(e);
  if (otherSlot(e) || p == nullptr || p->devMutex == 0) return QMIO_REFUSED;
  static_cast<void>(QMOS_SignalSemaphore(p->devMutex));
  return 0;
}

std::int32_t vxudpwrite_WSock(DevTabEntry* e, const void* buffer, std::int32_t length) {
  SockPortRecord* p = usable(e);
  if (p == nullptr || length < 0 || (buffer == nullptr && length > 0)) return QMIO_REFUSED;
  // A length of 0 is accepted and sends an empty datagram.
  sendToPeer(p, buffer, length);
  return 0;
}

std::int32_t vxudpputc_WSock(DevTabEntry* e, std::int32_t character) {
  SockPortRecord* p = usable(e);
  if (p == nullptr) return QMIO_REFUSED;
  // Only the low 8 bits go out: 0x141 sends 0x41. Each character is a datagram of its own, so a
  // pending one-time answer covers just the first of several.
  auto c = static_cast<std::uint8_t>(character & 0xff);
  sendToPeer(p, &c, 1);
  return 0;
}

// Sends to the given address and leaves the peer and a pending one-time answer as they are. The
// flags argument is ignored, and unlike write a failed send is reported.
std::int32_t vxudpsendto_WSock(DevTabEntry* e, const void* buffer, std::int32_t length, std::int32_t,
                               const sockaddr* target, std::int32_t targetLength) {
  SockPortRecord* p = usable(e);
  if (p == nullptr || length < 0 || (buffer == nullptr && length > 0) || target == nullptr ||
      targetLength < static_cast<std::int32_t>(sizeof(sockaddr_in)))
    return QMIO_REFUSED;
  int n = vx::sendto(p->socket, buffer, length, 0, target, sizeof(sockaddr_in));
  return n < 0 ? QMIO_REFUSED : 0;
}

std::int32_t vxudpgetc_WSock(DevTabEntry* e) {
  if (otherSlot(e)) return partnersDevice();
  SockPortRecord* p = recordOf(e);
  if (p == nullptr) return QMIO_REFUSED;
  std::uint8_t c = 0;
  // The callback lets a character read choose the destination of later writes just as a block read
  // does.
  std::int32_t n = pollingReceive(p, &c, 1, noteUdpSender);
  return n == 1 ? c : n;
}

std::int32_t vxudpread_WSock(DevTabEntry* e, void* buffer, std::int32_t length) {
  if (otherSlot(e)) return partnersDevice();
  SockPortRecord* p = recordOf(e);
  if (p == nullptr || p->socket == -1 || length < 0 || (buffer == nullptr && length > 0)) return QMIO_REFUSED;
  if (waitReadable(p) != Wait::Readable) return QMIO_TIMEOUT;
  sockaddr_in from{};
  std::int32_t fromLength = sizeof from;
  int n = receiveDatagram(p, buffer, length, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
  // An empty datagram (n is 0) also sets the destination. The address is used only if a full IPv4
  // one came back, since otherwise the zeroed structure would become the peer.
  if (n >= 0) noteUdpSender(p, from, fromLength >= static_cast<int>(sizeof from) && from.sin_family == AF_INET);
  return n < 0 ? -1 : n;
}

std::int32_t vxudprecvfrom_WSock(DevTabEntry* e, void* buffer, std::int32_t length, std::int32_t,
                                 sockaddr* source, std::int32_t* sourceLength) {
  if (otherSlot(e)) return partnersDevice();
  SockPortRecord* p = recordOf(e);
  if (p == nullptr || p->socket == -1 || length < 0 || (buffer == nullptr && length > 0)) return QMIO_REFUSED;
  // The source address is optional, but a caller who wants it must also give the size of its
  // buffer.
  if (source != nullptr && (sourceLength == nullptr || *sourceLength < 0)) return QMIO_REFUSED;
  // Here a failed wait and a time-out give different results, while read answers QMIO_TIMEOUT for
  // both. The sender goes only to the caller, so the destination of later writes does not change.
  Wait w = waitReadable(p);
  if (w == Wait::Failed) return QMIO_REFUSED;
  if (w == Wait::TimedOut) return QMIO_TIMEOUT;
  int n = receiveDatagram(p, buffer, length, 0, source, source != nullptr ? sourceLength : nullptr);
  return n < 0 ? -1 : n;
}

std::int32_t vxudpcntl_WSock(DevTabEntry* e, std::int32_t code, std::intptr_t value, std::intptr_t value2) {
  SockPortRecord* p = usable(e);
  if (p == nullptr) return QMIO_REFUSED;
  // Sets the receive time limit in milliseconds, both on the socket and in the record, where
  // waitReadable reads it. Codes other than 20 go to the shared control.
  if (code == 20) {
    if (value < 0 || value > INT32_MAX) return QMIO_REFUSED;
    timeval limit{static_cast<time_t>(value / 1000), static_cast<suseconds_t>((value % 1000) * 1000)};
    vx::setsockopt(p->socket, vx::kSolSocket, vx::kSoRcvTimeo, &limit, sizeof limit);
    // 0 keeps its meaning of no limit. Values from 1 to 10 become one unit, so that a short time
    // is not rounded down to 0 and turned into an endless wait; 23 ms becomes 4 units, which is 20
    // ms.
    p->timeout = value == 0 ? 0 : (value > 10 ? static_cast<std::int32_t>(value / kTimeoutUnitMs) : 1);
    return 0;
  }
  return sharedControl(e, p, code, value, value2, false);
}

std::int32_t vxudpKill_WSock(DevTabEntry* e) {
  if (otherSlot(e)) {
    ReportAppState(kInfoState, "vxudpKill_WSock: devptr->dvram not valid");
    return QMIO_REFUSED;
  }
  SockPortRecord* p = recordOf(e);
  if (p == nullptr) return QMIO_REFUSED;
  if (p->socket != -1) vx::sockClose(p->socket);
  if (p->devMutex != 0) QMOS_CloseSemaphore(p->devMutex);
  // Open and close test this field for 0 and refuse from here on, rather than using a deleted
  // semaphore.
  p->devMutex = 0;
  // The control call refuses a record without socket; the closed handle still names the device.
  if (p->socket != -1 && firewallActive() && !firewallRule(e, kFirewallRemove))
    raiseFirewallFailure("FirewallRuleRemove failed.  TaskID 0x%x,-%s\n");
  // Must come last, because removing the firewall rule still looks the record up through the
  // entry.
  release(e, p);
  return 0;
}

std::int32_t xudpupdate_WSock(DevTabEntry* e) {
  SockPortRecord* p = recordOf(e);
  if (p == nullptr) return QMIO_REFUSED;
  // Puts the record back to waiting without limit and takes the peers from the entry again. The
  // socket stays open and bound to the port it got at init.
  p->timeout = 0;
  fillPeers(e, p);
  return 0;
}

std::int32_t xionullblock_WSock(DevTabEntry*) {
  suspendSelf();
  return 0;
}

std::int32_t vxionull_WSock(DevTabEntry*) {
  // Paces a caller that repeats the call in a loop to about one round per second.
  QMOS_SleepMillisec(1000);
  return 0;
}

const DevDriver& QMIO_udpDriver() {
  // Built on the first call and shared by all later ones, so the reference stays valid while the
  // program runs. The designated initializers must keep the order in which DevDriver declares its
  // fields.
  static const DevDriver kDriver{
      .init = vxudpinit_WSock,
      .open = vxudpopen_WSock,
      .close = vxudpclose_WSock,
      .read = vxudpread_WSock,
      .write = vxudpwrite_WSock,
      .getc = vxudpgetc_WSock,
      .putc = vxudpputc_WSock,
      .recvfrom = vxudprecvfrom_WSock,
      .sendto = vxudpsendto_WSock,
      .cntl = vxudpcntl_WSock,
      .kill = vxudpKill_WSock,
  };
  return kDriver;
}
