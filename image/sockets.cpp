#include "image/sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "image/hostwait.h"
#include "image/kernel.h"
#include "image/kernel_core.h"
#include "image/plantnet.h"

namespace vx {
namespace {

// What the kernel knows of a socket beyond the host's descriptor. Every host socket is kept
// non-blocking; blocking is the kernel's, so that a wait can be ended and timed in kernel time.
struct SockInfo {
  bool stream = false;
  bool nonBlocking = false;
  std::int64_t rcvTimeoutNs = -1;  // -1: none
  std::int64_t sndTimeoutNs = -1;
  std::uint64_t generation = 0;     // changes when the descriptor is closed or reused
  // TCP: the host endpoint of this socket (listening or connected), and what is at the other end:
  // another socket of this emulator, or a peer outside.
  std::uint64_t local = 0;
  bool listening = false;
  int peerFd = -1;
  bool outside = false;
  // A connection to a peer outside that is still being made: it paces time once it is made, and
  // never when it is refused.
  bool outsidePending = false;
  // A listener: when a look found no connection waiting, and whether a task of this emulator has
  // connected to it since.
  std::int64_t emptyAtNs = INT64_MIN / 2;
  bool connectSince = false;
  // TCP: a connection to a silent address of the plant is being made; the host socket is left
  // unconnected.
  bool silent = false;
  // UDP: connected to a silent address; what it sends is lost.
  bool dropping = false;
  // UDP: whom it received from, and so may answer wherever they are.
  plantnet::Senders senders;
  // Bound to a local address by the kernel's bind (a host bind of its own is the host's).
  bool bound = false;
};

std::mutex tableMu;
std::unordered_map<int, SockInfo> table;
std::uint64_t nextGeneration = 1;

void adopt(int fd, bool stream) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  std::lock_guard g(tableMu);
  SockInfo info;
  info.stream = stream;
  info.generation = nextGeneration++;
  table[fd] = info;
}

// Changes the socket's entry, if it has one.
template <typename Change>
void update(int fd, Change change) {
  std::lock_guard g(tableMu);
  auto it = table.find(fd);
  if (it != table.end()) change(it->second);
}

SockInfo infoOf(int fd) {
  std::lock_guard g(tableMu);
  auto it = table.find(fd);
  return it == table.end() ? SockInfo{} : it->second;
}

std::uint64_t generationOf(int fd) { return infoOf(fd).generation; }

std::uint64_t endpointOf(const sockaddr_in& a) {
  return static_cast<std::uint64_t>(a.sin_addr.s_addr) << 16 | ntohs(a.sin_port);
}

std::uint64_t localEndpoint(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0 || a.sin_family != AF_INET) return 0;
  return endpointOf(a);
}

// Needs tableMu. The listener of this emulator that a connection to host endpoint `to` reaches,
// or -1. One listening on any address is reached through the loopback alone: the same port of
// another host is another peer.
int listenerFor(const sockaddr_in& to) {
  for (const auto& [fd, info] : table) {
    if (!info.listening || (info.local & 0xFFFF) != ntohs(to.sin_port)) continue;
    std::uint32_t addr = static_cast<std::uint32_t>(info.local >> 16);
    if (addr == to.sin_addr.s_addr || (addr == htonl(INADDR_ANY) && plantnet::isLoopback(to))) return fd;
  }
  return -1;
}

// A peer outside the emulator came or went: virtual time is paced while one is connected.
void countOutside(bool& flag, bool on) {
  if (flag == on) return;
  flag = on;
  if (Kernel* k = kernelOrNull()) k->outsidePeer(on ? 1 : -1);
}

// Bytes or a connection a task sent to another task of this emulator are in the receiving
// socket before the sender goes on: loopback delivery may lag behind the send on a loaded host,
// and virtual time must not move while it does. Bounded, so a host fault cannot hang the CPU.
void settle(int peerFd) {
  if (peerFd < 0) return;
  pollfd p{peerFd, POLLIN, 0};
  ::poll(&p, 1, 1000);
}

// Tasks that poll a listener for a connection each pass look at the host's queue no more often
// than this (kernel time); a connection from a task of this emulator is seen at once. A look costs
// the host a socket allocation, far more than the pass it is made for, and a client outside sees no
// difference in a tenth of a second before its connection is taken.
constexpr std::int64_t kAcceptLookEveryNs = 100'000'000;

std::int64_t kernelNs() {
  Kernel* k = kernelOrNull();
  return k != nullptr ? k->nowNs() : 0;
}

// A non-blocking accept that may answer "nothing waiting" without asking the host.
bool nothingWaiting(int s) {
  std::lock_guard g(tableMu);
  auto it = table.find(s);
  return it != table.end() && it->second.nonBlocking && it->second.listening && !it->second.connectSince &&
         kernelNs() - it->second.emptyAtNs < kAcceptLookEveryNs;
}

void noteEmpty(int s) {
  std::lock_guard g(tableMu);
  auto it = table.find(s);
  if (it == table.end()) return;
  it->second.emptyAtNs = kernelNs();
  it->second.connectSince = false;
}

void noteHostIo() {
  if (Kernel* k = kernelOrNull()) k->hostIoSincePoll = true;
}

template <typename T>
T fail(T result) {
  errnoSet(errno);
  return result;
}

// Waits until the socket is ready for `events`; false (errno set) when it timed out or was
// closed meanwhile. A silent socket is never ready: only the time-out or the close ends its wait.
bool waitFor(int fd, short events, std::int64_t timeoutNs) {
  const SockInfo info = infoOf(fd);
  const std::uint64_t gen = info.generation;
  auto gone = [fd, gen] { return generationOf(fd) != gen; };
  WaitResult r = info.silent ? waitHostFds(nullptr, 0, timeoutNs, gone) : waitHostFd(fd, events, timeoutNs, gone);
  if (r == WaitResult::Ready) return true;
  errno = r == WaitResult::TimedOut ? EWOULDBLOCK : EBADF;
  return false;
}

int mapPort(int controllerPort) {
  Kernel* k = kernelOrNull();
  if (k == nullptr) return controllerPort;
  auto it = k->cfg.portMap.find(controllerPort);
  return it == k->cfg.portMap.end() ? controllerPort : it->second;
}

int unmapPort(int hostPort) {
  Kernel* k = kernelOrNull();
  if (k == nullptr || hostPort == 0) return hostPort;
  for (const auto& [named, host] : k->cfg.portMap)
    if (host == hostPort) return named;
  return hostPort;
}

std::int64_t timevalNs(const void* value, int length) {
  if (length == static_cast<int>(sizeof(timeval))) {
    const auto* tv = static_cast<const timeval*>(value);
    return static_cast<std::int64_t>(tv->tv_sec) * 1'000'000'000 + tv->tv_usec * 1000LL;
  }
  int ms = 0;
  std::memcpy(&ms, value, sizeof ms);
  return static_cast<std::int64_t>(ms) * 1'000'000;
}

struct HostOption {
  int level, option;
};

bool translate(int level, int option, HostOption* out) {
  struct Row {
    int level, option;
    HostOption host;
  };
  static const Row kRows[] = {
      {kSolSocket, kSoReuseAddr, {SOL_SOCKET, SO_REUSEADDR}},
      {kSolSocket, kSoKeepAlive, {SOL_SOCKET, SO_KEEPALIVE}},
      {kSolSocket, kSoBroadcast, {SOL_SOCKET, SO_BROADCAST}},
      {kSolSocket, kSoLinger, {SOL_SOCKET, SO_LINGER}},
      {kSolSocket, kSoSndBuf, {SOL_SOCKET, SO_SNDBUF}},
      {kSolSocket, kSoRcvBuf, {SOL_SOCKET, SO_RCVBUF}},
      {kIpProtoIp, kIpMulticastIf, {IPPROTO_IP, IP_MULTICAST_IF}},
      {kIpProtoIp, kIpMulticastTtl, {IPPROTO_IP, IP_MULTICAST_TTL}},
      {kIpProtoIp, kIpMulticastLoop, {IPPROTO_IP, IP_MULTICAST_LOOP}},
      {kIpProtoIp, kIpAddMembership, {IPPROTO_IP, IP_ADD_MEMBERSHIP}},
      {kIpProtoIp, kIpDropMembership, {IPPROTO_IP, IP_DROP_MEMBERSHIP}},
      {kIpProtoTcp, kTcpNoDelay, {IPPROTO_TCP, TCP_NODELAY}},
  };
  for (const Row& r : kRows) {
    if (r.level == level && r.option == option) {
      *out = r.host;
      return true;
    }
  }
  return false;
}

socklen_t hostLength(int length) { return length < 0 ? 0 : static_cast<socklen_t>(length); }

// The controller's server gives up, or tries again, without a word where the host's user sees it:
// a host port taken by another program (a second unit on the same ports) is told to the host
// program, once until a bind takes it.
void noteBind(const sockaddr_in& at, bool stream, int error) {
  Kernel* k = kernelOrNull();
  if (k == nullptr || at.sin_port == 0) return;
  const auto where = std::make_tuple(at.sin_addr.s_addr, static_cast<int>(ntohs(at.sin_port)), stream);
  {
    std::lock_guard g(k->netMu);
    if (error == 0) {
      k->untakenBinds.erase(where);
      return;
    }
    if (!k->untakenBinds.insert(where).second) return;
  }
  if (!k->cfg.hostNotice) return;
  char address[INET_ADDRSTRLEN] = "?";
  ::inet_ntop(AF_INET, &at.sin_addr, address, sizeof address);
  char line[160];
  std::snprintf(line, sizeof line, "cannot %s on %s:%d: %s", stream ? "listen" : "receive", address,
                ntohs(at.sin_port), std::strerror(error));
  k->cfg.hostNotice(line);
}

}  // namespace

int socket(int domain, int type, int protocol) {
  // Only IPv4 goes through the plant map; a socket of another family would reach the host's
  // network around it.
  if (domain != AF_INET) {
    errno = EAFNOSUPPORT;
    return fail(ERROR);
  }
  int fd = ::socket(domain, type, protocol);
  if (fd < 0) return fail(ERROR);
  adopt(fd, type == SOCK_STREAM);
  return fd;
}

STATUS bind(int s, const sockaddr* address, int length) {
  if (address != nullptr && length >= static_cast<int>(sizeof(sockaddr_in)) &&
      address->sa_family == AF_INET) {
    sockaddr_in moved;
    std::memcpy(&moved, address, sizeof moved);
    moved.sin_port = htons(static_cast<std::uint16_t>(mapPort(ntohs(moved.sin_port))));
    // The host program decides where "any address" listens; by default only on the host itself.
    Kernel* k = kernelOrNull();
    if (moved.sin_addr.s_addr == htonl(INADDR_ANY) && k != nullptr &&
        ::inet_pton(AF_INET, k->cfg.listenAddress.c_str(), &moved.sin_addr) != 1) {
      errno = EADDRNOTAVAIL;
      return fail(ERROR);
    }
    const bool taken = ::bind(s, reinterpret_cast<const sockaddr*>(&moved), sizeof moved) == 0;
    const int error = errno;
    noteBind(moved, infoOf(s).stream, taken ? 0 : error);
    errno = error;
    if (!taken) return fail(ERROR);
    update(s, [](SockInfo& i) { i.bound = true; });
    return OK;
  }
  return ::bind(s, address, hostLength(length)) == 0 ? OK : fail(ERROR);
}

namespace {

// A datagram socket that sends before it is bound is bound to any address, as the stack does, so
// that it too receives only where the host program lets the controller listen.
void bindBeforeSending(int s, const SockInfo& info) {
  if (info.stream || info.bound) return;
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  vx::bind(s, reinterpret_cast<const sockaddr*>(&any), static_cast<int>(sizeof any));
}

}  // namespace

STATUS listen(int s, int backlog) {
  if (::listen(s, backlog) != 0) return fail(ERROR);
  std::uint64_t local = localEndpoint(s);
  std::lock_guard g(tableMu);
  auto it = table.find(s);
  if (it != table.end()) {
    it->second.listening = true;
    it->second.local = local;
  }
  return OK;
}

int accept(int s, sockaddr* address, int* length) {
  hostCallPoint();
  if (nothingWaiting(s)) {
    errno = EWOULDBLOCK;
    return fail(ERROR);
  }
  for (;;) {
    socklen_t len = length ? hostLength(*length) : 0;
    int fd = ::accept(s, address, length ? &len : nullptr);
    if (fd >= 0) {
      if (length) *length = static_cast<int>(len);
      adopt(fd, true);
      sockaddr_in peer{};
      socklen_t peerLen = sizeof peer;
      std::uint64_t from = ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLen) == 0 ? endpointOf(peer) : 0;
      std::lock_guard g(tableMu);
      SockInfo& mine = table[fd];
      mine.local = localEndpoint(fd);
      for (auto& [other, info] : table) {
        if (other == fd || info.listening || info.local != from || from == 0) continue;
        info.peerFd = fd;
        mine.peerFd = other;
      }
      countOutside(mine.outside, mine.peerFd < 0);
      return fd;
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return fail(ERROR);
    if (errno != EINTR) {
      int error = errno;
      noteEmpty(s);
      errno = error;
    }
    if (infoOf(s).nonBlocking || !waitFor(s, POLLIN, -1)) return fail(ERROR);
  }
}

namespace {

// Records where a connection goes: to a listener of this emulator, or to a peer outside it. A
// peer outside counts once the connection is made (`made`), or later through noteMade.
void noteConnect(int s, const sockaddr* address, int length, bool made) {
  if (address == nullptr || address->sa_family != AF_INET || length < static_cast<int>(sizeof(sockaddr_in))) return;
  sockaddr_in to;
  std::memcpy(&to, address, sizeof to);
  std::uint64_t local = localEndpoint(s);
  int listener = -1;
  {
    std::lock_guard g(tableMu);
    auto it = table.find(s);
    if (it == table.end()) return;
    it->second.local = local;
    listener = listenerFor(to);
    it->second.outsidePending = listener < 0 && !made;
    countOutside(it->second.outside, listener < 0 && made);
    if (listener >= 0) table[listener].connectSince = true;
  }
  noteHostIo();
  settle(listener);
}

// A connection to a peer outside that was being made is made.
void noteMade(int s) {
  std::lock_guard g(tableMu);
  auto it = table.find(s);
  if (it == table.end() || !it->second.outsidePending) return;
  it->second.outsidePending = false;
  countOutside(it->second.outside, true);
}

}  // namespace

namespace {

// A connect to a silent address of the plant: it is being made, and never will be.
STATUS connectSilent(int s) {
  sockaddr_in peer{};
  socklen_t peerLength = sizeof peer;
  if (::getpeername(s, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0) {
    errno = EISCONN;
    return fail(ERROR);
  }
  SockInfo info = infoOf(s);
  update(s, [](SockInfo& i) { i.silent = true; });
  if (info.nonBlocking) {
    errno = info.silent ? EALREADY : EINPROGRESS;
    return fail(ERROR);
  }
  if (waitFor(s, 0, kConnectTimeoutNs) || errno != EWOULDBLOCK) return fail(ERROR);
  update(s, [](SockInfo& i) { i.silent = false; });
  errno = ETIMEDOUT;
  return fail(ERROR);
}

}  // namespace

STATUS connect(int s, const sockaddr* given, int length) {
  hostCallPoint();
  if (given == nullptr || given->sa_family != AF_INET || length < static_cast<int>(sizeof(sockaddr_in)))
    return ::connect(s, given, hostLength(length)) == 0 ? OK : fail(ERROR);
  sockaddr_in to;
  std::memcpy(&to, given, sizeof to);
  sockaddr_in host;
  const SockInfo info = infoOf(s);
  const bool reachable = plantnet::route(to, &host, &info.senders);
  if (!info.stream) {
    // A datagram socket's connect only names where its datagrams go.
    update(s, [&](SockInfo& i) { i.dropping = !reachable; });
    if (!reachable) return OK;
  } else if (!reachable) {
    return connectSilent(s);
  }
  update(s, [](SockInfo& i) { i.silent = false; });
  bindBeforeSending(s, info);
  const sockaddr* address = reinterpret_cast<const sockaddr*>(&host);
  int result = ::connect(s, address, sizeof host);
  int connectError = errno;
  if (result == 0 || connectError == EINPROGRESS) noteConnect(s, address, sizeof host, result == 0);
  if (result != 0 && connectError == EISCONN) noteMade(s);  // a non-blocking connect asked again
  errno = connectError;
  if (result == 0) return OK;
  if (errno != EINPROGRESS || info.nonBlocking) return fail(ERROR);
  if (!waitFor(s, POLLOUT, kConnectTimeoutNs)) {
    if (errno != EWOULDBLOCK) return fail(ERROR);
    // Not made in the stack's time: given up, so that it is not made behind the caller's back.
    sockaddr none{};
    none.sa_family = AF_UNSPEC;
    ::connect(s, &none, sizeof none);
    errno = ETIMEDOUT;
    return fail(ERROR);
  }
  int error = 0;
  socklen_t len = sizeof error;
  ::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &len);
  if (error != 0) {
    errno = error;
    return fail(ERROR);
  }
  noteMade(s);
  return OK;
}

int send(int s, const void* buffer, int length, int flags) {
  return sendto(s, buffer, length, flags, nullptr, 0);
}

int sendto(int s, const void* buffer, int length, int flags, const sockaddr* to, int toLength) {
  hostCallPoint();
  if (length < 0 || (buffer == nullptr && length > 0)) {
    errno = EINVAL;
    return fail(ERROR);
  }
  const SockInfo info = infoOf(s);
  // A stream goes where its connection goes, whatever address comes with it.
  if (info.stream) to = nullptr;
  // A destination the map cannot read (another family, or one the host would take as IPv4 although
  // it does not say so) is refused rather than passed by it.
  if (to != nullptr && (to->sa_family != AF_INET || toLength < static_cast<int>(sizeof(sockaddr_in)))) {
    errno = to->sa_family != AF_INET ? EAFNOSUPPORT : EINVAL;
    return fail(ERROR);
  }
  sockaddr_in host;
  if (to != nullptr) {
    sockaddr_in given;
    std::memcpy(&given, to, sizeof given);
    if (!plantnet::route(given, &host, &info.senders)) return length;  // lost on the plant
    to = reinterpret_cast<const sockaddr*>(&host);
    toLength = sizeof host;
  } else if (to == nullptr && info.dropping) {
    return length;
  }
  if (info.silent) {
    errno = ENOTCONN;
    return fail(ERROR);
  }
  bindBeforeSending(s, info);
  const auto* bytes = static_cast<const char*>(buffer);
  int sent = 0;
  do {
    ssize_t n = ::sendto(s, bytes + sent, static_cast<std::size_t>(length - sent), flags | MSG_NOSIGNAL,
                         to, to ? hostLength(toLength) : 0);
    if (n >= 0) {
      sent += static_cast<int>(n);
      noteHostIo();
      if (n > 0) settle(info.peerFd);
      if (to != nullptr) return sent;  // a datagram goes whole or not at all
      continue;
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return sent > 0 ? sent : fail(ERROR);
    if (info.nonBlocking || !waitFor(s, POLLOUT, info.sndTimeoutNs)) return sent > 0 ? sent : fail(ERROR);
  } while (sent < length);
  return sent;
}

int recv(int s, void* buffer, int length, int flags) {
  return recvfrom(s, buffer, length, flags, nullptr, nullptr);
}

int recvfrom(int s, void* buffer, int length, int flags, sockaddr* from, int* fromLength) {
  hostCallPoint();
  if (length < 0 || (buffer == nullptr && length > 0) || (from != nullptr && fromLength == nullptr)) {
    errno = EINVAL;
    return fail(ERROR);
  }
  SockInfo info = infoOf(s);
  for (;;) {
    socklen_t len = fromLength ? hostLength(*fromLength) : 0;
    // A silent socket has nothing to receive until its connection is made, which it never is.
    ssize_t n = info.silent ? (errno = EAGAIN, -1)
                            : ::recvfrom(s, buffer, static_cast<std::size_t>(length), flags | MSG_DONTWAIT, from,
                                         fromLength ? &len : nullptr);
    if (n >= 0) {
      if (fromLength) *fromLength = static_cast<int>(len);
      // The sender by its plant name. One off the map is kept where it is on the host, to be
      // answered there; a mapped one is answered through the map, and kept by its plant name it
      // would be reached on the host's network once the map no longer holds it.
      if (!info.stream && from != nullptr && len >= sizeof(sockaddr_in) && from->sa_family == AF_INET) {
        auto* sender = reinterpret_cast<sockaddr_in*>(from);
        const sockaddr_in seen = *sender;
        *sender = plantnet::plantName(seen);
        if (sender->sin_addr.s_addr == seen.sin_addr.s_addr && sender->sin_port == seen.sin_port)
          update(s, [seen](SockInfo& i) { i.senders.note(seen); });
      }
      return static_cast<int>(n);
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return fail(ERROR);
    if (info.nonBlocking || !waitFor(s, POLLIN, info.rcvTimeoutNs)) return fail(ERROR);
  }
}

int select(int width, fd_set* readFds, fd_set* writeFds, fd_set* exceptFds, timeval* timeout) {
  hostCallPoint();
  if (width < 0 || width > FD_SETSIZE) {
    errno = EINVAL;
    return fail(ERROR);
  }
  std::int64_t timeoutNs = -1;
  if (timeout != nullptr)
    timeoutNs = static_cast<std::int64_t>(timeout->tv_sec) * 1'000'000'000 + timeout->tv_usec * 1000LL;
  // What the host looks at: the watched descriptors but the silent ones, which are never ready.
  fd_set hostR, hostW, hostX;
  FD_ZERO(&hostR);
  FD_ZERO(&hostW);
  FD_ZERO(&hostX);
  if (readFds) hostR = *readFds;
  if (writeFds) hostW = *writeFds;
  if (exceptFds) hostX = *exceptFds;
  int watchedFds[FD_SETSIZE];
  std::uint64_t gens[FD_SETSIZE];
  int watched = 0;
  for (int fd = 0; fd < width; ++fd) {
    if (!FD_ISSET(fd, &hostR) && !FD_ISSET(fd, &hostW) && !FD_ISSET(fd, &hostX)) continue;
    const SockInfo info = infoOf(fd);
    watchedFds[watched] = fd;
    gens[watched++] = info.generation;
    if (!info.silent) continue;
    FD_CLR(fd, &hostR);
    FD_CLR(fd, &hostW);
    FD_CLR(fd, &hostX);
  }
  fd_set r, w, x;
  auto pollAll = [&]() -> int {
    r = hostR;
    w = hostW;
    x = hostX;
    timeval now{0, 0};
    return ::select(width, readFds ? &r : nullptr, writeFds ? &w : nullptr, exceptFds ? &x : nullptr, &now);
  };
  int n = pollAll();
  // With nothing to watch, a time-out is waited for all the same, as a delay. Without one the
  // call returns at once: an endless wait that nothing could end would only hang the task.
  if (n == 0 && timeoutNs != 0 && (watched > 0 || timeoutNs > 0)) {
    // Wait in kernel time; a watched socket closed meanwhile ends the wait with an error.
    pollfd fds[FD_SETSIZE];
    int count = 0;
    for (int i = 0; i < watched; ++i) {
      const int fd = watchedFds[i];
      short e = 0;
      if (FD_ISSET(fd, &hostR)) e |= POLLIN;
      if (FD_ISSET(fd, &hostW)) e |= POLLOUT;
      if (FD_ISSET(fd, &hostX)) e |= POLLPRI;
      if (e != 0) fds[count++] = pollfd{fd, e, 0};
    }
    auto gone = [&] {
      for (int i = 0; i < watched; ++i)
        if (generationOf(watchedFds[i]) != gens[i]) return true;
      return false;
    };
    WaitResult res = waitHostFds(fds, count, timeoutNs, gone);
    if (res == WaitResult::Gone) {
      errno = EBADF;
      return fail(ERROR);
    }
    n = pollAll();
  }
  if (n < 0) return fail(ERROR);
  if (readFds) *readFds = r;
  if (writeFds) *writeFds = w;
  if (exceptFds) *exceptFds = x;
  return n;
}

STATUS setsockopt(int s, int level, int option, const void* value, int length) {
  if (value == nullptr || length <= 0) {
    errno = EINVAL;
    return fail(ERROR);
  }
  if (level == kSolSocket && (option == kSoRcvTimeo || option == kSoSndTimeo)) {
    if (length != static_cast<int>(sizeof(timeval)) && length < static_cast<int>(sizeof(int))) {
      errno = EINVAL;
      return fail(ERROR);
    }
    std::int64_t ns = timevalNs(value, length);
    std::lock_guard g(tableMu);
    auto it = table.find(s);
    if (it == table.end()) {
      errno = EBADF;
      return fail(ERROR);
    }
    (option == kSoRcvTimeo ? it->second.rcvTimeoutNs : it->second.sndTimeoutNs) = ns > 0 ? ns : -1;
    return OK;
  }
  HostOption host;
  if (!translate(level, option, &host)) {
    errno = ENOPROTOOPT;
    return fail(ERROR);
  }
  return ::setsockopt(s, host.level, host.option, value, hostLength(length)) == 0 ? OK : fail(ERROR);
}

STATUS getsockname(int s, sockaddr* address, int* length) {
  if (address == nullptr || length == nullptr) {
    errno = EINVAL;
    return fail(ERROR);
  }
  socklen_t len = hostLength(*length);
  if (::getsockname(s, address, &len) != 0) return fail(ERROR);
  *length = static_cast<int>(len);
  if (address->sa_family == AF_INET && len >= sizeof(sockaddr_in)) {
    auto* in = reinterpret_cast<sockaddr_in*>(address);
    in->sin_port = htons(static_cast<std::uint16_t>(unmapPort(ntohs(in->sin_port))));
  }
  return OK;
}

STATUS shutdown(int s, int how) {
  noteHostIo();
  return ::shutdown(s, how) == 0 ? OK : fail(ERROR);
}

STATUS sockIoctl(int s, int request, std::intptr_t argument) {
  hostCallPoint();
  auto* word = reinterpret_cast<int*>(argument);
  if (word == nullptr) {
    errno = EINVAL;
    return fail(ERROR);
  }
  if (request == kFionRead) {
    int n = 0;
    if (::ioctl(s, FIONREAD, &n) != 0) return fail(ERROR);
    *word = n;
    return OK;
  }
  if (request == kFionBio) {
    std::lock_guard g(tableMu);
    auto it = table.find(s);
    if (it == table.end() || ::fcntl(s, F_GETFL) < 0) {
      errno = EBADF;
      return fail(ERROR);
    }
    it->second.nonBlocking = *word != 0;
    return OK;
  }
  errno = EINVAL;
  return fail(ERROR);
}

STATUS sockClose(int s) {
  {
    std::lock_guard g(tableMu);
    auto it = table.find(s);
    if (it != table.end()) {
      countOutside(it->second.outside, false);
      for (auto& [other, info] : table)
        if (info.peerFd == s) info.peerFd = -1;
      table.erase(it);
    }
  }
  STATUS result = ::close(s) == 0 ? OK : fail(ERROR);
  noteHostIo();
  // A task waiting on this socket looks again: its wait ends with the socket gone.
  if (Kernel* k = kernelOrNull()) k->recheckHostWaits();
  return result;
}

std::uint32_t inet_addr(const char* text) { return text ? ::inet_addr(text) : INADDR_NONE; }

STATUS inet_aton(const char* text, in_addr* address) {
  return text && address && ::inet_aton(text, address) != 0 ? OK : ERROR;
}

void inet_ntoa_b(in_addr address, char* text) {
  if (text == nullptr) return;
  if (::inet_ntop(AF_INET, &address, text, INET_ADDRSTRLEN) == nullptr) text[0] = '\0';
}

int hostGetByName(const char* name) {
  if (name == nullptr) return ERROR;
  in_addr a;
  if (::inet_aton(name, &a) != 0) return static_cast<int>(a.s_addr);
  if (std::strcmp(name, "localhost") == 0) return static_cast<int>(htonl(INADDR_LOOPBACK));
  return ERROR;  // the controller has no name service
}

STATUS gethostname(char* name, int length) {
  if (name == nullptr || length <= 0) return ERROR;
  std::snprintf(name, static_cast<std::size_t>(length), "%s", "vornbox");
  return OK;
}

}  // namespace vx
