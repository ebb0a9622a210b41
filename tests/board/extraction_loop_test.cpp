// The closed loop of an extraction turbine: configured with the service tool, the unit drives its
// LP actuator on output 2 and the plant's LP valve follows; the speed loop on the HP valve answers
// the steam the LP valve lets through and holds the speed.
#include <cmath>

#include "tests/board/extraction_loop.h"

namespace {

using namespace board;

TEST(ExtractionLoop, TheLpValveFollowsItsDemandAndTheSpeedLoopHoldsTheSpeedOnTheHpValve) {
  ExtractionLoop loop;
  ASSERT_TRUE(loop.ready()) << "configured in the window, reset and ready to start";
  ASSERT_TRUE(loop.start());
  ASSERT_TRUE(loop.toMinimumGovernor(10000));
  auto gap = [&] { return loop.rig.getReal("MPU.TURB_SPD.A_NAME") - loop.rig.getReal("IFACE_OUT_SPEED.SPEED_REF.A_NAME"); };
  ASSERT_TRUE(loop.passesUntil(1000, [&] { return std::fabs(gap()) <= ClosedLoop::kDeadband; }));
  loop.passes10(500);
  const double hpBefore = loop.rig.turbine()->hpValve();
  EXPECT_NEAR(BoardRig::actuatorMa(2), 4.0, 0.05) << "the LP actuator driven, its valve closed";
  EXPECT_EQ(loop.lpValvePercent(), 0.0);

  // Off the ratio limiter the LP valve stands where the map puts zero extraction flow (a signal of
  // the map's sheet, not written yet). Half open: the actuator current at mid-range, the valve
  // there after its lag, and the HP valve closing so that the speed stays in the band.
  loop.rig.setReal("K_VALS.LP_EA_0.CALCULATE", 50.0f);
  loop.passes10(3000);
  EXPECT_NEAR(BoardRig::actuatorMa(2), 12.0, 0.1);
  EXPECT_NEAR(loop.lpValvePercent(), 50.0, 1.0);
  EXPECT_LT(loop.rig.turbine()->hpValve(), hpBefore - 0.01) << "less HP steam for the same speed";
  EXPECT_LE(std::fabs(gap()), ClosedLoop::kDeadband + 0.5f);
}

}  // namespace
