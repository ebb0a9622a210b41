#include <limits>

#include "tests/blocks/blocktest.h"

namespace {

TEST(ReverseSwitch, BooleanRoutesItsInputToNoOrNc) {
  const struct {
    BoolWord ctrl, in, nc, no;
  } cases[] = {{0, 1, 1, 0}, {1, 1, 0, 1}, {0, 0, 0, 0}, {1, 0, 0, 0}, {2, 1, 0, 1}, {-1, 1, 0, 1}};
  for (const auto& c : cases) {
    BoolWord ctrl = c.ctrl, in = c.in, nc = 7, no = 7;
    TestBlock("B_SW_REV").bind("NC", nc).bind("NO", no).bind("CTRL", ctrl).bind("IN", in).run();
    EXPECT_EQ(nc, c.nc) << c.ctrl << " " << c.in;
    EXPECT_EQ(no, c.no) << c.ctrl << " " << c.in;
  }
}

// Crossed over while CTRL is 1; with IN_2 unwired it routes IN_1 as the boolean form does.
// Values pass as they are, infinities and not-a-numbers included.
TEST(ReverseSwitch, RealCrossesItsInputsOver) {
  const struct {
    BoolWord ctrl;
    bool first, second;
    float in1, in2, nc, no;
  } cases[] = {
      {0, true, true, 1.5f, -2.0f, 1.5f, -2.0f}, {1, true, true, 1.5f, -2.0f, -2.0f, 1.5f},
      {0, true, false, 1.5f, 9.0f, 1.5f, 0.0f},  {1, true, false, 1.5f, 9.0f, 0.0f, 1.5f},
      {1, true, true, kNaN, kInf, kInf, kNaN},   {0, true, false, -kInf, 0.0f, -kInf, 0.0f},
      // The router read the other way: the signal on IN_2 leaves by NC while CTRL is 1.
      {1, false, true, 9.0f, 2.5f, 2.5f, 0.0f},  {0, false, true, 9.0f, 2.5f, 0.0f, 2.5f},
  };
  for (const auto& c : cases) {
    BoolWord ctrl = c.ctrl;
    float in1 = c.in1, in2 = c.in2, nc = 7, no = 7;
    TestBlock block("A_SW_REV");
    block.bind("NC", nc).bind("NO", no).bind("CTRL", ctrl);
    if (c.first) block.bind("IN_1", in1);
    if (c.second) block.bind("IN_2", in2);
    block.run();
    EXPECT_TRUE(matches(nc, c.nc)) << c.ctrl << " " << c.in1 << " " << nc;
    EXPECT_TRUE(matches(no, c.no)) << c.ctrl << " " << c.in1 << " " << no;
  }
}

}  // namespace
