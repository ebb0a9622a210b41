// Calibration mode and the main sheet's momentary service commands.
#include <gtest/gtest.h>

#include <string>

#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

const std::string kCalMode = "CALMODE.CALMODE.B_NAME";

void enterCommand(AppHarness& app) {
  serviceWrite(app, "MASTER", "COMMANDS.IN_4");
  runPasses(app, kR160, 1);
}

// The failed-speed level of both probes is 250 rpm (the defaults); the power-up trip keeps the
// unit shut down throughout.
TEST(CalibrationMode, EnteredOnlyStoppedAndShutDownAndLeftFiveRpmAboveTheStoppedLevel) {
  AppHarness app;
  runPasses(app, kR160, 20);
  ASSERT_TRUE(app.getBool("SHUTDOWNS.ANY_SD.B_NAME"));

  setTurbineSpeed(app, 300.0f);
  runPasses(app, kR160, 2);
  EXPECT_FALSE(app.getBool("CALMODE.CALPERM.B_NAME")) << "turning above the failed-speed level";
  enterCommand(app);
  EXPECT_FALSE(app.getBool(kCalMode));
  runPasses(app, kR160, 8);
  EXPECT_FALSE(app.getBool(kCalMode)) << "the command has lapsed";

  setTurbineSpeed(app, 250.0f);
  runPasses(app, kR160, 2);
  ASSERT_TRUE(app.getBool("CALMODE.CALPERM.B_NAME")) << "at the level counts as stopped";
  enterCommand(app);
  EXPECT_TRUE(app.getBool(kCalMode)) << "taken in the command's pass";
  EXPECT_FALSE(app.getBool("CALMODE.NOTCALMODE.B_NAME"));
  EXPECT_TRUE(app.getBool("CALMODE.ADJUST_OK.B_NAME"));

  // The channels' sample pulse on every second pass.
  EXPECT_EQ(passesWith(app, kR160, 10, "CALMODE.CAL_SAMPL_OK.B_NAME"), 5);
  EXPECT_TRUE(app.getBool("SHUTDOWNS.SD_11.B_ALARM")) << "calibration mode is a shutdown";

  const struct {
    float rpm;
    bool stays;
  } rises[] = {{254.0f, true}, {255.0f, true}, {256.0f, false}, {250.0f, false}};
  for (const auto& r : rises) {
    SCOPED_TRACE(r.rpm);
    setTurbineSpeed(app, r.rpm);
    runPasses(app, kR160, 2);
    EXPECT_EQ(app.getBool(kCalMode), r.stays);
  }
  EXPECT_EQ(passesWith(app, kR160, 10, "CALMODE.CAL_SAMPL_OK.B_NAME"), 0);
  EXPECT_TRUE(app.getBool("CALMODE.CALPERM.B_NAME")) << "back at the level: permitted, but not re-entered";
}

TEST(CalibrationMode, TheExitCommandEndsItAndTheForcedInhibitFollowsThePermissive) {
  AppHarness app;
  runPasses(app, kR160, 20);
  EXPECT_FALSE(app.getBool("CALMODE.FORCE_INHI.OR"));
  enterCommand(app);
  ASSERT_TRUE(app.getBool(kCalMode));
  serviceWrite(app, "MASTER", "COMMANDS.IN_5");
  runPasses(app, kR160, 1);
  EXPECT_FALSE(app.getBool(kCalMode));
  EXPECT_TRUE(app.getBool("CALMODE.NOTCALMODE.B_NAME"));

  setTurbineSpeed(app, 400.0f);
  runPasses(app, kR160, 2);
  EXPECT_TRUE(app.getBool("CALMODE.FORCE_INHI.OR"));
  EXPECT_FALSE(app.getBool("CALMODE.STOP_APPL.OR"));
  app.setBool("CALMODE.USER_STOP.TRIGGER", true);
  runPasses(app, kR160, 1);
  EXPECT_TRUE(app.getBool("CALMODE.STOP_APPL.OR")) << "the user's stop request";
}

// The user's stop request stands for 60 s although its trigger stays set; a new edge restarts it.
TEST(CalibrationMode, TheUserStopRequestLastsSixtySecondsPerEdge) {
  AppHarness app;
  runPasses(app, kR160, 20);     // past the power-up delay, in which the speed reads 0
  setTurbineSpeed(app, 400.0f);  // not stopped: no calibration permissive
  runPasses(app, kR160, 2);
  ASSERT_FALSE(app.getBool("CALMODE.STOP_APPL.OR"));
  app.setBool("CALMODE.USER_STOP.TRIGGER", true);
  const int held = timerPasses(60.0f, 0.16f);
  EXPECT_EQ(passesWith(app, kR160, held + 5, "CALMODE.STOP_APPL.OR"), held);
  EXPECT_FALSE(app.getBool("CALMODE.STOP_APPL.OR"));
  app.setBool("CALMODE.USER_STOP.TRIGGER", false);
  runPasses(app, kR160, 1);
  app.setBool("CALMODE.USER_STOP.TRIGGER", true);
  runPasses(app, kR160, 1);
  EXPECT_TRUE(app.getBool("CALMODE.STOP_APPL.OR")) << "restarted";
}

// A rewrite re-arms the command: it stands for 1 s (seven 0.16 s passes) from the second write.
TEST(ServiceCommands, ARewriteWithinTheSecondHoldsTheCommandASecondFromIt) {
  AppHarness app;
  runPasses(app, kR160, 2);
  serviceWrite(app, "MASTER", "COMMANDS.IN_4");
  EXPECT_EQ(passesWith(app, kR160, 4, "MASTER.COMMANDS.OUT_4"), 4);
  serviceWrite(app, "MASTER", "COMMANDS.IN_4");
  const int held = timerPasses(1.0f, 0.16f);
  EXPECT_EQ(passesWith(app, kR160, held, "MASTER.COMMANDS.OUT_4"), held);
  EXPECT_EQ(passesWith(app, kR160, 3, "MASTER.COMMANDS.OUT_4"), 0);
  EXPECT_FALSE(app.getBool("MASTER.COMMANDS.IN_4")) << "the command input is withdrawn too";
}

}  // namespace
