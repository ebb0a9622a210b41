// Sheet F_KEY: the blink clock of the alarm lamp, in whole 160 ms passes.
#include <gtest/gtest.h>

#include <string>

#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

const std::string kLamp = "F_KEY.BLINK_OFF.ONE_SHOT";

// The lamp over `n` passes, as a string of 0 and 1.
std::string lamp(AppHarness& app, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    runPasses(app, kR160, 1);
    s += app.getBool(kLamp) ? '1' : '0';
  }
  return s;
}

TEST(BlinkClock, DarkFivePassesLitThreeAPeriodOfOnePointTwoEightSeconds) {
  AppHarness app;
  runPasses(app, kR160, 2);
  const std::string s = lamp(app, 40);
  const std::size_t lit = s.find('1');
  ASSERT_NE(lit, std::string::npos);
  EXPECT_EQ(s.substr(lit, 24), "111000001110000011100000");
}

TEST(BlinkClock, ALitPhaseOfZeroNeverLightsTheLamp) {
  AppHarness app;
  app.setReal("F_KEY.BLINK_OFF.DLY_TIME", 0.0f);
  EXPECT_EQ(lamp(app, 30), std::string(30, '0'));
}

// A phase set to 0 for a while must not stop the clock: once it is given back, the lamp blinks
// in the usual pattern again.
TEST(BlinkClock, BlinksAgainAfterAPhaseWasZero) {
  const struct {
    const char* phase;
    float back;
  } cases[] = {{"F_KEY.BLINK_OFF.DLY_TIME", 0.4f}, {"F_KEY.BLINK_ON.DLY_TIME", 0.5f}};
  for (const auto& c : cases) {
    AppHarness app;
    runPasses(app, kR160, 2);
    app.setReal(c.phase, 0.0f);
    runPasses(app, kR160, 16);
    app.setReal(c.phase, c.back);
    const std::string s = lamp(app, 48);
    const std::size_t lights = s.find("01");
    EXPECT_EQ(lights == std::string::npos ? "" : s.substr(lights + 1, 24), "111000001110000011100000")
        << c.phase << ": " << s;
  }
}

}  // namespace
