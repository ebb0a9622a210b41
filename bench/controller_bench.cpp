// The whole controller with the application of app/: how fast virtual time runs it, and the
// processor load its statistics report in real time.
#include <benchmark/benchmark.h>

#include <chrono>

#include "executive/appmain.h"
#include "executive/masterclock.h"
#include "executive/taskstats.h"
#include "image/emulator.h"
#include "image/kernel.h"
#include "image/serviceblock.h"

namespace {

int QMGetVornDR() { return 1; }

struct Controller {
  vx::Emulator emu;
  vx::ServiceBlockHost platform;
  explicit Controller(vx::TimeMode mode) : emu({.mode = mode, .abortOnDeadlock = false}) {
    emu.addSymbol("QMGetVornDR", reinterpret_cast<void*>(&QMGetVornDR));
    platform.install(emu);
    // The platform's service empties the block as the application fills it.
    emu.spawn("tPlatformService", 30, [this] {
      vx::ServiceRecord r;
      while (platform.waitChange(vx::WAIT_FOREVER))
        while (platform.take(&r)) {
        }
    });
  }
};

void BM_ControllerVirtualTime(benchmark::State& state) {
  double simulated = 0, wall = 0;
  for (auto _ : state) {
    Controller c(vx::TimeMode::Virtual);
    if (tRGStart() != 0) state.SkipWithError("start refused");
    auto start = std::chrono::steady_clock::now();
    vx::taskDelay(20'000);  // twenty simulated seconds
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    simulated += 20.0;
    state.counters["frames_10ms"] = TaskCounter_R10;
    tRGEnd();
  }
  state.counters["sim_s_per_wall_s"] = simulated / wall;
}
BENCHMARK(BM_ControllerVirtualTime)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ControllerRealTime(benchmark::State& state) {
  for (auto _ : state) {
    Controller c(vx::TimeMode::Real);
    if (tRGStart() != 0) state.SkipWithError("start refused");
    vx::taskDelay(5000);
    std::int32_t load = 0;
    for (int slot = 2; slot <= 6; ++slot) load += GetLoadPercentageForRG(slot);
    state.counters["load_percent"] = load;
    state.counters["frames_10ms"] = TaskCounter_R10;
    state.counters["slips_10ms"] = _R10_slip_count;
    tRGEnd();
  }
}
BENCHMARK(BM_ControllerRealTime)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
