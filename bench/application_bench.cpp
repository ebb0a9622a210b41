// One pass of the application generated from app/: the 10 ms group alone, and every group once.
#include <benchmark/benchmark.h>

#include "data/appcode.h"
#include "executive/runwords.h"

namespace {

void prepare() {
  _app_clear_store();
  _app_load_initial_values();
  _app_wire_pid_records(0);
  _app_wire_pid_records(1);
  for (int g = 0; g < kRateGroups; ++g) _app_start_blocks(g);
  VmeMasterController = 1;
}

void BM_Pass10ms(benchmark::State& state) {
  prepare();
  for (auto _ : state)
    for (int p = 0; p < _rg_piece_count[0]; ++p) _rg_pieces[0][p]();
}
BENCHMARK(BM_Pass10ms);

void BM_PassOfEveryGroup(benchmark::State& state) {
  prepare();
  for (auto _ : state)
    for (int g = 0; g < kRateGroups; ++g)
      for (int p = 0; p < _rg_piece_count[g]; ++p) _rg_pieces[g][p]();
}
BENCHMARK(BM_PassOfEveryGroup);

}  // namespace

BENCHMARK_MAIN();
