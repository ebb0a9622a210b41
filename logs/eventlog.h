// The event log: every change of a logged latched list (a new entry, a reset, a complete clearing,
// an acknowledge) becomes one line of "ae_eventlog.csv", rolled over to "ae_eventlog.bak" at
// 500 KiB. The lists' passes only queue the change; the task "LogEventMonitor" formats the queued
// changes and appends them, so a rate group never waits for the file system.
//
// A list is logged when the application gives its entries texts (data/listtexts.h); the changes
// of every other list are handed over and ignored.
#pragma once
#include <cstdint>

#include "data/vartables.h"
#include "platform/timevalue.h"

inline constexpr std::int32_t kEventRingSlots = 101;  // at most 100 changes wait
inline constexpr std::int32_t kEventBatchLines = 20;  // lines per opening of the file
inline constexpr std::int32_t kEventLogLimitKiB = 500;
inline constexpr char kEventLogName[] = "ae_eventlog.csv";
inline constexpr char kEventLogOlderName[] = "ae_eventlog.bak";

// One queued change: the entry's descriptor and the entry's time as it was when queued. A reset
// may clear the entry (or a new arrival latch it again) before the line is written; the line still
// carries the time of the change it records.
struct QueuedEvent {
  const char* descriptor;
  TimeValue time;
};

// The ring (null until the task has started), its next free slot (moved only by the producers,
// under the interrupt lock, since producers of different rate groups preempt each other), its next
// slot to write (moved only by the task), and the changes that found it full or missing.
extern QueuedEvent* pLatchAEqueue;
extern std::int32_t LogEventHead;
extern std::int32_t LogEventTail;
extern std::int32_t LogEventLostEvents;

// The list blocks' hand-over (blocks/latchevents.h): queues entry `entry` of the list whose
// LATCH_AE output is `list`, with a copy of `*time`. Never waits.
void SendEventlogEntry(const BoolWord* list, std::int32_t entry, const TimeValue* time);

// "Jan" .. "Dec" for 1..12, "???" otherwise.
const char* ToMonthString(std::int32_t month);

// The task (stack 0x2000, priority 40): creates the ring, waits for the start barrier, then
// writes what the ring holds, at most kEventBatchLines lines per opening of the file, one line
// "2020-Jan-01 00:00:00.000,DESCRIPTOR" per change (milliseconds are the microseconds / 1000,
// truncated). Never returns.
void LogEventMonitor(std::intptr_t);
// For the stop, once it has deleted the task: closes the file of a batch the deletion cut short
// (in real time a close gives the processor up while the disk syncs).
void ReleaseEventLogFile();

// Start, before the task is created: finds the logged lists and takes the lists' hand-over.
// Stop, once the task is deleted: the ring goes; changes handed over from then on are counted as
// lost.
// Both answer 0.
std::int32_t StartEventLog();
std::int32_t StopEventLog();
