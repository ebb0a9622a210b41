// A byte stream into the Modbus TCP server as a client sends it: the listener frames each
// connection's first request and hands the connection to the slave port of its unit id, whose
// reads frame the requests that follow. The stream is cut into writes of sizes the input gives,
// with pauses, so that a request arrives split over several reads, several arrive in one, and a
// length field may promise more or less than comes. Whatever the stream, what comes back is whole
// Modbus TCP messages of the two ports' unit ids.
//
// The client is a task of the emulator and everything runs in virtual time: each input is served,
// answered and done with, the server waiting for the next connection again, before the next input
// starts, and what it gets back owes nothing to the host's speed.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "executive/appmain.h"
#include "fuzz/fail.h"
#include "image/emulator.h"
#include "image/kernel.h"
#include "image/sockets.h"
#include "modbus/MODBUS.h"
#include "modbus/ModbusTypes.h"
#include "modbus/scan_tcp.h"
#include "platform/qmiodev.h"
#include "platform/qmosproc.h"
#include "platform/sockdevice.h"
#include "tests/modbus/tcp_ports.h"
#include "tests/support/loopback.h"

namespace {

using fuzz::fail;

vx::Emulator* emulator = nullptr;
int hostPort = -1;

std::uint32_t coils[32], discretes[64];
std::uint16_t inputs[16], holding[8];
std::int32_t mode = 2;
constexpr int kTcpTimeoutMs = 500;  // a closed client frees its port soon
float tcpTimeout = kTcpTimeoutMs / 1000.0f;
BoolWord coilEnable = 1, regEnable = 1;
std::int32_t errors[2], served[2], codes[2];
std::int32_t portStatus[ndevs], portFault[ndevs];

constexpr std::int64_t kMs = 1'000'000;
// The replies are awaited until the server closes the connection or, for a connection it keeps
// (a first request still incomplete), until nothing has moved for kQuietNs; never longer than
// kRepliesNs past the last write: a port's poll for a handed-over connection (205 ms) and the
// listener's wait for that hand-over to be taken, then time for every request to be served.
constexpr std::int64_t kStepMs = 20;
constexpr std::int64_t kQuietNs = 1000 * kMs;
constexpr std::int64_t kRepliesNs = 2000 * kMs;
// A port's read does not see its client's close: the port lets the connection go when its time-out
// runs out after the last request, and pauses 100 ms after a close before it takes the next. Until
// then it frames what its socket still holds, and each header of length 0 it skips costs it a pause
// of 10 ms: a stream of many keeps the port at work that much longer after its client has gone.
constexpr std::int64_t kFreedNs = 2000 * kMs;
constexpr std::int64_t kSkippedHeaderNs = 10 * kMs;
constexpr std::uint32_t kListenerPassMs = 10;
constexpr std::uint32_t kAfterCloseMs = 120;
constexpr int kHandOverPollMs = 205;
static_assert((kTcpTimeoutMs + kHandOverPollMs + 2 * kListenerPassMs) * kMs < kFreedNs);
static_assert((kHandOverPollMs + kTcpTimeoutMs) * kMs < kRepliesNs);

std::size_t inputsRun = 0, repliesChecked = 0;

// Two TCP slave ports, unit 3 on device 2 and unit 4 on device 5, behind the listener on device 3.
bool boot() {
  vx::EmulatorConfig c;
  c.portMap = {{502, 0}};
  emulator = new vx::Emulator(c);  // lives as long as the process; every input runs on it
  QMIO_devRegisterDriver(DevFamily::Tcp, QMIO_tcpDriver());
  for (int d = 1; d < ndevs; ++d) static_cast<void>(QMIO_devBindStatus(d, &portStatus[d], &portFault[d]));
  init_devs();
  routeTcpSlavePorts();
  if (QMOS_CreateProcess(scan_tcp, 8192, 40, "scan_tcp", 0) <= 0) return false;
  for (int k = 0; k < 2; ++k)
    if (modbus(&mr_i[2 * k], &mr_i[2 * k + 1], &mode, nullptr, coils, 0, 32, discretes, 0, 64, inputs, 0, 16, holding,
               0, 8, &errors[k], &served[k], &codes[k], 3 + k, 0, &tcpTimeout, &coilEnable, &regEnable) == 0)
      return false;
  static_cast<void>(QMOS_FlushSemaphore(app_inited));
  QMOS_SleepMillisec(2100);  // the ports' settling time
  auto* r = static_cast<SockPortRecord*>(*devtab[3].pram);
  hostPort = r != nullptr && r->socket >= 0 ? boundPort(r->socket) : -1;
  return hostPort > 0;
}

// What shows the server at work on a connection: the bytes back, the ports' counters and status.
std::array<std::int64_t, 7> progress(std::size_t received) {
  return {static_cast<std::int64_t>(received), served[0], served[1], errors[0], errors[1], portStatus[2],
          portStatus[5]};
}

// The replies, read until the server closes the connection or has done nothing for a while.
std::vector<std::uint8_t> replies(int s) {
  std::vector<std::uint8_t> got;
  const int step = kStepMs;
  static_cast<void>(vx::setsockopt(s, vx::kSolSocket, vx::kSoRcvTimeo, &step, sizeof step));
  const std::int64_t sentAt = emulator->nowNs();
  std::int64_t movedAt = sentAt;
  auto seen = progress(0);
  for (;;) {
    std::uint8_t buffer[512];
    const int n = vx::recv(s, buffer, sizeof buffer, 0);
    if (n == 0) return got;
    if (n < 0 && vx::errnoGet() != EWOULDBLOCK && vx::errnoGet() != EAGAIN) return got;  // reset
    if (n > 0) got.insert(got.end(), buffer, buffer + n);
    const std::int64_t now = emulator->nowNs();
    if (const auto p = progress(got.size()); p != seen) {
      seen = p;
      movedAt = now;
    }
    if (now - movedAt >= kQuietNs || now - sentAt >= kRepliesNs) {
      // What has come already is taken whole, so that a reply is not cut by the end of the wait.
      int waiting = 0;
      while (vx::sockIoctl(s, vx::kFionRead, reinterpret_cast<std::intptr_t>(&waiting)) == vx::OK && waiting > 0) {
        const int more = vx::recv(s, buffer, sizeof buffer, 0);
        if (more <= 0) break;
        got.insert(got.end(), buffer, buffer + more);
        waiting = 0;
      }
      return got;
    }
  }
}

// The headers of length 0 in the stream as a port frames it: by the low byte of the length field,
// up to a header whose high byte is set, on which the port lets the connection go.
std::int64_t headersWithoutBody(const std::uint8_t* stream, std::size_t length) {
  std::int64_t n = 0;
  for (std::size_t at = 0; at + kMbapBytes <= length && stream[at + 4] == 0; at += kMbapBytes + stream[at + 5])
    n += stream[at + 5] == 0;
  return n;
}

// Once the client has closed, both ports wait for a connection again and the listener has let the
// closed one go (at its next pass).
void awaitServerFree(std::int64_t skippedHeaders) {
  const std::int64_t closedAt = emulator->nowNs();
  const std::int64_t limit = kFreedNs + skippedHeaders * kSkippedHeaderNs;
  while (portStatus[2] != kPortNoConnection || portStatus[5] != kPortNoConnection) {
    if (emulator->nowNs() - closedAt > limit) fail("a port kept a connection its client had closed");
    QMOS_SleepMillisec(kListenerPassMs);
  }
  QMOS_SleepMillisec(kAfterCloseMs);
}

void reportChecks() {
  std::fprintf(stderr, "modbus_tcp_fuzz: %zu replies checked in %zu inputs\n", repliesChecked, inputsRun);
}

// Requests that a port serves, so that mutations start past the listener's checks: read holding
// registers of unit 3 whole, the same split after its unit id, and two in one write to unit 4.
// Written into an empty corpus folder.
void seedCorpus(const std::filesystem::path& folder) {
  if (!std::filesystem::is_directory(folder) || !std::filesystem::is_empty(folder)) return;
  using Bytes = std::vector<std::uint8_t>;
  auto request = [](std::uint8_t unit, std::uint8_t id) { return Bytes{0, id, 0, 0, 0, 6, unit, 3, 0, 0, 0, 2}; };
  auto join = [](Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Bytes seeds[] = {join({0}, request(3, 1)), join({1, 6}, request(3, 2)),
                         join({0}, join(request(4, 3), request(4, 4)))};
  int k = 0;
  for (const Bytes& s : seeds)
    std::ofstream(folder / ("seed-" + std::to_string(k++)), std::ios::binary)
        .write(reinterpret_cast<const char*>(s.data()), static_cast<std::streamsize>(s.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  if (!boot()) fail("no Modbus TCP server");
  std::atexit(reportChecks);
  for (int i = 1; i < *argc; ++i)
    if ((*argv)[i][0] != '-') seedCorpus((*argv)[i]);
  return 0;
}

// The first byte says how many sizes follow (0 .. 7); the stream after them goes out in writes of
// those sizes in turn (size byte + 1), each followed by a pause of (size byte % 4) ms of emulator
// time; with no sizes, in one write.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t cuts = data[0] % 8;
  if (size < 1 + cuts) return 0;
  const std::uint8_t* sizes = data + 1;
  const std::uint8_t* stream = data + 1 + cuts;
  const std::size_t length = size - 1 - cuts;
  const int s = vx::socket(vx::kAfInet, vx::kSockStream, 0);
  const sockaddr_in to = loopback(hostPort);
  const bool connected = s >= 0 && vx::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) == vx::OK;
  const int sendLimitMs = 1000;
  if (connected) static_cast<void>(vx::setsockopt(s, vx::kSolSocket, vx::kSoSndTimeo, &sendLimitMs, sizeof sendLimitMs));
  std::vector<std::uint8_t> got;
  if (connected) {
    // The listener takes the connection at its next pass; bytes written after that are in the
    // server's socket before the write returns, whatever the host's load.
    QMOS_SleepMillisec(2 * kListenerPassMs);
    for (std::size_t at = 0, k = 0; at < length; ++k) {
      const std::size_t piece = cuts == 0 ? length : std::min<std::size_t>(sizes[k % cuts] + 1u, length - at);
      if (vx::send(s, stream + at, static_cast<int>(piece), 0) < 0) break;
      at += piece;
      if (cuts != 0 && sizes[k % cuts] % 4 != 0) QMOS_SleepMillisec(sizes[k % cuts] % 4);
    }
    got = replies(s);
  }
  if (s >= 0) vx::sockClose(s);
  ++inputsRun;
  if (!connected) fail("the server took no connection");
  awaitServerFree(headersWithoutBody(stream, length));
  // Whole messages, each of a port's unit id, one after the other, each echoing the transaction and
  // protocol ids of a request, whatever they are. The server frames the stream as the client does,
  // by the length fields, and answers its requests in turn or leaves them unanswered: the replies'
  // ids are those of the whole requests, in their order, with gaps. Framing by the whole 16-bit
  // length holds because the server closes the connection on a length above one byte, rather than
  // size the request by the low byte alone and lose step with the client.
  std::vector<std::size_t> requests;  // where the whole requests start
  for (std::size_t at = 0; at + kMbapBytes <= length;) {
    const std::size_t next = at + kMbapBytes + (static_cast<std::size_t>(stream[at + 4]) << 8 | stream[at + 5]);
    if (next > length) break;
    requests.push_back(at);
    at = next;
  }
  // A reply answers a request of its ids, its unit and its function (with the exception bit or not).
  const auto answers = [&](std::size_t at, std::size_t q) {
    const std::uint8_t* r = stream + q;
    const std::size_t body = static_cast<std::size_t>(r[4]) << 8 | r[5];
    return std::equal(got.begin() + static_cast<std::ptrdiff_t>(at), got.begin() + static_cast<std::ptrdiff_t>(at) + 4, r) &&
           body >= 2 && got[at + 6] == r[6] && (got[at + 7] == r[7] || got[at + 7] == (r[7] | 0x80));
  };
  std::size_t request = 0;
  for (std::size_t at = 0; at < got.size();) {
    if (got.size() - at < 7) fail("a reply cut inside its header");
    const std::size_t body = static_cast<std::size_t>(got[at + 4]) << 8 | got[at + 5];
    if (body < 3 || body > 254) fail("a reply of length " + std::to_string(body));
    if (got[at + 6] != 3 && got[at + 6] != 4) fail("a reply of unit " + std::to_string(got[at + 6]));
    if (got.size() - at < 6 + body) fail("a reply cut inside its data");
    while (request < requests.size() && !answers(at, requests[request])) ++request;
    if (request == requests.size()) fail("a reply whose ids, unit and function no request before it had");
    ++request;
    at += 6 + body;
    ++repliesChecked;
  }
  return 0;
}
