// The application's calendar clock on the emulated board: the date and time it publishes, its
// setting from the entered values by the set command, the set-all command and the clock-sync
// contact, and the local time zone.
#include <cstdint>
#include <string>

#include "tests/support/board_rig.h"

namespace {

using namespace board;

const std::string kRtc = "VORNTARN_IO.RTC.";

struct Date {
  int year, month, day;
};

void enter(BoardRig& rig, int yy, int month, int day, int hour, int minute, int second) {
  rig.setInt(kRtc + "YEAR_IN", yy);
  rig.setInt(kRtc + "MONTH_IN", month);
  rig.setInt(kRtc + "DAY_IN", day);
  rig.setInt(kRtc + "HOUR_IN", hour);
  rig.setInt(kRtc + "MIN_IN", minute);
  rig.setInt(kRtc + "SEC_IN", second);
}

// A command tunable written 1, then back to 0 for the next one; the fields show the result from
// the pass after the setting.
void command(BoardRig& rig, const std::string& name) {
  rig.setBool(name, true);
  rig.passes10(2);
  rig.setBool(name, false);
  rig.passes10(1);
}

Date shown(BoardRig& rig) {
  return {rig.getInt(kRtc + "YEARS"), rig.getInt(kRtc + "MONTHS"), rig.getInt(kRtc + "DAYS")};
}

// The clock at 12:00:00 on the given date (two-digit year), by the set-all command.
void startAt(BoardRig& rig, int yy, int month, int day) {
  enter(rig, yy, month, day, 12, 0, 0);
  command(rig, kRtc + "RST");
}

// The entered date is taken as a whole: a date that exists replaces the clock's, with the time of
// day entered; one that does not exist leaves the clock as it was.
TEST(CalendarClock, TheSetCommandTakesTheEnteredDateAsAWhole) {
  struct Case {
    const char* what;
    Date start;
    int yy, month, day;
    Date expected;
    int hour;
  } const cases[] = {
      {"15 February on 31 January", {24, 1, 31}, 24, 2, 15, {2024, 2, 15}, 8},
      {"31 February does not exist", {24, 1, 31}, 24, 2, 31, {2024, 1, 31}, 12},
      {"29 February of a leap year", {24, 1, 31}, 24, 2, 29, {2024, 2, 29}, 8},
      {"29 February of a common year", {23, 3, 10}, 23, 2, 29, {2023, 3, 10}, 12},
      {"30 April from 31 March", {24, 3, 31}, 24, 4, 30, {2024, 4, 30}, 8},
      {"year 80 is 1980", {24, 1, 1}, 80, 6, 1, {1980, 6, 1}, 8},
      {"year 79 is 2079", {24, 1, 1}, 79, 6, 1, {2079, 6, 1}, 8},
  };
  BoardRig rig;
  rig.passes10(2);
  for (const Case& c : cases) {
    startAt(rig, c.start.year, c.start.month, c.start.day);
    enter(rig, c.yy, c.month, c.day, 8, 30, 0);
    command(rig, "VORNTARN_IO.SET_CLOCK.IN");
    const Date d = shown(rig);
    EXPECT_EQ(d.year, c.expected.year) << c.what;
    EXPECT_EQ(d.month, c.expected.month) << c.what;
    EXPECT_EQ(d.day, c.expected.day) << c.what;
    EXPECT_EQ(rig.getInt(kRtc + "HOURS"), c.hour) << c.what;
  }
}

// Input 5 set to the clock-sync function (58) through the service tool while the power-up
// configuration window samples it; the routing takes the function at the next 160 ms frame.
constexpr int kSyncInput = 5;
void wireSyncContact(BoardRig& rig) {
  rig.writeInt("CNFG_BI.BI_05.FUNCT_C", 58);
  const std::string function = appclock::pinVariable("CNFG_BI.BI_05.FUNCT_INT_OUT");
  ASSERT_GE(rig.passesUntil(kR160, 4, [&] { return rig.getInt(function) == 58; }), 0);
  rig.passes(kR160, 1);
}

// The sync contact closed for two passes, then opened again.
void pulseSyncContact(BoardRig& rig) {
  BoardRig::setContacts(BoardRig::kInput1 | 1u << (kSyncInput - 1));
  rig.passes10(2);
  BoardRig::setContacts(BoardRig::kInput1);
  rig.passes10(1);
}

TEST(CalendarClock, AHeldSetCommandSetsTheClockOnceAndTheSyncContactOnlyTheTimeOfDay) {
  BoardRig rig;
  wireSyncContact(rig);
  startAt(rig, 24, 5, 20);

  enter(rig, 80, 1, 2, 3, 4, 5);
  rig.setBool("VORNTARN_IO.SET_CLOCK.IN", true);
  rig.passes10(2);
  EXPECT_EQ(shown(rig).year, 1980);
  EXPECT_EQ(rig.getInt(kRtc + "MINUTES"), 4);
  rig.setInt(kRtc + "YEAR_IN", 90);
  rig.passes10(5);
  EXPECT_EQ(shown(rig).year, 1980) << "held: set once";
  rig.setBool("VORNTARN_IO.SET_CLOCK.IN", false);
  rig.passes10(1);

  enter(rig, 24, 5, 20, 17, 45, 0);
  pulseSyncContact(rig);
  const Date d = shown(rig);
  EXPECT_EQ(d.year, 1980);
  EXPECT_EQ(d.month, 1);
  EXPECT_EQ(d.day, 2);
  EXPECT_EQ(rig.getInt(kRtc + "HOURS"), 17);
  EXPECT_EQ(rig.getInt(kRtc + "MINUTES"), 45);
  EXPECT_EQ(rig.getInt(kRtc + "SECONDS"), 0);
  EXPECT_FALSE(rig.getBool(kRtc + "FAULT"));
}

// The zone reaches the clock at the next 160 ms frame: the local time moves by -4.5 h.
TEST(CalendarClock, AZoneOfMinusFiveWithTheHalfHourGivesMinusFourAndAHalfHours) {
  BoardRig rig;
  rig.passes(kR160, 2);
  const std::uint32_t before = rig.app().getTime(kRtc + "TOD").sec;
  rig.setInt("VORNTARN_IO.TIMEZONE.IN_1", -5);
  rig.setBool("VORNTARN_IO.USE_HALF.CTRL", true);
  rig.passes(kR160, 2);
  EXPECT_FLOAT_EQ(rig.getReal("VORNTARN_IO.ADD_HALF.ADD"), -4.5f);
  const auto shift = static_cast<std::int64_t>(rig.app().getTime(kRtc + "TOD").sec) - before;
  EXPECT_NEAR(static_cast<double>(shift), -4.5 * 3600.0, 1.0);
}

}  // namespace
