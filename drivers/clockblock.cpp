#include "drivers/clockblock.h"

#include <cstdint>

#include "blocks/panelfields.h"
#include "data/vartables.h"
#include "platform/calendar.h"
#include "platform/timeofday.h"
#include "platform/timevalue.h"

namespace clockblock {

namespace {

using namespace rtcfields;

// A clock whose milliseconds have not moved for more passes than this is reported stopped.
constexpr std::int32_t kForgivenPasses = 400;
constexpr std::uint32_t kPassMicros = 10000;

// One edge memory per set operation, in the order they run.
enum : std::int32_t {
  kYearOp = 1 << 0,
  kMonthOp = 1 << 1,
  kDayOp = 1 << 2,
  kDowOp = 1 << 3,
  kHourOp = 1 << 4,
  kMinuteOp = 1 << 5,
  kSecondOp = 1 << 6,
  kAllOp = 1 << 7,
};

// Armed while the command is 0; runs once when it is 1 and armed.
bool fires(std::int32_t& armed, std::int32_t op, BoolWord command) {
  if (command == 0) {
    armed |= op;
    return false;
  }
  if (command != 1 || (armed & op) == 0) return false;
  armed &= ~op;
  return true;
}

// A two-digit year above 79 is 19xx; the calendar's leap rule is every fourth year.
bool dateExists(std::int32_t yy, std::int32_t month, std::int32_t day) {
  if (yy < 0 || yy > 99 || month < 1 || month > 12 || day < 1) return false;
  const int year = yy + (yy > 79 ? 1900 : 2000);
  const std::uint8_t* days = year % 4 == 0 ? days_in_month_l : days_in_month_n;
  return day <= days[month - 1];
}

void publish(const BlockFrame& f, const CalendarTime& t) {
  f[kYears] = t.year;
  f[kMonths] = t.month;
  f[kDays] = t.day;
  f[kDayOfWeek] = static_cast<std::int32_t>(t.dow);
  f[kHours] = t.hour;
  f[kMinutes] = t.minute;
  f[kSeconds] = t.second;
  f[kMillis] = static_cast<std::int32_t>(t.usec / 1000u);
}

// A clock coarser than the pass shows the time one pass ahead on the pass that finds the same
// millisecond, so the time stamps keep moving; a clock that stays still is a fault.
void supervise(const BlockFrame& f, TimeValue& tod) {
  const std::int32_t ms = f[kMillis];
  std::int32_t& still = f[kStillPasses];
  if (ms != f[kLastMs]) {
    f[kLastMs] = ms;
    still = 0;
    f[kFault] = 0;
    return;
  }
  const std::int32_t before = still;
  // Counting stops with the fault: after months of a stopped clock the count would wrap and the
  // time be shown a pass ahead again.
  if (before > kForgivenPasses) {
    f[kFault] = 1;
    return;
  }
  still = before + 1;
  tod.usec += kPassMicros;
  if (tod.usec > 999999u) {
    tod.sec += 1;
    tod.usec -= 1000000u;
  }
}

// The entered date is composed once, on the clock's present time of day: setting field by field
// would roll 15 February on 31 January into March. A date that does not exist sets nothing.
void setClock(const BlockFrame& f) {
  std::int32_t& armed = f[kArmed];
  const BoolWord setDate = f[kSetDate], setTime = f[kSetTime];
  const std::int32_t yy = f[kYearIn], month = f[kMonthIn],
                     day = f[kDayIn];
  const bool validDate = dateExists(yy, month, day);
  bool dateCommand = fires(armed, kYearOp, setDate);
  dateCommand = fires(armed, kMonthOp, setDate) || dateCommand;
  dateCommand = fires(armed, kDayOp, setDate) || dateCommand;
  if (fires(armed, kDowOp, setDate)) set_dow(f[kDowIn]);
  const bool refused = dateCommand && !validDate;
  if (dateCommand && validDate) {
    CalendarTime now{};
    get_time(&now);
    set_all(yy, month, day, now.hour, now.minute, now.second);
  }
  if (fires(armed, kHourOp, setTime) && !refused) set_hours(f[kHourIn]);
  if (fires(armed, kMinuteOp, setTime) && !refused) set_minutes(f[kMinIn]);
  if (fires(armed, kSecondOp, setTime) && !refused) set_seconds(f[kSecIn]);
  if (fires(armed, kAllOp, f[kSetAll]) && validDate) {
    set_all(yy, month, day, f[kHourIn], f[kMinIn], f[kSecIn]);
    set_dow(f[kDowIn]);
  }
}

// Reads the calendar in the input's zone and publishes its fields, so that the start and every pass
// show a reading the same way.
CalendarTime read(const BlockFrame& f) {
  set_zone(f[kZone]);
  CalendarTime now{};
  get_time(&now);
  publish(f, now);
  return now;
}

}  // namespace

void step(const BlockFrame& f) {
  const CalendarTime now = read(f);
  TimeValue tod{tontp(&now), now.usec};
  supervise(f, tod);
  f[kTod] = tod;
  f[kDst] = 0;
  setClock(f);
}

// The supervision and the set commands keep their start state: the first pass compares with no
// remembered reading and no command is armed.
void start(const BlockFrame& f) {
  const CalendarTime now = read(f);
  f[kTod] = TimeValue{tontp(&now), now.usec};
  f[kDst] = 0;  // as every pass shows it: this application does not drive daylight saving
}

}  // namespace clockblock
