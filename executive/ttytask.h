// The housekeeping task "ttytask": every 400 ms it re-applies changed serial-port settings, passes
// the stop permissive to the platform, runs tunable saves and I/O locks on request, and copies
// clock changes into the battery-backed clock. It runs outside the rate groups.
#pragma once
#include <cstdint>

// The platform's stop permissive word ("ApplicationShutdownPermissive"); null when it has none.
extern std::uint32_t* ApplicationSDPermissive;
// How far the current pass got: 2 .. 6.
extern std::int32_t ttyStatus;
// 1 once this task has asserted the I/O lock; the redundancy checks read it.
extern std::uint32_t IoLockAsserted;

// Requests the service protocol and the redundancy partner leave for this task: a tunable save,
// an I/O lock and the end of one.
extern std::uint32_t _ZQCommandUpdateEE;
extern std::uint32_t IoLockRequested;
extern std::uint32_t IoLockRequestedReset;

// What the task remembers between passes: every request acts once per rising edge.
struct TtyLatches {
  std::uint32_t lastStopPermissive = 2;  // no value yet: the first pass always passes it on
  std::uint32_t save = 0;
  std::uint32_t localLock = 0;
  std::uint32_t remoteLock = 0;
};

// The calls the task makes into other subsystems; tests may replace them to watch the task.
struct TtyTaskCalls {
  void (*checkSerialSettings)();
  void (*saveTunables)();
  void (*mirrorToPartner)(std::uint32_t type, std::uint32_t index);
  void (*assertIoLock)();
  void (*restartControl)();
  void (*copyClockToRtc)();
};
extern TtyTaskCalls ttyTaskCalls;
extern const TtyTaskCalls kTtyTaskDefaultCalls;

inline constexpr std::uint32_t kSysMsgIoLock = 0x7710;
inline constexpr std::uint32_t kSysMsgIoLockIndex = 0x1212;

// Once, after the start barrier: clears the fault words and finds the platform's permissive word.
void ttytaskSetUp();
// One pass of the loop (without the pause before it).
void ttytaskPass(TtyLatches& latches);
// Task entry of "ttytask"; never returns.
void ttytask(std::intptr_t arg);
