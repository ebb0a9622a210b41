#include <cstdint>
#include <limits>

#include "tests/blocks/blocktest.h"

namespace {

struct ElapsedRig {
  BoolWord enbl = 1, rst = 0, hours;
  TimeValue time{};
  float out = 0, fraction = 0;
  TestBlock block{"ELAP_TIME"};
  explicit ElapsedRig(BoolWord countHours) : hours(countHours) {
    block.bind("ELAP_TIME", time).bind("OUT_1", out).bind("ENBL", enbl).bind("RST", rst).bind("HOURS", hours);
    block.bind("fraction", fraction);
  }
  void passes(int n, float dt) {
    for (int k = 0; k < n; ++k) block.run(dt);
  }
};

// The seconds carry when the float32 fraction exceeds 1.0; the microseconds count the passes
// since the carry.
TEST(ElapsedTime, SecondsCarryFromTheFractionAndMicrosecondsCountPasses) {
  ElapsedRig e(0);
  const struct {
    int passes;
    std::uint32_t sec, usec;
    float fraction;
  } steps[] = {
      {6, 0, 960000, 0.96f},
      {1, 1, 0, 0.120000124f},  // fraction 1.12 -> 0.12
      {1, 1, 160000, 0.280000120f},
  };
  for (const auto& s : steps) {
    e.passes(s.passes, 0.16f);
    EXPECT_EQ(e.time.sec, s.sec);
    EXPECT_EQ(e.time.usec, s.usec);
    EXPECT_NEAR(e.fraction, s.fraction, 1e-6f);
  }
  EXPECT_FLOAT_EQ(e.out, 1.28f);
}

TEST(ElapsedTime, OneHourOfPassesInFloat32) {
  ElapsedRig seconds(0), hours(1);
  seconds.passes(22500, 0.16f);
  hours.passes(22500, 0.16f);
  EXPECT_EQ(hours.time.sec, 3599u);  // exact to one pass: the last carry is still pending
  EXPECT_EQ(seconds.time.sec, 3599u);
  // 4.4444445e-5 h per pass, summed in float32, drifts above the true hour.
  EXPECT_TRUE(sameBits(hours.out, 1.00019276f)) << hours.out;
}

TEST(ElapsedTime, MicrosecondsNeverReachAFullSecond) {
  ElapsedRig e(0);
  e.passes(100, 0.01f);  // the fraction is 0.99999934: no carry yet
  EXPECT_EQ(e.time.sec, 0u);
  EXPECT_EQ(e.time.usec, 999999u);
  e.passes(1, 0.01f);
  EXPECT_EQ(e.time.sec, 1u);
  EXPECT_EQ(e.time.usec, 0u);
}

TEST(ElapsedTime, ResetClearsAndAStoppedAccumulatorHolds) {
  ElapsedRig e(1);
  e.passes(10, 0.16f);
  e.enbl = 0;
  e.passes(5, 0.16f);
  EXPECT_EQ(e.time.sec, 1u);
  EXPECT_EQ(e.time.usec, 480000u);  // three passes since the carry; 1.6 s have run
  e.rst = 1;  // the reset wins over the run input
  e.enbl = 1;
  e.passes(1, 0.16f);
  EXPECT_EQ(e.time.sec, 0u);
  EXPECT_EQ(e.time.usec, 0u);
  EXPECT_EQ(e.out, 0.0f);
  EXPECT_EQ(e.fraction, 0.0f);
}

// The periodic save's hour counter restarts at its reset value, not at 0.
TEST(ElapsedTime, AResetValueIsWhereTheOutputRestarts) {
  ElapsedRig e(1);
  float restart = 1.0f;
  e.block.bind("RST_VAL", restart);
  e.passes(10, 0.16f);
  e.rst = 1;
  e.passes(1, 0.16f);
  EXPECT_EQ(e.out, 1.0f);
  EXPECT_EQ(e.time.sec, 0u);
  e.rst = 0;
  e.passes(1, 0.16f);
  EXPECT_TRUE(sameBits(e.out, 1.0f + 0.16f / 3600.0f)) << e.out;
}

TEST(ElapsedTime, NonFiniteSumFallsBackToZero) {
  for (float start : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    ElapsedRig e(0);
    e.out = start;
    e.passes(1, 0.04f);
    EXPECT_EQ(e.out, 0.0f);
    e.passes(1, 0.04f);
    EXPECT_EQ(e.out, 0.04f);
  }
}

}  // namespace
