// The whole controller with the application of app/: how fast virtual time runs it, and the
// processor load its statistics report in real time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

#include "bench/whole_controller.h"
#include "executive/appmain.h"
#include "executive/masterclock.h"
#include "executive/taskstats.h"
#include "image/emulator.h"
#include "image/kernel.h"

namespace {

using Controller = bench::WholeController;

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
    static_cast<void>(tRGEnd());
  }
  state.counters["sim_s_per_wall_s"] = simulated / wall;
}
BENCHMARK(BM_ControllerVirtualTime)->Unit(benchmark::kMillisecond)->Iterations(2);

// Lateness of the 10 ms release as the statistics see it: the clock's start of each 10 ms frame
// past its tick (the clock counts 5000 µs a tick, so that is its start modulo 5000), plus how late
// the tick itself came (the platform timer's value at the tick against the tick grid, taken from
// the earliest tick seen).
struct ReleaseSample {
  std::uint32_t sinceTick;
  std::uint32_t tickOffset;
};

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

void BM_ControllerRealTime(benchmark::State& state) {
  for (auto _ : state) {
    Controller c(vx::TimeMode::Real);
    if (tRGStart() != 0) state.SkipWithError("start refused");
    std::vector<ReleaseSample> samples;
    samples.reserve(1000);
    std::atomic<bool> sampling{true};
    // Just above the idle counter, so it only looks while nothing else wants the processor.
    vx::TASK_ID sampler = c.emu.spawn("tReleaseSampler", 250, [&] {
      std::uint32_t lastStart = 0;
      while (sampling.load()) {
        int key = vx::intLock();
        std::uint32_t start = TaskTimesRG ? TaskTimesRG[2].start : 0;
        std::uint32_t offset = (CurTime - SystemClockTime) & 0xFFFFFFu;
        vx::intUnlock(key);
        if (start != 0 && start != lastStart && samples.size() < samples.capacity())
          samples.push_back({start % 5000u, offset});
        lastStart = start;
        vx::taskDelay(1);
      }
    });
    vx::taskDelay(5000);
    sampling = false;
    vx::taskDelay(10);
    vx::taskDelete(sampler);
    state.counters["load_percent"] = bench::processorLoadPercent();
    state.counters["frames_10ms"] = TaskCounter_R10;
    state.counters["slips_10ms"] = _R10_slip_count;
    static_cast<void>(tRGEnd());

    std::uint32_t earliest = 0xFFFFFFu;
    for (const auto& s : samples) earliest = std::min(earliest, s.tickOffset);
    std::vector<double> late;
    for (const auto& s : samples) late.push_back(static_cast<double>(s.sinceTick + ((s.tickOffset - earliest) & 0xFFFFFFu)));
    state.counters["releases"] = static_cast<double>(late.size());
    state.counters["release_late_p50_us"] = percentile(late, 0.50);
    state.counters["release_late_p99_us"] = percentile(late, 0.99);
  }
}
BENCHMARK(BM_ControllerRealTime)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
