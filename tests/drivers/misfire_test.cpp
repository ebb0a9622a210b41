// Misfire detection: set-up of buckets and band-pass, the per-tooth and per-bucket parts on a
// steady wheel, each completed bucket processed once, and the interrupt entry.
#include <cmath>
#include <cstdint>

#include "drivers/Misfire.h"
#include "drivers/MisfireMl.h"
#include "drivers/VornIntrHandler.h"
#include "tests/drivers/drivers_fixture.h"

namespace {

struct Misfire : Board {
  void SetUp() override {
    Board::SetUp();
    TriggerMisfireDeActivation(MisfireEnabledChannel);
    MisfireMl_reset();
  }
  void TearDown() override {
    TriggerMisfireDeActivation(MisfireEnabledChannel);
    Board::TearDown();
  }
  // Teeth of `counts` each; the task updates after every `perUpdate` buckets of 20 teeth.
  static void teeth(int n, std::uint32_t counts, int perUpdate = 1) {
    for (int i = 1; i <= n; ++i) {
      MisfireISR(counts);
      if (i % (20 * perUpdate) == 0) {
        float out = 0;
        static_cast<void>(MisfireUpdate(&out, 0, 0, 1, 1, 0));
      }
    }
  }
};

TEST_F(Misfire, SetUpOfBucketsAndBandPass) {
  MisfireInit(120, 6, 0, 64e6f);
  for (int j = 0; j < 20; ++j) EXPECT_EQ(BucketSizeArray[j], 20) << j;
  for (int j = 0; j < 20; ++j) EXPECT_EQ(SpeedFilterCoefs[j], j < 6 ? 1.0f : 0.0f);
  EXPECT_NEAR(n0Divd0, 0.0415f, 5e-4f);
  EXPECT_NEAR(d1Divd0, -0.958f, 1e-3f);
  EXPECT_NEAR(d2Divd0, 0.917f, 1e-3f);
  EXPECT_EQ(nCylDivnCam, 214748364u);

  MisfireInit(116, 6, 0, 64e6f);
  const std::uint16_t sizes[] = {19, 19, 20, 19, 19, 20};
  for (int j = 0; j < 6; ++j) EXPECT_EQ(BucketSizeArray[j], sizes[j]) << j;

  for (std::uint32_t cylinders : {2u, 3u, 4u, 5u}) {
    MisfireInit(120, cylinders, 0, 64e6f);
    EXPECT_NEAR(d1Divd0, 0.0f, 1e-6f) << cylinders;
  }
  MisfireInit(120, 21, 0, 64e6f);  // more buckets than the model holds: refused
  EXPECT_EQ(nCyl, 5);
  MisfireInit(8, 8, 0, 64e6f);  // no more teeth than cylinders: the fraction would not fit
  EXPECT_EQ(nCyl, 5);
  MisfireInit(6, 20, 0, 64e6f);
  EXPECT_EQ(nCyl, 5);
  EXPECT_EQ(nCylDivnCam, 5 * 4294967296ull / 120);
  MisfireInit(21, 20, 0, 64e6f);  // buckets of one tooth: refused
  EXPECT_EQ(nCyl, 5);
  MisfireInit(40, 20, 0, 64e6f);  // two teeth per bucket fits
  EXPECT_EQ(nCyl, 20);
  EXPECT_EQ(nCylDivnCam, 2147483648u);

  MisfireInit(120, 1, 0, 64e6f);  // one bucket spans the whole cycle
  EXPECT_EQ(BucketSizeArray[0], 120);
}

TEST_F(Misfire, AnActivationOfAWheelWithTooFewTeethIsRefused) {
  // Fewer than two teeth per cylinder leaves buckets of one tooth, which are lost; a refused
  // activation leaves the channel free for a sound one.
  struct Case {
    std::uint16_t teeth, cylinders;
    std::int32_t enabled;
  };
  for (const Case& c : {Case{8, 8, 0}, Case{30, 20, 0}, Case{39, 20, 0}, Case{40, 20, 1}, Case{120, 6, 1}}) {
    TriggerMisfireActivation(c.teeth, c.cylinders, 1, 0, 64e6f);
    EXPECT_EQ(MisfireEnabled(0), c.enabled) << c.teeth << " teeth, " << c.cylinders << " cylinders";
    TriggerMisfireDeActivation(0);
  }
}

TEST_F(Misfire, ASteadyWheelReadsItsSpeedAndNoMisfire) {
  float out = -1.0f;
  for (std::uint16_t cylinders : {1, 6}) {
    SCOPED_TRACE(cylinders);
    TriggerMisfireDeActivation(0);
    MisfireMl_reset();
    TriggerMisfireActivation(120, cylinders, 1, 0, 64e6f);
    EXPECT_EQ(MisfireUpdate(&out, 0, 0, 1, 1, 0), 0u) << "no bucket yet";
    teeth(120 * 400, 64000);
    EXPECT_NEAR(SpeedOut, 1000.0f, 0.5f);
    EXPECT_NEAR(SpdDeltaOut, 0.0f, 0.01f);
    EXPECT_NEAR(MisfireOut, 0.0f, 0.05f);
  }
  EXPECT_EQ(MisfireUpdate(&out, 0, 0, 1, 1, 1), 0u);
  EXPECT_EQ(out, 0.0f) << "not the active channel";
  out = 5.0f;
  EXPECT_EQ(MisfireUpdate(&out, 0, 0, 1, 0, 0), 0u);
  EXPECT_EQ(out, 5.0f);
}

TEST_F(Misfire, EveryBucketIsProcessedOnceWhateverTheUpdateRate) {
  // The same wheel, whose speed changes, updated after every bucket and after every third.
  float speed[2] = {}, delta[2] = {};
  for (int run = 0; run < 2; ++run) {
    TriggerMisfireDeActivation(0);
    MisfireMl_reset();
    TriggerMisfireActivation(120, 6, 1, 0, 64e6f);
    const int perUpdate = run == 0 ? 1 : 3;
    teeth(120 * 30, 64000, perUpdate);
    teeth(120 * 3, 60000, perUpdate);
    speed[run] = SpeedOut;
    delta[run] = SpdDeltaOut;
  }
  EXPECT_FLOAT_EQ(speed[0], speed[1]);
  EXPECT_FLOAT_EQ(delta[0], delta[1]);
}

TEST_F(Misfire, InterruptEntryDropsLongPeriodsAndInactiveChannels) {
  TriggerMisfireActivation(120, 6, 1, 1, 64e6f);
  float out = 0;
  static_cast<void>(MisfireUpdate(&out, 0, 0, 1, 1, 1));  // enables the per-tooth part
  vx::fpga::poke(0x8080F278u, 0x00FF);
  vx::fpga::poke(0x8080F27Au, 0xFFFF);
  MPUCntIn = 0;
  RunMisfire(1);
  EXPECT_EQ(MPUCntIn, 0u) << "a count above 0x7FFFFF is dropped";
  vx::fpga::poke(0x8080F278u, 0x0000);
  vx::fpga::poke(0x8080F27Au, 64000);
  RunMisfire(0);
  EXPECT_EQ(MPUCntIn, 0u) << "channel 0 is not the active one";
  QMIO_fpgaWrUint16(0x8080F030u, 1);  // master enable
  vx::board::raiseSources(0x0040);
  CpuIntrHandler(0);
  EXPECT_EQ(MPUCntIn, 64000u << 8);
}

TEST_F(Misfire, ToothPeriodsBeyondTheCountRangeAreDropped) {
  // 0x7FFFFF counts is the longest tooth the 1/256-count period holds (7.63 rpm here); a longer
  // one must not read as a faster wheel.
  for (std::uint32_t counts : {0x800000u, 0x900000u, 0xC00000u}) {
    SCOPED_TRACE(counts);
    TriggerMisfireDeActivation(0);
    MisfireMl_reset();
    TriggerMisfireActivation(120, 6, 1, 0, 64e6f);
    teeth(120 * 400, 0x7FFFFF);
    EXPECT_NEAR(SpeedOut, 7.63f, 0.01f);
    teeth(120 * 20, counts);
    EXPECT_LE(SpeedOut, 7.7f);
  }
}

TEST(MisfireArithmetic, WideMultiplyRoundsTowardZero) {
  struct Case {
    std::int32_t a;
    std::uint32_t b;
    std::int32_t result;
  };
  for (const Case& c : {Case{1 << 16, 1u << 16, 1}, Case{-(1 << 16), 1u << 16, -1}, Case{-3, 0x80000000u, -1},
                        Case{3, 0x80000000u, 1}, Case{INT32_MIN, 0xFFFFFFFFu, INT32_MIN + 1}}) {
    EXPECT_EQ(mul_s32_s32_u32_sr32_zero(c.a, c.b), c.result) << c.a;
  }
  std::uint32_t high = 0, low = 0;
  mul_wide_su32(-1, 1, &high, &low);
  EXPECT_EQ(high, 0xFFFFFFFFu);
  EXPECT_EQ(low, 0xFFFFFFFFu);
}

}  // namespace
