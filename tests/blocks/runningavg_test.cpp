#include "executive/runwords.h"
#include "tests/blocks/blocktest.h"

namespace {

constexpr int kN = 4;

class RunningAvg : public ::testing::Test {
 protected:
  RunningAvg() {
    block.bind("RUNNING_AVG", out).bind("index", index).bind("count", count).bind("rate", rateCopy);
    block.bind("ready", ready);
    block.bind("IN", in).bind("LOG_RATE", rate).bind("RST", reset).bindEach("ring", ring);
  }
  void SetUp() override { AllRgExecutedwMMM = 0; }
  void TearDown() override { AllRgExecutedwMMM = saved_; }
  void pass(float x) {
    in = x;
    block.run(0.04f);
  }

  float in = 0, out = -1, ring[kN] = {};
  std::int32_t index = 0, count = 0, rate = 1, rateCopy = 0;
  BoolWord ready = 0, reset = 0;
  TestBlock block{"RUNNING_AVG", kN};

 private:
  std::uint32_t saved_ = AllRgExecutedwMMM;
};

// Until every group has run, each pass refills the ring with the input; the first pass after
// refills it once more, and sampling starts on the next.
TEST_F(RunningAvg, RefillsUntilEveryGroupHasRunThenAveragesTheLastSamples) {
  const struct {
    std::uint32_t allRun;
    float in, out;
  } passes[] = {
      {0, 5, 5}, {0, 7, 7},  // not initialised: the average is the input
      {1, 8, 8},             // initialised now, the ring full of 8
      {1, 12, 9}, {1, 12, 10}, {1, 0, 8}, {1, 4, 7}, {1, 4, 5},  // one sample a pass, mean of the last 4
  };
  for (auto p : passes) {
    AllRgExecutedwMMM = p.allRun;
    pass(p.in);
    EXPECT_EQ(out, p.out) << "input " << p.in;
  }
}

TEST_F(RunningAvg, FillValueWhereWired) {
  float fill = 0;
  block.bind("FILL", fill);
  pass(5);
  EXPECT_EQ(out, 0.0f);
  AllRgExecutedwMMM = 1;
  pass(5);
  pass(8);
  EXPECT_EQ(out, 2.0f);  // 8 among three zeros
}

TEST_F(RunningAvg, SamplesEveryLogRatePasses) {
  AllRgExecutedwMMM = 1;
  rate = 3;
  pass(4);  // initialises: ring of 4
  const float outs[] = {4, 4, 6, 6, 6, 8};
  for (float expected : outs) {
    pass(12);
    EXPECT_EQ(out, expected);
  }
}

// A reset held at 1 refills the ring every LOG_RATE passes and takes no sample in between.
TEST_F(RunningAvg, HeldResetRefillsEveryLogRatePasses) {
  AllRgExecutedwMMM = 1;
  rate = 2;
  pass(1);
  reset = 1;
  const struct {
    float in, out;
  } passes[] = {{2, 1}, {3, 3}, {4, 3}, {5, 5}, {6, 5}, {7, 7}};
  for (auto p : passes) {
    pass(p.in);
    EXPECT_EQ(out, p.out) << "input " << p.in;
    EXPECT_EQ(ring[kN - 1], p.out);
  }
}

// Stray state words (as after a wild write) are brought back into range, and a huge LOG_RATE
// with a reset held only lets the pass counter wrap.
TEST_F(RunningAvg, StrayStateStaysInRange) {
  AllRgExecutedwMMM = 1;
  pass(2);
  for (std::int32_t stray : {-1, kN, 2147483647}) {
    index = stray;
    pass(6);
    EXPECT_EQ(ring[0], 6.0f);
    EXPECT_EQ(index, 1);
    ring[0] = 2;
  }
  rate = 2147483647;
  reset = 1;
  count = 2147483647;
  pass(9);
  EXPECT_EQ(count, -2147483647 - 1);
}

}  // namespace
