// The controller I/O drivers' share of the 5 ms tick: the speed filter of the two speed inputs
// the application uses, and one full 10 ms I/O gather, against the board models.
#include <benchmark/benchmark.h>

#include "drivers/VornActuator.h"
#include "drivers/VornCalibration.h"
#include "drivers/VornTurbineSpeed.h"
#include "drivers/iogather.h"
#include "image/boardsim.h"
#include "image/emulator.h"

namespace {

void configureSpeedInput(int ch, double hz) {
  VornTssData& d = stVornTssData[ch];
  d.Tau1Ms = d.Tau2Ms = 10;
  InitVornTss(ch);
  d.MaxSpeed = 6000.0f;
  d.TeethPerPeriod = 2;
  d.SlewPpm = 100.0f;
  d.ProbeType = 1;
  ConfigVornTss(ch);
  vx::board::setToothFrequency(ch, hz);
}

void BM_SpeedFilterTwoChannels(benchmark::State& state) {
  vx::Emulator emu;
  vx::board::reset();
  configureSpeedInput(0, 3600.0);
  configureSpeedInput(1, 3590.0);
  for (auto _ : state) {
    FilterVornTss(0);
    FilterVornTss(1);
  }
  benchmark::DoNotOptimize(stVornTssData[0].Speed);
}
BENCHMARK(BM_SpeedFilterTwoChannels);

void BM_IoGather10ms(benchmark::State& state) {
  vx::Emulator emu;
  vx::board::reset();
  ReadCalValues();
  io_lock(kIoLockRelease);
  for (int ch = 0; ch < kVornActChannels; ++ch) stVornActData[ch].Rategroup = 10;
  stVornActData[6].S_actout = 6000.0f;
  stVornActData[7].S_actout = 3000.0f;
  vx::board::setInputs(0x00055);
  for (auto _ : state) benchmark::DoNotOptimize(_R10_iogather());
}
BENCHMARK(BM_IoGather10ms);

}  // namespace

BENCHMARK_MAIN();
