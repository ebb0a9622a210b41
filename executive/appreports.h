// Application state and event reports for the platform's service. Any code of the module, from
// any task or an interrupt handler, appends a record to a ring in module memory and never waits;
// the forwarder task "AppEventMonitor" moves the records one by one into the platform's service
// block.
#pragma once
#include <cstdint>

#include "image/serviceblock.h"
#include "image/vxtypes.h"

struct AppEventRecord {
  std::uint32_t level;  // event code; 2 in a state record
  std::uint32_t state;  // state code; 2 in an event record
  char text[80];        // at most 79 characters and a NUL
};
static_assert(sizeof(AppEventRecord) == 88);

inline constexpr std::int32_t kAppEventRingSize = 60;
inline constexpr std::uint32_t kAppReportOther = 2;  // the unused word of a state or event record

// The ring: empty when the indices are equal; one slot always stays free so that a full ring is
// told apart from an empty one.
extern AppEventRecord EventSharedMem[kAppEventRingSize];
extern std::int32_t HeadEvent;  // next record to fill
extern std::int32_t TailEvent;  // next record to forward
extern vx::SEM_ID hAppEvent;    // wakes the forwarder; 0 until it runs
// Records refused because the ring was full, and how many of them the forwarder has reported.
extern std::uint32_t AppEventsLost;
extern std::uint32_t AppEventsLostReported;
// Records the forwarder dropped because the platform's block held 20 unread ones.
extern std::uint32_t AppEventsRefusedByPlatform;

// The platform's objects, found by name (null until found).
extern vx::ServiceBlock* pVxSharedMem;
extern vx::SEM_ID* phVxServiceMutex;
extern vx::SEM_ID* phVxServiceEvent;

// Append a state or an event record and wake the forwarder: 1 when woken, 0 when the forwarder
// does not run yet or the ring was full (the record is then counted as lost).
int SendAppState(std::uint32_t state, const char* text);
int SendAppEvent(std::uint32_t code, const char* text);
// 1 when every record has been forwarded; otherwise 0, after one more wake-up when nudge is 1.
[[nodiscard]] int AppEventEmpty(std::int32_t nudge);
[[nodiscard]] int AppEventCleanup();
// 1 when the block, its mutex and its event were all found.
[[nodiscard]] int GetMemorySymbols();
// Task entry of "AppEventMonitor"; ends only when the platform offers no service block.
void AppEventMonitor(std::intptr_t arg);

// Routes the reports of the platform layer (files, sockets, time) into the ring. Start-up calls it
// before anything is reported.
void ConnectAppReportSenders();
