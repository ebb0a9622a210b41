#include <cstdint>
#include <limits>
#include <string>

#include "tests/blocks/blocktest.h"

namespace {

struct ShotRig {
  BoolWord trigger = 0, out = 0, rst = 0;
  std::int32_t rTime = -1;
  float pulse, elapsed = 0;
  TestBlock block{"ONE_SHOT"};
  explicit ShotRig(float pulseTime) : pulse(pulseTime) {
    block.bind("TRIGGER", trigger).bind("ONE_SHOT", out).bind("R_TIME", rTime).bind("DLY_TIME", pulse);
    block.bind("elapsed", elapsed).bind("RST", rst);
  }
  // Runs the trigger pattern ('1' or '0' per pass) and returns the outputs, one character each.
  std::string run(const std::string& triggers, float dt = 0.16f) {
    std::string outs;
    for (char c : triggers) {
      trigger = c == '1';
      block.run(dt);
      outs += out ? '1' : '0';
    }
    return outs;
  }
};

TEST(OneShot, PulseLastsUntilTheStartingElapsedTimeReachesThePulseTime) {
  ShotRig s(3.0f);
  // Held at 1: 19 passes of 0.16 s, then parked so that the held trigger cannot fire again.
  EXPECT_EQ(s.run(std::string(25, '1')), std::string(19, '1') + std::string(6, '0'));
  EXPECT_EQ(s.elapsed, 1e38f);
  EXPECT_EQ(s.rTime, 0);
  EXPECT_EQ(s.run("0"), "0");  // re-armed
  EXPECT_EQ(s.elapsed, 0.0f);
  EXPECT_EQ(s.rTime, 3);  // idle: the whole pulse time
  EXPECT_EQ(s.run("1"), "1");
}

TEST(OneShot, TriggerDroppingDuringThePulseDoesNotCutIt) {
  ShotRig s(1.0f);
  EXPECT_EQ(s.run("100000000"), "111111100");
  EXPECT_EQ(s.run("1"), "1");
}

TEST(OneShot, RemainingTimeInWholeSeconds) {
  ShotRig s(2.5f);
  s.run("1");
  EXPECT_EQ(s.rTime, 2);  // 2.34
  s.run("1111111");
  EXPECT_EQ(s.rTime, 1);  // 1.22
  s.run("11111111");
  EXPECT_EQ(s.rTime, 0);
}

TEST(OneShot, ResetEndsOrPreventsThePulseAndKeepsTheTimerParked) {
  ShotRig a(3.0f);
  a.rst = 1;
  EXPECT_EQ(a.run("11"), "00");
  a.rst = 0;
  EXPECT_EQ(a.run("11"), "00");
  EXPECT_EQ(a.elapsed, 1e38f);

  ShotRig b(3.0f);
  EXPECT_EQ(b.run("11"), "11");
  b.rst = 1;
  EXPECT_EQ(b.run("0"), "0");
  b.rst = 0;
  EXPECT_EQ(b.run("001"), "001");  // re-armed by the quiet pass
}

TEST(OneShot, PresetsThatGiveNoPulse) {
  for (float pulse : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    ShotRig s(pulse);
    EXPECT_EQ(s.run("1110"), "0000") << pulse;
    EXPECT_EQ(s.rTime, 0) << pulse;
  }
}

// Five 0.01 s steps sum to 0.049999997 in float32: a 0.05 s pulse lasts six passes.
TEST(OneShot, RunsWithoutAResetWired) {
  BoolWord trigger = 1, out = 0;
  std::int32_t rTime = -1;
  float pulse = 0.05f;
  TestBlock block("ONE_SHOT");
  block.bind("TRIGGER", trigger).bind("ONE_SHOT", out).bind("R_TIME", rTime).bind("DLY_TIME", pulse);
  int high = 0;
  for (int n = 0; n < 10; ++n) {
    block.run(0.01f);
    high += out;
  }
  EXPECT_EQ(high, 6);
}

}  // namespace
