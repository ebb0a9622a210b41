#include <vector>

#include "tests/blocks/blocktest.h"

namespace {

struct Alarm {
  BoolWord in = 0, ovrd = 0, rst = 0, alarm = 0, light = 0, horn = 0;
  float delay = 0, elapsed = 0;
  TestBlock block{"B_ALARM"};

  explicit Alarm(bool wireReset = true) {
    block.bind("IN", in).bind("OVRD", ovrd).bind("B_ALARM", alarm).bind("LIGHT", light).bind("HORN", horn);
    block.bind("DLY_TIME", delay).bind("elapsed", elapsed);
    if (wireReset) block.bind("RST", rst);
  }
  void pass(BoolWord cond, BoolWord reset, BoolWord override = 0, float dt = 0.01f) {
    in = cond;
    rst = reset;
    ovrd = override;
    block.run(dt);
    EXPECT_EQ(light, alarm);
    EXPECT_EQ(horn, alarm);
  }
};

// {condition, reset, override} per pass and the alarm after it.
TEST(Alarm, LatchesUntilResetWithoutTheCondition) {
  Alarm a;
  const struct {
    BoolWord in, rst, ovrd, alarm;
  } passes[] = {
      {0, 0, 0, 0}, {1, 0, 0, 1},  // one pass of the condition sets it
      {0, 0, 0, 1},                // gone: still set
      {1, 1, 0, 1},                // a reset while the condition holds does nothing
      {0, 1, 0, 0},                // a reset once it has gone clears it
      {1, 0, 1, 0},                // overridden: no alarm
      {1, 0, 0, 1}, {1, 1, 1, 0},  // the override lets a reset through
      {2, 0, 0, 0},                // only a condition word of 1 counts
  };
  for (const auto& p : passes) {
    a.pass(p.in, p.rst, p.ovrd);
    EXPECT_EQ(a.alarm, p.alarm) << "in " << p.in << " rst " << p.rst << " ovrd " << p.ovrd;
  }
}

TEST(Alarm, DelayCountsHeldPassesAndRestartsWhenInterrupted) {
  Alarm a;
  a.delay = 0.1f;
  for (int pass = 1; pass <= 3; ++pass) {  // elapsed 0, 0.04, 0.08 when tested
    a.pass(1, 0, 0, 0.04f);
    EXPECT_EQ(a.alarm, 0) << "pass " << pass;
  }
  a.pass(0, 0, 0, 0.04f);  // the condition drops: the delay starts again
  EXPECT_EQ(a.elapsed, 0.0f);
  for (int pass = 1; pass <= 4; ++pass) a.pass(1, 0, 0, 0.04f);
  EXPECT_EQ(a.alarm, 1);  // fourth held pass: elapsed 0.12 has reached 0.1
  const float held = a.elapsed;
  a.pass(1, 0, 0, 0.04f);
  EXPECT_EQ(a.elapsed, held);  // set: nothing advances
}

TEST(Alarm, WithoutResetFollowsTheCondition) {
  Alarm a(false);
  const BoolWord conditions[] = {1, 1, 0, 1, 0};
  for (BoolWord c : conditions) {
    a.pass(c, 0);
    EXPECT_EQ(a.alarm, c);
  }
}

}  // namespace
