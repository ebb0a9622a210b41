// Throughput and latency of the Modbus TCP server as libmodbus clients see it on loopback, with 1
// and 8 clients at once, side by side with a minimal libmodbus server of ours on the same map.
// Every client reads 16 input registers in a loop and reconnects when its connection is closed
// (the controller serves one connection per TCP slave port at a time). Both servers are measured
// the same way: the clients run a warm-up first (connections made and handed over), and only the
// requests that begin after it count.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <modbus/modbus.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "executive/appmain.h"
#include "image/emulator.h"
#include "image/kernel.h"
#include "modbus/MODBUS.h"
#include "modbus/scan_tcp.h"
#include "platform/qmiodev.h"
#include "platform/qmosproc.h"
#include "platform/sockdevice.h"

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
};

constexpr double kWarmUpSeconds = 0.5;

// Clients alternate between the units; each runs until the deadline.
Figures drive(int port, int clients, double seconds) {
  std::vector<std::vector<double>> each(static_cast<std::size_t>(clients));
  std::atomic<int> connections{0};
  std::vector<std::thread> threads;
  const auto measured = Clock::now() + std::chrono::duration<double>(kWarmUpSeconds);
  const auto until = measured + std::chrono::duration<double>(seconds);
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      std::uint16_t regs[16];
      while (Clock::now() < until) {
        modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
        modbus_set_slave(ctx, 3 + c % 2);
        modbus_set_response_timeout(ctx, 1, 0);
        if (Clock::now() >= measured) ++connections;
        if (modbus_connect(ctx) == 0) {
          while (Clock::now() < until) {
            auto t0 = Clock::now();
            if (modbus_read_input_registers(ctx, 0, 16, regs) != 16) break;
            if (t0 >= measured)
              each[static_cast<std::size_t>(c)].push_back(
                  std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
          }
        }
        modbus_close(ctx);
        modbus_free(ctx);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  Figures f;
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
      QMIO_devBindStatus(d, &status[d], &fault[d]);
      QMIO_devInit(d);
    }
    app_inited = QMOS_CreateSemaphore("app_inited", 0, 0x7FFFFFFF);
    mr_i[0] = 2;
    mr_i[1] = 3;
    mr_i[2] = 5;
    mr_i[3] = 4;
    TCPMods[0] = {1, 0, 1};
    TCPMods[1] = {1, 2, 3};
    TCPMods[2] = {-1, -1, -1};
    ApplicationRunning = 1;
    vx::TASK_ID server = QMOS_CreateProcess(scan_tcp, 8192, 40, "scan_tcp", 0);
    for (int i = 0; i < 2; ++i)
      modbus(&mr_i[2 * i], &mr_i[2 * i + 1], &mode, nullptr, map.coils, 0, 32, map.discretes, 0, 64, map.inputs, 0,
             16, map.holding, 0, 8, &counts[i][0], &counts[i][1], &counts[i][2], 3 + i, 0, &timeout, &enable, &enable);
    QMOS_FlushSemaphore(app_inited);
    QMOS_SleepMillisec(2100);
    auto* r = static_cast<SockPortRecord*>(*devtab[3].pram);
    sockaddr_in a{};
    socklen_t length = sizeof a;
    ::getsockname(r->socket, reinterpret_cast<sockaddr*>(&a), &length);
    Figures f;
    vx::runOffCpu([&] { f = drive(ntohs(a.sin_port), static_cast<int>(state.range(0)), 3.0); });
    report(state, std::move(f));
    ApplicationRunning = 0;
    for (vx::TASK_ID& t : _modSPid) {
      if (t > 0) QMOS_KillProcess(t);
      t = -1;
    }
    QMOS_KillProcess(server);
    DeleteDevs();
    QMIO_devRegisterDriver(DevFamily::Tcp, DevDriver{});
    QMOS_CloseSemaphore(app_inited);
    app_inited = 0;
    TCPMods[0] = {-1, -1, -1};
  }
}
BENCHMARK(BM_ControllerTcpServer)->Arg(1)->Arg(8)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// ---- a minimal libmodbus server on the same map ----

void BM_LibmodbusServer(benchmark::State& state) {
  for (auto _ : state) {
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", 0);
    modbus_mapping_t* map = modbus_mapping_new(32, 64, 8, 16);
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
    report(state, drive(ntohs(a.sin_port), static_cast<int>(state.range(0)), 3.0));
    stop = true;
    server.join();
    ::close(listener);
    modbus_mapping_free(map);
    modbus_free(ctx);
  }
}
BENCHMARK(BM_LibmodbusServer)->Arg(1)->Arg(8)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
