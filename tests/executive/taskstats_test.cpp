// Execution-time bookkeeping and load figures, driven by the emulated 5 ms clock and the platform
// timer in virtual time.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "executive/appmain.h"
#include "executive/taskstats.h"
#include "image/board.h"
#include "image/emulator.h"
#include "image/kernel.h"
#include "platform/qmosproc.h"

namespace {

constexpr std::int64_t kUs = 1000;
constexpr std::int64_t kMs = 1'000'000;

int ticksSinceInit = 0;
int loadIntervalTicks = 0;  // 0: the hook never closes a load interval

// Stands for the master clock: the time base before the table exists, the bookkeeping after.
void clockHook(int) {
  if (TaskTimesRG == nullptr) {
    UpdateClockTime();
    return;
  }
  UpdateTaskTimes();
  if (loadIntervalTicks != 0 && ++ticksSinceInit % loadIntervalTicks == 0) UpdateTaskTimesLoadPercentages();
}

struct TaskStats : ::testing::Test {
  vx::Emulator emu;
  std::string console;
  std::uint32_t affinity[kTaskTimeSlots] = {};

  void SetUp() override {
    emu.setConsole([this](std::string_view text) { console += text; });
    ticksSinceInit = 0;
    loadIntervalTicks = 0;
    static_cast<void>(vx::QMClkConnect(clockHook, 0));
    // Just past a tick, as block start-up runs while the clock already keeps time.
    emu.consume(5 * kMs - emu.nowNs() % (5 * kMs) + 1 * kUs);
  }
  void TearDown() override {
    static_cast<void>(vx::QMClkDisconnect());
    KillTaskTimes(kTaskTimeSlots);
  }
  void init() { ASSERT_EQ(InitTaskTimes(kTaskTimeSlots, affinity), 1); }
  // One frame of a group: start, run, end.
  void frame(int slot, std::int64_t runUs) {
    StartTaskTimeForRG(slot);
    emu.consume(runUs * kUs);
    EndTaskTimeForRG(slot);
  }
};

TEST_F(TaskStats, ClockIsTickTimePlusTheTimerSinceTheTick) {
  init();
  emu.consume(5 * kMs);  // one tick: 5000 µs
  EXPECT_EQ(SystemClockTime, 5000u);
  std::uint32_t before = GetClockTime();
  EXPECT_EQ(before - SystemClockTime, 1u);  // we stand 1 µs past the tick
  emu.consume(1234 * kUs);
  EXPECT_EQ(GetClockTime(), before + 1234u);
  // The platform timer is 24 bits wide: only the low 24 bits of the difference count.
  CurTime -= 0x01000000u;
  EXPECT_EQ(GetClockTime(), before + 1234u);
}

// Frames of the 10 ms group (slot 2) and the 160 ms group (slot 6), booked at the ticks.
TEST_F(TaskStats, FramesAreBookedNetOfFasterGroupsOnTheirProcessor) {
  struct Case {
    const char* name;
    std::uint32_t affinity160;
    std::function<void(TaskStats&)> run;
    std::uint32_t elapsed2, net2, elapsed6, net6, charge6;
  };
  // Two 10 ms frames inside one 160 ms frame.
  const auto twoInside = [](TaskStats& t) {
    StartTaskTimeForRG(6);
    t.frame(2, 1000);
    t.emu.consume(9 * kMs);
    t.frame(2, 1000);
    t.emu.consume(9 * kMs);
    EndTaskTimeForRG(6);
  };
  const Case cases[] = {
      {"lone 10 ms frame", 0, [](TaskStats& t) { t.frame(2, 3000); }, 3000, 3000, 0, 0, 0},
      {"two 10 ms frames inside a 160 ms frame", 0,
       twoInside,
       1000, 1000, 20000, 18000, 20000},
      {"the same on another processor", 1,
       twoInside,
       1000, 1000, 20000, 20000, 20000},
      {"10 ms frame booked before the 160 ms frame began", 0,
       [](TaskStats& t) {
         t.frame(2, 1000);
         t.emu.consume(5 * kMs);
         StartTaskTimeForRG(6);
         t.emu.consume(20 * kMs);
         EndTaskTimeForRG(6);
       },
       1000, 1000, 20000, 20000, 21000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KillTaskTimes(kTaskTimeSlots);
    affinity[6] = c.affinity160;
    init();
    c.run(*this);
    emu.consume(5 * kMs);  // the booking tick
    const TaskTimeRecord& r10 = TaskTimesRG[2];
    const TaskTimeRecord& r160 = TaskTimesRG[6];
    EXPECT_EQ(r10.elapsed, c.elapsed2);
    EXPECT_EQ(r10.net, c.net2);
    EXPECT_EQ(r160.elapsed, c.elapsed6);
    EXPECT_EQ(r160.net, c.net6);
    EXPECT_EQ(r160.charge, c.charge6);
    EXPECT_EQ(r10.end, 0u);
    EXPECT_EQ(r160.end, 0u);
  }
}

TEST_F(TaskStats, FrameAcrossTheClockWrapMeasuresRight) {
  init();
  emu.consume(5 * kMs);
  SystemClockTime = 0xFFFFFFFFu - 2000u;
  frame(2, 6000);  // a tick falls inside and wraps the clock
  emu.consume(5 * kMs);
  EXPECT_EQ(TaskTimesRG[2].elapsed, 6000u);
  EXPECT_EQ(TaskTimesRG[2].intervalSum, 6000u);
}

TEST_F(TaskStats, LoadOfAFullIntervalAs402TicksCloseIt) {
  init();
  loadIntervalTicks = 402;
  for (int k = 0; k < 201; ++k) {  // 2000 µs in every 10 ms frame: 20 %
    frame(2, 2000);
    emu.consume(8 * kMs);
  }
  emu.consume(1 * kMs);  // past the closing tick
  EXPECT_NEAR(static_cast<double>(task_load_interval), 2010000.0, 5.0);
  EXPECT_EQ(GetLoadPercentageForRG(2), 20);
  EXPECT_EQ(GetLoadPercentageForRG(6), 0);
  EXPECT_EQ(TaskTimesRG[2].intervalSum, 0u);
}

// Figures outside 0..100 (clock steps, overflowing products, an empty interval) keep the last load.
TEST_F(TaskStats, LoadFiguresOutsideTheRangeKeepThePreviousLoad) {
  struct Case {
    std::uint32_t sum, interval, load;
  };
  const Case cases[] = {
      {402000, 2010000, 20},
      {0, 2010000, 0},
      {2010000, 2010000, 100},
      {2010001 * 2, 2010000, 7},  // above 100
      {30000000, 2010000, 7},     // sum x 100 is negative as a signed word
      {1000, 0, 7},               // no time passed
      {402000, 0xFFFF0000u, 7},   // the interval start lies ahead: negative interval
  };
  init();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sum << " over " << c.interval);
    TaskTimesRG[2].load = 7;
    TaskTimesRG[2].intervalSum = c.sum;
    LoadintervalStartTime[1] = GetClockTime() - c.interval;  // time stands still inside the call
    UpdateTaskTimesLoadPercentages();
    EXPECT_EQ(task_load_interval, c.interval);
    EXPECT_EQ(GetLoadPercentageForRG(2), static_cast<std::int32_t>(c.load));
    EXPECT_EQ(TaskTimesRG[2].intervalSum, 0u);
  }
}

TEST_F(TaskStats, WithoutATableNothingIsTimedAndLoadsReadZero) {
  emu.setAllocFault([](std::size_t bytes) { return bytes == kTaskTimeSlots * sizeof(TaskTimeRecord); });
  EXPECT_EQ(InitTaskTimes(kTaskTimeSlots, affinity), 0);
  EXPECT_EQ(console, "Error allocating TaskTimesRG Table\n");
  EXPECT_EQ(TaskTimesRG, nullptr);
  StartTaskTimeForRG(2);
  EndTaskTimeForRG(2);
  SystemClockTime = 0;
  UpdateTaskTimes();
  UpdateTaskTimesLoadPercentages();
  EXPECT_EQ(SystemClockTime, 0u);  // the running clock does not advance through the bookkeeping
  EXPECT_EQ(GetLoadPercentageForRG(2), 0);
}

TEST_F(TaskStats, IdleCounterRunsOnlyAfterTheStartBarrierAndOncePerTickItGets) {
  app_inited = vx::semCCreate(vx::SEM_Q_PRIORITY, 0);
  FR_LooperCount = 0;
  vx::TASK_ID id = QMOS_CreateProcess(FRTimeTask, 4096, 251, "FRTimeTask", 0);
  ASSERT_NE(id, 0);
  vx::taskDelay(50);
  EXPECT_EQ(FR_LooperCount, 0u);
  vx::semFlush(app_inited);
  vx::taskDelay(vx::sysClkRateGet() / 10);  // 100 ms of idle time: 20 clock ticks of 5 ms
  EXPECT_GE(FR_LooperCount, 19u);
  EXPECT_LE(FR_LooperCount, 21u);
  vx::taskDelete(id);
  vx::semDelete(app_inited);
  app_inited = 0;
}

}  // namespace
