// Turbine speed inputs: the 5 ms filter, minimum-speed supervision, configuration bits,
// thresholds and the voltage monitors.
#include <cmath>
#include <cstdint>
#include <limits>

#include "drivers/VornTurbineSpeed.h"
#include "tests/drivers/drivers_fixture.h"

namespace {

struct SpeedInputs : Board {
  // Channel `ch` configured as the speed-sensor block does for a wheel of `maxHz`.
  void configure(int ch, float maxHz, std::int32_t teethPerPeriod = 1) {
    VornTssData& d = stVornTssData[ch];
    d.Tau1Ms = d.Tau2Ms = 10;
    InitVornTss(ch);
    d.MaxSpeed = maxHz;
    d.TeethPerPeriod = teethPerPeriod;
    d.SlewPpm = 100.0f;
    d.ProbeType = 1;
    ConfigVornTss(ch);
  }
  void ticks(int ch, int n) {
    for (int i = 0; i < n; ++i) {
      vx::board::advanceProbes(5'000'000);
      FilterVornTss(ch);
      if (i % 2) RunVornTss(ch);
    }
  }
};

TEST_F(SpeedInputs, ASteadyWheelSettlesWithZeroDerivative) {
  configure(0, 5000.0f);
  vx::board::setToothFrequency(0, 1000.0);  // 64,000 counts per period
  ticks(0, 200);
  EXPECT_NEAR(stVornTssData[0].Speed, 1000.0f, 0.01f);
  EXPECT_NEAR(stVornTssData[0].Derivative, 0.0f, 0.01f);
  EXPECT_EQ(stVornTssData[0].Status, 0u);
}

TEST_F(SpeedInputs, AStepIsSlewLimitedThenSettlesByTheFilter) {
  configure(1, 5000.0f);  // slew limit 0.5 Hz per sample: 5000 Hz/s
  vx::board::setToothFrequency(1, 1000.0);
  ticks(1, 200);
  vx::board::setToothFrequency(1, 1500.0);
  ticks(1, 10);  // 50 ms: the first stage has moved at most 250 Hz
  EXPECT_GT(stVornTssData[1].Speed, 1150.0f);
  EXPECT_LT(stVornTssData[1].Speed, 1250.0f);
  EXPECT_NEAR(stVornTssData[1].Derivative, 5000.0f, 250.0f);  // two lags still settling
  ticks(1, 40);
  EXPECT_NEAR(stVornTssData[1].Speed, 1500.0f, 0.05f);
}

TEST_F(SpeedInputs, SampleFrequencyCapsAndNoPeriodSamples) {
  struct Case {
    std::uint32_t count;
    std::int32_t teeth;
    double hz;
  };
  const Case cases[] = {
      {639, 1, 64e6 / 4294967295.0},      // shorter than 10 us: no period
      {0, 3, 3 * 64e6 / 4294967295.0},
      {640, 1, 38500.0},                  // 100 kHz is taken as 38.5 kHz
      {64000, 2, 2000.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    ResetVornTssState();
    configure(2, 35000.0f, c.teeth);
    stVornTssData[2].SlewPpm = 20000.0f;  // taken as 10,000 ppm: no slew limit below 350 Hz a sample
    ConfigVornTss(2);
    stVornTssData[2].Status = 0;
    vx::board::injectSampleCount(2, c.count);
    for (int i = 0; i < 400; ++i) FilterVornTss(2);
    RunVornTss(2);
    EXPECT_NEAR(stVornTssData[2].Speed, c.hz, c.hz * 1e-4);
  }
}

TEST_F(SpeedInputs, StatusBitsFollowTheMinimumAndAbsoluteMinimumSpeeds) {
  configure(0, 5000.0f);  // minimum speed 100 Hz; absolute minimum 0.02 Hz for one tooth
  EXPECT_EQ(stVornTssData[0].Status, 0x18u);
  vx::board::setToothFrequency(0, 1000.0);
  RunVornTss(0);
  EXPECT_EQ(stVornTssData[0].Status, 0u);
  vx::board::setToothFrequency(0, 50.0);
  RunVornTss(0);
  EXPECT_EQ(stVornTssData[0].Status, 0x08u);
  // No more pulses: the period in progress grows past 50 s (below 0.02 Hz).
  vx::board::setToothFrequency(0, 0.0);
  vx::board::advanceProbes(60'000'000'000);
  RunVornTss(0);
  EXPECT_EQ(stVornTssData[0].Status, 0x18u);
}

TEST_F(SpeedInputs, TheHalvingCapBringsALostWheelDownInSteps) {
  struct Case {
    double fsOverMin;
    double cap;  // in units of the minimum speed; 0: no cap
  };
  for (const Case& c : {Case{1.0 / 3, 0.5}, Case{0.2, 0.25}, Case{1.5, 1.0}, Case{2.5, 0.0}}) {
    SCOPED_TRACE(c.fsOverMin);
    ResetVornTssState();
    configure(0, 5000.0f);                   // minimum speed 100 Hz
    stVornTssData[0].SlewPpm = 20000.0f;     // no slew limit at these speeds
    ConfigVornTss(0);
    vx::board::setToothFrequency(0, 100.0 * c.fsOverMin);
    vx::board::injectSampleCount(0, 640);    // every sample 38.5 kHz, unless capped
    for (int i = 0; i < 400; ++i) FilterVornTss(0);
    RunVornTss(0);
    EXPECT_NEAR(stVornTssData[0].Speed, c.cap > 0 ? 100.0 * c.cap : 38500.0, 0.01);
  }
}

TEST_F(SpeedInputs, ConfigurationSetsProbeBitsAndRefusesUnknownChannels) {
  configure(1, 5000.0f);
  EXPECT_EQ(QMIO_fpgaRdUint16(kFpgaControl) & 0x03F0, 0x0220) << "pickup option, test current off";
  stVornTssData[1].ProbeType = 2;
  ConfigVornTss(1);
  EXPECT_EQ(QMIO_fpgaRdUint16(kFpgaControl) & 0x00F0, 0x00A0);
  EXPECT_EQ(QMIO_fpgaRdUint16(0x8080F4F0u), 0);

  const std::uint16_t control = QMIO_fpgaRdUint16(kFpgaControl);
  for (std::int32_t ch : {4, -1}) {
    InitVornTss(ch);
    ConfigVornTss(ch);
    FilterVornTss(ch);
    RunVornTss(ch);
    ReadToothCount(ch);
    SetOpenWireTest(ch, 1);
    InitVornProxVThresh(ch);
    SetVornProxVThresh(ch, 12.0f);
  }
  EXPECT_EQ(QMIO_fpgaRdUint16(kFpgaControl), control);
  EXPECT_EQ(VornTssUsed[0] + VornTssUsed[2] + VornTssUsed[3], 0u);
}

TEST_F(SpeedInputs, ThresholdPhaseAndToothCount) {
  struct Case {
    float volts;
    std::uint16_t counts;
  };
  for (const Case& c : {Case{3.9f, 699}, Case{20.5f, 3497}, Case{12.0f, 2098}, Case{4.0f, 699},
                        Case{std::numeric_limits<float>::quiet_NaN(), 699}}) {
    SetVornProxVThresh(3, c.volts);
    EXPECT_EQ(QMIO_fpgaRdUint16(0x8080F210u), c.counts) << c.volts;
  }
  stVornTssData[0].Speed = 1000.0f;
  vx::board::setPhaseCount(16000);  // a quarter period: 90 degrees
  EXPECT_NEAR(ReadVornSpeedPhase(0), 90.0f, 1e-3f);
  vx::board::setPhaseCount(80000);
  EXPECT_EQ(ReadVornSpeedPhase(0), 0.0f);

  configure(0, 5000.0f);
  vx::board::setToothFrequency(0, 1000.0);
  vx::board::advanceProbes(10'000'000);
  ReadToothCount(0);
  EXPECT_EQ(stVornTssData[0].ToothCount, 10);
}

TEST_F(SpeedInputs, VoltageMonitorsAndTheOpenWireTest) {
  vx::board::setPickupVolts(0, 1.05);
  EXPECT_NEAR(ReadVornMpuPs(0), 1.05f, 0.0175f);
  vx::board::setProximityLevels(1, 18.0, 2.0);
  float v = 0.0f;
  EXPECT_EQ(ReadVornProxVolts(1, 0, &v), 0);
  EXPECT_NEAR(v, 18.0f, 0.02f);
  EXPECT_EQ(ReadVornProxVolts(1, 1, &v), 0);
  EXPECT_NEAR(v, 2.0f, 0.02f);

  // An open wire shows only while the test current is on.
  vx::board::setOpenWire(0, true);
  SetOpenWireTest(0, 0);
  ReadOpenWire(0);
  EXPECT_EQ(stVornTssData[0].OpenWire, 0u);
  SetOpenWireTest(0, 1);
  EXPECT_EQ(QMIO_fpgaRdUint16(kFpgaControl) & 0x0100, 0);
  ReadOpenWire(0);
  EXPECT_EQ(stVornTssData[0].OpenWire, 1u);

  // A failed transfer is reported and the word it left decoded: on this board the command stays in
  // the word.
  vx::board::setVoltageMonitorFault(1, true);
  v = 7.0f;
  EXPECT_EQ(ReadVornProxVolts(1, 0, &v), 0);
  EXPECT_FLOAT_EQ(v, 0x43C * 0.02f - 5.0f);
  EXPECT_FLOAT_EQ(ReadVornMpuPs(1), 0x63C * 0.0175f);
  EXPECT_NE(console.find("Voltage Monitor SPI error\n"), std::string::npos);
  EXPECT_NE(console.find("MPU Voltage Monitor SPI error\n"), std::string::npos);
}

}  // namespace
