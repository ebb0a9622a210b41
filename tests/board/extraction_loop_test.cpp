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
  ASSERT_TRUE(loop.passesUntil(3000, [&] { return std::fabs(gap()) <= ClosedLoop::kDeadband; }));
  loop.passes10(3000);

  // The LP actuator carries the LP demand (4 .. 20 mA for 0 .. 100 %) and the valve follows it.
  const float lp = loop.lpDemand();
  ASSERT_GT(lp, 10.0f) << "the LP valve in play";
  EXPECT_NEAR(BoardRig::actuatorMa(2), 4.0 + 0.16 * lp, 0.05);
  EXPECT_NEAR(loop.lpValvePercent(), lp, 0.5);

  // The speed held in the band, on an HP valve that admits just the steam the windage takes at
  // this speed, given the share the open LP valve lets through.
  EXPECT_LE(std::fabs(gap()), ClosedLoop::kDeadband + 0.5f);
  const sim::TurbineConfig plant = ExtractionLoop::extractionPlant();
  const double perUnit = loop.rig.turbine()->speedRpm() / plant.ratedRpm;
  const double steam = plant.windageAtRated * perUnit * perUnit * perUnit;
  const double hpNeeded = steam / (plant.hpShare + (1.0 - plant.hpShare) * loop.rig.turbine()->lpValve());
  EXPECT_NEAR(loop.rig.turbine()->hpValve(), hpNeeded, 0.005);
}

}  // namespace
