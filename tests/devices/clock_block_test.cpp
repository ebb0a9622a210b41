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
  std::array<std::int32_t, std::size(kFields)> words{};
  TimeValue tod{};
  std::array<void*, std::size(kFields)> fields{};
  StandingClock() {
    for (std::size_t k = 0; k < fields.size(); ++k) fields[k] = &words[k];
    fields[kTod.frameIndex(0)] = &tod;
    fields[kZone.frameIndex(0)] = &zone;
  }
  float zone = 0.0f;
  BlockFrame frame() const { return BlockFrame{fields.data(), 0}; }
  void pass() { clockblock::step(frame()); }
  bool fault() const { return frame()[kFault] == 1; }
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
  EXPECT_EQ(c.frame()[kYears], 1970);
  EXPECT_EQ(c.frame()[kDayOfWeek], 5) << "1 January 1970 was a Thursday";
}

// A clock stopped for months: the count of still passes ends where the fault comes, so the fault
// stands and the time is not shown ahead again.
TEST(ClockBlock, AClockStoppedForMonthsKeepsItsFault) {
  StandingClock c;
  for (int k = 1; k <= 402; ++k) c.pass();
  ASSERT_TRUE(c.fault());
  c.frame()[kStillPasses] = 0x7FFFFFFF;
  for (int k = 0; k < 3; ++k) c.pass();
  EXPECT_TRUE(c.fault());
  EXPECT_EQ(c.tod.usec, 0u);
}

}  // namespace
