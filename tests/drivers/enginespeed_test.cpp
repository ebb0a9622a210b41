// Engine-speed mode: set-up arithmetic, the capture ring, stopped-wheel detection, speeds and
// the pickup's open-wire converter.
#include <cstdint>

#include "drivers/Misfire.h"
#include "drivers/VornEngineSpeed.h"
#include "drivers/VornIntrHandler.h"
#include "tests/drivers/drivers_fixture.h"

namespace {

// Drives the engine-speed driver as the hardware would: a test sets up a channel, feeds it group
// periods through capture, then checks the ring in stEngSpeedData, the FPGA registers and the
// returned speed. Set-up leaves WriteIndex at GroupCount, so the first capture lands past the ring
// and only moves the index to 0; tests that need a filled ring spend one capture on that. Periods
// are counts of a 64 MHz clock. The last two tests cover the open-wire converter and the ownership
// of misfire detection.
struct EngineSpeed : Board {
  void SetUp() override {
    Board::SetUp();
    // Board::SetUp does not touch these two arrays, so a channel set up by an earlier test would
    // carry over.
    stEngSpeedData[0] = stEngSpeedData[1] = {};
    LastProbeType[0] = LastProbeType[1] = 0;
  }
  // One group capture of `counts` on channel 0 through the interrupt dispatch.
  void capture(std::uint32_t counts) {
    // The period is split over two 16-bit registers, high half first. Source bit 0x0008 is the one
    // InitSpeedInput enables for channel 0 in 0x8080F034.
    vx::fpga::poke(0x8080F264u, static_cast<std::uint16_t>(counts >> 16));
    vx::fpga::poke(0x8080F266u, static_cast<std::uint16_t>(counts & 0xFFFF));
    vx::board::raiseSources(0x0008);
    CpuIntrHandler(0);
  }
};

TEST_F(EngineSpeed, SetUpArithmetic) {
  struct Case {
    std::int32_t f1, f2, groups, average, divisor, spread;
    std::int32_t groupCount, perGroup, extra, timeout;
  };
  // Teeth per cycle are f1 * f2, shared over the groups asked for: 58 / 12 gives 4 with 10 left
  // over. The ring holds at most 50 groups, yet 120 teeth in 64 groups still divide by 64, giving
  // 1 and 56. With spread 0 the ring is as long as the average, here 2. The timeout is 2500 /
  // divisor.
  const Case cases[] = {
      {60, 2, 12, 12, 10, 1, 12, 10, 0, 250},
      {58, 1, 12, 12, 10, 1, 12, 4, 10, 250},
      {60, 2, 64, 1, 1, 1, 50, 1, 56, 2500},
      {12, 1, 12, 2, 5, 0, 2, 1, 0, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.f1 * 1000 + c.groups);
    InitSpeedInput(0, c.f1, c.f2, 1, c.groups, c.average, c.divisor, c.spread);
    const EngSpeedData& d = stEngSpeedData[0];
    EXPECT_EQ(d.GroupCount, c.groupCount);
    EXPECT_EQ(d.TeethPerGroup, c.perGroup);
    EXPECT_EQ(d.ExtraTeethGroups, c.extra);
    EXPECT_EQ(d.TimeoutCalls, c.timeout);
    EXPECT_EQ(d.WriteIndex, d.GroupCount);
  }
  EXPECT_EQ(stEngSpeedData[0].groups[9].Teeth, 1);
  InitSpeedInput(0, 58, 1, 2, 12, 12, 10, 1);
  // The first ten groups take one leftover tooth each: 10 * 5 + 2 * 4 = 58.
  EXPECT_EQ(stEngSpeedData[0].groups[9].Teeth, 5);
  EXPECT_EQ(stEngSpeedData[0].groups[10].Teeth, 4);
  EXPECT_EQ(QMIO_fpgaRdUint16(0x8080F034u) & 0x0008, 0x0008);
  EXPECT_EQ(QMIO_fpgaRdUint16(kFpgaControl) & 0x0140, 0x0140);
  InitSpeedInput(0, 60, 2, 1, 0, 1, 10, 1);  // zero groups: refused
  // A refused call leaves the previous set-up in place.
  EXPECT_EQ(stEngSpeedData[0].TeethPerCycle, 58);
}

TEST_F(EngineSpeed, CapturesFillTheRingAndChangeTheGroupSizeWhereItChanges) {
  InitSpeedInput(0, 58, 1, 1, 12, 1, 10, 1);
  capture(1000);  // lands past the ring
  EXPECT_EQ(stEngSpeedData[0].WriteIndex, 0);
  for (int i = 0; i < 10; ++i) capture(640000);
  EXPECT_EQ(stEngSpeedData[0].WriteIndex, 10);
  // Groups 0 to 9 span five teeth and groups 10 and 11 four, so the size register must change when
  // the index reaches 10, and again when it wraps to 0.
  EXPECT_EQ(QMIO_fpgaRdUint16(0x8080F262u), 4);
  capture(640000);
  capture(512000);
  EXPECT_EQ(stEngSpeedData[0].WriteIndex, 0);
  EXPECT_EQ(QMIO_fpgaRdUint16(0x8080F262u), 5);
  // With an average of 1 only the latest group counts: 125 groups per second times 4 teeth is 500.
  EXPECT_FLOAT_EQ(ReadSpeedInput(0), 64e6f / 512000.0f * 4.0f);
  EXPECT_EQ(CpuIntrCount[4], 13u);
}

TEST_F(EngineSpeed, StoppedWheelIsDetectedAfterTwiceTheLastIntervalAndEmptiesTheRing) {
  InitSpeedInput(0, 10, 1, 1, 1, 1, 10, 1);
  for (int i = 0; i < 3; ++i) {
    capture(640000);
    EXPECT_EQ(IsSpeedNew(0), 1);
    EXPECT_EQ(IsSpeedNew(0), 0);
    EXPECT_EQ(IsSpeedNew(0), 0);
  }
  // Each capture is followed by one call returning 1 and two returning 0, hence 2.
  EXPECT_EQ(stEngSpeedData[0].LastInterval, 2);
  EXPECT_FLOAT_EQ(ReadSpeedInput(0), 1000.0f);
  // The loop's last pass already made two calls without a capture. Captures came every third call,
  // so six empty calls are still accepted.
  for (int call = 3; call <= 6; ++call) EXPECT_EQ(IsSpeedNew(0), 0) << call;
  EXPECT_EQ(IsSpeedNew(0), -1) << "the seventh call without a capture";
  EXPECT_EQ(stEngSpeedData[0].groups[0].Period, 0xFFFFFFFFu);
  // The index is back at GroupCount, as after set-up, so the next capture lands past the ring
  // again.
  EXPECT_EQ(stEngSpeedData[0].WriteIndex, 1);
}

TEST_F(EngineSpeed, AdaptationLearnsOnlyFromAFullRing) {
  InitSpeedInput(0, 4, 1, 1, 4, 1, 10, 1);  // four groups of one tooth
  // This period stays out of the mean: (3 * 64000 + 60000) / 4 = 63000.
  capture(1000);
  const std::uint32_t periods[] = {64000, 64000, 64000, 60000};
  for (int i = 0; i < 3; ++i) {
    capture(periods[i]);
    AdaptiveAlgorythmUpdate(0, 0.5f);
    EXPECT_EQ(stEngSpeedData[0].groups[i].Correction, 0) << "ring not full yet";
  }
  capture(periods[3]);
  AdaptiveAlgorythmUpdate(0, 0.5f);
  // Mean tooth 63000; the group took 60000: half of the 3000 is learned.
  EXPECT_EQ(stEngSpeedData[0].groups[3].Correction, 1500);
}

TEST_F(EngineSpeed, ACorrectionBeyondTheCountRangeSaturates) {
  // Four groups of one tooth and a gain that overshoots: the step towards the mean period passes
  // the 32-bit range, and so does the correction after it; both stop at the limit on the side the
  // learning moves to.
  struct Case {
    std::uint32_t periods[4];
    std::int32_t first, second;
  };
  // In the first case the mean is 1000000750 and the last group is 2999999250 longer; three times
  // that is far beyond 32 bits.
  const Case cases[] = {
      {{1000, 1000, 1000, 4000000000u}, INT32_MIN + 1, INT32_MIN},  // the latest group is slow
      {{1400000000u, 1400000000u, 1400000000u, 1000}, INT32_MAX, 0},  // the latest group is fast
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.periods[3]);
    InitSpeedInput(0, 4, 1, 1, 4, 1, 1, 1);
    capture(1000);  // lands past the ring
    for (std::uint32_t period : c.periods) capture(period);
    AdaptiveAlgorythmUpdate(0, 3.0f);
    EXPECT_EQ(stEngSpeedData[0].groups[3].Correction, c.first);
    // In the second case the learned 2147483647 now puts the group far above the mean of
    // 1050000250, so the step turns round and a full-limit step brings the correction back to 0.
    AdaptiveAlgorythmUpdate(0, 3.0f);
    EXPECT_EQ(stEngSpeedData[0].groups[3].Correction, c.second);
  }
}

TEST_F(EngineSpeed, OpenWireConverterAndProbeBits) {
  vx::fpga::poke(0x8080F078u, 0);
  vx::fpga::poke(0x8080F07Au, 0);
  ReadOpenWireIn(0);
  // Starts away from zero to show that the call writes the voltage.
  float volts = 9.0f;
  EXPECT_EQ(CheckOpenWire(0, &volts, 0, 1, 0), 0u);
  EXPECT_NEAR(volts, 0.0f, 0.001f);
  vx::fpga::poke(0x8080F078u, 0x0040);  // about 2.67 V
  vx::fpga::poke(0x8080F07Au, 0x0000);
  ReadOpenWireIn(0);
  // The registers stay the same over these three checks; only the third and fourth arguments
  // change.
  EXPECT_EQ(CheckOpenWire(0, &volts, 1, 1, 0), 0u) << "mode 1 only measures";
  EXPECT_EQ(CheckOpenWire(0, &volts, 0, 1, 0), 1u);
  EXPECT_EQ(CheckOpenWire(0, &volts, 0, 2, 0), 0u);
  EXPECT_EQ(volts, 0.0f);
  EXPECT_EQ(QMIO_fpgaRdUint16(kFpgaControl) & 0x0040, 0x0040);
}

TEST_F(EngineSpeed, MisfireActivationOwnsOneChannelAndItsInterrupt) {
  TriggerMisfireActivation(120, 6, 1, 1, 64e6f);
  // Channel 1 already owns the detection, so this activation changes neither the owner nor the
  // interrupt enables.
  TriggerMisfireActivation(120, 6, 1, 0, 64e6f);
  EXPECT_EQ(MisfireEnabled(1), 1);
  EXPECT_EQ(MisfireEnabled(0), 0);
  EXPECT_EQ(QMIO_fpgaRdUint16(0x8080F034u) & 0x0060, 0x0040);
  TriggerMisfireDeActivation(0);
  EXPECT_EQ(MisfireEnabled(1), 1);
  // Only the owner's own channel number releases it. Board::SetUp does not, so this also frees it
  // for later tests.
  TriggerMisfireDeActivation(1);
  EXPECT_EQ(MisfireEnabled(1), 0);
  EXPECT_EQ(QMIO_fpgaRdUint16(0x8080F034u) & 0x0060, 0);
}

}  // namespace
