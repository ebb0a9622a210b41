// Local time of day over the system clock, which runs in UTC: the time-zone offset, the
// daylight-saving shift and the setting of the clock from local time.
#pragma once
#include <cstdint>

#include "platform/calendar.h"

// Settings and state; all 0 at start but platform_type.
extern float Global_Time_Zone;  // local offset from UTC in hours
extern std::uint8_t dst_mode;   // 0: daylight saving off
extern std::uint8_t dst_is_active;
extern std::uint8_t dst_hours;
extern std::uint8_t dst_start_month;
extern std::int8_t dst_start_week;
extern std::uint8_t dst_start_day;
extern std::uint8_t dst_start_hour;
extern std::uint8_t dst_end_month;
extern std::int8_t dst_end_week;
extern std::uint8_t dst_end_day;
extern std::uint8_t dst_end_hour;
// The last local standard time get_time read (two-digit year).
extern std::uint8_t current_year;
extern std::uint8_t current_month;
extern std::uint8_t current_day;
extern std::uint8_t current_hour;
// Clock changes not yet copied into the battery-backed clock; the housekeeping task clears it.
extern std::int32_t I2C_ClockNeedsUpdated;
// The controller type the application is built for.
extern const std::int32_t platform_type;

void get_time(CalendarTime* out);
// Sets the clock to the record's local time; 0.
int set_time(const CalendarTime* time);
// Replace one field of the local time now and set the clock; results as set_time.
int set_seconds(int second);
int set_minutes(int minute);
int set_hours(int hour);
int set_days(int day);
int set_months(int month);
int set_years(int yy);  // 80..99 -> 19yy, otherwise 2000 + yy
int set_all(int yy, int month, int day, int hour, int minute, int second);
// The day of week follows from the date; the clock needs no start-up of its own.
void set_dow(int dow);
void init_rtc();
void set_zone(float hours);

int setTimeOfDay(std::uint32_t local_seconds);  // 0
void set_time_posix(std::uint32_t local_seconds);
void setTTime(std::uint32_t local_seconds);
// The clock setting of any controller type; setTTime applies this application's type.
void setTTime_for_platform(std::int32_t type, std::uint32_t local_seconds);
// Local seconds now, with the daylight-saving shift while it is in force; the clock read status.
int get_time_posix(std::uint32_t* local_seconds);
