// Throughput and latency of the Modbus TCP server as libmodbus clients see it on loopback, side by
// side with a minimal libmodbus server of ours on the same register counts:
// - the server alone on a small map, 1 and 8 clients reading 16 input registers;
// - the whole controller serving its map MOD1 on ports 2 and 3 (units 2 and 3), 1 and 2 masters
//   each reading a full table as a master polls it (the 265 input registers in requests of at most
//   118, or the 9 holding registers), with the processor load the controller's statistics report
//   while it is served and while it is not.
// Every client reads in a loop and reconnects when its connection is closed (the controller serves
// one connection per TCP slave port at a time). Both servers are measured the same way: the
// clients run a warm-up first (connections made and handed over), and only the requests that begin
// after it count.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <modbus/modbus.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bench/whole_controller.h"
#include "data/varlookup.h"
#include "executive/appmain.h"
#include "executive/taskstats.h"
#include "image/emulator.h"
#include "image/kernel.h"
#include "modbus/MODBUS.h"
#include "modbus/scan_tcp.h"
#include "platform/qmiodev.h"
#include "platform/qmosproc.h"
#include "platform/sockdevice.h"
#include "tests/modbus/tcp_ports.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Map {
  std::uint32_t coils[32] = {};
  std::uint32_t discretes[64] = {};
  std::uint16_t inputs[16] = {};
  std::uint16_t holding[8] = {};
};

struct Figures {
  std::vector<double> latenciesUs;
  double seconds = 0;
  int connections = 0;  // made during the measurement
  double serverCpuPercent = 0;  // of one host core, over the whole drive: the process less its clients
};

double cpuSeconds(clockid_t clock) {
  timespec t{};
  ::clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

constexpr double kWarmUpSeconds = 0.5;

// What a client reads in one poll: one request per read.
struct Read {
  int function;  // 3 holding registers, 4 input registers
  int address, count;
};
struct Poll {
  std::vector<Read> reads;
  int firstUnit, units;  // client c talks to unit firstUnit + c % units
};

const Poll kSmallMap{{{4, 0, 16}}, 3, 2};

// Each client runs until the deadline.
Figures drive(int port, int clients, double seconds, const Poll& poll) {
  std::vector<std::vector<double>> each(static_cast<std::size_t>(clients));
  std::vector<double> clientCpu(static_cast<std::size_t>(clients));
  std::atomic<int> connections{0};
  const auto begun = Clock::now();
  const double processCpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
  std::vector<std::thread> threads;
  const auto measured = Clock::now() + std::chrono::duration<double>(kWarmUpSeconds);
  const auto until = measured + std::chrono::duration<double>(seconds);
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      std::uint16_t regs[MODBUS_MAX_READ_REGISTERS];
      while (Clock::now() < until) {
        modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
        modbus_set_slave(ctx, poll.firstUnit + c % poll.units);
        modbus_set_response_timeout(ctx, 1, 0);
        if (Clock::now() >= measured) ++connections;
        bool served = modbus_connect(ctx) == 0;
        while (served && Clock::now() < until) {
          for (const Read& r : poll.reads) {
            auto t0 = Clock::now();
            const int n = r.function == 3 ? modbus_read_registers(ctx, r.address, r.count, regs)
                                          : modbus_read_input_registers(ctx, r.address, r.count, regs);
            if (n != r.count) {
              served = false;
              break;
            }
            if (t0 >= measured)
              each[static_cast<std::size_t>(c)].push_back(
                  std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
          }
        }
        modbus_close(ctx);
        modbus_free(ctx);
      }
      clientCpu[static_cast<std::size_t>(c)] = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    });
  }
  for (std::thread& t : threads) t.join();
  Figures f;
  double serverCpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processCpu;
  for (double c : clientCpu) serverCpu -= c;
  f.serverCpuPercent = 100.0 * serverCpu / std::chrono::duration<double>(Clock::now() - begun).count();
  f.seconds = std::chrono::duration<double>(Clock::now() - measured).count();
  f.connections = connections;
  for (auto& v : each) f.latenciesUs.insert(f.latenciesUs.end(), v.begin(), v.end());
  return f;
}

void report(benchmark::State& state, Figures f) {
  std::sort(f.latenciesUs.begin(), f.latenciesUs.end());
  const double n = static_cast<double>(f.latenciesUs.size());
  state.counters["requests_per_s"] = n / f.seconds;
  state.counters["p99_us"] = n > 0 ? f.latenciesUs[static_cast<std::size_t>(0.99 * (n - 1))] : 0;
  state.counters["connections"] = f.connections;
  state.counters["server_cpu_percent"] = f.serverCpuPercent;
  state.SetIterationTime(f.seconds);
}

// ---- the controller's server, in real time ----

void BM_ControllerTcpServer(benchmark::State& state) {
  for (auto _ : state) {
    vx::EmulatorConfig cfg;
    cfg.mode = vx::TimeMode::Real;
    cfg.abortOnDeadlock = false;
    cfg.portMap = {{502, 0}};
    vx::Emulator emu(cfg);
    Map map;
    std::int32_t status[ndevs] = {}, fault[ndevs] = {}, mode = 2, counts[2][3] = {};
    float timeout = 5.0f;
    BoolWord enable = 1;
    QMIO_devRegisterDriver(DevFamily::Tcp, QMIO_tcpDriver());
    for (int d : {2, 3, 5}) {
      static_cast<void>(QMIO_devBindStatus(d, &status[d], &fault[d]));
      static_cast<void>(QMIO_devInit(d));
    }
    routeTcpSlavePorts();
    vx::TASK_ID server = QMOS_CreateProcess(scan_tcp, 8192, 40, "scan_tcp", 0);
    for (int i = 0; i < 2; ++i)
      modbus(&mr_i[2 * i], &mr_i[2 * i + 1], &mode, nullptr, map.coils, 0, 32, map.discretes, 0, 64, map.inputs, 0,
             16, map.holding, 0, 8, &counts[i][0], &counts[i][1], &counts[i][2], 3 + i, 0, &timeout, &enable, &enable);
    static_cast<void>(QMOS_FlushSemaphore(app_inited));
    QMOS_SleepMillisec(2100);
    auto* r = static_cast<SockPortRecord*>(*devtab[3].pram);
    sockaddr_in a{};
    socklen_t length = sizeof a;
    ::getsockname(r->socket, reinterpret_cast<sockaddr*>(&a), &length);
    Figures f;
    vx::runOffCpu([&] { f = drive(ntohs(a.sin_port), static_cast<int>(state.range(0)), 3.0, kSmallMap); });
    report(state, std::move(f));
    ApplicationRunning = 0;
    for (vx::TASK_ID& t : _modSPid) {
      if (t > 0) static_cast<void>(QMOS_KillProcess(t));
      t = -1;
    }
    static_cast<void>(QMOS_KillProcess(server));
    DeleteDevs();
    QMIO_devRegisterDriver(DevFamily::Tcp, DevDriver{});
    QMOS_CloseSemaphore(app_inited);
    app_inited = 0;
    TCPMods[0] = {-1, -1, -1};
  }
}
BENCHMARK(BM_ControllerTcpServer)->Arg(1)->Arg(8)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// ---- a minimal libmodbus server on the same register counts ----

struct Counts {
  int coils, discretes, holding, inputs;
};

Figures serveWithLibmodbus(Counts counts, int clients, const Poll& poll) {
  modbus_t* ctx = modbus_new_tcp("127.0.0.1", 0);
  modbus_mapping_t* map = modbus_mapping_new(counts.coils, counts.discretes, counts.holding, counts.inputs);
  int listener = modbus_tcp_listen(ctx, 8);
  sockaddr_in a{};
  socklen_t length = sizeof a;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);
  std::atomic<bool> stop{false};
  std::thread server([&] {
    std::vector<pollfd> fds{{listener, POLLIN, 0}};
    std::uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    while (!stop) {
      if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
      for (std::size_t i = fds.size(); i-- > 0;) {
        if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        if (fds[i].fd == listener) {
          int s = ::accept(listener, nullptr, nullptr);
          if (s >= 0) fds.push_back({s, POLLIN, 0});
          continue;
        }
        modbus_set_socket(ctx, fds[i].fd);
        int n = modbus_receive(ctx, query);
        if (n > 0) {
          modbus_reply(ctx, query, n, map);
        } else if (n < 0) {
          ::close(fds[i].fd);
          fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i));
        }
      }
    }
    for (std::size_t i = 1; i < fds.size(); ++i) ::close(fds[i].fd);
  });
  Figures f = drive(ntohs(a.sin_port), clients, 3.0, poll);
  stop = true;
  server.join();
  ::close(listener);
  modbus_mapping_free(map);
  modbus_free(ctx);
  return f;
}

void BM_LibmodbusServer(benchmark::State& state) {
  for (auto _ : state) report(state, serveWithLibmodbus({32, 64, 8, 16}, static_cast<int>(state.range(0)), kSmallMap));
}
BENCHMARK(BM_LibmodbusServer)->Arg(1)->Arg(8)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// ---- the whole map MOD1 of the controller, and libmodbus on its register counts ----

constexpr Counts kMod1{125, 585, 9, 265};

// A full table per poll, as a master reads it: the input registers in requests of at most 118
// (the most the controller's TCP transport takes), or the holding registers at once.
Poll fullTable(int function) {
  if (function == 3) return {{{3, 0, kMod1.holding}}, 2, 2};
  return {{{4, 0, 118}, {4, 118, 118}, {4, 236, kMod1.inputs - 236}}, 2, 2};
}

// FC 3 and FC 4, over 1 and 2 masters, for both servers.
void mod1Cases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"fc", "masters"})->ArgsProduct({{3, 4}, {1, 2}})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
}

bool setFlag(const char* name) {
  char type = 0;
  void* address = nullptr;
  if (get_dbug_address(name, &type, 0, &address, nullptr) != kLookupFound) return false;
  *static_cast<BoolWord*>(address) = 1;
  return true;
}

struct Load {
  std::int32_t percent;  // as the controller's statistics book it
  double hostCpuPercent;  // the whole process, of one host core
};

// The first statistics interval that begins from now on: it ends with the second interval
// boundary from now.
Load loadOfNextInterval() {
  double cpu = 0;
  Clock::time_point from;
  for (int boundaries = 0; boundaries < 2; ++boundaries) {
    const std::uint32_t begun = LoadintervalStartTime[1];
    while (LoadintervalStartTime[1] == begun) QMOS_SleepMillisec(10);
    if (boundaries == 0) {
      cpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
      from = Clock::now();
    }
  }
  const double wall = std::chrono::duration<double>(Clock::now() - from).count();
  return {bench::processorLoadPercent(), 100.0 * (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu) / wall};
}

// Ports 2 and 3 used (the one flag is stored, offered to no service tool); reading needs neither
// write enable.
constexpr const char* kPortsUsed[] = {"C_COMM.C1.IN", "CNFG_COMMS.LINK2_USED.IN", "CNFG_COMMS.LINK3_USED.IN"};

// Arguments: the function code, the masters (each on a port of its own).
void BM_ControllerMod1(benchmark::State& state) {
  const int function = static_cast<int>(state.range(0));
  const int masters = static_cast<int>(state.range(1));
  for (auto _ : state) {
    vx::EmulatorConfig cfg;
    cfg.mode = vx::TimeMode::Real;
    cfg.abortOnDeadlock = false;
    cfg.portMap = {{502, 0}};
    bench::WholeController c(cfg);
    if (tRGStart() != 0) {
      state.SkipWithError("start refused");
      break;
    }
    for (const char* name : kPortsUsed)
      if (!setFlag(name)) state.SkipWithError(name);
    // The listener opens a second after the start; the port tasks take their devices.
    QMOS_SleepMillisec(2100);
    auto* listener = static_cast<SockPortRecord*>(*devtab[3].pram);
    sockaddr_in a{};
    socklen_t length = sizeof a;
    if (listener == nullptr || listener->socket < 0 ||
        ::getsockname(listener->socket, reinterpret_cast<sockaddr*>(&a), &length) != 0)
      state.SkipWithError("no Modbus TCP listener");
    if (!state.error_occurred()) {
      // Not served: the controller alone in the process.
      const Load idle = loadOfNextInterval();
      state.counters["load_idle_percent"] = idle.percent;
      state.counters["host_cpu_idle_percent"] = idle.hostCpuPercent;
      // Served for as long as it takes the statistics to book an interval wholly inside it.
      Figures f;
      std::thread clients([&] { f = drive(ntohs(a.sin_port), masters, 4.6, fullTable(function)); });
      QMOS_SleepMillisec(static_cast<int>(kWarmUpSeconds * 1000));
      state.counters["load_percent"] = loadOfNextInterval().percent;
      vx::runOffCpu([&] { clients.join(); });
      report(state, std::move(f));
    }
    static_cast<void>(tRGEnd());
  }
}
BENCHMARK(BM_ControllerMod1)->Apply(mod1Cases);

void BM_LibmodbusMod1Counts(benchmark::State& state) {
  for (auto _ : state)
    report(state, serveWithLibmodbus(kMod1, static_cast<int>(state.range(1)), fullTable(static_cast<int>(state.range(0)))));
}
BENCHMARK(BM_LibmodbusMod1Counts)->Apply(mod1Cases);

}  // namespace

BENCHMARK_MAIN();
