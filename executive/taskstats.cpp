#include "executive/taskstats.h"

#include "executive/appmain.h"
#include "image/board.h"
#include "image/clocks.h"
#include "platform/qmosproc.h"
#include "platform/timeofday.h"

TaskTimeRecord* TaskTimesRG = nullptr;
std::int32_t numRGInApplication = 0;
std::uint32_t _CPUAffinity[kTaskTimeSlots] = {};
std::uint32_t SystemClockTime = 0;
std::uint32_t CurTime = 0;
std::uint32_t LoadintervalStartTime[2] = {};
std::uint32_t task_load_interval = 0;
std::uint32_t FR_LooperCount = 0;
std::uint32_t FR_LooperCount2 = 0;

namespace {

// The master clock takes 402 counts in its 402-tick interval for a controller that was idle all of it,
// so the idle task counts at most once per 5 ms clock tick. A sleep of one such tick gives that on a
// kernel clock of 200 ticks a second or a multiple of it; a shorter one counts several times a tick
// where the kernel ticks faster, and the idle share, out of its range, is never published.
constexpr std::uint32_t kIdleSleepMs = 5;

// How the controller types read their clock: the tick step in µs and the platform timer's
// counts per µs (0: the kernel's timestamp driver instead of the platform timer).
struct ClockSource {
  std::uint32_t tickStepUs;
  std::uint32_t timerCountsPerUs;
};

ClockSource clockSourceOf(std::int32_t type) {
  switch (type) {
    case 5:
    case 8:
    case 9:
      return {5000, 132};
    case 6:
      return {1000, 132};
    case 12:
    case 13:
    case 14:
      return {5000, 1};
    default:
      return {0, 0};
  }
}

// Counts of the timestamp driver per µs; at least 1 so a slow driver cannot divide by zero.
std::uint32_t timestampCountsPerUs() {
  std::uint32_t perUs = vx::sysTimestampFreq() / 1'000'000u;
  return perUs == 0 ? 1 : perUs;
}

// Takes the charges of every faster slot on the same processor as `slot` and answers their sum.
std::uint32_t collectFasterCharges(std::int32_t slot) {
  std::uint32_t sum = 0;
  const std::uint32_t cpu = TaskTimesRG[slot].affinity;
  for (std::int32_t j = 0; j < slot; ++j) {
    if (TaskTimesRG[j].affinity != cpu) continue;
    sum += TaskTimesRG[j].charge;
    TaskTimesRG[j].charge = 0;
  }
  return sum;
}

}  // namespace

void UpdateClockTime() {
  ClockSource src = clockSourceOf(platform_type);
  if (src.timerCountsPerUs == 0) {
    SystemClockTime += vx::sysTimestampPeriod() / timestampCountsPerUs();
    return;
  }
  SystemClockTime += src.tickStepUs;
  CurTime = vx::QMGetTimer();
}

std::uint32_t GetClockTime() {
  ClockSource src = clockSourceOf(platform_type);
  if (src.timerCountsPerUs == 0) return SystemClockTime + vx::sysTimestampLock() / timestampCountsPerUs();
  // The platform timer is 24 bits wide; the time since the tick is taken modulo its range.
  std::uint32_t sinceTick = (vx::QMGetTimer() - CurTime) & 0x00FFFFFFu;
  return SystemClockTime + sinceTick / src.timerCountsPerUs;
}

int InitTaskTimes(std::int32_t count, const std::uint32_t* affinity) {
  SystemClockTime = 0;
  numRGInApplication = count;
  if (count <= 0) {
    TaskTimesRG = nullptr;
    return 0;
  }
  auto* table = static_cast<TaskTimeRecord*>(QMOS_GetMem(static_cast<std::size_t>(count) * sizeof(TaskTimeRecord)));
  if (table == nullptr) {
    TaskTimesRG = nullptr;
    vx::printf("Error allocating TaskTimesRG Table\n");
    return 0;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    table[i] = TaskTimeRecord{};
    table[i].affinity = affinity != nullptr ? affinity[i] : 0;
  }
  TaskTimesRG = table;
  LoadintervalStartTime[0] = 0;
  LoadintervalStartTime[1] = GetClockTime();
  return 1;
}

void KillTaskTimes(std::int32_t count) {
  if (TaskTimesRG == nullptr) return;
  TaskTimeRecord* table = TaskTimesRG;
  TaskTimesRG = nullptr;
  QMOS_FreeMem(table, static_cast<std::size_t>(count) * sizeof(TaskTimeRecord));
}

void StartTaskTimeForRG(std::int32_t slot) {
  if (TaskTimesRG == nullptr) return;
  // Charges booked before this frame began ran outside it: hand them on to this group, so that
  // they reach any slower group still running, without being taken off this frame.
  TaskTimesRG[slot].charge += collectFasterCharges(slot);
  TaskTimesRG[slot].start = GetClockTime();
}

void EndTaskTimeForRG(std::int32_t slot) {
  if (TaskTimesRG == nullptr) return;
  TaskTimesRG[slot].end = GetClockTime();
}

void UpdateTaskTimes() {
  if (TaskTimesRG == nullptr) return;
  UpdateClockTime();
  for (std::int32_t i = 0; i < numRGInApplication; ++i) {
    TaskTimeRecord& r = TaskTimesRG[i];
    if (r.end == 0) continue;
    r.elapsed = r.end - r.start;
    // Faster groups booked since this frame began ran inside it.
    r.net = r.elapsed - collectFasterCharges(i);
    r.intervalSum += r.net;
    r.charge += r.elapsed;
    r.end = 0;
  }
}

void UpdateTaskTimesLoadPercentages() {
  if (TaskTimesRG == nullptr) return;
  std::uint32_t now = GetClockTime();
  task_load_interval = now - LoadintervalStartTime[1];
  LoadintervalStartTime[0] = 0;
  LoadintervalStartTime[1] = now;
  // Signed 32-bit figures as the controller computes them; the quotient in 64 bits so that no
  // operand pair can trap.
  const auto interval = static_cast<std::int32_t>(task_load_interval);
  for (std::int32_t i = 0; i < numRGInApplication; ++i) {
    TaskTimeRecord& r = TaskTimesRG[i];
    if (interval != 0) {
      const auto scaled = static_cast<std::int32_t>(r.intervalSum * 100u);
      const auto p = static_cast<std::int32_t>(static_cast<std::int64_t>(scaled) / interval);
      // A clock step or an overlong interval gives a figure outside 0..100: keep the last one.
      if (static_cast<std::uint32_t>(p) <= 100u) r.load = static_cast<std::uint32_t>(p);
    }
    r.intervalSum = 0;
  }
}

std::int32_t GetLoadPercentageForRG(std::int32_t slot) {
  if (TaskTimesRG == nullptr) return 0;
  return static_cast<std::int32_t>(TaskTimesRG[slot].load);
}

// The start releases every waiter at once and takes nothing back: the task goes on however the wait
// ends.
void FRTimeTask(std::intptr_t) {
  static_cast<void>(QMOS_WaitSemaphore(app_inited, -1));
  for (;;) {
    ++FR_LooperCount;
    QMOS_SleepMillisec(kIdleSleepMs);
  }
}

void FRTimeTask2(std::intptr_t) {
  static_cast<void>(QMOS_WaitSemaphore(app_inited, -1));
  for (;;) {
    ++FR_LooperCount2;
    QMOS_SleepMillisec(kIdleSleepMs);
  }
}
