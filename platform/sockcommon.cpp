/*
 * Holds what the socket devices share: the life of a device's record, its peer addresses, the
 * control codes and the polling receive. allocate hangs a record on the device entry, recordOf
 * finds it there and release takes it away again. The peer comes from the two global tables,
 * indexed by device number. Firewall services are looked up by name at each use, so an image
 * without them still works.
 */
#include "platform/sockcommon.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "image/kernel.h"
#include "image/sockets.h"
#include "platform/appevent_link.h"
#include "platform/qmosfile.h"
#include "platform/qmosproc.h"

std::uint32_t RodeEthPortIP[ndevs] = {};
std::uint32_t RodeEthPortNum[ndevs] = {};

namespace sockdev {
namespace {

constexpr std::uint32_t kInfoEvent = 3;

using PortService = int (*)(int port);
using SecurityState = int (*)();

// The display characters of codes 11, 13 and 19: the low 8 bits, in wrap-around arithmetic.
std::uintptr_t u(std::intptr_t x) { return static_cast<std::uintptr_t>(x); }
std::int32_t displayChar(std::uintptr_t x) { return static_cast<std::int32_t>(x & 0xffu); }

}  // namespace

SockPortRecord* recordOf(const DevTabEntry* e) {
  // Null both when the entry has no place for a record and when none is allocated.
  return e->pram != nullptr ? static_cast<SockPortRecord*>(*e->pram) : nullptr;
}

bool otherSlot(const DevTabEntry* e) { return e->slot != CpuSlot; }

std::int32_t partnersDevice() {
  // The pause keeps a caller that retries in a loop from holding the processor.
  QMOS_SleepMillisec(kOtherSlotPauseMs);
  return QMIO_OTHER_SLOT;
}

SockPortRecord* allocate(DevTabEntry* e) {
  if (e->pram == nullptr) return nullptr;
  void* block = QMOS_GetMem(sizeof(SockPortRecord));
  if (block == nullptr) return nullptr;
  auto* p = new (block) SockPortRecord{};
  // The fresh record is all zeros, and 0 could pass for a descriptor; -1 is the mark for no socket
  // that the other functions test. It is set before the entry shows the record to others.
  p->socket = -1;
  *e->pram = p;
  return p;
}

// The entry is cleared before the memory goes, so recordOf cannot hand out a freed record. The
// entry's pram must not be null.
void release(DevTabEntry* e, SockPortRecord* p) {
  *e->pram = nullptr;
  p->~SockPortRecord();
  QMOS_FreeMem(p, sizeof(SockPortRecord));
}

void fillPeers(const DevTabEntry* e, SockPortRecord* p) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  // The tables hold host byte order. Only the low 16 bits of the port count: 65537 becomes 1.
  a.sin_port = htons(static_cast<std::uint16_t>(RodeEthPortNum[e->devNum] & 0xffffu));
  a.sin_addr.s_addr = htonl(RodeEthPortIP[e->devNum]);
  // Both addresses are copies, so a later change in the tables has no effect until this runs
  // again.
  p->configuredPeer = a;
  p->peer = a;
  p->replyPending = 0;
}

bool firewallActive() {
  auto check = reinterpret_cast<SecurityState>(QMOS_FindSymbol("QMCheckSecurityState"));
  // A missing service counts as no firewall, and so does any answer but 1.
  return check != nullptr && check() == 1;
}

// The pattern must take an unsigned number and then a string, in that order; text beyond 79
// characters is cut.
void raiseFirewallFailure(const char* pattern) {
  vx::TASK_ID self = vx::taskIdSelf();
  const char* name = vx::taskName(self);
  char text[80];
  std::snprintf(text, sizeof text, pattern, static_cast<unsigned>(self), name ? name : "");
  RaiseAppEvent(kInfoEvent, text);
}

std::int32_t sharedControl(DevTabEntry* e, SockPortRecord* p, std::int32_t code, std::intptr_t value,
                           std::intptr_t value2, bool tcp) {
  const int v = static_cast<int>(value);
  switch (code) {
    // The display characters of the serial control codes go out if the device takes them; the
    // control answers 0 either way.
    case 11:
      // For example, value 2 and value2 1 send 2 + 128 + 64 = 194.
      static_cast<void>(QMIO_devPutc(e->devNum, displayChar(u(value) + 128 + 64 * u(value2))));
      return 0;
    case 12:
      static_cast<void>(QMIO_devPutc(e->devNum, 1));
      return 0;
    case 13:
      static_cast<void>(QMIO_devPutc(e->devNum, displayChar(u(value) + 11)));
      return 0;
    case 19:
      // The value2 character goes first, and its size picks the offsets: value 3 sends 138, 131
      // with value2 10, but 192, 195 with value2 50.
      if (value2 < 50) {
        static_cast<void>(QMIO_devPutc(e->devNum, displayChar(u(value2) + 128)));
        static_cast<void>(QMIO_devPutc(e->devNum, displayChar(u(value) + 128)));
      } else {
        static_cast<void>(QMIO_devPutc(e->devNum, displayChar(u(value2) + 142)));
        static_cast<void>(QMIO_devPutc(e->devNum, displayChar(u(value) + 192)));
      }
      return 0;
    case 16: {
      if (p->socket == -1) return QMIO_REFUSED;
      // Turns non-blocking mode on whatever the value is; this code cannot turn it off.
      int on = 1;
      return vx::sockIoctl(p->socket, vx::kFionBio, reinterpret_cast<std::intptr_t>(&on)) == vx::OK
                 ? 0
                 : QMIO_REFUSED;
    }
    case kFirewallAdd:
    case kFirewallRemove: {
      static const char* const kServices[2][2] = {
          {"QMFirewallAddUDPPortRule", "QMFirewallRemoveUDPPortRule"},
          {"QMFirewallAddTCPPortRule", "QMFirewallRemoveTCPPortRule"}};
      auto service = reinterpret_cast<PortService>(
          QMOS_FindSymbol(kServices[tcp ? 1 : 0][code == kFirewallAdd ? 0 : 1]));
      // A missing service is no error, as there is no rule to change; only its -1 refuses the
      // control.
      if (service == nullptr) return 0;
      return service(v) == -1 ? QMIO_REFUSED : 0;
    }
    default:
      return 0;
  }
}

std::int32_t pollingReceive(SockPortRecord* p, void* buffer, std::int32_t length, NoteSender note) {
  for (;;) {
    // Read afresh on each pass, because another task ends the wait by setting the socket to -1.
    // The record must therefore stay allocated while a receive is in progress.
    if (p->socket == -1) return QMIO_REFUSED;
    sockaddr_in from{};
    int fromLength = sizeof from;
    int n = vx::recvfrom(p->socket, buffer, length, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n > 0) {
      // The last argument is true only for a complete IPv4 sender address, so the note can tell
      // when `from` was not filled in.
      note(p, from, fromLength >= static_cast<int>(sizeof from) && from.sin_family == AF_INET);
      return n;
    }
    // Nothing (the peer has closed) or a failure: try again until a byte comes or another task
    // takes the socket away.
    QMOS_SleepMillisec(kPollPauseMs);
  }
}

}  // namespace sockdev
