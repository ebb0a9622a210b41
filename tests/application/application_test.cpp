// The application generated from app/: its tables hold together, and its start hands the clock to
// every group.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "blocks/deviceblocks.h"
#include "data/latchlists.h"
#include "data/vartables.h"
#include "drivers/clockblock.h"
#include "image/clocks.h"
#include "image/emulator.h"
#include "tests/support/harness.h"

namespace {

TEST(Application, TablesCloseAndTheStoreStarts) {
  EXPECT_EQ(_dbug_var[0].type, 0);
  EXPECT_EQ(_dbug_var[numDbugVar - 1].type, 0);
  EXPECT_STREQ(_dbug_hdr[numDbugHdr - 2].name, "_APP_VARS");
  AppHarness app;
  for (int g = 0; g < kRateGroups; ++g) app.runPass(g);
}

// A slower group's first frame runs before any copy of the clock has reached it, and an entry that
// latches there takes its time from that group's copy: the start gives every such copy the clock's
// start reading, so no list stamps an entry with 1970, whichever group it latches in.
TEST(Application, EveryListEntryLatchingInItsGroupsFirstFrameTakesTheClocksStartReading) {
  vx::Emulator emu;
  const timespec set = {1'937'044'800, 250'000'000};  // 2031-05-20 12:00:00.25
  ASSERT_EQ(vx::clock_settime(CLOCK_REALTIME, &set), 0);
  // The clock block's code, which takes the reading at the start.
  ClearDeviceBlocks();
  ASSERT_EQ(RegisterDeviceBlock(DeviceType::RTC, {clockblock::step, clockblock::start, nullptr}),
            DeviceRegistration::Done);
  AppHarness app;
  ClearDeviceBlocks();
  const TimeValue start = app.getTime("VORNTARN_IO.RTC.TOD");
  EXPECT_GE(start.sec, static_cast<std::uint32_t>(set.tv_sec));
  // The lists of the 40, 80 and 160 ms groups (the 10 ms group reads the clock itself).
  for (const char* name :
       {"ALARMS.ANY", "CLVN_ALMS.SUMMARY", "CLVN_ALMS.TRIP_SUM", "CNFG_LATCH.ANY", "IFACE_TVRX.SUM_ALMS"}) {
    const LatchList* list = nullptr;
    for (const LatchList* l : _latch_lists)
      if (l != nullptr && std::string(l->name) == name) list = l;
    ASSERT_NE(list, nullptr) << name;
    for (std::int32_t e = 0; e < list->entries; ++e) {
      const TimeValue* source = list->lPtr[e].pTimeSrc;
      ASSERT_NE(source, nullptr) << name << " entry " << e + 1;
      EXPECT_TRUE(source->sec == start.sec && source->usec == start.usec)
          << name << " entry " << e + 1 << ": " << source->sec << "." << source->usec;
    }
  }
}

}  // namespace
