// Analog inputs, loop power, converter set-up, the supply monitor and the backlight.
#include <cstdint>

#include "drivers/VornAnalogIns.h"
#include "tests/drivers/drivers_fixture.h"

namespace {

using AnalogIns = Board;

TEST_F(AnalogIns, RawCountsConvertToMilliamperes) {
  struct Case {
    std::int16_t raw;
    float ma;
  };
  for (const Case& c : {Case{0, 12.495655f}, Case{9613, 16.4959f}, Case{-32768, -1.14f}, Case{32767, 26.13f}}) {
    // The cast keeps the bit pattern, so -32768 goes in as 0x8000 and must come back as a signed
    // count. Zero stands at 12.495655 mA and a count is worth about 0.000416 mA, which puts 9613
    // at 16.4959.
    vx::fpga::poke(0x8080F10Cu, static_cast<std::uint16_t>(c.raw));
    // Starts at 7 so that the 0 expected below has to be written by the call.
    std::int32_t fault = 7;
    EXPECT_NEAR(ReadVornAnalogIn(3, &fault), c.ma, 0.005f);
    EXPECT_EQ(fault, 0);
  }
  std::int32_t fault = 0;
  EXPECT_EQ(ReadVornAnalogIn(8, &fault), 0.0f);
  EXPECT_EQ(fault, 1);
  EXPECT_NE(console.find("Unknown Analog Input Channel\n"), std::string::npos);
}

TEST_F(AnalogIns, LoopPowerBrightnessAndFaultBits) {
  vx::fpga::poke(0x8080F120u, 0x00FF);
  // A 1 clears the channel's bit, 0x00FF to 0x00F7 for channel 3, and channel 9 leaves the word
  // alone. The 2 written below sets the bit again.
  SetVornAnalogInsLoopPower(3, 1);
  SetVornAnalogInsLoopPower(9, 0);
  EXPECT_EQ(QMIO_fpgaRdUint16(0x8080F120u), 0x00F7);
  SetVornAnalogInsLoopPower(3, 2);
  EXPECT_EQ(QMIO_fpgaRdUint16(0x8080F120u), 0x00FF);

  struct Case {
    std::int32_t percent;
    std::uint16_t level;
  };
  // The percentage is limited to 0..100 and multiplied by 64: 150 counts as 100 and gives 6400, 37
  // gives 2368.
  for (const Case& c : {Case{150, 6400}, Case{-5, 0}, Case{37, 2368}, Case{100, 6400}}) {
    SetVornDisplayBrightness(c.percent);
    EXPECT_EQ(QMIO_fpgaRdUint16(0x8080F1F0u), c.level) << c.percent;
  }
  for (std::int32_t p = 0; p <= 100; ++p) {
    SetVornDisplayBrightness(p);
    ASSERT_EQ(QMIO_fpgaRdUint16(0x8080F1F0u), p * 64);
  }

  EXPECT_EQ(GetFpgaAdcFault(), 0);
  vx::board::setConverterFault(false, true);
  EXPECT_EQ(GetFpgaAdcFault(), 1);
  vx::board::setBacklightFault(true);
  EXPECT_EQ(GetBacklightFault(), 1);
}

TEST_F(AnalogIns, ConverterSetUpEndsReadyEvenWhenTheSerialLinkNeverAnswers) {
  InitVornAnalogInsFpga(0);
  EXPECT_EQ(console, "");
  EXPECT_EQ(QMIO_fpgaRdUint16(0x8080F044u), 3);
  vx::board::setAdcSerialStuck(true);
  InitVornAnalogInsFpga(0);
  EXPECT_EQ(console, "Spif bit error1.\nSpif bit error1.\nSpif bit error2.\n");
  EXPECT_EQ(QMIO_fpgaRdUint16(0x8080F080u), 0x104);
  EXPECT_EQ(QMIO_fpgaRdUint16(0x8080F044u), 3);
}

TEST_F(AnalogIns, SupplyMonitorReadsThePipelinedChannelsInOrder) {
  const std::uint16_t codes[8] = {1966, 2293, 2949, 2703, 1755, 3204, 0, 3582};
  for (int n = 0; n < 8; ++n) vx::board::setSupplyCode(n, codes[n]);
  float volts[8] = {};
  // The first cycle primes the converter's pipeline (and the 3.3 V reading the -15 V rail uses).
  for (int cycle = 0; cycle < 2; ++cycle)
    for (std::uint32_t n = 0; n < 8; ++n) ASSERT_EQ(ReadVornPSMon(n, &volts[n]), 0);
  const float u33 = 2703 / 4095.0f;
  EXPECT_NEAR(volts[0], 1966 / 4095.0f * 2.5f, 1e-6f);
  EXPECT_NEAR(volts[3], 2.0f * u33 * 2.5f, 1e-6f);
  // Code 0 on this channel leaves the 3.3 V reading to set the result: 2 x 2703 / 4095 x 2.5 =
  // 3.3004, times -7.5 is -24.753, within 0.01 of -24.75.
  EXPECT_NEAR(volts[6], -7.5f * 3.3f, 0.01f);
  EXPECT_NEAR(volts[7], 3582 / 4095.0f * 10.979f * 2.5f, 1e-5f);

  // A transfer that fails is reported and the word it left decoded, here the command itself
  // (0x9730 selects channel 5): the reading moves off its last value.
  vx::board::setSupplyMonitorFault(true);
  float read = 4.5f;
  EXPECT_EQ(ReadVornPSMon(4, &read), 0);
  // The command's low 12 bits, 0x730 = 1840, are scaled as channel 4: 1840 / 4095 x 2.333 x 2.5 =
  // 2.62.
  EXPECT_FLOAT_EQ(read, 0x730 / 4095.0f * 2.333f * 2.5f);
  EXPECT_NE(console.find("Port expander SPI error\n"), std::string::npos);
}

}  // namespace
