// Execution time of each rate group, net of the faster groups that preempted it, and the load
// percentages the master clock publishes every load interval; the idle-counting task.
#pragma once
#include <cstdint>

// One statistics slot: ten u32 words. Slots 2 .. 6 time the 10 .. 160 ms groups.
struct TaskTimeRecord {
  std::uint32_t reserved0;
  std::uint32_t start;        // clock at the group's latest on-time release
  std::uint32_t reserved2;
  std::uint32_t end;          // clock at the end of the latest frame; 0 once booked
  std::uint32_t elapsed;      // end - start of the latest booked frame
  std::uint32_t charge;       // time not yet taken off slower groups on the same processor
  std::uint32_t net;          // elapsed less the faster groups' frames inside it
  std::uint32_t intervalSum;  // net summed over the current load interval
  std::uint32_t load;         // per cent, of the last complete load interval
  std::uint32_t affinity;     // records with equal words share a processor
};
static_assert(sizeof(TaskTimeRecord) == 40);

inline constexpr int kTaskTimeSlots = 10;

// Heap table of numRGInApplication records; null while there is none.
extern TaskTimeRecord* TaskTimesRG;
extern std::int32_t numRGInApplication;
// Processor of each slot; nothing in the module writes it, so every group shares processor 0.
extern std::uint32_t _CPUAffinity[kTaskTimeSlots];

// Microsecond clock: the time at the latest tick, and the platform timer's value at that tick.
extern std::uint32_t SystemClockTime;
extern std::uint32_t CurTime;
// Word 1 holds the clock at which the current load interval began; word 0 stays 0.
extern std::uint32_t LoadintervalStartTime[2];
extern std::uint32_t task_load_interval;  // µs of the last complete interval

// Idle counts: one per pass of the lowest-priority task; the master clock clears the first.
extern std::uint32_t FR_LooperCount;
extern std::uint32_t FR_LooperCount2;

// 1, or 0 (and a console line) when the table cannot be allocated.
[[nodiscard]] int InitTaskTimes(std::int32_t count, const std::uint32_t* affinity);
void KillTaskTimes(std::int32_t count);

// Slots are 0 .. count - 1; callers pass valid ones.
void StartTaskTimeForRG(std::int32_t slot);
void EndTaskTimeForRG(std::int32_t slot);
// Master clock, every pass: advances the clock and books every frame that has ended.
void UpdateTaskTimes();
// Master clock, at each load-interval end: turns the interval sums into percentages.
void UpdateTaskTimesLoadPercentages();
// The slot's load in per cent; 0 while there is no table.
[[nodiscard]] std::int32_t GetLoadPercentageForRG(std::int32_t slot);

void UpdateClockTime();
[[nodiscard]] std::uint32_t GetClockTime();

// Task entries: "FRTimeTask" counts FR_LooperCount once per tick it gets; FRTimeTask2 the same on
// FR_LooperCount2. Neither returns.
void FRTimeTask(std::intptr_t arg);
void FRTimeTask2(std::intptr_t arg);
