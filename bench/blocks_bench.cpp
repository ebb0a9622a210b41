// One step of every block type of the catalogue, on a frame of zeroed storage: what each family
// costs per block per pass.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "blocks/catalogue.h"

namespace {

union Slot {
  std::int64_t words[5];  // room for the largest value of the store (a 40-byte string)
  char text[40];
};

void runType(benchmark::State& state, const BlockTypeDef* type, int repeat) {
  const int n = frameSize(*type, repeat);
  std::vector<Slot> storage(static_cast<std::size_t>(n));
  std::vector<void*> field(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) field[static_cast<std::size_t>(i)] = &storage[static_cast<std::size_t>(i)];
  const BlockFrame frame{field.data(), repeat, 0.01f};
  if (type->start) type->start(frame);
  for (auto _ : state) {
    type->step(frame);
    benchmark::ClobberMemory();
  }
}

bool registerAll() {
  for (const BlockTypeDef* t : allBlockTypes()) {
    if (!t->step) continue;  // unit delays and calculation blocks have no step of their own
    int repeat = t->maxRepeat > 0 ? (t->minRepeat > 4 ? t->minRepeat : (t->maxRepeat < 4 ? t->maxRepeat : 4)) : 0;
    benchmark::RegisterBenchmark((std::string("BM_Step/") + t->name).c_str(),
                                 [t, repeat](benchmark::State& s) { runType(s, t, repeat); });
  }
  return true;
}

const bool registered = registerAll();

}  // namespace

BENCHMARK_MAIN();
