/*
 * Sets the emulator's UTC clock to known moments and checks how the platform code hands it to the
 * battery clock, reports its resolution and counts microseconds from it. The battery clock is a
 * fake behind the emulator's hook that records each time written and answers from a scripted list.
 * Record and script live at file scope, so SetUp empties them before each test.
 */
#include "platform/system_clock.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "image/clocks.h"
#include "image/emulator.h"
#include "image/kernel.h"

namespace {

std::vector<std::tm> rtcWrites;
std::vector<int> rtcAnswers;  // answer of each call in turn; 0 once they run out

int fake_rtc_set_time(const std::tm* time) {
  // Taken before the push, so it counts the earlier calls: with answers {-1, 0} the first write is
  // refused and the second accepted.
  const std::size_t call = rtcWrites.size();
  rtcWrites.push_back(*time);
  return call < rtcAnswers.size() ? rtcAnswers[call] : 0;
}

class SystemClock : public testing::Test {
 protected:
  void SetUp() override {
    rtcWrites.clear();
    rtcAnswers.clear();
  }

  static void set_utc(std::int64_t seconds, long nanoseconds = 0) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(seconds);
    ts.tv_nsec = nanoseconds;
    ASSERT_EQ(vx::clock_settime(CLOCK_REALTIME, &ts), 0);
  }

  vx::Emulator emu;
};

TEST_F(SystemClock, BatteryClockGetsUtcAndIsRetriedOnceOnRefusal) {
  emu.setRtcHook([](const std::tm& time) { return fake_rtc_set_time(&time); });
  set_utc(1711639154);  // 2024-03-28 15:19:14 UTC
  // A second refusal ends the attempt: {-1, -1} expects two writes, not three.
  const struct {
    std::vector<int> answers;
    std::size_t calls;
  } cases[] = {{{0}, 1}, {{-1, 0}, 2}, {{-1, -1}, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answers.size());
    rtcWrites.clear();
    rtcAnswers = c.answers;
    SetI2C_Clock();
    ASSERT_EQ(rtcWrites.size(), c.calls);
    for (const std::tm& t : rtcWrites) {
      EXPECT_EQ(t.tm_year, 124);
      EXPECT_EQ(t.tm_mon, 2);
      EXPECT_EQ(t.tm_mday, 28);
      EXPECT_EQ(t.tm_hour, 15);
      EXPECT_EQ(t.tm_min, 19);
      EXPECT_EQ(t.tm_sec, 14);
    }
  }
}

TEST_F(SystemClock, ResolutionReportShowsWhatTheClockAnswers) {
  std::string console;
  emu.setConsole([&](std::string_view text) { console += text; });
  timespec res{};
  ASSERT_EQ(vx::clock_getres(CLOCK_REALTIME, &res), 0);
  // Asked directly beforehand, because the printed line must carry the clock's own answers,
  // whatever they are.
  const int setResult = [] {
    timespec wanted{0, 500000};
    return vx::clock_setres(CLOCK_REALTIME, &wanted);
  }();

  setClockResolution(0, 500000);
  EXPECT_EQ(console, "The new resolution is 0, " + std::to_string(res.tv_nsec) + ", " +
                         std::to_string(setResult) + ", 0\n");
}

// The counter follows the time that passes, also when the microsecond part of the clock starts
// over at a new second.
TEST_F(SystemClock, MicrosecondCounterCountsAcrossASecond) {
  // Starting at 1000.9 s, the first wait ends at 1001.2 s, so the microsecond part drops from
  // 900000 to 200000 while the counter must still gain 300000.
  set_utc(1000, 900'000'000);
  const std::uint32_t before = QMOS_ReadClockTime();
  ASSERT_EQ(vx::taskDelay(vx::sysClkRateGet() * 3 / 10), vx::OK);  // 300 ms, into the next second
  const std::uint32_t after = QMOS_ReadClockTime();
  EXPECT_EQ(after - before, 300000u);
  ASSERT_EQ(vx::taskDelay(vx::sysClkRateGet() / 10), vx::OK);
  EXPECT_EQ(QMOS_ReadClockTime() - after, 100000u);
}

}  // namespace
