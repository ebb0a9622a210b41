// One call of the ratio limiter and of each custom function body, on realistic inputs: what the
// runtime blocks with records and pin arrays cost per pass.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "blocks/customfunc.h"
#include "blocks/ratiolimit.h"
#include "tests/blocks/cfunctest.h"

namespace {

struct RatioLimOutputs {
  float real[11] = {};
  std::int32_t word[13] = {};
  RatioLimParams rp{&real[0],  &real[1],  &real[2],  &real[3],  &real[4],  &real[5],  &real[6],  &real[7],
                    &real[8],  &real[9],  &real[10], &word[0],  &word[1],  &word[2],  &word[3],  &word[4],
                    &word[5],  &word[6],  &word[7],  &word[8],  &word[9],  &word[10], &word[11], &word[12]};
};

// The map HP = 0.8·S + 0.3·P + 5, LP = 0.9·S − 0.6·P + 10 at S = 40, P = 30, in `mode`; with
// `limited`, the HP maximum and the LP minimum cut the point and the minimum-flow line is on.
void ratioLimiter(benchmark::State& state, int mode, bool limited) {
  RatioLimOutputs o;
  o.word[0] = mode;
  o.word[1] = mode ? 1 : 0;
  const float hpMax = limited ? 40.0f : 100.0f, lpMin = limited ? 20.0f : 0.0f;
  const std::int32_t minFlow = limited ? 1 : 0;
  for (auto _ : state) {
    ratiolim(0, 0, 0, 0, minFlow, 0, 0, 0, 0.8f, 0.3f, 5.0f, 0.9f, -0.6f, 10.0f, 40.0f, 30.0f, 46.0f, 28.0f, 100.0f,
             15.0f, hpMax, 100.0f, 0.0f, lpMin, 5.0f, 55.0f, 46.0f, 28.0f, 100.0f, 100.0f, 100.0f, 0, 0, 0, 0, &o.rp);
    ratiolimFinish(o.rp);
    benchmark::ClobberMemory();
  }
}
BENCHMARK_CAPTURE(ratioLimiter, mode0_inside, 0, false);
BENCHMARK_CAPTURE(ratioLimiter, mode0_limited, 0, true);
BENCHMARK_CAPTURE(ratioLimiter, mode3_limited, 3, true);
BENCHMARK_CAPTURE(ratioLimiter, mode5_limited, 5, true);

void body(benchmark::State& state, const char* name) {
  CFuncCall p(name);
  const double map[6] = {0.8, 0.3, 5.0, 0.9, -0.6, 10.0};
  const double corners[7] = {100, 100, 50, 80, 0, 20, 30};
  for (std::int32_t& x : p.ii) x = 1;
  for (std::int32_t& x : p.bi) x = 1;
  if (p.def->body == k_calc) {
    for (int i = 0; i < 7; ++i) p.ai[i] = corners[i];
  } else if (p.def->body == opti_ratio) {
    optiRatioPowerUp();
    p.ai[0] = 46, p.ai[1] = 28, p.ai[2] = 40, p.ai[4] = 30;
    for (int i = 0; i < 6; ++i) p.ai[6 + i] = map[i];
    p.ii[4] = 3, p.ii[5] = 3;
  } else if (p.def->pins[0] >= 6) {
    for (int i = 0; i < 6; ++i) p.ai[i] = map[i];
    if (p.def->pins[0] >= 8) p.ai[6] = 46, p.ai[7] = 28;
    if (p.def->pins[0] >= 10) p.ai[8] = 0.5, p.ai[9] = 30;
  } else if (p.def->body == vlv_cnfg_check) {
    const std::int32_t codes[21] = {3, 2, 2, 3, 4, 7, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 7, 1, 14};
    for (int i = 0; i < 21; ++i) p.ii[i] = codes[i];
  } else if (p.def->body == duplicate_chk) {
    for (int i = 1; i <= 15; ++i) p.ii[i] = i % 5;
  }
  for (auto _ : state) {
    p.run();
    benchmark::ClobberMemory();
  }
}
BENCHMARK_CAPTURE(body, vlv_cnfg_check, "vlv_cnfg_check");
BENCHMARK_CAPTURE(body, duplicate_chk, "duplicate_chk");
BENCHMARK_CAPTURE(body, c_ub1, "c_ub1");
BENCHMARK_CAPTURE(body, kb7_demux, "kb7_demux");
BENCHMARK_CAPTURE(body, k_calc, "k_calc");
BENCHMARK_CAPTURE(body, map_check, "map_check");
BENCHMARK_CAPTURE(body, ratio_lim_fdbk, "ratio_lim_fdbk");
BENCHMARK_CAPTURE(body, rev_map, "rev_map");
BENCHMARK_CAPTURE(body, opti_ratio, "opti_ratio");

// The wrapper's share: copying ten inputs and calling through it.
void wrapper(benchmark::State& state) {
  static CFuncWrapper<10, 1, 0, 2, 1, 1> w("RATIO_LIM.FDBK_CALC", 0, ratio_lim_fdbk, 0.01);
  float s = 0, p = 0;
  std::int32_t err = 0, done = 0;
  for (auto _ : state) {
    w.call({0.8, 0.3, 5.0, 0.9, -0.6, 10.0, 46.0, 28.0, 0.5, 30.0}, {1}, {}, {&s, &p}, {&err}, {&done});
    benchmark::ClobberMemory();
  }
}
BENCHMARK(wrapper);

}  // namespace

BENCHMARK_MAIN();
