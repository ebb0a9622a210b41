/*
 * Checks a wall clock that is stored in UTC but set and read as local time, shifted by a zone and,
 * when in force, by daylight saving. A typical test puts the zone and rules in place, sets the
 * time, compares the emulator's clock with the expected UTC, then reads local time back. The zone
 * has to come before the time, since the stored UTC is worked out from it. Zone, rules and the
 * update counter are globals, so SetUp returns them to zero before each test.
 */
#include "platform/timeofday.h"

#include <gtest/gtest.h>

#include "tests/platform/civil_time.h"

#include <cstdint>
#include <ctime>
#include <vector>

#include "image/clocks.h"
#include "image/emulator.h"

namespace {

// Each value counts the named civil time as if it were UTC. Where a test uses one as local time,
// the clock holds it less the offset: 1711639154 in zone 1 is stored as 1711635554.
constexpr std::uint32_t k2024_03_28_151914 = 1711639154;  // as seconds since 1970
constexpr std::uint32_t k2024_07_01_1200 = 1719835200;
constexpr std::uint32_t k2024_01_15_1200 = 1705320000;
constexpr std::uint32_t k2023_12_31_2330 = 1704065400;


std::vector<int> syncStateCalls;
int fake_sync_state(int state) {
  syncStateCalls.push_back(state);
  return 0;
}

class TimeOfDay : public testing::Test {
 protected:
  void SetUp() override {
    Global_Time_Zone = 0.0f;
    dst_mode = dst_is_active = dst_hours = 0;
    dst_start_month = dst_start_day = dst_start_hour = 0;
    dst_end_month = dst_end_day = dst_end_hour = 0;
    dst_start_week = dst_end_week = 0;
    current_year = current_month = current_day = current_hour = 0;
    I2C_ClockNeedsUpdated = 0;
    syncStateCalls.clear();
  }

  // Drops the fraction of a second. The check is an EXPECT because gtest's ASSERT macros can't be
  // used in a function that returns a value.
  static std::int64_t utc_now() {
    timespec ts{};
    EXPECT_EQ(vx::clock_gettime(CLOCK_REALTIME, &ts), 0);
    return ts.tv_sec;
  }

  // Goes straight to the kernel clock, so neither the zone nor I2C_ClockNeedsUpdated plays a part.
  // A failed ASSERT leaves only this helper; the test itself goes on.
  static void set_utc(std::int64_t seconds, long nanoseconds = 0) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(seconds);
    ts.tv_nsec = nanoseconds;
    ASSERT_EQ(vx::clock_settime(CLOCK_REALTIME, &ts), 0);
  }

  // Fills in only when the shift starts and ends. A test that wants it applied must also set
  // dst_mode and dst_hours, which SetUp leaves at 0.
  static void european_rules() {
    dst_start_month = 3, dst_start_week = -1, dst_start_day = 1, dst_start_hour = 2;
    dst_end_month = 10, dst_end_week = -1, dst_end_day = 1, dst_end_hour = 3;
  }

  vx::Emulator emu;
};

TEST_F(TimeOfDay, SetTimeStoresUtcAndGetTimeGivesLocalBack) {
  // The offset is the zone times 3600 cut to whole seconds: 0.0001 gives 0.36 and so 0, while
  // -0.0003 gives -1.08 and so -1, where flooring would give -2.
  const struct {
    float zone;
    std::int32_t offset;  // seconds east of UTC
  } cases[] = {
      {0.0f, 0},      {1.0f, 3600}, {-5.0f, -18000}, {5.5f, 19800}, {-3.5f, -12600},
      {5.75f, 20700}, {0.0001f, 0}, {-0.0003f, -1},  // truncated toward zero, not floored
  };
  // The last field is the weekday counted from Sunday as 1, so this Thursday is 5.
  const Civil local{2024, 3, 28, 15, 19, 14, 5};
  int sets = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    set_zone(c.zone);
    EXPECT_EQ(Global_Time_Zone, c.zone);
    CalendarTime t{};
    tohms(k2024_03_28_151914, &t);
    EXPECT_EQ(set_time(&t), 0);
    // Each set_time adds one, and the count runs on through the rounds because only SetUp clears
    // it.
    EXPECT_EQ(I2C_ClockNeedsUpdated, ++sets);
    EXPECT_EQ(utc_now(), std::int64_t{k2024_03_28_151914} - c.offset);

    CalendarTime got{};
    get_time(&got);
    expect_fields(got, local);
    EXPECT_EQ(got.usec, 0u);
    EXPECT_EQ(current_year, 24);
    EXPECT_EQ(current_month, 3);
    EXPECT_EQ(current_day, 28);
    EXPECT_EQ(current_hour, 15);

    std::uint32_t posix = 0;
    EXPECT_EQ(get_time_posix(&posix), 0);
    EXPECT_EQ(posix, k2024_03_28_151914);
  }
}

TEST_F(TimeOfDay, GetTimeCarriesMicrosecondsAndCrossesTheDateLine) {
  set_zone(-10.0f);
  // Ten hours back from 02:00 on 1 January is 16:00 on 31 December, so year, month, day and
  // weekday all have to change with the hour.
  set_utc(1704074400 /* 2024-01-01 02:00 UTC */, 250'000'000);
  CalendarTime got{};
  get_time(&got);
  expect_fields(got, {2023, 12, 31, 16, 0, 0, 1});
  EXPECT_EQ(got.usec, 250000u);
}

TEST_F(TimeOfDay, FieldSettersReplaceOneFieldOfLocalTime) {
  // Values past the end carry over: day 32 of March is 1 April, and month 13 is January of the
  // next year. Two-digit years turn at 80, so 80 is 1980 but 79 is 2079.
  const struct {
    const char* name;
    int (*set)(int);
    int value;
    Civil want;
  } cases[] = {
      {"seconds", set_seconds, 5, {2024, 3, 28, 15, 19, 5, 5}},
      {"minutes", set_minutes, 7, {2024, 3, 28, 15, 7, 14, 5}},
      {"hours", set_hours, 23, {2024, 3, 28, 23, 19, 14, 5}},
      {"days", set_days, 1, {2024, 3, 1, 15, 19, 14, 6}},
      {"days past month end", set_days, 31 + 1, {2024, 4, 1, 15, 19, 14, 2}},
      {"months", set_months, 2, {2024, 2, 28, 15, 19, 14, 4}},
      {"month 13", set_months, 13, {2025, 1, 28, 15, 19, 14, 3}},
      {"years 80", set_years, 80, {1980, 3, 28, 15, 19, 14, 6}},
      {"years 79", set_years, 79, {2079, 3, 28, 15, 19, 14, 3}},
      {"years 0", set_years, 0, {2000, 3, 28, 15, 19, 14, 3}},
  };
  set_zone(2.0f);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set again in each round, because the setter before it has moved the clock.
    CalendarTime start{};
    tohms(k2024_03_28_151914, &start);
    ASSERT_EQ(set_time(&start), 0);
    EXPECT_EQ(c.set(c.value), 0);
    CalendarTime got{};
    get_time(&got);
    expect_fields(got, c.want);
  }
}

TEST_F(TimeOfDay, SetAllReplacesDateAndTimeAndClearsMicroseconds) {
  set_zone(1.0f);
  // The 750 ms are put there so that a set_all which left the fraction alone would show up in
  // usec.
  set_utc(k2024_03_28_151914, 750'000'000);
  EXPECT_EQ(set_all(99, 12, 31, 23, 59, 58), 0);
  CalendarTime got{};
  get_time(&got);
  expect_fields(got, {1999, 12, 31, 23, 59, 58, 6});
  EXPECT_EQ(got.usec, 0u);
  EXPECT_EQ(I2C_ClockNeedsUpdated, 1);
}

TEST_F(TimeOfDay, DaylightShiftShowsInLocalTimeButNotInCurrentWords) {
  set_zone(1.0f);
  dst_hours = 1;
  dst_mode = 1;
  // In zone 1 this is 22:30 UTC, chosen so that one hour of daylight shift carries local time over
  // midnight into a new year.
  set_utc(k2023_12_31_2330 - 3600);  // local standard time 2023-12-31 23:30
  CalendarTime got{};
  std::uint32_t posix = 0;

  get_time(&got);  // not yet in force
  expect_fields(got, {2023, 12, 31, 23, 30, 0, 1});
  get_time_posix(&posix);
  EXPECT_EQ(posix, k2023_12_31_2330);

  // With mode and flag both set, readings move to 00:30 on 1 January, while the current_ words
  // stay on standard time, 23:30 on 31 December.
  dst_is_active = 1;
  get_time(&got);
  expect_fields(got, {2024, 1, 1, 0, 30, 0, 2});
  EXPECT_EQ(current_year, 23);
  EXPECT_EQ(current_month, 12);
  EXPECT_EQ(current_day, 31);
  EXPECT_EQ(current_hour, 23);
  get_time_posix(&posix);
  EXPECT_EQ(posix, k2023_12_31_2330 + 3600);

  dst_mode = 0;  // the mode gates the shift even while the flag stays set
  get_time(&got);
  expect_fields(got, {2023, 12, 31, 23, 30, 0, 1});
}

// Only controller types 10 and 11 apply daylight saving and report the time synchronisation;
// this application's type 12 and the other known types just set the clock.
TEST_F(TimeOfDay, ClockSettingByControllerType) {
  emu.addSymbol("QMsetTimeSyncState", reinterpret_cast<void*>(&fake_sync_state));
  european_rules();
  dst_mode = 1;
  dst_hours = 1;
  set_zone(1.0f);
  const struct {
    std::int32_t type;
    std::uint32_t local;
    bool sets;
    int active;  // dst_is_active afterwards
    bool syncs;
  } cases[] = {
      {10, k2024_07_01_1200, true, 1, true},  {10, k2024_01_15_1200, true, 0, true},
      {11, k2024_07_01_1200, true, 1, true},  {12, k2024_07_01_1200, true, 0, false},
      {2, k2024_07_01_1200, true, 0, false},  {3, k2024_07_01_1200, true, 0, false},
      {4, k2024_07_01_1200, true, 0, false},  {5, k2024_07_01_1200, true, 0, false},
      {8, k2024_07_01_1200, true, 0, false},  {9, k2024_07_01_1200, true, 0, false},
      {13, k2024_07_01_1200, true, 0, false}, {14, k2024_07_01_1200, true, 0, false},
      {1, k2024_07_01_1200, false, 0, false}, {6, k2024_07_01_1200, false, 0, false},
      {7, k2024_07_01_1200, false, 0, false}, {15, k2024_07_01_1200, false, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // Cleared in each round so that the flag seen afterwards is this call's decision and not the
    // previous case's.
    dst_is_active = 0;
    syncStateCalls.clear();
    I2C_ClockNeedsUpdated = 0;
    // A type that doesn't set the clock must leave it at this value.
    set_utc(1000);
    setTTime_for_platform(c.type, c.local);
    EXPECT_EQ(dst_is_active, c.active);
    EXPECT_EQ(I2C_ClockNeedsUpdated, c.sets ? 1 : 0);
    // Noon on 1 July in zone 1 is stored as 1719828000 (10:00 UTC) with the shift in force, and as
    // 1719831600 (11:00 UTC) without it.
    const std::int64_t wantUtc = c.sets ? std::int64_t{c.local} - 3600 - 3600 * c.active : 1000;
    EXPECT_EQ(utc_now(), wantUtc);
    EXPECT_EQ(syncStateCalls, c.syncs ? std::vector<int>{1} : std::vector<int>{});
    if (c.sets) {  // read back, the local time is the one that was set
      std::uint32_t posix = 0;
      get_time_posix(&posix);
      EXPECT_EQ(posix, c.local);
    }
  }
}

TEST_F(TimeOfDay, TypeTenWithoutModeOrSyncServiceStillSetsTheClock) {
  european_rules();
  dst_hours = 1;
  // With dst_mode still 0 the set flag has no effect on the stored time either: in zone 0 the
  // clock gets the local value unchanged.
  dst_is_active = 1;  // left as it was: only a setting with the mode on decides it
  setTTime_for_platform(10, k2024_01_15_1200);
  EXPECT_EQ(dst_is_active, 1);
  EXPECT_EQ(utc_now(), std::int64_t{k2024_01_15_1200});
  EXPECT_EQ(I2C_ClockNeedsUpdated, 1);
}

TEST_F(TimeOfDay, ApplicationTypeSetsClockWithoutDaylightSaving) {
  EXPECT_EQ(platform_type, 12);
  european_rules();
  dst_mode = 1;
  dst_hours = 1;
  EXPECT_EQ(setTimeOfDay(k2024_07_01_1200), 0);
  // Ten seconds more than the call before, so the clock shows that this second way of setting took
  // effect; each of the two adds one to the update count.
  set_time_posix(k2024_07_01_1200 + 10);
  EXPECT_EQ(dst_is_active, 0);
  EXPECT_EQ(utc_now(), std::int64_t{k2024_07_01_1200} + 10);
  EXPECT_EQ(I2C_ClockNeedsUpdated, 2);
}

// A zone that is not a number or lies far beyond any real offset still gives a defined
// clock setting and reading.
TEST_F(TimeOfDay, NonFiniteZoneIsHarmless) {
  // Counts as an offset of 0, so the local value is stored as it is.
  set_zone(__builtin_nanf(""));
  EXPECT_EQ(setTimeOfDay(k2024_07_01_1200), 0);
  EXPECT_EQ(utc_now(), std::int64_t{k2024_07_01_1200});
  // The offset stops at the largest signed 32-bit value, which is what the last check adds to the
  // time stored above.
  set_zone(1e30f);
  CalendarTime got{};
  get_time(&got);  // no undefined conversion; the value itself is meaningless
  std::uint32_t posix = 0;
  EXPECT_EQ(get_time_posix(&posix), 0);
  EXPECT_EQ(posix, k2024_07_01_1200 + 0x7FFFFFFFu);
}

}  // namespace
