// Kernel emulator figures: how fast virtual time runs, and how late the real-time clock
// interrupt arrives.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "image/board.h"
#include "image/emulator.h"
#include "image/kernel.h"

namespace {

constexpr std::int64_t kTickNs = 5'000'000;
std::vector<vx::TASK_ID> wakeEveryTick;
std::vector<std::int64_t> lateness;
vx::Emulator* running = nullptr;

void resumeAll(int) {
  for (vx::TASK_ID t : wakeEveryTick) vx::taskResume(t);
}

void recordLateness(int) {
  std::int64_t now = running->nowNs();
  lateness.push_back(now % kTickNs);
}

// Wall seconds that ten simulated seconds take, the clock interrupt calling `hook`.
double wallOfTenSimulatedSeconds(void (*hook)(int)) {
  static_cast<void>(vx::QMClkConnect(hook, 0));
  auto start = std::chrono::steady_clock::now();
  vx::taskDelay(10'000);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  static_cast<void>(vx::QMClkDisconnect());
  return wall;
}

// Simulated seconds per wall second, for tasks that each wake on every 5 ms clock tick.
void BM_VirtualTimeSpeed(benchmark::State& state) {
  const int taskCount = static_cast<int>(state.range(0));
  double simulated = 0, wall = 0;
  for (auto _ : state) {
    vx::Emulator emu;
    wakeEveryTick.clear();
    for (int i = 0; i < taskCount; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "t%d", i);
      wakeEveryTick.push_back(emu.spawn(name, 10 + i, [] {
        for (;;) vx::taskSuspend(0);
      }));
    }
    wall += wallOfTenSimulatedSeconds(resumeAll);
    simulated += 10.0;
  }
  state.counters["sim_s_per_wall_s"] = simulated / wall;
}
BENCHMARK(BM_VirtualTimeSpeed)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(3);

// Simulated seconds per wall second for tasks that each sleep one kernel tick at a time, as the
// controller's free-running looper does: a timer armed and fired per task and tick, with the 5 ms
// clock interrupt beside them.
void BM_VirtualTimeTickSleepers(benchmark::State& state) {
  const int taskCount = static_cast<int>(state.range(0));
  double simulated = 0, wall = 0;
  for (auto _ : state) {
    vx::Emulator emu;
    for (int i = 0; i < taskCount; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "s%d", i);
      emu.spawn(name, 10 + i, [] {
        for (;;) vx::taskDelay(1);
      });
    }
    wall += wallOfTenSimulatedSeconds([](int) {});
    simulated += 10.0;
  }
  state.counters["sim_s_per_wall_s"] = simulated / wall;
}
BENCHMARK(BM_VirtualTimeTickSleepers)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);

// Lateness of the 5 ms clock interrupt in real time over five seconds.
void BM_RealTimeClockLateness(benchmark::State& state) {
  for (auto _ : state) {
    vx::Emulator emu({.mode = vx::TimeMode::Real});
    running = &emu;
    lateness.clear();
    lateness.reserve(2000);
    static_cast<void>(vx::QMClkConnect(recordLateness, 0));
    vx::taskDelay(5000);
    static_cast<void>(vx::QMClkDisconnect());
    running = nullptr;
  }
  std::sort(lateness.begin(), lateness.end());
  auto at = [](double q) { return static_cast<double>(lateness[static_cast<std::size_t>(q * (lateness.size() - 1))]) / 1000.0; };
  state.counters["ticks"] = static_cast<double>(lateness.size());
  state.counters["late_min_us"] = at(0);
  state.counters["late_median_us"] = at(0.5);
  state.counters["late_p99_us"] = at(0.99);
  state.counters["late_max_us"] = at(1.0);
}
BENCHMARK(BM_RealTimeClockLateness)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
