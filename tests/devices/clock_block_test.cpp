// The calendar clock block on a clock that stands still (no kernel: the time of day stays at its
// origin): a pass that finds the same millisecond shows the time one pass ahead, and the fault
// comes only after 400 such passes have been forgiven.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "blocks/panelfields.h"
#include "drivers/clockblock.h"
#include "platform/timevalue.h"

namespace {

using namespace rtcfields;

struct StandingClock {
  std::array<std::int32_t, kArmed + 1> words{};
  TimeValue tod{};
  std::array<void*, kArmed + 1> fields{};
  StandingClock() {
    for (int k = 0; k <= kArmed; ++k) fields[k] = &words[k];
    fields[kTod] = &tod;
    fields[kZone] = &zone;
  }
  float zone = 0.0f;
  void pass() { clockblock::step(BlockFrame{fields.data(), 0}); }
  bool fault() const { return words[kFault] == 1; }
};

TEST(ClockBlock, AStillClockIsShownAPassAheadUntilItsStandStillIsAFault) {
  StandingClock c;
  c.pass();
  EXPECT_EQ(c.tod.sec, 0u);
  EXPECT_EQ(c.tod.usec, 10000u) << "once, not accumulated";
  for (int k = 2; k <= 401; ++k) c.pass();
  EXPECT_FALSE(c.fault());
  EXPECT_EQ(c.tod.usec, 10000u);
  c.pass();
  EXPECT_TRUE(c.fault()) << "the 402nd pass in a row";
  EXPECT_EQ(c.tod.usec, 0u) << "the clock's own value";
  EXPECT_EQ(c.words[kYears], 1970);
  EXPECT_EQ(c.words[kDayOfWeek], 5) << "1 January 1970 was a Thursday";
}

}  // namespace
