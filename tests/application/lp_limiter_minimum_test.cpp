// The LP valve limiter's position flags as the extraction controller and the valve interface read
// them: taken in the 80 ms frame in which the limiter's ramp computes them, so that the
// extraction sheets of that frame act on the limiter as it now stands.
#include <gtest/gtest.h>

#include <string>

#include "tests/application/app_clock.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

TEST(LpLimiterMinimum, FlagsFollowTheRampInItsOwnFrame) {
  InCharge inCharge;
  AppHarness app;
  ASSERT_TRUE(startCommissionedToMinimumGovernor(app));

  // The limiter's spare position, moved by hand: up off the minimum, then back down to it.
  const std::string ramp = "LP_LIMTER.LP_RAMP";
  app.setReal(ramp + ".P_SP_2", 50.0f);
  app.setBool(ramp + ".P_SEL_2", true);
  int frames = 0;
  while (app.getBool(ramp + ".P_LIM_1") && frames++ < 2000) runPasses(app, kR80, 1);
  ASSERT_FALSE(app.getBool(ramp + ".P_LIM_1"));
  runPasses(app, kR80, 4);
  app.setReal(ramp + ".P_SP_2", app.getReal("LP_LIMTER.MIN_POS.A_SW"));

  bool reached = false;
  for (frames = 0; frames < 2000 && !reached; ++frames) {
    runPasses(app, kR80, 1);
    reached = app.getBool(ramp + ".P_LIM_1");
    ASSERT_EQ(app.getBool("IFACE_IN_EXT.LP_LMT_AT_MIN.B_NAME"), reached) << "frame " << frames;
    ASSERT_EQ(app.getBool("IFACE_OUT_VLV.LP_LMT_AT_MIN.B_NAME"), reached) << "frame " << frames;
    ASSERT_EQ(app.getBool("IFACE_OUT_VLV.LP_LMT_NOT_MIN.NOT"), !reached) << "frame " << frames;
    ASSERT_EQ(app.getBool("IFACE_OUT_VLV.LP_LIM_RAISE_CMD.B_NAME"), app.getBool("LP_LIMTER.OPN_LMTR.OR"));
  }
  EXPECT_TRUE(reached);
}

}  // namespace
