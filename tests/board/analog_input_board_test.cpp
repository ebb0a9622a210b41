// An analog input on the emulated board, configured by the service tool inside the configuration
// window: the current the board gives reaches the signal of the input's function, and an open
// loop latches the channel's low fault after its delay; a broken loop repaired and reset gives its
// readers the input's value again, not what the filter kept of the broken loop.
#include <string>

#include "drivers/VornTurbineSpeed.h"
#include "tests/board/event_log_task.h"
#include "tests/support/board_rig.h"

namespace {

using namespace board;

// The window as the configuration sheets will open it: the I/O locked, the sample pulse rising
// every second 160 ms pass.
void sampleInWindow(BoardRig& rig) {
  rig.setBool("MASTER.IO_LOCK_OR_PWR.B_NAME", true);
  for (int k = 0; k < 6; ++k) {
    rig.setBool("CALMODE.CFG_SAMPL_OK.B_NAME", k % 2 == 0);
    rig.passes(kR160, 1);
  }
  rig.setBool("MASTER.IO_LOCK_OR_PWR.B_NAME", false);
  rig.setBool("CALMODE.CFG_SAMPL_OK.B_NAME", false);
  rig.passes(kR160, 2);
}

TEST(AnalogInputOnBoard, TwelveMilliampsOnInput3ServeTheInletPressureAndAnOpenLoopLatches) {
  BoardRig rig;
  for (int n = 1; n <= 8; ++n) BoardRig::setAnalogInMa(n, 12.0);
  rig.writeInt("CNFG_AI.AI_03.FUNCT_C", 12);
  rig.write("CNFG_AI.AI_03.RANGE_HI_C", 300.0f);
  sampleInWindow(rig);
  rig.passes(kR20, 25);
  EXPECT_NEAR(rig.svcReal("AI_MUX.INLET_PRES.A_NAME"), 150.0f, 0.03f);
  EXPECT_NEAR(rig.svcReal("AI_MUX.INLET_PRES_PCT.A_NAME"), 50.0f, 0.01f);
  EXPECT_FALSE(rig.svcFlag("AI_MUX.INLET_PRESS_FLT.B_NAME"));

  rig.write("CNFG_AI.AI_03_VORN.LATCH_DLY", 100.0f);
  rig.passes(kR20, 2);
  BoardRig::setAnalogInMa(3, 1.0);
  EXPECT_EQ(rig.passesUntil(kR20, 20, [&] { return rig.getBool("CNFG_AI.AI_03_VORN.LO_LATCH"); }), 6);
  EXPECT_TRUE(rig.svcFlag("CNFG_AI.AI_03.CHN_FLT_OUT"));
}

// Input 3 as the inlet pressure (0-300, 12 mA = 150) with a 5 s filter and an inverted level-2
// trip at 60. While the loop is broken the channel is faulted and its value follows the 0 mA it
// reads, far below the range; the latched range fault holds the event off. In the pass the reset
// clears that fault, whether given a second after the loop is repaired or held from before, the
// value reads the input again, so the event, no longer held off, never counts its delay on what the
// filter kept of the broken loop: no trip, no shutdown, no event line. A real low value still trips.
struct AnalogInputEvents : ::testing::Test {
  BoardRig rig;
  EventLogTask log;
  void SetUp() override { log.start(); }
  void TearDown() override { log.stop(); }
};

TEST_F(AnalogInputEvents, ABrokenLoopRepairedAndResetReadsItsInputOnceItsFaultClears) {
  const std::string line = "SHUTDOWNS.ANY.SEL_29,TRIP_029 Inlet Stm Pressure Level2 TRIP,,500";
  const auto trip = [&] { return rig.svcFlag("AI_EVENT.INLET_PRESS.TRIP_LVL2_OUT"); };
  const auto shutdown = [&] { return rig.getBool("SHUTDOWNS.SD_29.B_ALARM"); };
  const auto value = [&] { return rig.svcReal("AI_MUX.INLET_PRES.A_NAME"); };
  const auto fault = [&] { return rig.svcFlag("AI_MUX.INLET_PRESS_FLT.B_NAME"); };
  const auto reset = [&](bool on) { rig.write("RESET.DEBUG_RST.TRIGGER", on); };
  vx::board::setToothFrequency(0, 900.0);
  for (int n = 1; n <= 8; ++n) BoardRig::setAnalogInMa(n, 12.0);
  rig.writeInt("CNFG_AI.AI_03.FUNCT_C", 12);
  rig.write("CNFG_AI.AI_03.RANGE_HI_C", 300.0f);
  sampleInWindow(rig);
  rig.write("CNFG_AI.AI_03.CH_FILTR_C", 5.0f);
  rig.write("AI_EVENT.INLET_PRESS.USE_SP2.IN", true);
  rig.write("AI_EVENT.INLET_PRESS.INVERT_LVL2.IN", true);
  rig.write("AI_EVENT.INLET_PRESS.ALM_SP2.IN", 60.0f);
  rig.write("AI_EVENT.INLET_PRESS.TRIP_SP2.IN", true);
  rig.passes(kR20, 50 * 60);
  ASSERT_NEAR(value(), 150.0f, 0.05f);
  ASSERT_FALSE(fault());
  ASSERT_FALSE(trip());

  const struct {
    const char* what;
    bool resetBeforeRepair;
  } rows[] = {{"reset 1 s after the repair", false}, {"reset held through the repair", true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    BoardRig::setAnalogInMa(3, 0.0);
    rig.passes(kR20, 50 * 30);
    ASSERT_TRUE(fault());
    EXPECT_LT(value(), -50.0f);  // the true 0 mA, not held
    EXPECT_FALSE(trip());
    if (r.resetBeforeRepair) reset(true);
    rig.passes(kR20, 10);
    ASSERT_TRUE(fault()) << "the range fault latches until the loop is repaired";
    BoardRig::setAnalogInMa(3, 12.0);
    if (!r.resetBeforeRepair) {
      rig.passes(kR20, 50);
      ASSERT_TRUE(fault()) << "the range fault clears only on the reset";
      reset(true);
    }
    const int cleared = rig.passesUntil(kR20, 50, [&] { return !fault(); });
    ASSERT_GE(cleared, 0);
    EXPECT_NEAR(value(), 150.0f, 0.05f);
    rig.passes(kR20, 10);
    reset(false);
    rig.passes(kR20, 50 * 20);
    EXPECT_NEAR(value(), 150.0f, 0.05f);
    EXPECT_FALSE(trip());
    EXPECT_FALSE(shutdown());
    EXPECT_TRUE(log.lines(line).empty());
  }

  // 5 mA (18.75 on the range) is a low value: the trip and the shutdown latch, and are logged once.
  BoardRig::setAnalogInMa(3, 5.0);
  EXPECT_GE(rig.passesUntil(kR20, 50 * 30, trip), 50 * 5);
  EXPECT_GE(rig.passesUntil(kR20, 10, shutdown), 0);
  EXPECT_EQ(log.lines(line).size(), 1u);
}

// Pressure compensation on an inlet pressure given in kPa (input 3, 0 .. 25000 kPa), its five
// points base .. base + 400 and their multipliers 0.8 .. 1.2 written by the service tool, the
// multiplier's rate raised so that it settles in a pass or two. A curve with its points rising
// is a sound curve wherever it lies in the points' range: after a reset the curve alarm is clear,
// and at a pressure between the third and fourth point the multiplier lies on their segment.
TEST(PressureCompensationOnBoard, ARisingCurveAnywhereInThePointsRangeLeavesNoCurveAlarm) {
  BoardRig rig;
  constexpr float kRange = 25000.0f;
  for (int n = 1; n <= 8; ++n) BoardRig::setAnalogInMa(n, 12.0);
  rig.writeInt("CNFG_AI.AI_03.FUNCT_C", 12);
  rig.write("CNFG_AI.AI_03.RANGE_HI_C", kRange);
  rig.write("CNFG_OPERATE.CONFIG_B.IN_17", true);
  sampleInWindow(rig);
  rig.write("HP_DRIVER.P_COMP_MULT.R_SP_1", 1.0f);
  const float mult[] = {0.8f, 0.9f, 1.0f, 1.1f, 1.2f};
  for (int k = 0; k < 5; ++k) rig.write("HP_DRIVER.MULT_" + std::to_string(k + 1) + ".IN", mult[k]);
  // The new points taken in, then a reset, which clears the curve alarm unless the curve still holds it.
  const auto resetAndSettle = [&rig] {
    rig.passes(kR160, 5);
    rig.write("RESET.DEBUG_RST.TRIGGER", true);
    rig.passes(kR160, 3);
    rig.write("RESET.DEBUG_RST.TRIGGER", false);
    rig.passes(kR160, 10);
  };

  // Above 2048 a float32 step is wider than the points' default end nudge of 0.0001.
  for (const float base : {10.0f, 1500.0f, 2100.0f, 5000.0f, 19600.0f}) {
    SCOPED_TRACE(base);
    for (int k = 0; k < 5; ++k) rig.write("HP_DRIVER.P_" + std::to_string(k + 1) + ".IN", base + 100.0f * k);
    BoardRig::setAnalogInMa(3, 4.0 + 16.0 * (base + 250.0) / kRange);
    resetAndSettle();
    EXPECT_FALSE(rig.svcFlag("HP_DRIVER.P_COMP_CRV.LIMIT_ALM"));
    EXPECT_FALSE(rig.svcFlag("ALARMS.ALM_103.B_ALARM"));
    const float pressure = rig.svcReal("AI_MUX.INLET_PRES.A_NAME");
    ASSERT_NEAR(pressure, base + 250.0f, 5.0f);
    const float expected = 1.0f + 0.1f * (pressure - (base + 200.0f)) / 100.0f;
    EXPECT_NEAR(rig.svcReal("HP_DRIVER.P_COMP_MULT.RAMP"), expected, 1e-3f);
  }

  // A curve whose points do not rise still raises the alarm, and a reset does not clear it.
  for (int k = 0; k < 5; ++k) rig.write("HP_DRIVER.P_" + std::to_string(k + 1) + ".IN", 5000.0f + 100.0f * k);
  rig.write("HP_DRIVER.P_3.IN", 5050.0f);
  resetAndSettle();
  EXPECT_TRUE(rig.svcFlag("HP_DRIVER.P_COMP_CRV.LIMIT_ALM"));
  EXPECT_TRUE(rig.svcFlag("ALARMS.ALM_103.B_ALARM"));
}

// Input 3 as the inlet pressure on a range of 0-300, given either way round: reversed (4 mA =
// 300, a reverse-acting transmitter) 12 mA still reads 150. A level-2 trip, high at 250 or low at
// 60, stays off at 150 and trips once the pressure passes its level, the range's top being its
// larger end whichever end the 20 mA value is.
TEST(AnalogInputOnBoard, TripLevelsActOnTheValueWhicheverWayTheRangeRuns) {
  const struct {
    const char* what;
    bool reversed;
    bool low;
    float level;
    float beyond;
  } rows[] = {
      {"normal range, high trip", false, false, 250.0f, 280.0f},
      {"normal range, low trip", false, true, 60.0f, 40.0f},
      {"reversed range, high trip", true, false, 250.0f, 280.0f},
      {"reversed range, low trip", true, true, 60.0f, 40.0f},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    BoardRig rig;
    vx::board::setToothFrequency(0, 900.0);
    for (int n = 1; n <= 8; ++n) BoardRig::setAnalogInMa(n, 12.0);
    rig.writeInt("CNFG_AI.AI_03.FUNCT_C", 12);
    rig.write("CNFG_AI.AI_03.RANGE_LO_C", r.reversed ? 300.0f : 0.0f);
    rig.write("CNFG_AI.AI_03.RANGE_HI_C", r.reversed ? 0.0f : 300.0f);
    sampleInWindow(rig);
    rig.write("AI_EVENT.INLET_PRESS.USE_SP2.IN", true);
    rig.write("AI_EVENT.INLET_PRESS.INVERT_LVL2.IN", r.low);
    rig.write("AI_EVENT.INLET_PRESS.ALM_SP2.IN", r.level);
    rig.write("AI_EVENT.INLET_PRESS.TRIP_SP2.IN", true);
    rig.passes(kR20, 50 * 10);
    ASSERT_NEAR(rig.svcReal("AI_MUX.INLET_PRES.A_NAME"), 150.0f, 0.05f);
    EXPECT_FLOAT_EQ(rig.svcReal("AI_EVENT.INLET_PRESS.ALM_SP2_OUT"), r.level);
    EXPECT_FALSE(rig.svcFlag("AI_EVENT.INLET_PRESS.TRIP_LVL2_OUT"));
    EXPECT_FALSE(rig.getBool("SHUTDOWNS.SD_29.B_ALARM"));

    const double fraction = (r.reversed ? 300.0 - r.beyond : r.beyond) / 300.0;
    BoardRig::setAnalogInMa(3, 4.0 + 16.0 * fraction);
    rig.passes(kR20, 50 * 10);
    ASSERT_NEAR(rig.svcReal("AI_MUX.INLET_PRES.A_NAME"), r.beyond, 0.05f);
    EXPECT_TRUE(rig.svcFlag("AI_EVENT.INLET_PRESS.TRIP_LVL2_OUT"));
    EXPECT_TRUE(rig.getBool("SHUTDOWNS.SD_29.B_ALARM"));
  }
}

}  // namespace
