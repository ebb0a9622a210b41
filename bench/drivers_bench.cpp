// The controller I/O drivers' share of the 5 ms tick: the speed filter of the two speed inputs
// the application uses, and one full 10 ms I/O gather, against the board models.
#include <benchmark/benchmark.h>

#include "drivers/VornActuator.h"
#include "drivers/VornCalibration.h"
#include "drivers/VornTurbineSpeed.h"
#include "drivers/iogather.h"
#include "drivers/qmiobus.h"
#include "image/fpga.h"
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
  static_cast<void>(ReadCalValues());
  io_lock(kIoLockRelease);
  for (int ch = 0; ch < kVornActChannels; ++ch) stVornActData[ch].Rategroup = 10;
  stVornActData[6].S_actout = 6000.0f;
  stVornActData[7].S_actout = 3000.0f;
  vx::board::setInputs(0x00055);
  for (auto _ : state) benchmark::DoNotOptimize(_R10_iogather());
}
BENCHMARK(BM_IoGather10ms);

// The board models' share of a 5 ms tick with the simulated turbine: the plant sets the four
// probes' tooth frequency and lets 5 ms pass on them, and the actuator drivers rewrite the
// control word (each write answered by the models) and the two actuator outputs.
void BM_BoardModelTick(benchmark::State& state) {
  vx::Emulator emu;
  vx::board::reset();
  configureSpeedInput(0, 3600.0);
  configureSpeedInput(1, 3590.0);
  QMIO_fpgaWrUint16(0x8080F040u, 0x8005);  // outputs and both actuators enabled
  double hz = 3600.0;
  for (auto _ : state) {
    hz = hz < 3610.0 ? hz + 0.01 : 3600.0;
    for (int ch = 0; ch < 4; ++ch) vx::board::setToothFrequency(ch, hz);
    vx::board::advanceProbes(5'000'000);
    for (int i = 0; i < 4; ++i) fpgaModify(0x8080F040u, 0, 0x0005);
    QMIO_fpgaWrUint16(0x8080F1D0u, static_cast<std::uint16_t>(hz));
    QMIO_fpgaWrUint16(0x8080F1E0u, static_cast<std::uint16_t>(hz / 2));
  }
  benchmark::DoNotOptimize(vx::board::drivenMa(6));
}
BENCHMARK(BM_BoardModelTick);

}  // namespace

BENCHMARK_MAIN();
