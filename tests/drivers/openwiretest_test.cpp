// The speed-probe supervision cycle: pickup voltage, the open-wire test's states and the
// proximity levels with their threshold.
#include "drivers/OpenWireTest.h"
#include "drivers/VornTurbineSpeed.h"
#include "tests/drivers/drivers_fixture.h"

namespace {

struct SupervisionTask : Board {
  OpenWireTestWords* w = nullptr;
  void SetUp() override {
    Board::SetUp();
    static_cast<void>(BindOpenWireTestWords());  // the fixture application has none of these words: private ones
    w = &OpenWireTestWordsOf(0);
  }
};

TEST_F(SupervisionTask, OpenWireTestRunsOverTwoCyclesAndReportsTheWire) {
  struct Case {
    const char* name;
    bool open, monitorFails;
    float pickupVolts;
    std::uint32_t openWire;
  };
  // This board's failing monitor leaves the command 0xE3CA in the word: 27.93 V, well above the
  // limit, so a wire that could not be measured is never passed as sound.
  const Case cases[] = {
      {"open wire", true, false, 0.7f, 1},
      {"sound wire", false, false, 0.7f, 0},
      {"open wire, monitor failing", true, true, 0x63C * 0.0175f, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    *w->probeType = 1;
    *w->checkRequest = 1;
    *w->monitor = 0.0f;
    *w->openWireState = 1;  // armed by the speed-sensor block
    stVornTssData[0].OpenWire = 1 - k.openWire;
    vx::board::setOpenWire(0, k.open);
    vx::board::setPickupVolts(0, 0.7);
    vx::board::setVoltageMonitorFault(0, k.monitorFails);
    SetOpenWireTest(0, 0);
    console.clear();

    OpenWireTestCycle(0);
    EXPECT_EQ(*w->openWireState, 2);
    EXPECT_EQ(QMIO_fpgaRdUint16(kFpgaControl) & 0x0100, 0) << "test current on";
    EXPECT_NEAR(*w->pickupVolts, k.pickupVolts, 0.02f) << "read before the test current went on";
    OpenWireTestCycle(0);
    EXPECT_EQ(*w->openWireState, 3);
    EXPECT_EQ(stVornTssData[0].OpenWire, k.openWire);
    EXPECT_EQ(QMIO_fpgaRdUint16(kFpgaControl) & 0x0100, 0x0100) << "test current off again";
    OpenWireTestCycle(0);
    EXPECT_EQ(*w->openWireState, 3) << "only the block leaves the measured state";
    EXPECT_EQ(console.find("MPU Voltage Monitor SPI error\n") != std::string::npos, k.monitorFails);
  }
}

TEST_F(SupervisionTask, AWheelThatTurnsStartsNoTest) {
  *w->probeType = 1;
  *w->checkRequest = 1;
  *w->monitor = 10.0f;
  *w->openWireState = 1;
  OpenWireTestCycle(0);
  EXPECT_EQ(*w->openWireState, 1);
}

TEST_F(SupervisionTask, ProximityLevelsAreTrimmedMeansOfTenCycles) {
  *w->probeType = 2;
  *w->threshold = 12.0f;
  vx::board::setProximityLevels(0, 10.0, 2.0);
  OpenWireTestCycle(0);
  EXPECT_FLOAT_EQ(*w->proxHigh, 0.0f) << "one sample and nine zeros";
  EXPECT_EQ(*w->thresholdFault, 1);
  for (int i = 1; i < 10; ++i) OpenWireTestCycle(0);
  EXPECT_NEAR(*w->proxHigh, 10.0f, 0.03f);
  EXPECT_NEAR(*w->proxLow, 2.0f, 0.03f);
  EXPECT_EQ(*w->thresholdFault, 1) << "12 V lies above the high level";
  EXPECT_EQ(QMIO_fpgaRdUint16(0x8080F200u), 2098);
  *w->threshold = 6.0f;
  OpenWireTestCycle(0);
  EXPECT_EQ(*w->thresholdFault, 0);

  // Another probe type clears the levels and writes no threshold.
  *w->probeType = 3;
  *w->threshold = 15.0f;
  OpenWireTestCycle(0);
  EXPECT_EQ(*w->proxHigh + *w->proxLow + *w->pickupVolts, 0.0f);
  EXPECT_EQ(QMIO_fpgaRdUint16(0x8080F200u), 1049);
}

// A monitor that stops answering moves the levels (its words decode to 16.68 V high and 21.8 V low
// on this board) and so, within a few cycles, shows as a threshold fault instead of freezing the
// last sound levels.
TEST_F(SupervisionTask, AFailingMonitorShowsAsAThresholdFault) {
  *w->probeType = 2;
  *w->threshold = 6.0f;
  vx::board::setProximityLevels(0, 10.0, 2.0);
  for (int i = 0; i < 10; ++i) OpenWireTestCycle(0);
  ASSERT_NEAR(*w->proxHigh, 10.0f, 0.03f);
  ASSERT_NEAR(*w->proxLow, 2.0f, 0.03f);
  ASSERT_EQ(*w->thresholdFault, 0);

  vx::board::setVoltageMonitorFault(0, true);
  int cycles = 0;
  while (*w->thresholdFault == 0 && cycles < 10) {
    OpenWireTestCycle(0);
    ++cycles;
  }
  EXPECT_EQ(*w->thresholdFault, 1);
  EXPECT_EQ(cycles, 3) << "the third failed low sample lifts the trimmed low level above 6 V";
  EXPECT_GT(*w->proxHigh, 10.5f);
  EXPECT_GT(*w->proxLow, 6.0f);
  EXPECT_NE(console.find("Voltage Monitor SPI error\n"), std::string::npos);
}

}  // namespace
