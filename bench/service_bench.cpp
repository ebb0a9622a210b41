// Service reads over TCP, one value and an array of values per request, over one connection and
// over eight. Figures: host time per read (items_per_second), and reads per second of controller
// time (ctl_reads_per_s), which the 10 ms service pass bounds.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "data/appcode.h"
#include "data/vartables.h"
#include "executive/appmain.h"
#include "executive/masterclock.h"
#include "executive/runwords.h"
#include "image/emulator.h"
#include "image/kernel.h"
#include "image/sockets.h"
#include "platform/qmosproc.h"
#include "service/Quenport.h"
#include "service/ZqTcp.h"
#include "tests/image/disk_fixture.h"
#include "tools/svc/client.h"

namespace {

// Carries a client's bytes through the emulator's socket calls instead of the host's. send() and
// receive() are all or nothing to the caller: a short transfer counts as failure. The object owns
// its socket and closes it when destroyed.
class Link : public svc::Link {
 public:
  explicit Link(int port) {
    s_ = vx::socket(vx::kAfInet, vx::kSockStream, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    vx::connect(s_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // Without TCP_NODELAY, small requests could be held back to be merged, and that delay would
    // enter the measurement.
    const int on = 1;
    vx::setsockopt(s_, vx::kIpProtoTcp, vx::kTcpNoDelay, &on, sizeof on);
  }
  ~Link() override { vx::sockClose(s_); }
  bool send(const std::uint8_t* d, std::size_t n) override {
    return vx::send(s_, d, static_cast<int>(n), 0) == static_cast<int>(n);
  }
  // TCP may deliver a reply in pieces, so this loops until n bytes are in. A closed connection (0)
  // or an error (negative) returns false with the buffer partly filled; n = 0 succeeds without a
  // call.
  bool receive(std::uint8_t* d, std::size_t n) override {
    while (n > 0) {
      const int got = vx::recv(s_, d, static_cast<int>(n), 0);
      if (got <= 0) return false;
      d += got;
      n -= static_cast<std::size_t>(got);
    }
    return true;
  }

 private:
  int s_ = -1;
};

// The controller's service protocol over the application's tables, in virtual time.
struct Rig {
  // Declared first, so it is destroyed last: the destructor's calls still find a live emulator.
  vx::Emulator emu;
  vx::TASK_ID tick = 0;
  Rig() : emu(config()) {
    emu.setConsole([](std::string_view) {});
    _app_clear_store();
    _app_load_initial_values();
    tick = emu.spawn("tick", 5, [] {
      for (;;) {
        QMOS_SleepMillisec(5);
        ++sysclock_ticks;
      }
    });
    app_inited = QMOS_CreateSemaphore("app_inited", 0, 0x7FFFFFFF);
    AllRgExecutedwMMM = 1;
    static_cast<void>(InitializeQuenport(1, 0, 1, 7, 11));
    static_cast<void>(QMOS_FlushSemaphore(app_inited));
    QMOS_SleepMillisec(1100);
  }
  // The tables' globals outlive a Rig and reads() builds a new one on each run, so the semaphore
  // handle and the flag go back to 0 here, after the service has closed.
  ~Rig() {
    static_cast<void>(QuenportClose());
    QMOS_CloseSemaphore(app_inited);
    app_inited = 0;
    AllRgExecutedwMMM = 0;
    vx::taskDelete(tick);
  }
  static vx::EmulatorConfig config() {
    vx::EmulatorConfig c;
    // Host port 0 lets the host pick a free port for the controller's 666, which is why port() has
    // to ask the socket for its number.
    c.portMap = {{666, 0}};
    // A disk of this run's own, removed when it ends: runs side by side share nothing.
    static const disk_fixture::TempDisk disk;
    c.appDir = disk.apps.string();
    return c;
  }
  int port() const {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ::getsockname(listenerSocket, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
  }
};

// Handles of the first service entries that a fresh connection may read.
std::vector<std::uint32_t> readableHandles(std::size_t count) {
  std::vector<std::uint32_t> out;
  for (std::int32_t i = 0; i < numHmiData - 1 && out.size() < count; ++i) {
    const HmiDataVal& e = HmiDataVals[i];
    // The handle packs flags from bit 29, type from bit 24, 0xF in bits 20 to 23 and the index
    // below. Flags 1, type 2, index 5 give 0x22F00005. An index of 2^20 or more would run into the
    // 0xF.
    if (e.readLevel == 0 && e.serviceType != 0x10)
      out.push_back(static_cast<std::uint32_t>(e.serviceFlags) << 29 | static_cast<std::uint32_t>(e.serviceType) << 24 |
                    0xFu << 20 | static_cast<std::uint32_t>(i));
  }
  return out;
}

// Each connection sends one request and waits for its reply; all connections are in flight at once.
void reads(benchmark::State& state) {
  const int connections = static_cast<int>(state.range(0));
  const std::size_t perRequest = static_cast<std::size_t>(state.range(1));
  Rig rig;
  const std::vector<std::uint32_t> handles = readableHandles(perRequest);
  if (handles.size() < perRequest) {
    state.SkipWithError("the application has too few readable values");
    return;
  }
  std::vector<std::uint8_t> request{static_cast<std::uint8_t>(perRequest == 1 ? 0x23 : 0x28)};
  for (std::uint32_t h : handles) svc::put32(request, h);
  // Frame: 0x01, a 16-bit length, then the request. With 100 handles the length is 1 + 100 * 4 =
  // 401.
  std::vector<std::uint8_t> message{0x01};
  svc::put16(message, static_cast<std::uint16_t>(request.size()));
  message.insert(message.end(), request.begin(), request.end());

  // Each client keeps using its link, so links live on the heap, where growth of the vector cannot
  // move them. Declared after the rig, they close before the service does.
  std::vector<std::unique_ptr<Link>> links;
  std::vector<std::unique_ptr<svc::Client>> clients;
  for (int i = 0; i < connections; ++i) {
    links.push_back(std::make_unique<Link>(rig.port()));
    clients.push_back(std::make_unique<svc::Client>(*links.back()));
    if (!clients.back()->connect()) {
      state.SkipWithError("connect failed");
      return;
    }
  }
  const std::int64_t start = rig.emu.nowNs();
  std::int64_t done = 0;
  for (auto _ : state) {
    for (auto& l : links) l->send(message.data(), message.size());
    for (auto& l : links) {
      std::uint8_t header[3];
      if (!l->receive(header, 3)) {
        state.SkipWithError("reply lost");
        return;
      }
      // The length is big-endian: bytes 0x01 and 0x91 mean 401 bytes of payload.
      std::vector<std::uint8_t> payload((header[1] << 8) | header[2]);
      l->receive(payload.data(), payload.size());
      benchmark::DoNotOptimize(payload.data());
    }
    // Counts values, not requests: 8 connections with 100 values each add 800 per iteration.
    done += connections * static_cast<std::int64_t>(perRequest);
  }
  // Uses the emulator's clock, not the host's: 800 values in 10 ms of controller time would give
  // 80,000 per second.
  const double controllerSeconds = static_cast<double>(rig.emu.nowNs() - start) / 1e9;
  state.SetItemsProcessed(done);
  state.counters["ctl_reads_per_s"] = controllerSeconds > 0 ? static_cast<double>(done) / controllerSeconds : 0.0;
}

BENCHMARK(reads)->ArgNames({"connections", "values"})->Args({1, 1})->Args({8, 1})->Args({1, 100})->Args({8, 100})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
