// Comparing a calendar record with the civil date and time a test expects.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/calendar.h"

struct Civil {
  int year, month, day, hour, minute, second, dow;
};

inline void expect_fields(const CalendarTime& got, const Civil& want) {
  EXPECT_EQ(got.year, want.year);
  EXPECT_EQ(got.month, want.month);
  EXPECT_EQ(got.day, want.day);
  EXPECT_EQ(got.hour, want.hour);
  EXPECT_EQ(got.minute, want.minute);
  EXPECT_EQ(got.second, want.second);
  EXPECT_EQ(got.dow, static_cast<std::uint32_t>(want.dow));
}
