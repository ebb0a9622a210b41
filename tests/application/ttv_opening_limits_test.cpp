// The trip-and-throttle valve's opening limit: the warm-up limit while warm-up mode runs, the
// start's limit while the automatic valve start is active, else fully open; and the partial-
// stroke settings, as commissioning leaves them.
#include <gtest/gtest.h>

#include <string>

#include "tests/application/app_clock.h"
#include "tests/application/full_arc.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

struct TtvOpeningLimits : ::testing::Test {
  AppHarness app;
  std::string ttv = instanceSheet("CNFG_TTV.HP_INLET_TTV");
  std::string V(const std::string& blockField) { return ttv + "." + blockField; }
  void SetUp() override {
    standWithoutShutdowns(app);  // a shutdown ends the warm-up mode
    holdConfigWindow(app, false);
    app.setBool("CNFG_TTV.TTV_USED.IN", true);
    runPasses(app, kR160, 2);
  }
};

TEST_F(TtvOpeningLimits, WarmUpLimitsTheOpeningAndOtherwiseTheValveMayOpenFully) {
  EXPECT_EQ(app.getReal(V("WARMLIM_DMD.IN")), 1.0f);
  EXPECT_EQ(app.getReal(V("PST_DMD.IN")), 85.0f);
  EXPECT_EQ(app.getReal(V("PST_RATE.IN")), 2.0f);
  runPasses(app, kR80, 2);
  EXPECT_EQ(app.getReal(V("MAX_WARMUP.A_SW")), 100.0f);
  EXPECT_TRUE(app.getBool(V("NORM_MODE.NOT")));

  app.setReal(V("WARMLIM_DMD.IN"), 7.5f);
  app.setBool("CNFG_TTV.WARMUP_CMD.IN_1", true);
  runPasses(app, kR80, 3);
  ASSERT_TRUE(app.getBool(V("WARMUP_MODE.LATCH_R")));
  EXPECT_EQ(app.getReal(V("MAX_WARMUP.A_SW")), 7.5f);
  EXPECT_FALSE(app.getBool(V("NORM_MODE.NOT")));
  EXPECT_EQ(app.getReal(V("PST_DMD.A_NAME")), 85.0f);
  EXPECT_EQ(app.getReal(V("PST_RATE.A_NAME")), 2.0f);
}

}  // namespace
