// The alarm lamp: the blinking alarm indication, or the lamp test that an operator's command holds
// for at most 5 s.
#include <gtest/gtest.h>

#include <string>

#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

const std::string kLamp = "ALARMS.ALARM_LED.B_NAME";

// A controller without alarms, so the lamp shows the lamp test alone.
struct AlarmLamp : ::testing::Test {
  AppHarness app;
  void SetUp() override {
    runPasses(app, kR160, 3);
    ASSERT_FALSE(app.getBool("ALARMS.BLINK.B_SW"));
    ASSERT_FALSE(app.getBool(kLamp));
  }
  void request(bool on) { serviceWrite(app, "ALARMS", "LED_TEST.IN_1", on); }
  // 160 ms passes until the lamp goes out (at most `limit`), counting those it is lit.
  int litPasses(int limit = 60) {
    int lit = 0;
    for (int n = 0; n < limit; ++n) {
      runPasses(app, kR160, 1);
      if (!app.getBool(kLamp)) break;
      ++lit;
    }
    return lit;
  }
};

TEST_F(AlarmLamp, LampTestLightsTheLampForThirtyTwoPasses) {
  request(true);
  EXPECT_EQ(litPasses(), 32);
  EXPECT_FALSE(app.getBool("ALARMS.LED_TEST.IN_1")) << "the request is cleared with the test";
  EXPECT_FALSE(app.getBool("ALARMS.LED_TEST.OUT_1"));
  EXPECT_EQ(litPasses(), 0) << "and the lamp stays out";
}

TEST_F(AlarmLamp, NewRequestDuringTheTestRestartsIt) {
  request(true);
  EXPECT_EQ(litPasses(10), 10);
  request(true);
  EXPECT_EQ(litPasses(), 32);
}

TEST_F(AlarmLamp, RequestWithdrawnEndsTheTestInTheNextPass) {
  request(true);
  EXPECT_EQ(litPasses(5), 5);
  request(false);
  runPasses(app, kR160, 1);
  EXPECT_FALSE(app.getBool("ALARMS.LED_TEST.OUT_1"));
  EXPECT_FALSE(app.getBool(kLamp));
}

// Without a test the lamp shows the alarm indication: lit again once an alarm is latched.
TEST_F(AlarmLamp, LampShowsALatchedAlarmWithoutATest) {
  app.setBool("ALARMS.TUNABLE_ALARM.IN", true);
  int lit = 0;
  for (int n = 0; n < 20; ++n) {
    runPasses(app, kR160, 1);
    lit += app.getBool(kLamp) ? 1 : 0;
  }
  EXPECT_TRUE(app.getBool("ALARMS.ANY.LATCH_AE"));
  EXPECT_GT(lit, 0);
  EXPECT_FALSE(app.getBool("ALARMS.LED_TEST.OUT_1"));
}

}  // namespace
