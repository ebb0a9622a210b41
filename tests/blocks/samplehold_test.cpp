#include <limits>

#include "tests/blocks/blocktest.h"

namespace {

TEST(SampleHold, TakesEveryChannelOnceAtEachRisingEdge) {
  float in[2] = {}, out[2] = {-1, -2};
  BoolWord sample = 0;
  TestBlock block("SAMP_HOLD", 2);
  block.bindEach("OUT", out).bindEach("IN", in).bind("SAMPLE", sample);
  const struct {
    BoolWord sample;
    float in0, in1, out0, out1;
  } passes[] = {
      {0, 5, 6, -1, -2},  // no edge yet: the start values hold
      {1, 5, 6, 5, 6},    // rising edge
      {1, 7, 8, 5, 6},    // still high: held
      {0, 9, 9, 5, 6},
      {2, 9, 10, 9, 10},  // any nonzero word is high
      {2, std::numeric_limits<float>::infinity(), 0, 9, 10},
  };
  for (const auto& p : passes) {
    sample = p.sample;
    in[0] = p.in0;
    in[1] = p.in1;
    block.run();
    EXPECT_EQ(out[0], p.out0) << "sample " << p.sample << ", in " << p.in0;
    EXPECT_EQ(out[1], p.out1) << "sample " << p.sample << ", in " << p.in1;
  }
}

}  // namespace
