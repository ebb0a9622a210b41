// The board rig itself: the gathers run at each release before their group, the 10 ms one first;
// the simulated turbine's wheel reaches the application's speed; the service tool reads and writes
// the same values as the direct access.
#include <vector>

#include "tests/support/board_rig.h"

namespace {

using namespace board;

struct Release {
  int group, passesBefore;
};
std::vector<Release> seen;
AppHarness* watched = nullptr;
std::int32_t saw10() {
  if (watched != nullptr) seen.push_back({kR10, watched->passes(kR10)});
  return 0;
}
std::int32_t saw20() {
  if (watched != nullptr) seen.push_back({kR20, watched->passes(kR20)});
  return 0;
}

TEST(BoardRig, EachGatherRunsOnceAReleaseBeforeItsGroupAndTheTenMillisecondOneFirst) {
  BoardRig rig;
  ASSERT_TRUE(InstallLayerHook(LayerStage::Gather10, saw10));
  ASSERT_TRUE(InstallLayerHook(LayerStage::Gather20, saw20));
  seen.clear();
  watched = &rig.app();
  rig.passes(kR20, 20);
  watched = nullptr;

  int n10 = 0, n20 = 0;
  for (std::size_t k = 0; k < seen.size(); ++k) {
    const Release& r = seen[k];
    EXPECT_EQ(r.passesBefore, r.group == kR10 ? n10++ : n20++) << "release " << k;
    if (r.group == kR20) {
      ASSERT_GT(k, 0u);
      EXPECT_EQ(seen[k - 1].group, kR10) << "the 10 ms group is released with the 20 ms one, first";
    }
  }
  EXPECT_EQ(n10, rig.app().passes(kR10));
  EXPECT_EQ(n20, 20);
}

// 60 teeth and a maximum of 1000 rpm (the probe settings' defaults); the speed reads 0 through the
// power-up delay.
TEST(BoardRig, TheTurbineWheelReachesTheSpeedAndTheToolReadsAndWritesByName) {
  BoardRig rig({.turbine = true});
  ASSERT_NE(rig.turbine(), nullptr);
  rig.passes10(60);  // past the first 160 ms frames of the power-up
  rig.turbine()->setSpeedRpm(900.0);
  rig.passes10(190);
  EXPECT_NEAR(rig.getReal("MPU.TURB_SPD.A_NAME"), rig.turbine()->speedRpm(), 1.0);
  EXPECT_GT(rig.turbine()->speedRpm(), 890.0) << "a closed valve: the rotor coasts slowly";
  EXPECT_EQ(rig.svcReal("MPU.TURB_SPD.A_NAME"), rig.getReal("MPU.TURB_SPD.A_NAME"));

  rig.write("VORNTARN_IO.TSS_01.LATCH_DLY", 25.0f);
  EXPECT_EQ(rig.getReal("VORNTARN_IO.TSS_01.LATCH_DLY"), 25.0f);
  EXPECT_GE(rig.seconds(), 2.5);
}

}  // namespace
