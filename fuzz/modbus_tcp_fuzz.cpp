// A byte stream into the Modbus TCP server as a client on the host sends it: the listener frames
// each connection's first request and hands the connection to the slave port of its unit id,
// whose reads frame the requests that follow. The stream is cut into writes of sizes the input
// gives, with pauses, so that a request arrives split over several reads, several arrive in one,
// and a length field may promise more or less than comes. Whatever the stream, what comes
// back is whole Modbus TCP messages of the two ports' unit ids.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "executive/appmain.h"
#include "fuzz/fail.h"
#include "image/emulator.h"
#include "image/kernel.h"
#include "modbus/MODBUS.h"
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
float tcpTimeout = 0.5f;  // a closed client frees its port soon
BoolWord coilEnable = 1, regEnable = 1;
std::int32_t errors[2], served[2], codes[2];
std::int32_t portStatus[ndevs], portFault[ndevs];

// Two TCP slave ports, unit 3 on device 2 and unit 4 on device 5, behind the listener on device 3,
// in real time: the client is a host program.
bool boot() {
  vx::EmulatorConfig c;
  c.pacing = 1.0;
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

// The replies, read until the server has been silent for a while or closed the connection.
std::vector<std::uint8_t> replies(int s) {
  std::vector<std::uint8_t> got;
  for (;;) {
    pollfd p{s, POLLIN, 0};
    if (::poll(&p, 1, 40) <= 0) return got;
    std::uint8_t buffer[512];
    const ssize_t n = ::recv(s, buffer, sizeof buffer, 0);
    if (n <= 0) return got;
    got.insert(got.end(), buffer, buffer + n);
  }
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
  for (int i = 1; i < *argc; ++i)
    if ((*argv)[i][0] != '-') seedCorpus((*argv)[i]);
  return 0;
}

// The first byte says how many sizes follow (0 .. 7); the stream after them goes out in writes of
// those sizes in turn (size byte + 1), each followed by a pause of (size byte % 4) ms; with no
// sizes, in one write.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t cuts = data[0] % 8;
  if (size < 1 + cuts) return 0;
  const std::uint8_t* sizes = data + 1;
  const std::uint8_t* stream = data + 1 + cuts;
  const std::size_t length = size - 1 - cuts;
  std::vector<std::uint8_t> got;
  bool connected = false;
  vx::runOffCpu([&] {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in to = loopback(hostPort);
    connected = s >= 0 && ::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
    for (std::size_t at = 0, k = 0; connected && at < length; ++k) {
      const std::size_t piece = cuts == 0 ? length : std::min<std::size_t>(sizes[k % cuts] + 1u, length - at);
      if (::send(s, stream + at, piece, MSG_NOSIGNAL) < 0) break;
      at += piece;
      if (cuts != 0) std::this_thread::sleep_for(std::chrono::milliseconds(sizes[k % cuts] % 4));
    }
    if (connected) got = replies(s);
    if (s >= 0) ::close(s);
  });
  if (!connected) fail("the server took no connection");
  // Whole messages, each of a port's unit id, one after the other (the transaction and protocol ids
  // echo the request's, whatever they are).
  for (std::size_t at = 0; at < got.size();) {
    if (got.size() - at < 7) fail("a reply cut inside its header");
    const std::size_t length = static_cast<std::size_t>(got[at + 4]) << 8 | got[at + 5];
    if (length < 3 || length > 254) fail("a reply of length " + std::to_string(length));
    if (got[at + 6] != 3 && got[at + 6] != 4) fail("a reply of unit " + std::to_string(got[at + 6]));
    if (got.size() - at < 6 + length) fail("a reply cut inside its data");
    at += 6 + length;
  }
  return 0;
}
