#include "platform/daylight_saving.h"

namespace {

enum class Order { Northern, Southern, Neither };

struct Point {  // a moment of the year, compared month first
  int month;
  int day;
  int hour;
};

bool before(const Point& a, const Point& b) {
  if (a.month != b.month) return a.month < b.month;
  if (a.day != b.day) return a.day < b.day;
  return a.hour < b.hour;
}

int mod7(int value) { return ((value % 7) + 7) % 7; }

// Day of the month the rule falls on in the year 2000 + yy; day numbers count from
// 2000-01-01, a Saturday, so a day number mod 7 is the rule's weekday numbering.
int rule_day(int yy, int month, int week, int weekday) {
  const std::uint8_t* lengths = yy % 4 == 0 ? days_in_month_leapyear : days_in_month;
  int first = yy * 365 + (yy + 3) / 4;
  for (int m = 1; m < month; ++m) first += lengths[m];

  if (week > 0) {
    int day = weekday + 1 - mod7(first);
    if (day < 1) day += 7;
    return day + (week - 1) * 7;
  }
  const int length = lengths[month];
  const int lastWeekday = mod7(first + length - 1);
  // Back from the month's end to the last such weekday: (last - wanted) taken as 0..6.
  return length - mod7(lastWeekday - weekday) + (week + 1) * 7;
}

struct Rules {
  std::uint8_t startMonth;
  std::int8_t startWeek;
  std::uint8_t startDay;
  std::uint8_t startHour;
  std::uint8_t endMonth;
  std::int8_t endWeek;
  std::uint8_t endDay;
  std::uint8_t endHour;
  int yy;
  bool operator==(const Rules&) const = default;
};

// The dates of the last rules and year asked about: the clock is set far more often than the
// rules or the year change.
struct Cache {
  bool valid = false;
  Rules rules{};
  Point start{};
  Point end{};
  Order order = Order::Neither;
};
Cache cache;

void compute(const Rules& r) {
  cache.valid = true;
  cache.rules = r;
  cache.order = Order::Neither;
  // A month outside 1..12 would index past the month tables; such a rule never starts.
  if (r.startMonth < 1 || r.startMonth > 12 || r.endMonth < 1 || r.endMonth > 12) return;

  cache.start = {r.startMonth, rule_day(r.yy, r.startMonth, r.startWeek, r.startDay), r.startHour};
  cache.end = {r.endMonth, rule_day(r.yy, r.endMonth, r.endWeek, r.endDay), r.endHour};
  if (before(cache.start, cache.end)) {
    cache.order = Order::Northern;
  } else if (before(cache.end, cache.start)) {
    cache.order = Order::Southern;
  }
}

}  // namespace

int dst_check(std::uint8_t start_month, std::int8_t start_week, std::uint8_t start_day,
              std::uint8_t start_hour, std::uint8_t end_month, std::int8_t end_week,
              std::uint8_t end_day, std::uint8_t end_hour, int yy, int month, int day, int hour,
              int mode) {
  if (mode == 0 || yy > 99) return 0;

  const Rules rules{start_month, start_week, start_day, start_hour, end_month,
                    end_week,    end_day,    end_hour,  yy};
  if (!cache.valid || !(cache.rules == rules)) compute(rules);

  const Point now{month, day, hour};
  const bool afterStart = !before(now, cache.start);
  const bool beforeEnd = before(now, cache.end);
  switch (cache.order) {
    case Order::Northern:
      return afterStart && beforeEnd ? 1 : 0;
    case Order::Southern:
      return afterStart || beforeEnd ? 1 : 0;
    case Order::Neither:
      break;
  }
  return 0;
}
