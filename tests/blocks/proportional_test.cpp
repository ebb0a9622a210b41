#include "tests/blocks/blocktest.h"

namespace {

// Forward action passes the demand, reverse action turns it round; a disabled block gives 0
// whatever its inputs, and an unwired enable computes.
TEST(Proportional, GainTimesSetPointLessInput) {
  const struct {
    float in, gain, sp;
    int enable;  // -1 unwired
    float prop;
  } cases[] = {
      {30.0f, -1.0f, 0.0f, -1, 30.0f}, {30.0f, 1.0f, 100.0f, -1, 70.0f}, {0.0f, 1.0f, 100.0f, 1, 100.0f},
      {30.0f, 1.0f, 100.0f, 0, 0.0f},  {-25.0f, -1.0f, 0.0f, 1, -25.0f}, {40.0f, 0.5f, 60.0f, -1, 10.0f},
  };
  for (const auto& c : cases) {
    float in = c.in, gain = c.gain, sp = c.sp, prop = 7.0f;
    BoolWord enable = c.enable;
    TestBlock block("PROP");
    block.bind("PROP", prop).bind("IN", in).bind("GAIN", gain).bind("SP", sp);
    if (c.enable >= 0) block.bind("ENBL", enable);
    block.run();
    EXPECT_EQ(prop, c.prop) << c.in << " " << c.gain << " " << c.sp << " " << c.enable;
  }
}

}  // namespace
