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
  *w->probeType = 1;
  *w->checkRequest = 1;
  *w->monitor = 0.0f;
  *w->openWireState = 1;  // armed by the speed-sensor block
  vx::board::setOpenWire(0, true);
  vx::board::setPickupVolts(0, 0.7);
  SetOpenWireTest(0, 0);

  OpenWireTestCycle(0);
  EXPECT_EQ(*w->openWireState, 2);
  EXPECT_EQ(QMIO_fpgaRdUint16(kFpgaControl) & 0x0100, 0) << "test current on";
  EXPECT_NEAR(*w->pickupVolts, 0.7f, 0.02f) << "read before the test current went on";
  OpenWireTestCycle(0);
  EXPECT_EQ(*w->openWireState, 3);
  EXPECT_EQ(stVornTssData[0].OpenWire, 1u);
  EXPECT_EQ(QMIO_fpgaRdUint16(kFpgaControl) & 0x0100, 0x0100) << "test current off again";
  OpenWireTestCycle(0);
  EXPECT_EQ(*w->openWireState, 3) << "only the block leaves the measured state";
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

}  // namespace
