// The whole controller with the application of app/: how fast virtual time runs it, and the
// processor load its statistics report in real time.
//
//   bench_controller [--real-time-seconds=N] [benchmark options]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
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

// Seconds of real time the lateness is sampled over (--real-time-seconds N; 5 by default).
int realTimeSeconds = 5;

// Lateness of the 10 ms release as the statistics see it: the clock's start of each 10 ms frame
// past its tick (the clock counts 5000 µs a tick, so that is its start modulo 5000), plus how late
// the tick itself came against the kernel's 5 ms grid (the platform timer, in µs of the kernel's
// clock, at the tick, modulo 5000). A tick the host held back by more than a period is lost, not
// late, and the grid stays where it was; the statistics clock counts ticks, so it falls a tick
// behind the timer for each one. Those are counted apart rather than read as lateness of every
// release after them.
constexpr std::uint32_t kTickUs = 5000;
struct ReleaseSample {
  std::uint32_t sinceTick;
  std::uint32_t tickLate;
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
    samples.reserve(static_cast<std::size_t>(realTimeSeconds) * 200);
    std::atomic<bool> sampling{true};
    // Just above the idle counter, so it only looks while nothing else wants the processor.
    vx::TASK_ID sampler = c.emu.spawn("tReleaseSampler", 250, [&] {
      std::uint32_t lastStart = 0;
      while (sampling.load()) {
        int key = vx::intLock();
        std::uint32_t start = TaskTimesRG ? TaskTimesRG[2].start : 0;
        std::uint32_t tickAt = CurTime;
        vx::intUnlock(key);
        if (start != 0 && start != lastStart && samples.size() < samples.capacity())
          samples.push_back({start % kTickUs, tickAt % kTickUs});
        lastStart = start;
        vx::taskDelay(1);
      }
    });
    auto clockAgainstTimer = [] {
      int key = vx::intLock();
      const std::uint32_t behind = CurTime - SystemClockTime;
      vx::intUnlock(key);
      return behind;
    };
    const std::uint32_t behindBefore = clockAgainstTimer();
    vx::taskDelay(realTimeSeconds * 1000);
    const auto fellBehindUs = static_cast<std::int32_t>(clockAgainstTimer() - behindBefore);
    state.counters["ticks_lost"] = std::max(0.0, std::round(static_cast<double>(fellBehindUs) / kTickUs));
    sampling = false;
    vx::taskDelay(10);
    vx::taskDelete(sampler);
    state.counters["load_percent"] = bench::processorLoadPercent();
    state.counters["frames_10ms"] = TaskCounter_R10;
    state.counters["slips_10ms"] = _R10_slip_count;
    static_cast<void>(tRGEnd());

    std::vector<double> late;
    for (const auto& s : samples) late.push_back(static_cast<double>(s.sinceTick + s.tickLate));
    state.counters["releases"] = static_cast<double>(late.size());
    state.counters["release_late_p50_us"] = percentile(late, 0.50);
    state.counters["release_late_p99_us"] = percentile(late, 0.99);
  }
}
BENCHMARK(BM_ControllerRealTime)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  // Our own option is taken out before the library reads the rest.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    constexpr std::string_view kOption = "--real-time-seconds=";
    if (arg.starts_with(kOption)) {
      const int seconds = std::atoi(argv[i] + kOption.size());
      if (seconds < 1 || seconds > 3600) {
        std::fprintf(stderr, "bench_controller: --real-time-seconds takes 1 to 3600\n");
        return 2;
      }
      realTimeSeconds = seconds;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
