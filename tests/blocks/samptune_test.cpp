#include <cstdint>
#include <initializer_list>
#include <utility>
#include <limits>
#include <string>
#include <vector>

#include "blocks/catalogue.h"
#include "executive/runwords.h"
#include "tests/blocks/blocktest.h"

namespace {

// Sets AllRgExecutedwMMM for one test and puts it back.
class RunWord {
 public:
  explicit RunWord(std::uint32_t v) : saved_(AllRgExecutedwMMM) { AllRgExecutedwMMM = v; }
  ~RunWord() { AllRgExecutedwMMM = saved_; }

 private:
  std::uint32_t saved_;
};

// A sampled tunable over locals; the range record stands where the generator would bind the one
// of TUNE.
template <typename T, typename Range>
struct Sampled {
  T out{}, tune{}, in{}, lo{}, hi{}, loOut{}, hiOut{};
  BoolWord sample = 0, enblEnter = 0, limited = 7, enEntOut = 7, edge = 0;
  Range range{&tune, 0, 0};
  TestBlock block;

  Sampled(const char* type, const char* output, T lo, T hi, T min, T max) : lo(lo), hi(hi), block(type) {
    range.minimum = min;
    range.maximum = max;
    block.bind(output, out).bind("TUNE", tune).bind("IN", in).bind("SAMPLE", sample).bind("LO", this->lo);
    block.bind("HI", this->hi).bind("ENBL_ENTER", enblEnter).bind("LIMITED", limited).bind("EN_ENT_OUT", enEntOut);
    block.bind("LO_LIM_OUT", loOut).bind("HI_LIM_OUT", hiOut).bind("edge", edge);
    block.bind("tune_range", reinterpret_cast<T&>(range));  // the field holds the record's address
  }
  void pass(BoolWord s, T value) {
    sample = s;
    in = value;
    block.run();
  }
};

using RealTune = Sampled<float, RealTunableRange>;
using IntTune = Sampled<std::int32_t, IntTunableRange>;

TEST(SampledTune, SamplesOnceAtEachRisingEdge) {
  RunWord ready(1);
  RealTune t("SAMP_TUNE", "SAMP_TUNE", -1e6f, 1e6f, -1e6f, 1e6f);
  const struct {
    BoolWord sample;
    float in, tune;
  } passes[] = {
      {0, 5, 0}, {1, 5, 5},
      {1, 6, 5},  // held high: no second sample
      {2, 7, 5},  // only a word of 1 samples, and it re-arms like a 0
      {1, 8, 8}, {0, 9, 8}, {1, 10, 10},
  };
  for (const auto& p : passes) {
    t.pass(p.sample, p.in);
    EXPECT_EQ(t.tune, p.tune) << "sample " << p.sample << " in " << p.in;
    EXPECT_EQ(t.out, p.tune);
  }
}

TEST(SampledTune, SampleIsClampedToTheTunablesRange) {
  RunWord notYet(0);  // keep the running limits out of the way
  RealTune t("SAMP_TUNE", "SAMP_TUNE", 0, 0, 0.001f, 10000);
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float in, tune;
  } cases[] = {{20000, 10000}, {-5, 0.001f}, {42, 42}, {inf, 10000}, {-inf, 0.001f},
               {std::numeric_limits<float>::quiet_NaN(), 0.001f}};  // refused: the last value stays
  for (const auto& c : cases) {
    t.pass(0, 0);
    t.pass(1, c.in);
    EXPECT_EQ(t.tune, c.tune) << c.in;
  }
}

TEST(SampledTune, RunningLimitsApplyOnlyOnceEveryGroupHasRun) {
  RealTune t("SAMP_TUNE", "SAMP_TUNE", 10, 50, -1e38f, 1e38f);
  t.tune = 80;  // restored from the EE file beyond HI
  {
    RunWord notYet(0);
    t.pass(0, 0);
    EXPECT_EQ(t.tune, 80);
    EXPECT_EQ(t.out, 80);
    EXPECT_EQ(t.limited, 0);
  }
  RunWord ready(1);
  const struct {
    float tune, after;
    BoolWord limited;
  } cases[] = {{80, 50, 1}, {50, 50, 1}, {49.5f, 49.5f, 0}, {10, 10, 1}, {-3, 10, 1}, {30, 30, 0}};
  for (const auto& c : cases) {
    t.tune = c.tune;  // as a service write would leave it
    t.pass(0, 0);
    EXPECT_EQ(t.tune, c.after) << c.tune;
    EXPECT_EQ(t.out, c.after) << c.tune;
    EXPECT_EQ(t.limited, c.limited) << c.tune;
  }
  EXPECT_EQ(t.loOut, 10);
  EXPECT_EQ(t.hiOut, 50);
}

// With LO above HI the real variant stops at HI, the integer one goes on to LO.
TEST(SampledTune, CrossedLimitsRealEndsHighIntegerEndsLow) {
  RunWord ready(1);
  RealTune r("SAMP_TUNE", "SAMP_TUNE", 60, 40, -1e38f, 1e38f);
  IntTune i("SAMP_ITUNE", "SAMP_ITUNE", 60, 40, -100000, 100000);
  r.tune = 50;
  i.tune = 50;
  r.pass(0, 0);
  i.pass(0, 0);
  EXPECT_EQ(r.out, 40);
  EXPECT_EQ(i.out, 60);
  EXPECT_EQ(r.limited, 1);
  EXPECT_EQ(i.limited, 1);
}

TEST(SampledTune, IntegerVariantSamplesClampsAndLimits) {
  RunWord ready(1);
  IntTune t("SAMP_ITUNE", "SAMP_ITUNE", 1, 80, 0, 255);
  t.enblEnter = 1;
  t.pass(1, 300);  // the range gives 255, the running limit then 80
  EXPECT_EQ(t.tune, 80);
  EXPECT_EQ(t.out, 80);
  EXPECT_EQ(t.limited, 1);
  EXPECT_EQ(t.enEntOut, 1);
  EXPECT_EQ(t.loOut, 1);
  EXPECT_EQ(t.hiOut, 80);
}

TEST(SampledTune, WithoutSampleInputOrRangeRecord) {
  RunWord ready(1);
  float out = 0, tune = 7, lo = 0, hi = 100, loOut = 0, hiOut = 0;
  BoolWord limited = 0, enEntOut = 1;
  TestBlock block("SAMP_TUNE");
  block.bind("SAMP_TUNE", out).bind("TUNE", tune).bind("LO", lo).bind("HI", hi).bind("LIMITED", limited);
  block.bind("EN_ENT_OUT", enEntOut).bind("LO_LIM_OUT", loOut).bind("HI_LIM_OUT", hiOut);
  block.run();
  EXPECT_EQ(out, 7);
  EXPECT_EQ(enEntOut, 0);  // no entry enable wired
}

// Runs a type's start step on a frame of the given fields, the others left unbound.
void runStart(const char* typeName, std::initializer_list<std::pair<const char*, void*>> bound) {
  const BlockTypeDef* t = findBlockType(typeName);
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->start, nullptr) << typeName;
  std::vector<void*> field(frameSize(*t, 0), nullptr);
  for (const auto& [name, var] : bound) field.at(frameIndex(*t, name, 0)) = var;
  t->start(BlockFrame{field.data(), 0, 0.01f});
}

TEST(SampledTune, StartShowsTheRestoredTunable) {
  float realTune = 12.5f, realOut = 0;
  std::int32_t intTune = -12, intOut = 0;
  runStart("SAMP_TUNE", {{"TUNE", &realTune}, {"SAMP_TUNE", &realOut}});
  runStart("SAMP_ITUNE", {{"TUNE", &intTune}, {"SAMP_ITUNE", &intOut}});
  EXPECT_EQ(realOut, 12.5f);
  EXPECT_EQ(intOut, -12);
  EXPECT_EQ(findBlockType("SAMP_BTUNE")->start, nullptr);  // booleans are not preset
}

TEST(SampledTune, BooleanVariantSamplesOnly) {
  BoolWord out = 0, tune = 0, in = 1, sample = 0;
  TestBlock block("SAMP_BTUNE");
  block.bind("SAMP_BTUNE", out).bind("TUNE", tune).bind("IN", in).bind("SAMPLE", sample);
  block.run();
  EXPECT_EQ(out, 0);
  sample = 1;
  block.run();
  EXPECT_EQ(tune, 1);
  EXPECT_EQ(out, 1);
  tune = 0;  // a service write between samples
  block.run();
  EXPECT_EQ(out, 0);
}

}  // namespace
