// The HP limiter's lag, tuned by the service tool, on the closed loop: once the limiter ramp stands
// at its maximum, the lagged limiter must reach it too, so the limiter reports "at maximum" and its
// chart hands over from the automatic open stroke to the manual stroke.
#include <gtest/gtest.h>

#include <iomanip>
#include <ostream>

#include "tests/board/closed_loop.h"

namespace board {
namespace {

struct LagTauCase {
  const char* name;
  float tau;  // s
};
std::ostream& operator<<(std::ostream& os, const LagTauCase& c) { return os << "LAG_TAU " << c.tau << " s"; }

struct HpLimiterLag : ::testing::TestWithParam<LagTauCase> {};

TEST_P(HpLimiterLag, ReachesTheRampsMaximumAndTheChartGoesToManualStroke) {
  ClosedLoop loop;
  loop.rig.write("HP_LIMTER.RAMP_LAG.LAG_TAU", GetParam().tau);
  ASSERT_TRUE(loop.ready());
  ASSERT_TRUE(loop.start());
  ASSERT_TRUE(loop.toMinimumGovernor(6000));
  const float max = loop.rig.svcReal("IFACE_IN_VLV.VLV_LIM_MAX.A_NAME");
  ASSERT_TRUE(loop.passesUntil(20000, [&] { return loop.rig.getReal("HP_LIMTER.HP_RAMP.RAMP") >= max; }));
  loop.passes10(3000);  // 30 s: many times the longest time constant here

  const float lagged = loop.rig.svcReal("HP_LIMTER.RAMP_LAG.LAG");
  EXPECT_EQ(lagged, max) << std::setprecision(9) << "the lag stands at " << lagged;
  EXPECT_TRUE(loop.rig.svcFlag("HP_LIMTER.AT_MAX.OR"));
  EXPECT_EQ(loop.rig.read("IFACE_OUT_VLV.VLV_LIMITER_SEQ.S_NAME").text, "Manual Stroke");
}

INSTANTIATE_TEST_SUITE_P(Tau, HpLimiterLag,
                         ::testing::Values(LagTauCase{"None", 0.0f}, LagTauCase{"Tenth", 0.1f},
                                           LagTauCase{"Half", 0.5f}, LagTauCase{"TwoSeconds", 2.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace board
