/*
 * Converts between the UTC system clock and local seconds by way of the zone offset. Reads add the
 * offset, then the daylight-saving shift while it is in force. The field setters read the present
 * time, replace fields and go through set_time; every setting of the clock ends in
 * setTTime_for_platform, whose controller type decides how it is done. The daylight-saving words
 * are shared: the setting for some types updates dst_is_active, and later reads rely on it.
 */
#include "platform/timeofday.h"

#include <cmath>
#include <ctime>

#include "image/clocks.h"
#include "platform/daylight_saving.h"
#include "platform/qmosfile.h"

float Global_Time_Zone = 0.0f;
std::uint8_t dst_mode = 0;
std::uint8_t dst_is_active = 0;
std::uint8_t dst_hours = 0;
std::uint8_t dst_start_month = 0;
std::int8_t dst_start_week = 0;
std::uint8_t dst_start_day = 0;
std::uint8_t dst_start_hour = 0;
std::uint8_t dst_end_month = 0;
std::int8_t dst_end_week = 0;
std::uint8_t dst_end_day = 0;
std::uint8_t dst_end_hour = 0;
std::uint8_t current_year = 0;
std::uint8_t current_month = 0;
std::uint8_t current_day = 0;
std::uint8_t current_hour = 0;
std::int32_t I2C_ClockNeedsUpdated = 0;
// Type 12 takes the plain branch of setTTime_for_platform, which sets the clock without deciding
// daylight saving.
const std::int32_t platform_type = 12;

namespace {

// The zone in seconds: the product in float32, truncated toward zero. A zone whose product is
// not a number or lies beyond 32 bits has no integer part to take; it saturates (0 for NaN)
// instead of leaving the conversion undefined.
std::int32_t zone_offset_seconds() {
  // A zone of 5.5 gives 19800 and -3.5 gives -12600. The limits below are powers of two because
  // float32 holds them exactly, which it cannot do for INT32_MAX.
  const float product = Global_Time_Zone * 3600.0f;
  if (std::isnan(product)) return 0;
  if (product >= 2147483648.0f) return INT32_MAX;
  if (product <= -2147483648.0f) return INT32_MIN;
  return static_cast<std::int32_t>(product);
}

std::uint32_t dst_shift_seconds() { return std::uint32_t{dst_hours} * 3600u; }

// The mode is tested too because switching it off leaves dst_is_active at its last value.
bool dst_in_force() { return dst_mode != 0 && dst_is_active == 1; }

// Seconds wrap as the controller's 32-bit clock word does.
std::uint32_t local_from_utc(std::time_t utc) {
  // A negative offset becomes a large unsigned word and the sum wraps back: -18000 added to 100000
  // gives 82000.
  return static_cast<std::uint32_t>(utc) + static_cast<std::uint32_t>(zone_offset_seconds());
}

void set_clock_to_local(std::uint32_t local_seconds) {
  ++I2C_ClockNeedsUpdated;
  timespec ts{};
  ts.tv_sec = local_seconds - static_cast<std::uint32_t>(zone_offset_seconds());
  ts.tv_nsec = 0;
  vx::clock_settime(CLOCK_REALTIME, &ts);
}

using TimeSyncState = int (*)(int);

// The whole time is read, one member replaced and the whole written back, so the other fields
// carry over. The clock restarts at a full second, since the setting clears the nanoseconds. The
// value is cut to 16 bits with no range check here.
int with_field(std::uint16_t CalendarTime::*field, int value) {
  CalendarTime now{};
  get_time(&now);
  now.*field = static_cast<std::uint16_t>(value);
  return set_time(&now);
}

// Unsigned, so that no value of the operator's field can overflow.
std::uint16_t four_digit_year(int yy) {
  // 79 gives 2079 and 80 gives 1980.
  return static_cast<std::uint16_t>(static_cast<unsigned>(yy) + (yy > 79 ? 1900u : 2000u));
}

}  // namespace

void get_time(CalendarTime* out) {
  timespec ts{};
  vx::clock_gettime(CLOCK_REALTIME, &ts);
  std::uint32_t local = local_from_utc(ts.tv_sec);
  tohms(local, out);
  out->usec = static_cast<std::uint32_t>(ts.tv_nsec / 1000);

  current_year = static_cast<std::uint8_t>(out->year % 100);
  current_month = static_cast<std::uint8_t>(out->month);
  current_day = static_cast<std::uint8_t>(out->day);
  current_hour = static_cast<std::uint8_t>(out->hour);

  // The current_ words keep standard time; only the record shows the shift.
  if (dst_in_force()) {
    // The shift is added to the seconds and the record broken down again so that it carries into
    // the date: with one hour, 23:30 on the 31st shows as 00:30 on the 1st, while current_hour
    // stays 23.
    local += dst_shift_seconds();
    tohms(local, out);
  }
}

int set_time(const CalendarTime* time) { return setTimeOfDay(tontp(time)); }

int set_seconds(int second) { return with_field(&CalendarTime::second, second); }
int set_minutes(int minute) { return with_field(&CalendarTime::minute, minute); }
int set_hours(int hour) { return with_field(&CalendarTime::hour, hour); }
int set_days(int day) { return with_field(&CalendarTime::day, day); }
int set_months(int month) { return with_field(&CalendarTime::month, month); }

int set_years(int yy) {
  CalendarTime now{};
  get_time(&now);
  now.year = four_digit_year(yy);
  return set_time(&now);
}

int set_all(int yy, int month, int day, int hour, int minute, int second) {
  CalendarTime time{};
  // Fills the record first, so that anything in it not assigned below comes from the present time.
  get_time(&time);
  time.year = four_digit_year(yy);
  time.month = static_cast<std::uint16_t>(month);
  time.day = static_cast<std::uint16_t>(day);
  time.hour = static_cast<std::uint16_t>(hour);
  time.minute = static_cast<std::uint16_t>(minute);
  time.second = static_cast<std::uint16_t>(second);
  time.usec = 0;
  return set_time(&time);
}

void set_dow(int) {}
void init_rtc() {}

// Leaves the UTC clock as it is; the local time read from it moves with the next conversion.
void set_zone(float hours) { Global_Time_Zone = hours; }

int setTimeOfDay(std::uint32_t local_seconds) {
  setTTime(local_seconds);
  return 0;
}

void set_time_posix(std::uint32_t local_seconds) { setTTime(local_seconds); }

void setTTime(std::uint32_t local_seconds) { setTTime_for_platform(platform_type, local_seconds); }

void setTTime_for_platform(std::int32_t type, std::uint32_t local_seconds) {
  switch (type) {
    case 10:
    case 11: {
      if (dst_mode != 0) {
        CalendarTime at{};
        tohms(local_seconds, &at);
        // Decided from the local time as given, before any shift is taken off, and stored for the
        // reads that follow.
        dst_is_active = static_cast<std::uint8_t>(
            dst_check(dst_start_month, dst_start_week, dst_start_day, dst_start_hour, dst_end_month,
                      dst_end_week, dst_end_day, dst_end_hour, at.year % 100, at.month, at.day,
                      at.hour, dst_mode));
        // The clock keeps standard time: with dst_hours at 1, a given 12:00 is stored as 11:00,
        // and get_time adds the hour back.
        if (dst_is_active == 1) local_seconds -= dst_shift_seconds();
      }
      set_clock_to_local(local_seconds);
      // The service is optional, so it is looked up at each setting and skipped when absent.
      if (auto sync =
              reinterpret_cast<TimeSyncState>(QMOS_FindSymbol("QMsetTimeSyncState"))) {
        sync(1);
      }
      break;
    }
    case 2:
    case 3:
    case 4:
    case 5:
    case 8:
    case 9:
    case 12:
    case 13:
    case 14:
      set_clock_to_local(local_seconds);
      break;
    // A type not listed leaves the clock untouched.
    default:
      break;
  }
}

// Follows the same steps as get_time but leaves the current_ words alone.
int get_time_posix(std::uint32_t* local_seconds) {
  timespec ts{};
  const int status = vx::clock_gettime(CLOCK_REALTIME, &ts);
  std::uint32_t local = local_from_utc(ts.tv_sec);
  if (dst_in_force()) local += dst_shift_seconds();
  *local_seconds = local;
  return status;
}
