// The listener hands a connection over only once its first request is complete. Connections
// still waiting for theirs are kept side by side, each with its own 21 s limit, so that a client
// that connects and stays silent holds up neither accepting nor the others.
#include "modbus/scan_tcp.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstring>

#include "executive/appmain.h"
#include "image/kernel.h"
#include "image/sockets.h"
#include "modbus/wire.h"
#include "platform/qmiodev.h"
#include "platform/qmosproc.h"
#include "platform/sockclose.h"
#include "platform/sockdevice.h"

TcpModsEntry TCPMods[kTcpModsEntries + 1] = {
    {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1},
    {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1},
};
std::uint8_t Tcp502Buf[kTcp502Bytes];
std::int32_t Tcp502ct = 0;
std::int32_t TCPModPort = 3, TCPModPortB = 0, TCPModPortC = 0;

namespace {

constexpr int kBacklog = 5;
constexpr int kPendingSlots = 8;
constexpr std::uint32_t kAcceptPollMs = 10;
constexpr std::uint32_t kIdleMs = 100;
constexpr std::uint32_t kRetryMs = 1000;
constexpr std::uint32_t kStopPauseMs = 5;
// A waiting port looks for a hand-over every 205 ms, and first looks 2 s after the start; one not
// taken by then and a look later has no task waiting for it (the port variable names a device its
// task does not wait on, or the task was never created), and would otherwise hold every later
// client off.
constexpr std::uint32_t kTakeLimitMs = 2500;
constexpr std::int32_t kMbapShortest = 2, kMbapLongest = 254;

struct Pending {
  int socket = -1;
  std::uint32_t since = 0;  // tick of the accept
  std::int32_t fill = 0;
  std::uint8_t bytes[kTcp502Bytes] = {};
};

// The server's own state, on its task's stack: nothing of it outlives the task.
struct Scanner {
  Pending pending[kPendingSlots];
  int listener = -1;
  std::int32_t handOverDevice = -1;  // whose port has not yet taken the request in Tcp502Buf
  std::uint32_t handOverAt = 0;      // tick of that hand-over
};

std::int32_t listeningDevice() {
  if (CpuSlot == 1) return TCPModPort;
  if (CpuSlot == 7 || CpuSlot == 14) return TCPModPortB;
  return TCPModPortC;
}

SockPortRecord* recordOf(std::int32_t device) {
  if (device <= 0 || device >= ndevs || devtab[device].pram == nullptr) return nullptr;
  return static_cast<SockPortRecord*>(*devtab[device].pram);
}

void drop(Pending& p) {
  if (p.socket != -1) dropSocket(p.socket);
  p.socket = -1;
  p.fill = 0;
}

void closeListener(Scanner& sc, SockPortRecord* r) {
  if (sc.listener != -1) vx::sockClose(sc.listener);
  sc.listener = -1;
  if (r != nullptr) r->socket = -1;
}

bool setUpListener(Scanner& sc, SockPortRecord* r) {
  closeListener(sc, r);
  int s = vx::socket(vx::kAfInet, vx::kSockStream, 0);
  if (s < 0) return false;
  int on = 1;
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_port = htons(kModbusTcpPort);
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  bool ok = vx::sockIoctl(s, vx::kFionBio, reinterpret_cast<std::intptr_t>(&on)) == vx::OK &&
            vx::setsockopt(s, vx::kIpProtoTcp, vx::kTcpNoDelay, &on, sizeof on) == vx::OK &&
            vx::setsockopt(s, vx::kSolSocket, vx::kSoReuseAddr, &on, sizeof on) == vx::OK;
  if (ok && vx::bind(s, reinterpret_cast<sockaddr*>(&any), sizeof any) != vx::OK) {
    vx::errnoGet();
    ok = false;
  }
  if (ok) ok = vx::listen(s, kBacklog) == vx::OK;
  if (!ok) {
    vx::sockClose(s);
    return false;
  }
  sc.listener = s;
  if (r != nullptr) r->socket = s;
  return true;
}

void acceptWaiting(Scanner& sc) {
  for (Pending& p : sc.pending) {
    if (p.socket != -1) continue;
    sockaddr_in from{};
    int length = sizeof from;
    int s = vx::accept(sc.listener, reinterpret_cast<sockaddr*>(&from), &length);
    if (s < 0) return;
    int on = 1;
    if (vx::sockIoctl(s, vx::kFionBio, reinterpret_cast<std::intptr_t>(&on)) != vx::OK ||
        vx::setsockopt(s, vx::kIpProtoTcp, vx::kTcpNoDelay, &on, sizeof on) != vx::OK) {
      dropSocket(s);
      continue;
    }
    p.socket = s;
    p.since = vx::tickGet();
    p.fill = 0;
  }
}

const std::int32_t* portVariable(const TcpModsEntry& e) {
  switch (e.array) {
    case 1:
      return e.portIndex < NUM_mr_i ? &mr_i[e.portIndex] : nullptr;
    case 2:
      return &dn_i[e.portIndex];
    case 3:
      return &up_i[e.portIndex];
    default:
      return nullptr;
  }
}

// The first waiting TCP slave port with this unit id, or -1.
std::int32_t portFor(std::uint8_t unit) {
  for (const TcpModsEntry& e : TCPMods) {
    if (e.portIndex < 0) break;
    if (e.addressIndex < 0 || e.addressIndex >= NUM_mr_i) continue;
    const std::int32_t* port = portVariable(e);
    if (port == nullptr || (mr_i[e.addressIndex] & 0xff) != unit) continue;
    const std::int32_t device = *port;
    if (device < 0 || device >= ndevs || devtab[device].kind != kDevTcp) continue;
    if (devtab[device].intStatus == nullptr || *devtab[device].intStatus != kPortNoConnection) continue;
    return device;
  }
  return -1;
}

void handOver(Scanner& sc, Pending& p) {
  std::int32_t device = portFor(p.bytes[kMbapBytes]);
  SockPortRecord* r = device >= 0 ? recordOf(device) : nullptr;
  if (r == nullptr) {
    drop(p);
    return;
  }
  std::memcpy(Tcp502Buf, p.bytes, static_cast<std::size_t>(p.fill));
  Tcp502ct = p.fill;
  if (r->socket != -1) dropSocket(r->socket);
  r->socket = p.socket;
  *devtab[device].intStatus = kPortHandedOver;  // last: the port's read looks at it
  sc.handOverDevice = device;
  sc.handOverAt = vx::tickGet();
  p.socket = -1;
  p.fill = 0;
}

bool handOverTaken(Scanner& sc) {
  if (sc.handOverDevice < 0) return true;
  const std::int32_t* status = devtab[sc.handOverDevice].intStatus;
  if (status != nullptr && *status == kPortHandedOver) return false;
  sc.handOverDevice = -1;
  return true;
}

// The port tasks run above this task and take a hand-over without giving the processor up, so
// between the look at the status and the withdrawal no port can be half-way through a take. The
// status goes back first, the socket is closed after: a port that runs while the close gives the
// processor up finds nothing handed over.
void withdrawUntakenHandOver(Scanner& sc) {
  if (handOverTaken(sc)) return;
  const std::uint32_t limit = kTakeLimitMs * static_cast<std::uint32_t>(vx::sysClkRateGet()) / 1000u;
  if (vx::tickGet() - sc.handOverAt <= limit) return;
  SockPortRecord* r = recordOf(sc.handOverDevice);
  const int socket = r != nullptr ? r->socket : -1;
  if (r != nullptr) r->socket = -1;
  *devtab[sc.handOverDevice].intStatus = kPortNoConnection;
  sc.handOverDevice = -1;
  if (socket != -1) dropSocket(socket);
}

// Reads what has arrived of a pending connection's first request; answers true once complete.
bool readFirstRequest(Pending& p) {
  const std::int32_t wanted = p.fill < kMbapBytes ? kMbapBytes : kMbapBytes + wire::getBe16(p.bytes + 4);
  int n = vx::recv(p.socket, p.bytes + p.fill, wanted - p.fill, 0);
  if (n == 0 || (n < 0 && vx::errnoGet() != EAGAIN && vx::errnoGet() != EWOULDBLOCK)) {
    drop(p);
    return false;
  }
  if (n > 0) p.fill += n;
  if (p.fill == kMbapBytes) {
    const std::int32_t announced = wire::getBe16(p.bytes + 4);
    if (announced < kMbapShortest || announced > kMbapLongest) {
      drop(p);  // no Modbus TCP message can be framed from it
      return false;
    }
  }
  return p.fill > kMbapBytes && p.fill == kMbapBytes + wire::getBe16(p.bytes + 4);
}

void servePending(Scanner& sc) {
  const std::uint32_t limit = static_cast<std::uint32_t>(TCP_scan_timeout) * static_cast<std::uint32_t>(vx::sysClkRateGet()) / 1000u;
  withdrawUntakenHandOver(sc);
  for (Pending& p : sc.pending) {
    if (p.socket == -1) continue;
    if (p.fill < kTcp502Bytes && (p.fill <= kMbapBytes || p.fill < kMbapBytes + wire::getBe16(p.bytes + 4))) {
      if (readFirstRequest(p) && handOverTaken(sc)) handOver(sc, p);
    } else if (handOverTaken(sc)) {
      handOver(sc, p);
    }
    if (p.socket != -1 && vx::tickGet() - p.since > limit) drop(p);
  }
}

void dropAllPending(Scanner& sc) {
  for (Pending& p : sc.pending) drop(p);
}

}  // namespace

void scan_tcp(std::intptr_t) {
  const std::int32_t device = listeningDevice();
  SockPortRecord* r = recordOf(device);
  if (r != nullptr) r->socket = -1;
  Scanner sc;
  for (;;) {
    while (ApplicationRunning != 1) QMOS_SleepMillisec(kIdleMs);
    if (device <= 0 || !setUpListener(sc, r)) {
      QMOS_SleepMillisec(kRetryMs);
      continue;
    }
    while (ApplicationRunning == 1) {
      acceptWaiting(sc);
      servePending(sc);
      QMOS_SleepMillisec(kAcceptPollMs);
    }
    dropAllPending(sc);
    QMOS_SleepMillisec(kStopPauseMs);
  }
}
