#include "service/ZqTcp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "executive/masterclock.h"
#include "image/board.h"
#include "image/kernel.h"
#include "image/pmlog.h"
#include "image/sockets.h"
#include "platform/qmosfile.h"
#include "platform/sockclose.h"
#include "platform/qmosproc.h"
#include "service/Quenport.h"
#include "service/ZqDataTypeIO.h"
#include "data/byteorder.h"

ZqTcpPort ZQTcpPorts[kZqTcpSlots] = {
    {{0, 0, 0}, -1, 0, 0, 0, 0, 0, 0, {}}, {{0, 0, 0}, -1, 0, 0, 0, 0, 0, 0, {}},
    {{0, 0, 0}, -1, 0, 0, 0, 0, 0, 0, {}}, {{0, 0, 0}, -1, 0, 0, 0, 0, 0, 0, {}},
    {{0, 0, 0}, -1, 0, 0, 0, 0, 0, 0, {}}, {{0, 0, 0}, -1, 0, 0, 0, 0, 0, 0, {}},
    {{0, 0, 0}, -1, 0, 0, 0, 0, 0, 0, {}}, {{0, 0, 0}, -1, 0, 0, 0, 0, 0, 0, {}},
};
ZqTcpBuffers TheTcpBuffers;
ZqTcpBuffers* pTcpBuffers = &TheTcpBuffers;
std::int32_t listenerSocket = -1;
std::uint32_t ZQRun = 1;
std::int32_t ZqtcpAcceptIndex = -1;

namespace {

constexpr int kBacklog = 8;
constexpr int kWriteAttempts = 200;
constexpr std::uint32_t kWritePauseMs = 10;
constexpr int kReplySpace = 4093;

using SecurityStateFn = std::int32_t (*)();
using ClientListLengthFn = std::int32_t (*)();
using ClientInfoFn = std::int32_t (*)(std::int32_t, std::int32_t, std::int32_t, char*);
SecurityStateFn checkSecurityState = nullptr;
ClientListLengthFn clientListLength = nullptr;
ClientInfoFn clientInfo = nullptr;

std::uint32_t nowMs() { return sysclock_ticks * 5u; }

ZqTcpBuffers& b() { return *pTcpBuffers; }

// ---- port interface members ----
std::uint8_t tcpZqExtract() {
  // Past the received request there is nothing but zeros; the handlers check the length first.
  if (b().readPosition >= b().inputLength) return 0;
  return b().input[b().readPosition++];
}

void tcpZqInsert(std::uint8_t byte) {
  if (b().outputLength + 1 > kZqTcpOutputUsed) return;
  b().output[b().outputLength++] = byte;
}

int tcpInsertWillOverflow(int n) { return b().outputLength + n > kZqTcpOutputUsed ? 1 : 0; }

int tcpDataAvailable(int n) { return b().readPosition + n <= b().inputLength ? 1 : 0; }

int tcpCanZqExtractString(int max) {
  for (int i = b().readPosition, seen = 0; i < b().inputLength && seen < max; ++i, ++seen)
    if (b().input[i] == 0) return 1;
  return 0;
}

std::uint16_t tcpCurrentPortRef() {
  return pCurZQTcpPort != nullptr ? static_cast<std::uint16_t>(pCurZQTcpPort->socket + 4096) : 0;
}

int tcpPortRefInUse(std::uint16_t ref) {
  for (const ZqTcpPort& p : ZQTcpPorts)
    if (p.session.inUse != 0 && static_cast<std::uint16_t>(p.socket + 4096) == ref) return 1;
  return 0;
}

int tcpOutputBufferSpace() { return kReplySpace; }

int tcpMaxDataPacketBytes(std::uint32_t handle) {
  const QuenportClassicDescriptor* d = ZqapiDescriptorPtr;
  return d != nullptr && d->dataPacketBytes != nullptr ? d->dataPacketBytes(handle) : 0;
}

// ---- sending ----
void tcpInsertReplyHeader(std::uint8_t channel) {
  b().output[0] = channel;
  be::put16(&b().output[1], static_cast<std::uint16_t>(b().outputLength - kZqTcpHeader));
}

void FreeCurTcpSocket();

void ZQtcpWrite() {
  int sent = 0;
  bool dead = false;
  for (int attempt = 0; attempt < kWriteAttempts && sent < b().outputLength && !dead; ++attempt) {
    if (attempt > 0) QMOS_SleepMillisec(kWritePauseMs);
    const int n = vx::send(pCurZQTcpPort->socket, b().output + sent, b().outputLength - sent, 0);
    if (n > 0) sent += n;
    // A connection the peer has reset takes nothing more: waiting for it would hold every other
    // connection up.
    const int error = n < 0 ? vx::errnoGet() : 0;
    dead = n < 0 && error != EAGAIN && error != EWOULDBLOCK && error != EINTR;
  }
  if (sent == b().outputLength) return;
  // A reply that did not go out whole ends the connection: the tool sees the stream end rather than
  // the part that went followed by the next reply, which it would read as the rest of this one and
  // pair every reply after it with the wrong request.
  b().outputLength = 0;
  FreeCurTcpSocket();
}

void tcpReplyChannelError(std::uint8_t code) {
  pCurZQTcpPort->lastError = code;
  b().outputLength = kZqTcpHeader;
  tcpInsertReplyHeader(static_cast<std::uint8_t>(code | pCurZQTcpPort->channel));
  ZQtcpWrite();
}

// A served request leaves nothing behind: a login's password does not stay in the buffer.
void forgetRequest() {
  volatile std::uint8_t* in = b().input;
  for (int i = 0; i < b().inputLength; ++i) in[i] = 0;
}

// A message that is not served is dropped whole: what was read of it is wiped as a served
// request is.
void clearMessage() {
  forgetRequest();
  pCurZQTcpPort->pendingLength = 0;
  b().inputLength = 0;
  b().outputLength = 0;
}

void FreeCurTcpSocket() {
  ZqTcpPort* p = pCurZQTcpPort;
  if (p == nullptr || p->session.inUse == 0) return;
  char line[64];
  std::snprintf(line, sizeof line, "ZQ/TCP Socket Expired (%d)\n", p->socket);
  vx::printf("%s", line);
  QMLogPMMsg(line);
  dropSocket(p->socket);
  p->connected = 0;
  p->lastActivity = 0;
  p->session.securityLevel = 0;
  p->userName[0] = '\0';
  const bool heldToken = p->session.changePermission == kChangeHolder;
  p->session.changePermission = kChangeFree;
  if (heldToken) AllowChangeForAll(1);
  p->socket = -1;
  p->session.inUse = 0;  // last: the listener never fills a slot still being released
}

int CurTcpPortExpired() {
  const ZqTcpPort* p = pCurZQTcpPort;
  if (p->session.inUse == 0) return 0;
  // The millisecond clock wraps every 49.7 days: the distance is taken round the wrap, so a client
  // busy across it keeps its connection.
  const std::uint32_t now = nowMs();
  const std::uint32_t ahead = now - p->lastActivity, behind = p->lastActivity - now;
  const std::uint32_t distance = ahead < behind ? ahead : behind;
  return distance > kZqTcpIdleMs ? 1 : 0;
}

int waitingBytes() {
  int n = 0;
  if (vx::sockIoctl(pCurZQTcpPort->socket, vx::kFionRead, reinterpret_cast<std::intptr_t>(&n)) != vx::OK) return -1;
  return n;
}

int readInto(std::uint8_t* to, int length) {
  const int n = vx::recv(pCurZQTcpPort->socket, to, length, 0);
  return n > 0 ? n : 0;
}

void tcpParseHeader(std::uint8_t* channel, std::uint16_t* length) {
  *channel = b().input[0];
  *length = be::get16(&b().input[1]);
}

int tcpGetHeader() {
  ZqTcpPort* p = pCurZQTcpPort;
  if (p->pendingLength != 0) return 1;
  if (waitingBytes() < kZqTcpHeader) return 0;
  b().inputLength = static_cast<std::uint16_t>(readInto(b().input, kZqTcpHeader));
  b().readPosition = 0;
  if (b().inputLength < kZqTcpHeader) {
    clearMessage();
    return 0;
  }
  std::uint16_t length = 0;
  tcpParseHeader(&p->channel, &length);
  if (p->channel > kChannelService) {
    tcpReplyChannelError(kChannelUnsupported);
    clearMessage();
    return 0;
  }
  if (length == 0 || length > kZqTcpInput) {
    tcpReplyChannelError(kChannelBadLength);
    clearMessage();
    return 0;
  }
  p->pendingLength = length;
  return 1;
}

void tcpReplyToConnectRequest() {
  Connect(0);
  pCurZQTcpPort->connected = 1;
  ZqInsertUint16(kZqTcpInput);
  ZqInsertUint16(kZqTcpOutput);
  tcpInsertReplyHeader(kChannelConnect);
  ZQtcpWrite();
}

std::uint16_t ZQtcpRead() {
  ZqTcpPort* p = pCurZQTcpPort;
  if (tcpGetHeader() == 0) return 0;
  const int waiting = waitingBytes();
  if (waiting < 0) {
    tcpReplyChannelError(static_cast<std::uint8_t>(waiting));
    // A reply that did not go out has released the slot already (its output length is then 0), and
    // the listener may have filled it since, perhaps under the same socket number: that connection
    // is not this one to release.
    if (b().outputLength != 0) FreeCurTcpSocket();
    return 0;
  }
  if (waiting < p->pendingLength) return 0;
  int got = readInto(b().input, p->pendingLength);
  if (got < p->pendingLength) got += readInto(b().input + got, p->pendingLength - got);
  b().inputLength = static_cast<std::uint16_t>(got);
  if (got < p->pendingLength) {
    tcpReplyChannelError(kChannelIncomplete);
    clearMessage();
    return 0;
  }
  const std::uint16_t length = p->pendingLength;
  p->pendingLength = 0;
  b().outputLength = kZqTcpHeader;
  if (p->channel == kChannelConnect) {
    if (p->connected == 0) tcpReplyToConnectRequest();
    else tcpReplyChannelError(kChannelWrongState);
    clearMessage();
    return 0;
  }
  if (p->connected == 0) {
    tcpReplyChannelError(kChannelWrongState);
    clearMessage();
    return 0;
  }
  b().readPosition = 0;
  p->lastActivity = nowMs();
  return length;
}

bool AddSocketToPortList(std::int32_t socket, std::uint32_t peer) {
  for (int i = 0; i < kZqTcpSlots; ++i) {
    ZqTcpPort& p = ZQTcpPorts[i];
    if (p.session.inUse != 0) continue;
    p.connected = 0;
    p.socket = socket;
    p.lastActivity = nowMs();
    p.peerAddress = peer;
    p.pendingLength = 0;
    p.lastError = 0;
    p.session.securityLevel = 0;
    p.userName[0] = '\0';
    p.session.changePermission = ChangeExcluded(0, 0) != 0 ? kChangeExcluded : kChangeAllowed;
    p.session.inUse = 1;
    ZqtcpAcceptIndex = i;
    return true;
  }
  return false;
}

std::int32_t AdjustsockaddrforsshCons(const char* text) {
  if (ZqtcpAcceptIndex == -1) return -1;
  ZQTcpPorts[ZqtcpAcceptIndex].peerAddress = vx::inet_addr(text);
  ZqtcpAcceptIndex = -1;
  return 0;
}

// The log line of an accepted or closed connection: with the platform's client text where its
// connection security is active, else with the peer address or without one.
void describeClient(char* line, std::size_t size, const char* what, std::int32_t socket, std::uint32_t peer,
                    std::int32_t listLength, bool withSocket) {
  char client[64] = "";
  if (checkSecurityState != nullptr) {
    if (checkSecurityState() == 1 && clientInfo != nullptr && clientInfo(-1, socket, listLength, client) == 0) {
      client[sizeof client - 1] = '\0';
      if (withSocket) {
        std::snprintf(line, size, "%s ZQ/TCP connection (%d, %s)\n", what, socket, client);
        AdjustsockaddrforsshCons(client);
      } else {
        std::snprintf(line, size, "%s ZQ/TCP connection (%s)\n", what, client);
      }
      return;
    }
    in_addr a{};
    a.s_addr = peer;
    vx::inet_ntoa_b(a, client);
    if (withSocket) std::snprintf(line, size, "%s ZQ/TCP connection (%d, %s)\n", what, socket, client);
    else std::snprintf(line, size, "%s ZQ/TCP connection (%s)\n", what, client);
    return;
  }
  if (withSocket) std::snprintf(line, size, "%s ZQ/TCP connection (%d)\n", what, socket);
  else std::snprintf(line, size, "%s ZQ/TCP connection\n", what);
}

}  // namespace

void tcpInstallPortInterface() {
  pZqExtract = tcpZqExtract;
  pZqInsert = tcpZqInsert;
  pInsertWillOverflow = tcpInsertWillOverflow;
  pDataAvailable = tcpDataAvailable;
  pCanZqExtractString = tcpCanZqExtractString;
  pCurrentPortRef = tcpCurrentPortRef;
  pPortRefInUse = tcpPortRefInUse;
  pOutputBufferSpace = tcpOutputBufferSpace;
  pMaxDataPacketBytes = tcpMaxDataPacketBytes;
  pTcpSetTokenForAll = TcpSetTokenForAll;
  pTcpChangeExcluded = TcpChangeExcluded;
}

void tcpServeInput(std::uint16_t length) {
  b().inputLength = length;
  b().readPosition = 0;
  b().outputLength = kZqTcpHeader;
  ProcessRequest();
  forgetRequest();
  tcpInsertReplyHeader(kChannelService);
}

void TcpSetTokenForAll(std::uint8_t permission) {
  for (ZqTcpPort& p : ZQTcpPorts)
    if (p.session.inUse != 0) p.session.changePermission = permission;
}

int TcpChangeExcluded() {
  for (const ZqTcpPort& p : ZQTcpPorts)
    if (p.session.inUse != 0 && p.session.changePermission == kChangeHolder) return 1;
  return 0;
}

void tcpClearCurrentSocket() {
  if (pCurZQTcpPort != nullptr) pCurZQTcpPort->pendingLength = 0;
  b().inputLength = 0;
  b().outputLength = 0;
}

void TcpZqSlave() {
  if (_ZQ_SLAVEpid == 0 || pTcpBuffers == nullptr) return;
  tcpInstallPortInterface();
  for (ZqTcpPort& slot : ZQTcpPorts) {
    if (slot.session.inUse == 0) continue;
    pCurZQTcpPort = &slot;
    // A bounded number of requests per slot and pass: a tool that never pauses cannot keep the
    // others waiting; what it has sent waits on its socket for the next pass.
    for (int served = 0; served < kZqTcpRequestsPerPass; ++served) {
      const std::uint16_t n = ZQtcpRead();
      if (n == 0) {
        if (CurTcpPortExpired() != 0) FreeCurTcpSocket();
        break;
      }
      b().outputLength = kZqTcpHeader;
      ProcessRequest();
      forgetRequest();
      tcpInsertReplyHeader(kChannelService);
      ZQtcpWrite();
      if (slot.session.inUse == 0) break;
    }
  }
  pCurZQTcpPort = nullptr;
}

std::int32_t TcpZqListener() {
  checkSecurityState = reinterpret_cast<SecurityStateFn>(QMOS_FindSymbol("QMCheckSecurityState"));
  clientListLength = reinterpret_cast<ClientListLengthFn>(QMOS_FindSymbol("QMReturnClientListLength"));
  clientInfo = reinterpret_cast<ClientInfoFn>(QMOS_FindSymbol("QMReturnClientInfo"));
  constexpr std::int32_t kEnded = static_cast<std::int32_t>(0x80000000u);

  // A protocol started again after a close accepts again.
  ZQRun = 1;
  listenerSocket = vx::socket(vx::kAfInet, vx::kSockStream, 0);
  if (listenerSocket < 0) {
    listenerSocket = -1;
    return kEnded;
  }
  const int on = 1;
  vx::setsockopt(listenerSocket, vx::kSolSocket, vx::kSoReuseAddr, &on, sizeof on);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_port = htons(kZqTcpPort);
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  if (vx::bind(listenerSocket, reinterpret_cast<sockaddr*>(&any), sizeof any) != vx::OK ||
      vx::listen(listenerSocket, kBacklog) != vx::OK) {
    static_cast<void>(QMOS_CloseSocket(listenerSocket));  // never connected: nothing to lose
    listenerSocket = -1;
    return kEnded;
  }
  for (;;) {
    while (ZQRun == 0) QMOS_SleepMillisec(10);
    const std::int32_t listLength = clientListLength != nullptr ? clientListLength() : 0;
    sockaddr_in peer{};
    int peerLength = sizeof peer;
    const int s = listenerSocket >= 0 ? vx::accept(listenerSocket, reinterpret_cast<sockaddr*>(&peer), &peerLength) : -1;
    char line[96];
    if (s < 0) {
      describeClient(line, sizeof line, "Closed", -1, peer.sin_addr.s_addr, listLength, false);
      vx::printf("%s", line);
      QMLogPMMsg(line);
      // After the close the listening socket is gone, and a failing accept fails again: wait
      // instead of spinning.
      QMOS_SleepMillisec(10);
      continue;
    }
    if (!AddSocketToPortList(s, peer.sin_addr.s_addr)) {
      dropSocket(s);
      continue;
    }
    const int nonBlocking = 1;
    vx::sockIoctl(s, vx::kFionBio, reinterpret_cast<std::intptr_t>(&nonBlocking));
    // Replies go out as they are built: a tool waiting for one must not wait for an acknowledgement.
    vx::setsockopt(s, vx::kIpProtoTcp, vx::kTcpNoDelay, &nonBlocking, sizeof nonBlocking);
    describeClient(line, sizeof line, "Accepted", s, peer.sin_addr.s_addr, listLength, true);
    vx::printf("%s", line);
    QMLogPMMsg(line);
  }
}

std::int32_t TcpZqClose() {
  ZQRun = 0;
  const std::int32_t listener = listenerSocket;
  listenerSocket = -1;
  std::int32_t result = listener >= 0 ? ShutdownSocket(listener) : 0;
  for (ZqTcpPort& p : ZQTcpPorts) {
    if (p.session.inUse == 0) continue;
    dropSocket(p.socket);
    p.socket = -1;
    p.session.inUse = 0;
    p.session.securityLevel = 0;
    p.session.changePermission = kChangeFree;
    p.userName[0] = '\0';
  }
  return result;
}
