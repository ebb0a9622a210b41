// One call of each PID block on its record, and one pass of the optimiser during its relay test.
#include <benchmark/benchmark.h>

#include "tests/blocks/pidrecords.h"

namespace {

void BM_Pid2(benchmark::State& state) {
  Pid2Block pid(0.01f);
  pid.v.propGain = 2.0f;
  pid.v.intGain = 0.5f;
  pid.v.derivRatio = 5.0f;
  pid.v.thresh = 5.0f;
  pid.v.selected = 1;
  pid.v.setPoint = 50.0f;
  float pv = 49.0f;
  for (auto _ : state) {
    pid.v.processValue = pv;
    pid.v.track = pid.out;
    benchmark::DoNotOptimize(pid.step());
    pv = pv < 51.0f ? pv + 0.001f : 49.0f;
  }
}
BENCHMARK(BM_Pid2);

void setUp(OptiBlock& b) {
  b.v.setPoint = 50.0f;
  b.v.propGain = 2.0f;
  b.v.intGain = 0.5f;
  b.v.derivRatio = 0.5f;
  b.v.procMoveLimit = 20.0f;
  b.v.droopMoveLimit = 20.0f;
  b.v.outMoveLimit = 20.0f;
  b.v.respTimeLimit = 10000.0f;
}

// Optimiser idle: the law with the wired gains, the edges, checks and mirrors.
void BM_PidOptiIdle(benchmark::State& state) {
  OptiBlock b(0.01f);
  setUp(b);
  float pv = 49.0f;
  for (auto _ : state) {
    b.v.processValue = pv;
    b.v.track = b.out;
    benchmark::DoNotOptimize(b.step());
    pv = pv < 51.0f ? pv + 0.001f : 49.0f;
  }
}
BENCHMARK(BM_PidOptiIdle);

// The optimiser in its relay test, output up, the measurement not yet out of its band: the open
// loop with the tracking of the half-cycle's extremes and the supervision.
void BM_AutoTunerRelayPass(benchmark::State& state) {
  OptiBlock b(0.01f);
  setUp(b);
  b.v.processValue = 50.0f;
  b.v.track = 50.0f;
  for (int k = 0; k < 10; ++k) b.step();
  b.v.processValue = 49.99f;
  b.v.procType = 3;  // a later change of the response time is no reason to stop
  b.v.enable = 1;
  for (int k = 0; k < 1200000 && b.status != 3; ++k) b.step();
  if (b.status != 3) state.SkipWithError("the relay test did not start");
  b.v.respTimeLimit = 1e9f;  // no half-cycle time-out while measuring
  for (auto _ : state) benchmark::DoNotOptimize(b.step());
  if (b.status != 3) state.SkipWithError("left the relay test");
}
BENCHMARK(BM_AutoTunerRelayPass);

}  // namespace

BENCHMARK_MAIN();
