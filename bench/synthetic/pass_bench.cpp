// One pass of every piece of the synthetic application, group by group.
#include <benchmark/benchmark.h>

#include "data/appcode.h"

namespace {

void BM_PassOfAllPieces(benchmark::State& state) {
  _app_clear_store();
  _app_load_initial_values();
  _app_wire_pid_records(0);
  _app_wire_pid_records(1);
  for (auto _ : state)
    for (int g = 0; g < kRateGroups; ++g)
      for (int p = 0; p < _rg_piece_count[g]; ++p) _rg_pieces[g][p]();
}
BENCHMARK(BM_PassOfAllPieces)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
